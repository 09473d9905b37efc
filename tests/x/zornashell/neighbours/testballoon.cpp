// Test implementations of the balloon manager and of the cache of recent sync records: every
// balloon request is recorded (neighbourlog.h) as
// "CBalloonManager::ShowBalloon type|title|message|extra|time|context", no balloon is shown, and
// the contexts are kept so that a test can answer them as the user would. Any thread may ask, as
// with the real manager. A record handed to the cache is recorded with its name.
#include "balloon/balloonmanager.h"
#include "balloon/recentsyncrecords.h"
#include "neighbourlog.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Guards g_contexts, because ShowBalloon may add to it on one thread while a test reads or clears
// it on another.
std::mutex g_contextLock;
// Owns each context that ShowBalloon was given, in the order of arrival. A pointer must be handed
// over once only, since a second entry for it would delete it twice.
std::vector<std::unique_ptr<CBalloonContext>> g_contexts;

// Turns a null pointer into the visible text "(null)", because building a std::wstring from null
// is undefined behaviour.
std::wstring Text(LPCWSTR sz)
{
    return sz ? sz : L"(null)";
}

}  // namespace

CBalloonManager::CBalloonManager(CZornahelper&) {}

CBalloonManager::~CBalloonManager() = default;

void CBalloonManager::OnStateChanged(const ZornaState*) {}

// The caller owns the new context until it passes it to ShowBalloon. The unnamed last parameter is
// not used, so no modal result is written through it.
CBalloonContext* CBalloonManager::CreateContext(BalloonCallback pfnCallback, LPVOID pUserData, int*)
{
    return new CBalloonContext(pfnCallback, pUserData);
}

BOOL CBalloonManager::ShowBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, DWORD dwShowingTime,
                                  CBalloonContext* pContext)
{
    // The showing time is cast to int so that a DWORD of 0xFFFFFFFF reads as "-1" and not as
    // 4294967295.
    neighbours::Record(L"CBalloonManager::ShowBalloon " + std::to_wstring(nType) + L"|" + Text(szTitle) + L"|" +
                       Text(szMessage) + L"|" + Text(szExtra) + L"|" +
                       std::to_wstring(static_cast<int>(dwShowingTime)) + L"|" + (pContext ? L"context" : L"none"));
    if (pContext) {
        // The lock covers only the list and not the call of Record above. With two threads the log
        // may therefore show the requests in one order and g_contexts hold them in the other.
        std::lock_guard<std::mutex> lock(g_contextLock);
        g_contexts.emplace_back(pContext);
    }
    return TRUE;
}

BOOL CBalloonManager::ShowBalloonWithCallback(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                              DWORD dwShowingTime, BalloonCallback pfnCallback, LPVOID pUserData,
                                              int* pnModalResult)
{
    // Stays null when the caller gives no callback, no user data and no result pointer;
    // ShowBalloon then records "none" and keeps nothing. One of the three is enough for a context.
    CBalloonContext* pContext = nullptr;
    if (pfnCallback || pUserData || pnModalResult)
        pContext = CreateContext(pfnCallback, pUserData, pnModalResult);
    return ShowBalloon(nType, szTitle, szMessage, szExtra, dwShowingTime, pContext);
}

HRESULT CBalloonManager::Init(HWND, UINT nTrayIconId, CZornaStateDispatch*)
{
    neighbours::Record(L"CBalloonManager::Init " + std::to_wstring(nTrayIconId));
    return S_OK;
}

HRESULT CBalloonManager::UnInit()
{
    neighbours::Record(L"CBalloonManager::UnInit");
    return S_OK;
}

LRESULT CBalloonManager::OnBalloonRequest(UINT, WPARAM, LPARAM)
{
    neighbours::Record(L"CBalloonManager::OnBalloonRequest");
    return 0;
}

void CBalloonManager::CloseAllBalloons(BOOL bAnimate)
{
    neighbours::Record(L"CBalloonManager::CloseAllBalloons " + std::to_wstring(bAnimate));
}

BOOL CBalloonManager::ShowSyncBalloon(BOOL bEntered, POINT, BOOL bClicked)
{
    neighbours::Record(L"CBalloonManager::ShowSyncBalloon " + std::to_wstring(bEntered) + L" " +
                       std::to_wstring(bClicked));
    // The answer comes from TestBehaviour, FALSE by default, so a test chooses which way its
    // caller goes on.
    return neighbours::TestBehaviour().bSyncBalloonShown;
}

BOOL CBalloonManager::ShowPendingBalloons()
{
    neighbours::Record(L"CBalloonManager::ShowPendingBalloons");
    return FALSE;
}

CRecentSyncRecords::CRecentSyncRecords(CZornahelper& gateway) : m_gateway(gateway) {}

CRecentSyncRecords::~CRecentSyncRecords() = default;

CRecentSyncRecords& CRecentSyncRecords::Instance()
{
    static CRecentSyncRecords instance;
    return instance;
}

HRESULT CRecentSyncRecords::AddRecentRecord(const RecentSyncRecord* pRecord)
{
    // A null record is still logged, as "(null)", so a test can see the call.
    neighbours::Record(L"CRecentSyncRecords::AddRecentRecord " +
                       std::wstring(pRecord ? pRecord->szName : L"(null)"));
    return neighbours::TestBehaviour().hrCall;
}

HRESULT CRecentSyncRecords::Clear()
{
    neighbours::Record(L"CRecentSyncRecords::Clear");
    return S_OK;
}

HRESULT CRecentSyncRecords::RefreshHistory()
{
    neighbours::Record(L"CRecentSyncRecords::RefreshHistory");
    return S_OK;
}

namespace neighbours {

std::vector<CBalloonContext*> BalloonContexts()
{
    // The raw pointers are copied under the lock and used after its release. A callback run by
    // OnResult can thus ask for another balloon without blocking on g_contextLock, which is not
    // recursive.
    std::lock_guard<std::mutex> lock(g_contextLock);
    std::vector<CBalloonContext*> contexts;
    for (const auto& pContext : g_contexts)
        contexts.push_back(pContext.get());
    return contexts;
}

void ClearBalloonContexts()
{
    // Deletes the contexts, so pointers from an earlier BalloonContexts call must not be used
    // afterwards.
    std::lock_guard<std::mutex> lock(g_contextLock);
    g_contexts.clear();
}

}  // namespace neighbours
