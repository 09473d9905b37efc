// Pending form of the balloon manager and the recent sync records (the notifications): until they
// land, no balloon is shown. A requester that waits for an answer gets "closed without a choice"
// at once, so no engine thread waits for a balloon that never comes.
#include "balloon/balloonmanager.h"
#include "pending/pendingform.h"

#include <memory>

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

CBalloonFactory& CBalloonFactory::Instance()
{
    static CBalloonFactory factory;
    return factory;
}

BOOL CBalloonFactory::Register(int, BalloonCreateFunc)
{
    return TRUE;
}

HRESULT CBalloonManager::Init(HWND, UINT, CZornaStateDispatch*)
{
    PendingLog(L"CBalloonManager");
    return S_OK;
}

void CBalloonManager::UnInit()
{
}

LRESULT CBalloonManager::OnBalloonRequest(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CBalloonManager::CloseAllBalloons(BOOL)
{
}

BOOL CBalloonManager::ShowSyncBalloon(BOOL, POINT, BOOL)
{
    return FALSE;
}

CBalloonContext* CBalloonManager::CreateContext(BalloonCallback pfnCallback, LPVOID pUserData, int* pnModalResult)
{
    if (pnModalResult)
        *pnModalResult = kBalloonClosed;
    return new CBalloonContext(pfnCallback, pUserData);
}

void CBalloonManager::ShowBalloon(int, LPCWSTR, LPCWSTR, LPCWSTR, DWORD, CBalloonContext* pContext)
{
    std::unique_ptr<CBalloonContext> context(pContext);
    PendingLog(L"CBalloonManager::ShowBalloon");
}

void CBalloonManager::ShowBalloonWithCallback(int, LPCWSTR, LPCWSTR, LPCWSTR, DWORD, BalloonCallback, LPVOID,
                                              int* pnModalResult)
{
    if (pnModalResult)
        *pnModalResult = kBalloonClosed;
    PendingLog(L"CBalloonManager::ShowBalloon");
}

BOOL CBalloonManager::ShowPendingBalloons()
{
    return FALSE;
}

CRecentSyncRecords& CRecentSyncRecords::Instance()
{
    static CRecentSyncRecords records;
    return records;
}

HRESULT CRecentSyncRecords::AddRecentRecord(const RecentSyncRecord*)
{
    return S_OK;
}

void CRecentSyncRecords::Clear()
{
}

void CRecentSyncRecords::RefreshHistory(int)
{
}
