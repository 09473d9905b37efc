// The balloon manager: the notifications shown over the tray icon, and the cache of recent sync
// records that the sync lists and the sync-status balloon show.
//
// Declared here with what the application core and the state handlers use of them; the classes
// themselves come with the notification sources.
#pragma once

#include "rpc/paramstream.h"
#include "zornahelper/zornarecords.h"

#include <atlstr.h>

#include <windows.h>

class CBalloonContext;
class CZornaStateDispatch;
struct IBalloon;

// Result codes handed to a balloon's callback.
constexpr int kBalloonPageFailed = 0;
constexpr int kBalloonFirstLink = 1;
constexpr int kBalloonSecondLink = 2;
constexpr int kBalloonClosed = 8;

// Called on the main thread with the context, the result code and two values the dispatcher does
// not read.
typedef int (*BalloonCallback)(CBalloonContext* pContext, int nResult, WPARAM wParam, LPARAM lParam);
typedef IBalloon* (*BalloonCreateFunc)();

// One balloon request's answer channel; the balloon manager owns it once it is handed over.
class CBalloonContext {
public:
    CBalloonContext(BalloonCallback pfnCallback, LPVOID pUserData);
    virtual ~CBalloonContext();
    CBalloonContext(const CBalloonContext&) = delete;
    CBalloonContext& operator=(const CBalloonContext&) = delete;

    // Calls the callback with this context and the three values; 0 without a callback.
    virtual int OnResult(int nResult, WPARAM wParam, LPARAM lParam);
    // The context's own stream: the owner of a balloon pushes extra values before it is shown,
    // the callback pops them in the same order.
    CParamStream* GetParams();
    LPVOID GetUserData();

protected:
    CParamStream m_params;
    LPVOID m_pUserData;
    BalloonCallback m_pfnCallback;
};

class CBalloonFactory {
public:
    static CBalloonFactory& Instance();
    // FALSE when the type is registered already (nothing changes).
    BOOL Register(int nType, BalloonCreateFunc pfnCreate);
};

class CBalloonManager {
public:
    // The notify window (the main window, owner of every balloon and target of WM_MAIN_SHOWBALLOON),
    // the tray icon's id; registers the manager and its sync-status balloon with the dispatcher.
    // UnInit removes them and closes every balloon.
    HRESULT Init(HWND hNotifyWnd, UINT nTrayIconId, CZornaStateDispatch* pDispatch);
    void UnInit();
    // The main window's handler of WM_MAIN_SHOWBALLOON: shows a request parked by another thread.
    LRESULT OnBalloonRequest(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void CloseAllBalloons(BOOL bAnimate);
    // A hover over the tray icon began or ended: TRUE when the sync-status balloon is shown.
    BOOL ShowSyncBalloon(BOOL bEntered, POINT pt, BOOL bClicked);
    // A modal context when pnModalResult is given.
    CBalloonContext* CreateContext(BalloonCallback pfnCallback, LPVOID pUserData, int* pnModalResult);
    // Any thread: off the main thread the request is queued for it (and waits only for a modal
    // context). szExtra holds the two link texts separated by ';'. dwShowingTime -1: until closed.
    void ShowBalloon(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra, DWORD dwShowingTime,
                     CBalloonContext* pContext);
    void ShowBalloonWithCallback(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szExtra,
                                 DWORD dwShowingTime, BalloonCallback pfnCallback, LPVOID pUserData,
                                 int* pnModalResult);
    // Shows what was kept while a full-screen window was in front; TRUE when it did.
    BOOL ShowPendingBalloons();
};

class CRecentSyncRecords {
public:
    static CRecentSyncRecords& Instance();
    // Any thread: the record (valid for the call only) goes to the front of the recent list,
    // marked new.
    HRESULT AddRecentRecord(const RecentSyncRecord* pRecord);
    // Forgets every record (the user logged out).
    void Clear();
    // Reads the newest nCount history records from the engine again.
    void RefreshHistory(int nCount);
};
