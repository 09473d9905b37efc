#include "zornahelper/zornastatedispatch.h"

#include "dlg/maindlg.h"
#include "errorcheck/errorcheck.h"
#include "zornahelper/zornastatestrings.h"
#include "zornashell_hlp.h"

#include <algorithm>
#include <cstring>
#include <new>

// The dispatch table: every state type with a handler, and the filter sets (normal, paused,
// offline) that let it through. ZNST_MountingDisk and ZNST_DiskToFolder have no row: while the
// program itself imposes them, the tray keeps what the state before them showed. ZNST_Restart
// passes only the paused and offline sets: it is what brings the normal set back.
#define STATE_ROW(type, handler, normal, paused, offline) \
    {type, &CZornaStateDispatch::handler, normal, paused, offline}

const CZornaStateDispatch::HandlerEntry CZornaStateDispatch::s_handlers[] = {
    STATE_ROW(ZNST_Initialize, OnInitialize, true, false, false),
    STATE_ROW(ZNST_Logining, OnLogining, true, false, false),
    STATE_ROW(ZNST_UnBind, OnUnBind, true, true, true),
    STATE_ROW(ZNST_IndexingFile, OnIndexingFile, true, false, false),
    STATE_ROW(ZNST_IndexFileFinished, OnIndexFileFinished, true, false, false),
    STATE_ROW(ZNST_Sync, OnSync, true, false, false),
    STATE_ROW(ZNST_AllFileHasSync, OnAllFileHasSync, true, false, false),
    STATE_ROW(ZNST_Idle, OnIdle, true, false, false),
    STATE_ROW(ZNST_Pause, OnPause, true, false, false),
    STATE_ROW(ZNST_Restart, OnRestart, false, true, true),
    STATE_ROW(ZNST_Conflict, OnConflict, true, false, false),
    STATE_ROW(ZNST_TaskFailed, OnTaskFailed, true, false, false),
    STATE_ROW(ZNST_BalloonNotify, OnBalloonNotify, true, false, false),
    STATE_ROW(ZNST_ForceVeltaUpdate, OnForceVeltaUpdate, true, true, true),
    STATE_ROW(ZNST_Update, OnUpdate, true, true, true),
    STATE_ROW(ZNST_UpdateFinish, OnUpdateFinish, true, false, false),
    STATE_ROW(ZNST_NeedRelogin, OnNeedRelogin, true, true, true),
    STATE_ROW(ZNST_TryingLogin, OnTryingLogin, true, false, false),
    STATE_ROW(ZNST_Exit, OnExit, true, true, true),
    STATE_ROW(ZNST_DbError, OnDbError, true, true, true),
    STATE_ROW(ZNST_Connecting, OnConnecting, true, false, true),
    STATE_ROW(ZNST_Maintain, OnMaintain, true, false, false),
    STATE_ROW(ZNST_DisConnect, OnDisConnect, true, true, false),
    STATE_ROW(ZNST_FullSpace, OnFullSpace, true, false, false),
    STATE_ROW(ZNST_FullDisk, OnFullDisk, true, true, true),
};

#undef STATE_ROW

CZornaStateDispatch::CZornaStateDispatch(CMainDlg* pMainDlg, CZornahelper& gateway, CThreadManage& threads)
    : m_pMainDlg(pMainDlg), m_eLastStateType(static_cast<eZornaStateType>(0)), m_pLastState(new ZornaState),
      m_pBalloonManager(pMainDlg ? &pMainDlg->m_BalloonManager : nullptr), m_pActiveSet(&m_setNormal),
      m_bAwardChecked(FALSE), m_awardCaller(threads), m_gateway(gateway), m_pfnSleep(&::Sleep)
{
    ASSERT(pMainDlg);
    for (const HandlerEntry& entry : s_handlers) {
        if (entry.bNormal)
            m_setNormal.insert(entry.eType);
        if (entry.bPaused)
            m_setPaused.insert(entry.eType);
        if (entry.bOffline)
            m_setOffline.insert(entry.eType);
    }
}

CZornaStateDispatch::~CZornaStateDispatch()
{
    // The check cannot be stopped half-way (it has no stop function), and the pool's worker still
    // uses the caller after the work returns: wait until the pool has let go of the job, also
    // when it is only queued. At the program's exit the pool has ended its jobs before this.
    m_awardCaller.Cancel();
    m_awardCaller.Wait(INFINITE);
}

HRESULT CZornaStateDispatch::Poll()
{
    HRESULT hr = S_OK;
    BOOL bHandled = TRUE;
    StateHandler pfnHandler = nullptr;
    // A record of its own for every poll, on the heap: a handler that pumps messages (the update
    // step ends the program) may meet a nested poll.
    std::unique_ptr<ZornaState> pState;

    ASSERT(m_pMainDlg);
    // Without the main window nothing can show a state, and every handler would fall on it.
    if (!m_pMainDlg)
        return E_FAIL;
    if (!m_gateway.IsInited()) {
        SetTooltip(IDS_STATE_INITIALIZING);
        m_pMainDlg->SetOfflineTrayIcon();
        goto Exit0;
    }

    pState = std::move(m_pSpareState);
    if (pState)
        std::memset(static_cast<void*>(pState.get()), 0, sizeof(ZornaState));
    else
        pState.reset(new (std::nothrow) ZornaState);
    ERROR_CHECK_BOOLEX(pState, E_OUTOFMEMORY);
    if (FAILED(m_gateway.GetCurState(pState.get()))) {
        hr = E_FAIL;
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COMEX hr = %x: %s", hr,
                  L"CZornahelper::Instance().GetCurState(&state)");
        goto Exit0;
    }

    // Every record read, also one that the filter drops.
    m_pMainDlg->NotifyStateListener(*pState);

    if (!m_pActiveSet->count(pState->eType))
        goto Exit0;

    pfnHandler = FindHandler(pState->eType);
    ERROR_CHECK_BOOLEX(pfnHandler, E_FAIL);
    hr = (this->*pfnHandler)(*pState, bHandled);
    ERROR_CHECK_COM(hr);

    if (pState->eType != m_eLastStateType || pState->eType == ZNST_Sync)
        NotifyRecivers(*pState);

    m_eLastStateType = pState->eType;
    m_pLastState.swap(pState);
Exit0:
    if (pState)
        m_pSpareState = std::move(pState);
    return hr;
}

CZornaStateDispatch::StateHandler CZornaStateDispatch::FindHandler(int32_t nType) const
{
    for (const HandlerEntry& entry : s_handlers) {
        if (entry.eType == nType)
            return entry.pfnHandler;
    }
    return nullptr;
}

void CZornaStateDispatch::NotifyRecivers(const ZornaState& state)
{
    // A receiver may remove itself (or another one) while it is called: walk a copy, and skip
    // whoever is gone by the time its turn comes.
    const std::vector<IZornaStateReciver*> vecRecivers = m_vecRecivers;
    for (IZornaStateReciver* pReciver : vecRecivers) {
        if (HasReciver(pReciver))
            pReciver->OnStateChanged(&state);
    }
}

BOOL CZornaStateDispatch::AddReciver(IZornaStateReciver* pReciver)
{
    ASSERT(pReciver);
    if (!pReciver || HasReciver(pReciver))
        return FALSE;
    m_vecRecivers.push_back(pReciver);
    return TRUE;
}

BOOL CZornaStateDispatch::HasReciver(IZornaStateReciver* pReciver) const
{
    return std::find(m_vecRecivers.begin(), m_vecRecivers.end(), pReciver) != m_vecRecivers.end();
}

BOOL CZornaStateDispatch::RemoveReciver(IZornaStateReciver* pReciver)
{
    auto it = std::find(m_vecRecivers.begin(), m_vecRecivers.end(), pReciver);
    if (it == m_vecRecivers.end())
        return FALSE;
    m_vecRecivers.erase(it);
    return TRUE;
}

ZornaState* CZornaStateDispatch::GetLastState(ZornaState* pZornaState) const
{
    ASSERT(pZornaState);
    if (pZornaState)
        *pZornaState = *m_pLastState;
    return pZornaState;
}
