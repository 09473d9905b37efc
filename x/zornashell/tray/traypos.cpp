/*
 * Turns the moves reported for the tray icon into one hover and one leave. OnMouseMove saves the
 * cursor position and raises the hover; Run, on the worker thread, compares that position with the
 * cursor at each poll, raises the leave and clears the flag, so the next move starts a new hover.
 * CMsgTrayPos posts both to a window. Its overrides run with m_lock held and then take
 * m_targetLock, so code holding m_targetLock must not wait for m_lock.
 */
#include "tray/traypos.h"

#include "errorcheck/errorcheck.h"

#include <process.h>

CTrayPos::CTrayPos()
    : m_ptCursor(), m_hThread(nullptr), m_hStopEvent(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_bTracking(FALSE), m_pfnGetCursorPos(&::GetCursorPos)
{
    ASSERT(m_hStopEvent);
    // Run can start before a derived constructor has finished, but it calls no override while
    // m_bTracking is FALSE.
    if (m_hStopEvent)
        m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CTrayPos::ThreadProc, this, 0, nullptr));
    ASSERT(m_hThread);
}

CTrayPos::~CTrayPos()
{
    StopThread();
    if (m_hStopEvent)
        ::CloseHandle(m_hStopEvent);
}

void CTrayPos::StopThread()
{
    // The base destructor calls this again after a derived one; the null handle makes the second
    // call do nothing.
    if (!m_hThread)
        return;
    ::SetEvent(m_hStopEvent);
    if (::WaitForSingleObject(m_hThread, kStopWaitMs) != WAIT_OBJECT_0) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: the tray hover thread ended");
        ::TerminateThread(m_hThread, 0);
    }
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
}

void CTrayPos::SetCursorSource(PFN_GetCursorPos pfnGetCursorPos)
{
    m_pfnGetCursorPos = pfnGetCursorPos ? pfnGetCursorPos : &::GetCursorPos;
}

POINT CTrayPos::ReadCursor()
{
    POINT pt = {};
    m_pfnGetCursorPos(&pt);
    return pt;
}

void CTrayPos::OnMouseMove()
{
    CComCritSecLock<CComAutoCriticalSection> guard(m_lock);
    m_ptCursor = ReadCursor();
    if (!m_bTracking) {
        OnMouseHover();
        m_bTracking = TRUE;
    }
}

unsigned __stdcall CTrayPos::ThreadProc(void* pParam)
{
    static_cast<CTrayPos*>(pParam)->Run();
    return 0;
}

void CTrayPos::Run()
{
    // Setting the event ends the wait early, and any result but a timeout ends the loop.
    while (::WaitForSingleObject(m_hStopEvent, kPollMs) == WAIT_TIMEOUT) {
        CComCritSecLock<CComAutoCriticalSection> guard(m_lock);
        if (!m_bTracking)
            continue;
        POINT pt = ReadCursor();
        // With (100, 200) saved, a cursor at (101, 200) is already a leave.
        if (pt.x != m_ptCursor.x || pt.y != m_ptCursor.y) {
            m_bTracking = FALSE;
            OnMouseLeave();
        }
    }
}

CMsgTrayPos::CMsgTrayPos(HWND hWndTarget, WPARAM wParam, UINT uMessage)
    : m_hWndTarget(hWndTarget), m_wParam(wParam), m_uMessage(uMessage)
{
}

CMsgTrayPos::~CMsgTrayPos()
{
    // The worker calls the overrides: it stops while they still exist.
    StopThread();
}

void CMsgTrayPos::SetTarget(HWND hWndTarget, WPARAM wParam, UINT uMessage)
{
    CComCritSecLock<CComAutoCriticalSection> guard(m_targetLock);
    m_hWndTarget = hWndTarget;
    m_wParam = wParam;
    m_uMessage = uMessage;
}

void CMsgTrayPos::Post(LPARAM lParam)
{
    CComCritSecLock<CComAutoCriticalSection> guard(m_targetLock);
    if (m_hWndTarget && ::IsWindow(m_hWndTarget))
        ::PostMessageW(m_hWndTarget, m_uMessage, m_wParam, lParam);
}

void CMsgTrayPos::OnMouseHover()
{
    Post(WM_MOUSEHOVER);
}

void CMsgTrayPos::OnMouseLeave()
{
    Post(WM_MOUSELEAVE);
}
