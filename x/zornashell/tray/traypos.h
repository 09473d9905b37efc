// Hover tracking of the tray icon. The notification area reports mouse moves over the icon but
// never that the mouse left it: after the first reported move a worker thread looks at the cursor
// every 400 ms and reports a leave as soon as the cursor is no longer where the last move was
// reported.
//
// Threads: OnMouseMove (and so OnMouseHover) runs on the main thread, OnMouseLeave on the worker;
// the saved point and the tracking flag are shared under the lock. The worker only posts.
#pragma once

#include <atlbase.h>

#include <windows.h>

class CTrayPos {
public:
    static constexpr DWORD kPollMs = 400;
    static constexpr DWORD kStopWaitMs = 5000;

    // Starts the worker.
    CTrayPos();
    // Stops the worker: it ends within one poll; one that has not ended in kStopWaitMs is
    // terminated.
    virtual ~CTrayPos();
    CTrayPos(const CTrayPos&) = delete;
    CTrayPos& operator=(const CTrayPos&) = delete;

    // A move over the icon was reported: the cursor position is saved; the first move of a hover
    // calls OnMouseHover and starts the tracking.
    void OnMouseMove();

    // Where the cursor is read from (tests put in their own; null: GetCursorPos).
    typedef BOOL(WINAPI* PFN_GetCursorPos)(LPPOINT lpPoint);
    void SetCursorSource(PFN_GetCursorPos pfnGetCursorPos);

protected:
    virtual void OnMouseHover() = 0;
    virtual void OnMouseLeave() = 0;
    // Ends the worker (once). A derived destructor calls it first, while its overrides still exist.
    void StopThread();

private:
    static unsigned __stdcall ThreadProc(void* pParam);
    void Run();
    POINT ReadCursor();

    POINT m_ptCursor;
    HANDLE m_hThread;
    HANDLE m_hStopEvent;
    BOOL m_bTracking;
    CComAutoCriticalSection m_lock;
    volatile PFN_GetCursorPos m_pfnGetCursorPos;
};

// Posts its hover and leave as (message, wParam, WM_MOUSEHOVER or WM_MOUSELEAVE) to the target,
// while the target is a window.
class CMsgTrayPos : public CTrayPos {
public:
    CMsgTrayPos(HWND hWndTarget = nullptr, WPARAM wParam = 0, UINT uMessage = 0);
    ~CMsgTrayPos() override;
    void SetTarget(HWND hWndTarget, WPARAM wParam, UINT uMessage);

protected:
    void OnMouseHover() override;
    void OnMouseLeave() override;

private:
    void Post(LPARAM lParam);

    CComAutoCriticalSection m_targetLock;
    HWND m_hWndTarget;
    WPARAM m_wParam;
    UINT m_uMessage;
};
