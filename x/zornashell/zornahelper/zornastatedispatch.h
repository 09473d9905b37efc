// CZornaStateDispatch: the engine is polled, not heard. Twice a second the main window's timer 1
// calls Poll, which reads the engine's state record through the gateway, runs the handler of its
// state type (zornastatehandlers.cpp) and tells the registered receivers about the new state.
//
// What a poll does with a record:
// - every record read is handed to the main window's state listener first;
// - a type outside the active filter set is ignored entirely: no handler, no receiver, and the
//   last state stays as it was (the program's own SetCurState of ZNST_MountingDisk and
//   ZNST_DiskToFolder relies on this to leave the tray as it was);
// - the handler runs on EVERY tick of its type, not only on changes: a step that must happen once
//   per change compares with the last state type, which still holds the previous tick's type while
//   the handler runs;
// - a handler that fails (negative result) is logged, and neither receivers nor the last state
//   change, so the next tick sees the type as new again;
// - receivers are called when the type changes and on every tick of ZNST_Sync.
// Poll returns 1 once, on the first ZNST_ForceVeltaUpdate: the main window then stops polling.
//
// Threads: everything here runs on the main thread and takes no lock, except the award check,
// which runs once per login on the thread pool and touches only the gateway and the balloon
// manager (which hands the balloon over to the main thread).
//
// The state record is 158,008 bytes: it never lives on a stack here. Receivers get a pointer to
// the polled record, valid for the call only.
#pragma once

#include "threadmanage/asynccaller.h"
#include "zornahelper/zornahelper.h"
#include "zornahelper/zornastate.h"

#include <windows.h>

#include <memory>
#include <set>
#include <vector>

class CMainDlg;
class CBalloonManager;
class CBalloonContext;

// Everything that wants to hear about state changes: the balloon manager and its sync-status
// balloon, the side window's sync panel, sync page and user panel. A receiver stays owned by its
// own component and removes itself before it goes; the dispatcher only keeps the pointer.
struct IZornaStateReciver {
    virtual ~IZornaStateReciver() {}
    // On the main thread, with the record just polled; copy what you keep.
    virtual void OnStateChanged(const ZornaState* pZornaState) = 0;
};

class CZornaStateDispatch {
public:
    // The main window (asserted non-null) stays the dispatcher's for its life; the balloon manager
    // is the main window's. The program uses the process's gateway and thread pool; tests give
    // their own.
    explicit CZornaStateDispatch(CMainDlg* pMainDlg, CZornahelper& gateway = CZornahelper::Instance(),
                                 CThreadManage& threads = CThreadManage::Instance());
    // Waits for an award check that is still queued or running: its job belongs to the pool and
    // touches the balloon manager.
    ~CZornaStateDispatch();
    CZornaStateDispatch(const CZornaStateDispatch&) = delete;
    CZornaStateDispatch& operator=(const CZornaStateDispatch&) = delete;

    // One polling step: S_OK, 1 (stop polling), or a failure (logged).
    HRESULT Poll();

    // Without duplicates, in the order of registration. FALSE when it was there (Add) or was not
    // (Remove); a receiver may remove itself or another one while it is being called.
    BOOL AddReciver(IZornaStateReciver* pReciver);
    BOOL HasReciver(IZornaStateReciver* pReciver) const;
    BOOL RemoveReciver(IZornaStateReciver* pReciver);

    // 0 before a state was acted upon.
    eZornaStateType GetLastStateType() const { return m_eLastStateType; }
    // Copies the whole last record (a zero record of type 0 before the first) to the caller's
    // record; returns it.
    ZornaState* GetLastState(ZornaState* pZornaState) const;

    // How the update step waits its 3,000 ms on the main thread before it ends the program.
    typedef VOID(WINAPI* SleepFunc)(DWORD dwMilliseconds);
    void SetSleepFunc(SleepFunc pfnSleep) { m_pfnSleep = pfnSleep; }

    // The result callbacks of the dispatcher's balloons (user data: the dispatcher), on the main
    // thread; both return 0 and act only on the first link.
    static int OnBalloonClick(CBalloonContext* pContext, int nResult, WPARAM wParam, LPARAM lParam);
    static int OnAwardBalloonClick(CBalloonContext* pContext, int nResult, WPARAM wParam, LPARAM lParam);

private:
    typedef std::set<int32_t> StateSet;
    // The record (read only) and a handled flag that the handlers leave set; the result is taken
    // as an HRESULT (negative: failed) except 1, which stops the polling.
    typedef int (CZornaStateDispatch::*StateHandler)(const ZornaState& state, BOOL& bHandled);
    // One row of the dispatch table: a type, its handler and the filter sets that let it through.
    struct HandlerEntry {
        eZornaStateType eType;
        StateHandler pfnHandler;
        bool bNormal;
        bool bPaused;
        bool bOffline;
    };
    static const HandlerEntry s_handlers[];

    StateHandler FindHandler(int32_t nType) const;
    void NotifyRecivers(const ZornaState& state);

    // ---- The handlers (zornastatehandlers.cpp) ----
    int OnInitialize(const ZornaState& state, BOOL& bHandled);
    int OnLogining(const ZornaState& state, BOOL& bHandled);
    int OnUnBind(const ZornaState& state, BOOL& bHandled);
    int OnIndexingFile(const ZornaState& state, BOOL& bHandled);
    int OnIndexFileFinished(const ZornaState& state, BOOL& bHandled);
    int OnSync(const ZornaState& state, BOOL& bHandled);
    int OnAllFileHasSync(const ZornaState& state, BOOL& bHandled);
    int OnIdle(const ZornaState& state, BOOL& bHandled);
    int OnPause(const ZornaState& state, BOOL& bHandled);
    int OnRestart(const ZornaState& state, BOOL& bHandled);
    int OnConflict(const ZornaState& state, BOOL& bHandled);
    int OnTaskFailed(const ZornaState& state, BOOL& bHandled);
    int OnBalloonNotify(const ZornaState& state, BOOL& bHandled);
    int OnForceVeltaUpdate(const ZornaState& state, BOOL& bHandled);
    int OnUpdate(const ZornaState& state, BOOL& bHandled);
    int OnUpdateFinish(const ZornaState& state, BOOL& bHandled);
    int OnNeedRelogin(const ZornaState& state, BOOL& bHandled);
    int OnTryingLogin(const ZornaState& state, BOOL& bHandled);
    int OnExit(const ZornaState& state, BOOL& bHandled);
    int OnDbError(const ZornaState& state, BOOL& bHandled);
    int OnConnecting(const ZornaState& state, BOOL& bHandled);
    int OnMaintain(const ZornaState& state, BOOL& bHandled);
    int OnDisConnect(const ZornaState& state, BOOL& bHandled);
    int OnFullSpace(const ZornaState& state, BOOL& bHandled);
    int OnFullDisk(const ZornaState& state, BOOL& bHandled);

    // ---- Steps the handlers share ----
    // The handler's checks: a missing main window and a record of another type are logged.
    void CheckHandler(const ZornaState& state, eZornaStateType eHandled, const wchar_t* szCheck) const;
    // TRUE on the first tick of a state: the last state type is another one.
    BOOL IsFirstTick(eZornaStateType eHandled) const { return m_eLastStateType != eHandled; }
    void SetTooltip(UINT nTextId);
    // A balloon without a context, or one whose context carries the state type (and a text).
    void ShowPlainBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, DWORD dwShowingTime);
    void ShowStateBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, DWORD dwShowingTime,
                          eZornaStateType eType, LPCWSTR szText = nullptr);
    void StartAwardCheck();
    int OnAwardCheck();
    int RunUpdateStep(WCHAR chUpdateType);
    HRESULT OpenSwitch();
    void CloseLoggedInWindows();
    static void OnShutDownCancelled(LPVOID pContext);

    CMainDlg* m_pMainDlg;
    eZornaStateType m_eLastStateType;
    std::unique_ptr<ZornaState> m_pLastState;
    // The record the next poll reads into: the one replaced as the last state, kept so that a poll
    // neither allocates nor copies the large record (a nested poll makes one of its own).
    std::unique_ptr<ZornaState> m_pSpareState;
    CBalloonManager* m_pBalloonManager;
    StateSet m_setNormal;
    StateSet m_setPaused;
    StateSet m_setOffline;
    const StateSet* m_pActiveSet;
    std::vector<IZornaStateReciver*> m_vecRecivers;
    BOOL m_bAwardChecked;  // main thread only
    CAsyncCaller<int> m_awardCaller;
    CZornahelper& m_gateway;
    SleepFunc m_pfnSleep;
};
