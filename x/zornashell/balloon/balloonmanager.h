// CBalloonManager: the one place through which the program shows notification balloons near the
// tray icon. A member of the main window, which is its notify window (the owner of every balloon
// and the target of WM_MAIN_SHOWBALLOON) and initialises it with its window, the tray icon's id and
// its state dispatcher.
//
// What the main window calls:
//   Init(hWnd, 202, &dispatcher)   when its window exists; UnInit() when it shuts down;
//   OnBalloonRequest(...)          for every WM_MAIN_SHOWBALLOON (1026);
//   ShowPendingBalloons()          on every 20th tick of its state timer;
//   ShowSyncBalloon(...)           from the tray icon's hover events; while it returns TRUE the
//                                  icon's own tip is emptied;
//   CloseAllBalloons(false)        when the user logs out (with CRecentSyncRecords::Clear).
//
// Requests may come from any thread. The main thread is the thread of the notify window (the one
// that runs the program's message loop). Off it, a request is parked in m_lstRequests and
// WM_MAIN_SHOWBALLOON is posted; a requester with a modal context then waits until the balloon
// answers or the request is dropped. Every path that drops a request (not initialised, the post
// failed, refused on the main thread, still parked at UnInit, held back behind a full-screen
// program until the balloons are closed) answers its context with kBalloonClosed before the
// context goes, so no requester waits for ever; a waiter waits on a duplicate of its context's
// event, so the event can go with the context before the waiter has started to wait.
//
// The lock: m_csRequests guards m_bInit and m_lstRequests. "Initialised", parking a request and
// dropping the parked ones happen under it, so a request is either dropped by UnInit or refused.
// It is never held while a balloon is shown or a context is called. Everything else (the balloons,
// m_lstPending) belongs to the main thread.
#pragma once

#include "balloon/ballooncontext.h"
#include "zornahelper/zornastatedispatch.h"

#include <atlbase.h>

#include <windows.h>

#include <list>
#include <memory>

class CCommonBalloon;
class CSyncBalloon;

class CBalloonManager : public IZornaStateReciver {
public:
    static constexpr UINT kTrayIconId = 202;

    // Registers the balloon types with the factory (RegisterBalloonTypes). The sync-status balloon
    // asks the gateway for recent records: the process's in the program, a test's own in tests.
    explicit CBalloonManager(CZornahelper& gateway = CZornahelper::Instance());
    // Drops the parked requests, closes and destroys every balloon.
    ~CBalloonManager() override;
    CBalloonManager(const CBalloonManager&) = delete;
    CBalloonManager& operator=(const CBalloonManager&) = delete;

    // S_OK; S_FALSE (nothing changes) when a dispatcher is set already. With a dispatcher, the
    // manager and the sync-status balloon become its receivers.
    HRESULT Init(HWND hNotifyWnd, UINT nIconId, CZornaStateDispatch* pDispatch);
    // S_OK; S_FALSE when there is no dispatcher (the parked requests are dropped all the same).
    HRESULT UnInit();

    // A modal context when pnModalResult is given (its requester may wait for the answer), a
    // plain one otherwise. The caller hands it to ShowBalloon.
    CBalloonContext* CreateContext(BalloonCallback pfnCallback, LPVOID pUserData, int* pnModalResult);
    // ShowBalloon with a context made of the last three values when any is given.
    BOOL ShowBalloonWithCallback(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                 DWORD dwShowingTime, BalloonCallback pfnCallback, LPVOID pUserData,
                                 int* pnModalResult);
    // Any thread; the manager owns the context from here on. szExtra holds the link texts, the
    // first before the first ';' and the second after it (without ';' the whole text is the first
    // link's). dwShowingTime: milliseconds, or (DWORD)-1 until closed. TRUE when the balloon was
    // shown or, from another thread, when the request was posted (and, for a modal context, once
    // it has been answered).
    BOOL ShowBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, DWORD dwShowingTime,
                     CBalloonContext* pContext);
    // WM_MAIN_SHOWBALLOON: shows the posted request lParam (wParam is the manager). 0.
    LRESULT OnBalloonRequest(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The cursor entered (or left) the tray icon at pt; bAtOnce (the icon was clicked) makes the
    // change immediate. TRUE while the sync-status balloon is what the hover shows.
    BOOL ShowSyncBalloon(BOOL bEntered, POINT pt, BOOL bAtOnce);
    // Closes every balloon (each answers kBalloonClosed) and drops the held-back requests; with
    // bDestroy the windows go too.
    void CloseAllBalloons(BOOL bDestroy);
    // Shows what was held back while a full-screen program was in front, unless one still is;
    // TRUE when it did.
    BOOL ShowPendingBalloons();

    // The engine pauses: the sync-status balloon closes.
    void OnStateChanged(const ZornaState* pZornaState) override;

    // Where the window in front comes from: GetForegroundWindow in the program; tests give a
    // window of their own, since the foreground is the whole session's. Null: the program's.
    typedef HWND (*ForegroundFinder)();
    static void SetForegroundFinder(ForegroundFinder pfnFind);

    // The balloons the manager owns for its whole life (created with it).
    CCommonBalloon* GetCommonBalloon() const { return m_pCommonBalloon; }
    CSyncBalloon* GetSyncBalloon() const { return m_pSyncBalloon; }

private:
    typedef std::unique_ptr<CBalloonRequest> RequestPtr;

    bool IsMainThread() const;
    // Answers kBalloonClosed and deletes the context (null: nothing).
    static void DisposeContext(CBalloonContext* pContext);
    static void DropRequests(std::list<RequestPtr>& lstRequests);
    BOOL ShowOnMainThread(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, int nShowingTime,
                          CBalloonContext* pContext);
    BOOL UpdateSyncBalloon(BOOL bEntered, POINT pt, BOOL bAtOnce);
    void FreeClosedBalloons();
    bool IsOwned(IBalloon2* pBalloon) const;

    HWND m_hWnd = nullptr;
    UINT m_nIconId = kTrayIconId;
    CZornaStateDispatch* m_pStateDispatcher = nullptr;
    DWORD m_dwMainThreadId = 0;
    CCommonBalloon* m_pCommonBalloon = nullptr;  // type 0, hides on close; owned
    CSyncBalloon* m_pSyncBalloon = nullptr;      // owned
    std::list<IBalloon2*> m_lstBalloons;         // made per request by the factory; owned
    std::list<RequestPtr> m_lstPending;          // held back behind a full-screen program

    CComAutoCriticalSection m_csRequests;
    bool m_bInit = false;                        // under m_csRequests
    std::list<RequestPtr> m_lstRequests;         // under m_csRequests
};

// Registers the balloon types with the process's factory: 0, 1, 4, 5, 3 and 10 make a
// CCommonBalloon, 2 a web balloon (CBalloonAdaptor<CWebBalloonDlg>). A type registered already
// keeps its creator.
void RegisterBalloonTypes();

// The registry value "EnableRecentlyBallon" (HKEY_CURRENT_USER\Software\Velta), 1 when missing:
// whether hovering the tray icon opens the sync-status balloon in the idle and all-synced states.
DWORD GetEnableRecentlyBallon();
