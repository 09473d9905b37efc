// Test implementations of the balloon manager and its contexts: every request is recorded
// (neighbourlog.h) as "CBalloonManager::ShowBalloon type|title|message|extra|time|context", no
// balloon is shown, and the contexts are kept so that a test can answer them as the user would.
// Any thread may ask, as with the real manager.
#include "balloon/balloonmanager.h"
#include "neighbourlog.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_contextLock;
std::vector<std::unique_ptr<CBalloonContext>> g_contexts;

std::wstring Text(LPCWSTR sz)
{
    return sz ? sz : L"(null)";
}

}  // namespace

CBalloonContext::CBalloonContext(BalloonCallback pfnCallback, LPVOID pUserData)
    : m_pUserData(pUserData), m_pfnCallback(pfnCallback)
{
}

CBalloonContext::~CBalloonContext() = default;

int CBalloonContext::OnResult(int nResult, WPARAM wParam, LPARAM lParam)
{
    return m_pfnCallback ? m_pfnCallback(this, nResult, wParam, lParam) : 0;
}

CParamStream* CBalloonContext::GetParams()
{
    return &m_params;
}

LPVOID CBalloonContext::GetUserData()
{
    return m_pUserData;
}

CBalloonContext* CBalloonManager::CreateContext(BalloonCallback pfnCallback, LPVOID pUserData, int*)
{
    return new CBalloonContext(pfnCallback, pUserData);
}

void CBalloonManager::ShowBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, DWORD dwShowingTime,
                                  CBalloonContext* pContext)
{
    neighbours::Record(L"CBalloonManager::ShowBalloon " + std::to_wstring(nType) + L"|" + Text(szTitle) + L"|" +
                       Text(szMessage) + L"|" + Text(szExtra) + L"|" +
                       std::to_wstring(static_cast<int>(dwShowingTime)) + L"|" + (pContext ? L"context" : L"none"));
    if (pContext) {
        std::lock_guard<std::mutex> lock(g_contextLock);
        g_contexts.emplace_back(pContext);
    }
}

void CBalloonManager::ShowBalloonWithCallback(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                              DWORD dwShowingTime, BalloonCallback pfnCallback, LPVOID pUserData,
                                              int* pnModalResult)
{
    CBalloonContext* pContext = nullptr;
    if (pfnCallback || pUserData || pnModalResult)
        pContext = CreateContext(pfnCallback, pUserData, pnModalResult);
    ShowBalloon(nType, szTitle, szMessage, szExtra, dwShowingTime, pContext);
}

HRESULT CBalloonManager::Init(HWND, UINT nTrayIconId, CZornaStateDispatch*)
{
    neighbours::Record(L"CBalloonManager::Init " + std::to_wstring(nTrayIconId));
    return S_OK;
}

void CBalloonManager::UnInit()
{
    neighbours::Record(L"CBalloonManager::UnInit");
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
    return neighbours::TestBehaviour().bSyncBalloonShown;
}

BOOL CBalloonManager::ShowPendingBalloons()
{
    neighbours::Record(L"CBalloonManager::ShowPendingBalloons");
    return FALSE;
}

namespace neighbours {

std::vector<CBalloonContext*> BalloonContexts()
{
    std::lock_guard<std::mutex> lock(g_contextLock);
    std::vector<CBalloonContext*> contexts;
    for (const auto& pContext : g_contexts)
        contexts.push_back(pContext.get());
    return contexts;
}

void ClearBalloonContexts()
{
    std::lock_guard<std::mutex> lock(g_contextLock);
    g_contexts.clear();
}

}  // namespace neighbours
