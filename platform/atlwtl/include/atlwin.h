// Windows of the ATL/WTL layer: the window wrapper CWindow, window classes (CWndClassInfo and the
// DECLARE_WND_* macros), CWindowImpl with its thunked window procedure, CContainedWindow,
// CDialogImpl and the message-map macros.
//
// The rules every map follows (product code relies on them):
// - each entry marks the message handled before it calls its handler; a handler that cannot finish
//   the message clears the flag, and the search goes on with the next entry;
// - the first handler that leaves the message handled ends the search, and its result is the
//   message's result;
// - every map call has its own flag, so a chained map, an alternate map or a nested dispatch of
//   another message (a handler that sends a message to its own window) never disturbs the flag of
//   the map that called it;
// - a message that no entry handles goes to the window's previous procedure (DefWindowProc()).
//
// A window object and its window part at WM_NCDESTROY: the object forgets the handle, gives its
// thunk back and then gets OnFinalMessage, after which the window never calls the object again.
// An object destroyed while its window still lives first takes itself out of the window's
// procedure chain, so the window goes on with its previous procedure.
#pragma once

#include "atldef.h"
#include "atlstr.h"

#include <olectl.h>  // OCM__BASE and the OCM_* reflected-message ids

#include <type_traits>

namespace ATL {

// ---------------------------------------------------------------------------------------------
// Machinery shared by every window class of the layer (src/atlwin.cpp, src/atlthunk.cpp).
namespace winimpl {

// Handing the object to its new window. Create, DoModal and Create of a dialog leave a record for
// the calling thread; the first message of the new window takes it (StartWindowProc or
// StartDialogProc) and switches the window to the object's thunk. A window record is never taken
// by a dialog's procedure and the other way round, so a control of a registered class inside a
// dialog template cannot steal the dialog's record.
struct CreateRecord {
    enum Kind { Window, Dialog };
    Kind kind;
    HWND* phWnd;        // the object's m_hWnd, set to the new window
    void* pThunkCode;   // the object's thunk, already pointed at the object
};
// Sets the calling thread's pending record; returns the one it replaces (restore it afterwards).
CreateRecord* ExchangeCreateRecord(CreateRecord* pRecord);

LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// A dialog procedure that handles nothing: a dialog whose object has gone keeps running on it.
INT_PTR CALLBACK InertDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The child window a notification comes from (the target of its reflection), or NULL.
HWND ReflectionTarget(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam);
// TRUE for the reflected (OCM_*) forms of the messages that ReflectionTarget knows.
BOOL IsReflectedMessage(UINT uMsg);
// What a dialog procedure returns for a message its map handled with lResult.
INT_PTR DialogResult(HWND hWnd, UINT uMsg, LRESULT lResult);

inline bool InRange(UINT value, UINT first, UINT last) { return value >= first && value <= last; }

}  // namespace winimpl

// ---------------------------------------------------------------------------------------------
// Arguments that take either of two forms.

class _U_RECT {
public:
    _U_RECT(LPRECT lpRect) : m_lpRect(lpRect) {}
    _U_RECT(RECT& rc) : m_lpRect(&rc) {}
    // A temporary (Create(hWnd, CRect(0, 0, 16, 80))) lives until the call has returned.
    _U_RECT(const RECT& rc) : m_lpRect(const_cast<LPRECT>(&rc)) {}
    LPRECT m_lpRect;
};

class _U_MENUorID {
public:
    _U_MENUorID(HMENU hMenu) : m_hMenu(hMenu) {}
    // Any integer or enumerator is a control id (this also takes 0 and NULL without ambiguity).
    template <class TId, std::enable_if_t<std::is_integral_v<TId> || std::is_enum_v<TId>, int> = 0>
    _U_MENUorID(TId nID) : m_hMenu(reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)))
    {
    }
    HMENU m_hMenu;
};

// ---------------------------------------------------------------------------------------------
// CWindow: a window handle with the user-interface calls made on it. It owns nothing.

class CWindow {
public:
    static inline RECT rcDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    HWND m_hWnd;

    CWindow(HWND hWnd = NULL) : m_hWnd(hWnd) {}
    CWindow& operator=(HWND hWnd)
    {
        m_hWnd = hWnd;
        return *this;
    }
    operator HWND() const { return m_hWnd; }

    static LPCTSTR GetWndClassName() { return NULL; }

    void Attach(HWND hWndNew) { m_hWnd = hWndNew; }
    HWND Detach()
    {
        HWND hWnd = m_hWnd;
        m_hWnd = NULL;
        return hWnd;
    }

    HWND Create(LPCTSTR lpstrWndClass, HWND hWndParent, _U_RECT rect = NULL, LPCTSTR szWindowName = NULL,
                DWORD dwStyle = 0, DWORD dwExStyle = 0, _U_MENUorID MenuOrID = 0U, LPVOID lpCreateParam = NULL)
    {
        if (rect.m_lpRect == NULL)
            rect.m_lpRect = &rcDefault;
        m_hWnd = ::CreateWindowEx(dwExStyle, lpstrWndClass, szWindowName, dwStyle, rect.m_lpRect->left,
                                  rect.m_lpRect->top, rect.m_lpRect->right - rect.m_lpRect->left,
                                  rect.m_lpRect->bottom - rect.m_lpRect->top, hWndParent, MenuOrID.m_hMenu,
                                  _AtlBaseModule.GetModuleInstance(), lpCreateParam);
        return m_hWnd;
    }
    BOOL DestroyWindow()
    {
        if (!::DestroyWindow(m_hWnd))
            return FALSE;
        m_hWnd = NULL;
        return TRUE;
    }

    // Attributes
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowUnicode() const { return ::IsWindowUnicode(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsChild(HWND hWnd) const { return ::IsChild(m_hWnd, hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
    LONG GetWindowLong(int nIndex) const { return ::GetWindowLong(m_hWnd, nIndex); }
    LONG SetWindowLong(int nIndex, LONG dwNewLong) { return ::SetWindowLong(m_hWnd, nIndex, dwNewLong); }
#ifdef _WIN64  // in 32-bit builds the ...Ptr names are macros for the calls above
    LONG_PTR GetWindowLongPtr(int nIndex) const { return ::GetWindowLongPtr(m_hWnd, nIndex); }
    LONG_PTR SetWindowLongPtr(int nIndex, LONG_PTR dwNewLong)
    {
        return ::SetWindowLongPtr(m_hWnd, nIndex, dwNewLong);
    }
#endif
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, nID)); }
    DWORD GetWindowThreadID() const { return ::GetWindowThreadProcessId(m_hWnd, NULL); }
    DWORD GetWindowProcessID() const
    {
        DWORD dwProcessId = 0;
        ::GetWindowThreadProcessId(m_hWnd, &dwProcessId);
        return dwProcessId;
    }

    // Changes the styles; with nFlags also applies them with SetWindowPos (SWP_NOSIZE, SWP_NOMOVE,
    // SWP_NOZORDER and SWP_NOACTIVATE are added). FALSE when the style was already so.
    static BOOL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyLong(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
    }
    static BOOL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyLong(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
    }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags);
    }
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0)
    {
        return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
    }

    // Messages
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    }
    static LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::SendMessage(hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL SendNotifyMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendNotifyMessage(m_hWnd, message, wParam, lParam);
    }
    // Sends the message to every descendant (bDeep) or to the direct children only.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE)
    {
        for (HWND hChild = ::GetTopWindow(m_hWnd); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
            ::SendMessage(hChild, message, wParam, lParam);
            if (bDeep && ::GetTopWindow(hChild) != NULL)
                CWindow(hChild).SendMessageToDescendants(message, wParam, lParam, bDeep);
        }
    }

    // Text and font
    BOOL SetWindowText(LPCTSTR lpszString) { return ::SetWindowText(m_hWnd, lpszString); }
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
    {
        return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
    }
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    // The whole text (empty when there is none or no window); returns its length.
    int GetWindowText(CString& strText) const
    {
        return detail::ReadText(strText, GetWindowTextLength(), [this](LPWSTR p, int cch) {
            return ::GetWindowTextW(m_hWnd, p, cch);
        });
    }
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE)
    {
        ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), MAKELPARAM(bRedraw, 0));
    }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)); }

    // Menus and icons
    HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
    BOOL SetMenu(HMENU hMenu) { return ::SetMenu(m_hWnd, hMenu); }
    BOOL DrawMenuBar() { return ::DrawMenuBar(m_hWnd); }
    HMENU GetSystemMenu(BOOL bRevert) const { return ::GetSystemMenu(m_hWnd, bRevert); }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon = TRUE)
    {
        return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                     reinterpret_cast<LPARAM>(hIcon)));
    }
    HICON GetIcon(BOOL bBigIcon = TRUE) const
    {
        return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
    }

    // Size and position
    BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    BOOL MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                            lpRect->bottom - lpRect->top, bRepaint);
    }
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
    }
    BOOL SetWindowPos(HWND hWndInsertAfter, LPCRECT lpRect, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hWndInsertAfter, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                              lpRect->bottom - lpRect->top, nFlags);
    }
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL GetWindowRect(LPRECT lpRect) const { return ::GetWindowRect(m_hWnd, lpRect); }
    BOOL GetClientRect(LPRECT lpRect) const { return ::GetClientRect(m_hWnd, lpRect); }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
    // Centres the window over hWndCenter; by default a child over its parent and any other window
    // over its owner, or over the work area of its monitor when it has no visible owner. The
    // window stays inside the parent's client area or the work area.
    BOOL CenterWindow(HWND hWndCenter = NULL);

    // Coordinates
    BOOL ClientToScreen(LPPOINT lpPoint) const { return ::ClientToScreen(m_hWnd, lpPoint); }
    BOOL ClientToScreen(LPRECT lpRect) const
    {
        return ::MapWindowPoints(m_hWnd, NULL, reinterpret_cast<LPPOINT>(lpRect), 2) != 0 || ::IsWindow(m_hWnd);
    }
    BOOL ScreenToClient(LPPOINT lpPoint) const { return ::ScreenToClient(m_hWnd, lpPoint); }
    BOOL ScreenToClient(LPRECT lpRect) const
    {
        return ::MapWindowPoints(NULL, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2) != 0 || ::IsWindow(m_hWnd);
    }
    int MapWindowPoints(HWND hWndTo, LPPOINT lpPoint, UINT nCount) const
    {
        return ::MapWindowPoints(m_hWnd, hWndTo, lpPoint, nCount);
    }
    int MapWindowPoints(HWND hWndTo, LPRECT lpRect) const
    {
        return ::MapWindowPoints(m_hWnd, hWndTo, reinterpret_cast<LPPOINT>(lpRect), 2);
    }

    // Painting
    HDC BeginPaint(LPPAINTSTRUCT lpPaint) { return ::BeginPaint(m_hWnd, lpPaint); }
    void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
    HDC GetDC() { return ::GetDC(m_hWnd); }
    HDC GetWindowDC() { return ::GetWindowDC(m_hWnd); }
    HDC GetDCEx(HRGN hRgnClip, DWORD flags) { return ::GetDCEx(m_hWnd, hRgnClip, flags); }
    int ReleaseDC(HDC hDC) { return ::ReleaseDC(m_hWnd, hDC); }
    void Print(HDC hDC, DWORD dwFlags) const
    {
        ::SendMessage(m_hWnd, WM_PRINT, reinterpret_cast<WPARAM>(hDC), static_cast<LPARAM>(dwFlags));
    }
    void PrintClient(HDC hDC, DWORD dwFlags) const
    {
        ::SendMessage(m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hDC), static_cast<LPARAM>(dwFlags));
    }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    void SetRedraw(BOOL bRedraw = TRUE) { ::SendMessage(m_hWnd, WM_SETREDRAW, static_cast<WPARAM>(bRedraw), 0); }
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
    int GetUpdateRgn(HRGN hRgn, BOOL bErase = FALSE) { return ::GetUpdateRgn(m_hWnd, hRgn, bErase); }
    BOOL Invalidate(BOOL bErase = TRUE) { return ::InvalidateRect(m_hWnd, NULL, bErase); }
    BOOL InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { return ::InvalidateRect(m_hWnd, lpRect, bErase); }
    BOOL ValidateRect(LPCRECT lpRect) { return ::ValidateRect(m_hWnd, lpRect); }
    void InvalidateRgn(HRGN hRgn, BOOL bErase = TRUE) { ::InvalidateRgn(m_hWnd, hRgn, bErase); }
    BOOL ValidateRgn(HRGN hRgn) { return ::ValidateRgn(m_hWnd, hRgn); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL ShowOwnedPopups(BOOL bShow = TRUE) { return ::ShowOwnedPopups(m_hWnd, bShow); }
    BOOL LockWindowUpdate(BOOL bLock = TRUE) { return ::LockWindowUpdate(bLock ? m_hWnd : NULL); }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, HRGN hRgnUpdate = NULL,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hRgnUpdate, flags);
    }
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw = FALSE) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
    int GetWindowRgn(HRGN hRgn) { return ::GetWindowRgn(m_hWnd, hRgn); }
    BOOL FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }
    BOOL ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = NULL, LPCRECT lpClipRect = NULL)
    {
        return ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
    }
    int ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, HRGN hRgnUpdate,
                       LPRECT lpRectUpdate, UINT uFlags)
    {
        return ::ScrollWindowEx(m_hWnd, dx, dy, lpRectScroll, lpRectClip, hRgnUpdate, lpRectUpdate, uFlags);
    }

    // Timers, input, activation
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = NULL)
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    HWND SetActiveWindow() { return ::SetActiveWindow(m_hWnd); }
    HWND SetCapture() { return ::SetCapture(m_hWnd); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK)
    {
        return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
    }

    // Dialog items
    CWindow GetDlgItem(int nID) const { return CWindow(::GetDlgItem(m_hWnd, nID)); }
    BOOL CheckDlgButton(int nIDButton, UINT nCheck) { return ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    BOOL CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
    {
        return ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
    }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const
    {
        return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
    }
    BOOL SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE)
    {
        return ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
    }
    UINT GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
    {
        return ::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount);
    }
    UINT GetDlgItemText(int nID, CString& strText) const
    {
        return CWindow(::GetDlgItem(m_hWnd, nID)).GetWindowText(strText);
    }
    BOOL SetDlgItemText(int nID, LPCTSTR lpszString) { return ::SetDlgItemText(m_hWnd, nID, lpszString); }
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
    }
    CWindow GetNextDlgGroupItem(HWND hWndCtl, BOOL bPrevious = FALSE) const
    {
        return CWindow(::GetNextDlgGroupItem(m_hWnd, hWndCtl, bPrevious));
    }
    CWindow GetNextDlgTabItem(HWND hWndCtl, BOOL bPrevious = FALSE) const
    {
        return CWindow(::GetNextDlgTabItem(m_hWnd, hWndCtl, bPrevious));
    }
    BOOL IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessage(m_hWnd, lpMsg); }
    void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(HWND hWndCtrl) const
    {
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWndCtrl), 1);
    }

    // Scroll bars
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
    BOOL GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const
    {
        return ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
    }
    BOOL SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE)
    {
        return ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
    }
    BOOL ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { return ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }
    BOOL EnableScrollBar(UINT uSBFlags, UINT uArrowFlags = ESB_ENABLE_BOTH)
    {
        return ::EnableScrollBar(m_hWnd, uSBFlags, uArrowFlags);
    }
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo) { return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo); }
    int SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        return ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    }

    // Window tree
    CWindow GetParent() const { return CWindow(::GetParent(m_hWnd)); }
    CWindow SetParent(HWND hWndNewParent) { return CWindow(::SetParent(m_hWnd, hWndNewParent)); }
    CWindow GetWindow(UINT nCmd) const { return CWindow(::GetWindow(m_hWnd, nCmd)); }
    CWindow GetTopWindow() const { return CWindow(::GetTopWindow(m_hWnd)); }
    CWindow GetLastActivePopup() const { return CWindow(::GetLastActivePopup(m_hWnd)); }
    CWindow ChildWindowFromPoint(POINT point) const { return CWindow(::ChildWindowFromPoint(m_hWnd, point)); }
    CWindow ChildWindowFromPointEx(POINT point, UINT uFlags) const
    {
        return CWindow(::ChildWindowFromPointEx(m_hWnd, point, uFlags));
    }
    // The first window up the parent chain that is not a child window (this window when it is none).
    CWindow GetTopLevelParent() const;
    // As GetTopLevelParent, then up the owner chain.
    CWindow GetTopLevelWindow() const;

private:
    static BOOL ModifyLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
};

// ---------------------------------------------------------------------------------------------
// Window traits: the default styles of a window class.

template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0>
class CWinTraits {
public:
    static DWORD GetWndStyle(DWORD dwStyle) { return dwStyle == 0 ? t_dwStyle : dwStyle; }
    static DWORD GetWndExStyle(DWORD dwExStyle) { return dwExStyle == 0 ? t_dwExStyle : dwExStyle; }
};

// Adds its styles to whatever the creator or the other traits give.
template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0, class TWinTraits = CWinTraits<0, 0>>
class CWinTraitsOR {
public:
    static DWORD GetWndStyle(DWORD dwStyle) { return dwStyle | t_dwStyle | TWinTraits::GetWndStyle(dwStyle); }
    static DWORD GetWndExStyle(DWORD dwExStyle)
    {
        return dwExStyle | t_dwExStyle | TWinTraits::GetWndExStyle(dwExStyle);
    }
};

typedef CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0> CControlWinTraits;
typedef CWinTraits<WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE>
    CFrameWinTraits;

// ---------------------------------------------------------------------------------------------
// Window classes. Filled by the DECLARE_WND_* macros; registered on the first Create.

struct CWndClassInfo {
    WNDCLASSEX m_wc;
    LPCTSTR m_lpszOrigName;   // the class a superclass is built on, or NULL
    WNDPROC pWndProc;         // the procedure that the class's windows pass unhandled messages to
    LPCTSTR m_lpszCursorID;
    BOOL m_bSystemCursor;
    ATOM m_atom;
    TCHAR m_szAutoName[5 + sizeof(void*) * 2 + 1];  // "ATL:" and the address, for a class without name

    // Registers the class for this module once (an existing class of the same name is taken as it
    // is); sets *pProc to the procedure for unhandled messages. 0 when it cannot be registered.
    ATOM Register(WNDPROC* pProc);
};

}  // namespace ATL

#define DECLARE_WND_CLASS(WndClassName) \
    DECLARE_WND_CLASS_EX(WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

#define DECLARE_WND_CLASS_EX(WndClassName, style, bkgnd)                                                       \
    static ATL::CWndClassInfo& GetWndClassInfo()                                                                 \
    {                                                                                                            \
        static ATL::CWndClassInfo wc = {                                                                         \
            {sizeof(WNDCLASSEX), static_cast<UINT>(style), ATL::winimpl::StartWindowProc, 0, 0, NULL, NULL, NULL, \
             reinterpret_cast<HBRUSH>(static_cast<INT_PTR>((bkgnd) + 1)), NULL, WndClassName, NULL},            \
            NULL, NULL, IDC_ARROW, TRUE, 0, TEXT("")};                                                           \
        return wc;                                                                                               \
    }

#define DECLARE_WND_SUPERCLASS(WndClassName, OrigWndClassName)                                                  \
    static ATL::CWndClassInfo& GetWndClassInfo()                                                                 \
    {                                                                                                            \
        static ATL::CWndClassInfo wc = {                                                                         \
            {sizeof(WNDCLASSEX), 0, ATL::winimpl::StartWindowProc, 0, 0, NULL, NULL, NULL, NULL, NULL,            \
             WndClassName, NULL},                                                                                \
            OrigWndClassName, NULL, NULL, TRUE, 0, TEXT("")};                                                    \
        return wc;                                                                                               \
    }

namespace ATL {

// ---------------------------------------------------------------------------------------------
// Thunks: a few bytes of code per window that put the object in place of the window handle and
// jump to the object's static procedure, so that a window reaches its object without a lookup.
//
// The code lives in pages that are never writable once they can run: a block of pages is filled
// with one stub per slot, made read-and-execute, and each stub reads its object and target from
// its own slot in a companion data page (plain read-write memory). Giving a slot back returns it
// to its block; a block with no slot in use is released.
class CWndProcThunk {
public:
    CWndProcThunk() = default;
    ~CWndProcThunk() { Release(); }
    CWndProcThunk(const CWndProcThunk&) = delete;
    CWndProcThunk& operator=(const CWndProcThunk&) = delete;

    // Takes a slot when the thunk has none and points it at proc with pThis as first argument.
    // FALSE when no executable memory can be had.
    // (WNDPROC and DLGPROC are one type in 64-bit builds, so this is a template, not two overloads.)
    template <class TProc>
    BOOL Init(TProc proc, void* pThis)
    {
        static_assert(std::is_same_v<TProc, WNDPROC> || std::is_same_v<TProc, DLGPROC>, "a window or dialog procedure");
        return InitCode(reinterpret_cast<const void*>(proc), pThis);
    }
    WNDPROC GetWNDPROC() const { return reinterpret_cast<WNDPROC>(m_pCode); }
    DLGPROC GetDLGPROC() const { return reinterpret_cast<DLGPROC>(m_pCode); }
    void* GetCodeAddress() const { return m_pCode; }

    // Gives the slot back. Only when no window can call it any more.
    void Release();
    // For a thunk that another procedure may still call (a later subclass kept it as its previous
    // procedure): the slot forwards every message to pfnSuper for hWnd from now on and gives
    // itself back after WM_NCDESTROY. The object no longer owns it.
    void Retire(HWND hWnd, WNDPROC pfnSuper);

private:
    BOOL InitCode(const void* proc, void* pThis);
    void* m_pCode = nullptr;
};

namespace winimpl {

// Subclassing shared by CWindowImpl and CContainedWindow (hWnd and pfnSuper are the object's
// m_hWnd and m_pfnSuperWindowProc).
//
// Points the thunk at proc with pThis and puts it in front of hWnd's procedure; pfnSuper gets
// the previous one. FALSE when hWnd is no window of this process or no thunk can be had.
BOOL Subclass(HWND hWnd, CWndProcThunk& thunk, WNDPROC proc, void* pThis, WNDPROC& pfnSuper);
// Gives the window its previous procedure back. Without bForce only while the thunk is the
// window's current procedure (nobody subclassed it later); with bForce the later subclasses are cut
// off too, and the thunk stays behind for them as a plain forwarder. Clears hWnd and returns the
// window; NULL when nothing was undone (a window already gone is just forgotten).
HWND Unsubclass(HWND& hWnd, CWndProcThunk& thunk, WNDPROC& pfnSuper, BOOL bForce);
// At WM_NCDESTROY: the window keeps its previous procedure for what follows.
void RestoreSuperProc(HWND hWnd, const CWndProcThunk& thunk, WNDPROC pfnSuper);
// The object goes while its window may live: the window gets its previous procedure back, or,
// under a later subclass (which is left alone), the thunk stays behind as a plain forwarder.
void LeaveWindow(HWND& hWnd, CWndProcThunk& thunk, WNDPROC pfnSuper);

}  // namespace winimpl

// ---------------------------------------------------------------------------------------------
// Message maps.

// A message with its "handled" flag, as the window procedure received it.
struct _ATL_MSG : public MSG {
    BOOL bHandled;
    _ATL_MSG(HWND hWndParam, UINT uMsg, WPARAM wParamIn, LPARAM lParamIn, BOOL bHandledIn = TRUE)
        : MSG(), bHandled(bHandledIn)
    {
        hwnd = hWndParam;
        message = uMsg;
        wParam = wParamIn;
        lParam = lParamIn;
    }
};

class ATL_NO_VTABLE CMessageMap {
public:
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID) = 0;
};

}  // namespace ATL

#define BEGIN_MSG_MAP(theClass)                                                                                 \
public:                                                                                                         \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,             \
                              DWORD dwMsgMapID = 0)                                                             \
    {                                                                                                           \
        BOOL bHandled = TRUE;                                                                                   \
        (void)hWnd;                                                                                             \
        (void)uMsg;                                                                                             \
        (void)wParam;                                                                                           \
        (void)lParam;                                                                                           \
        (void)lResult;                                                                                          \
        (void)bHandled;                                                                                         \
        switch (dwMsgMapID) {                                                                                   \
        case 0:

#define ALT_MSG_MAP(msgMapID) \
    break;                    \
    case msgMapID:

#define END_MSG_MAP() \
    break;            \
    default:          \
        break;        \
        }             \
        return FALSE; \
        }

// Every entry: mark handled, call, and stop when the handler left it so.
#define ATLWIN_CALL_ENTRY(call) \
    {                           \
        bHandled = TRUE;        \
        lResult = call;         \
        if (bHandled)           \
            return TRUE;        \
    }

#define MESSAGE_HANDLER(msg, func)                               \
    if (uMsg == static_cast<UINT>(msg))                          \
    ATLWIN_CALL_ENTRY(func(uMsg, wParam, lParam, bHandled))

#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)                                                 \
    if (ATL::winimpl::InRange(uMsg, static_cast<UINT>(msgFirst), static_cast<UINT>(msgLast)))          \
    ATLWIN_CALL_ENTRY(func(uMsg, wParam, lParam, bHandled))

#define ATLWIN_COMMAND_CALL(func) \
    ATLWIN_CALL_ENTRY(func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled))

#define COMMAND_HANDLER(id, code, func)                                                                 \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == static_cast<WORD>(id) &&                               \
        HIWORD(wParam) == static_cast<WORD>(code))                                                     \
    ATLWIN_COMMAND_CALL(func)

#define COMMAND_ID_HANDLER(id, func)                                 \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == static_cast<WORD>(id)) \
    ATLWIN_COMMAND_CALL(func)

#define COMMAND_CODE_HANDLER(code, func)                                 \
    if (uMsg == WM_COMMAND && HIWORD(wParam) == static_cast<WORD>(code)) \
    ATLWIN_COMMAND_CALL(func)

#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                                    \
    if (uMsg == WM_COMMAND && ATL::winimpl::InRange(LOWORD(wParam), static_cast<WORD>(idFirst),        \
                                                    static_cast<WORD>(idLast)))                        \
    ATLWIN_COMMAND_CALL(func)

#define ATLWIN_NOTIFY_CALL(func) \
    ATLWIN_CALL_ENTRY(func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled))

// (A WM_NOTIFY without its header matches no entry.)
#define NOTIFY_HANDLER(id, cd, func)                                                                    \
    if (uMsg == WM_NOTIFY && lParam != 0 &&                                                            \
        reinterpret_cast<LPNMHDR>(lParam)->idFrom == static_cast<UINT_PTR>(id) &&                      \
        reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(cd))                              \
    ATLWIN_NOTIFY_CALL(func)

#define NOTIFY_CODE_HANDLER(cd, func)                                                                   \
    if (uMsg == WM_NOTIFY && lParam != 0 &&                                                            \
        reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(cd))                              \
    ATLWIN_NOTIFY_CALL(func)

// The chained map runs with its own handled flag (its default map, id 0).
#define CHAIN_MSG_MAP(theChainClass)                                                      \
    {                                                                                     \
        if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))     \
            return TRUE;                                                                  \
    }

#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                              \
    {                                                                                     \
        if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))   \
            return TRUE;                                                                  \
    }

// As CHAIN_MSG_MAP, into the chained class's alternate map msgMapID.
#define CHAIN_MSG_MAP_ALT(theChainClass, msgMapID)                                                  \
    {                                                                                               \
        if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID))     \
            return TRUE;                                                                            \
    }

// Sends a child's notification back to the child as OCM__BASE + message; a message without a
// child to send it to goes on unhandled.
#define REFLECT_NOTIFICATIONS() ATLWIN_CALL_ENTRY(this->ReflectNotifications(uMsg, wParam, lParam, bHandled))

#define REFLECTED_COMMAND_CODE_HANDLER(code, func)                                                      \
    if (uMsg == OCM_COMMAND && HIWORD(wParam) == static_cast<WORD>(code))                              \
    ATLWIN_COMMAND_CALL(func)

// Answers a reflected message that nothing above handled as the system answers the original.
#define DEFAULT_REFLECTION_HANDLER()                                               \
    if (this->DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult))       \
        return TRUE;

namespace ATL {

// ---------------------------------------------------------------------------------------------
// The common root of window and dialog implementations.

template <class TBase = CWindow>
class ATL_NO_VTABLE CWindowImplRoot : public TBase, public CMessageMap {
public:
    CWndProcThunk m_thunk;
    const _ATL_MSG* m_pCurrentMsg = nullptr;
    DWORD m_dwState = 0;

    enum { WINSTATE_DESTROYED = 0x00000001 };

    CWindowImplRoot() = default;
    virtual ~CWindowImplRoot() = default;

    const _ATL_MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    LRESULT ReflectNotifications(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        HWND hWndChild = winimpl::ReflectionTarget(this->m_hWnd, uMsg, wParam, lParam);
        if (hWndChild == NULL) {
            bHandled = FALSE;
            return 1;
        }
        return ::SendMessage(hWndChild, OCM__BASE + uMsg, wParam, lParam);
    }

    static BOOL DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
    {
        if (!winimpl::IsReflectedMessage(uMsg))
            return FALSE;
        lResult = ::DefWindowProc(hWnd, uMsg - OCM__BASE, wParam, lParam);
        return TRUE;
    }

protected:
    // The window is gone: forget it, give the thunk back, then the final call (which may delete
    // the object). Runs only at the outermost message of the object, never inside a nested one.
    template <class TImpl>
    static void FinishIfDestroyed(TImpl* pThis, const _ATL_MSG* pOldMsg)
    {
        if ((pThis->m_dwState & WINSTATE_DESTROYED) == 0 || pOldMsg != nullptr)
            return;
        HWND hWnd = pThis->m_hWnd;
        pThis->m_hWnd = NULL;
        pThis->m_dwState &= ~static_cast<DWORD>(WINSTATE_DESTROYED);
        pThis->m_thunk.Release();
        pThis->OnFinalMessage(hWnd);
    }
};

// ---------------------------------------------------------------------------------------------
// Windows with a message map.

template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class ATL_NO_VTABLE CWindowImplBaseT : public CWindowImplRoot<TBase> {
public:
    WNDPROC m_pfnSuperWindowProc = ::DefWindowProc;

    CWindowImplBaseT() = default;
    ~CWindowImplBaseT() override { winimpl::LeaveWindow(this->m_hWnd, this->m_thunk, m_pfnSuperWindowProc); }

    static DWORD GetWndStyle(DWORD dwStyle) { return TWinTraits::GetWndStyle(dwStyle); }
    static DWORD GetWndExStyle(DWORD dwExStyle) { return TWinTraits::GetWndExStyle(dwExStyle); }

    virtual WNDPROC GetWindowProc() { return WindowProc; }
    virtual void OnFinalMessage(HWND /*hWnd*/) {}

    static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return winimpl::StartWindowProc(hWnd, uMsg, wParam, lParam);
    }

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        // The thunk put the object where the window handle was.
        auto* pThis = reinterpret_cast<CWindowImplBaseT*>(hWnd);
        _ATL_MSG msg(pThis->m_hWnd, uMsg, wParam, lParam);
        const _ATL_MSG* pOldMsg = pThis->m_pCurrentMsg;
        pThis->m_pCurrentMsg = &msg;
        LRESULT lRes = 0;
        BOOL bRet = pThis->ProcessWindowMessage(pThis->m_hWnd, uMsg, wParam, lParam, lRes, 0);
        // The current message stays set through the default processing: a window destroyed in
        // there (WM_CLOSE) must not get its final call until this message is done with the object.
        if (uMsg == WM_NCDESTROY) {
            // The last message, handled or not: the object lets go of the window after it.
            if (!bRet)
                lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
            winimpl::RestoreSuperProc(pThis->m_hWnd, pThis->m_thunk, pThis->m_pfnSuperWindowProc);
            pThis->m_dwState |= CWindowImplBaseT::WINSTATE_DESTROYED;
        } else if (!bRet) {
            lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
        }
        pThis->m_pCurrentMsg = pOldMsg;
        CWindowImplBaseT::FinishIfDestroyed(pThis, pOldMsg);
        return lRes;
    }

    HWND Create(HWND hWndParent, _U_RECT rect, LPCTSTR szWindowName, DWORD dwStyle, DWORD dwExStyle,
                _U_MENUorID MenuOrID, ATOM atom, LPVOID lpCreateParam = NULL)
    {
        if (atom == 0 || this->m_hWnd != NULL)
            return NULL;
        if (!this->m_thunk.Init(GetWindowProc(), this))
            return NULL;
        if (rect.m_lpRect == NULL)
            rect.m_lpRect = &CWindow::rcDefault;
        winimpl::CreateRecord record = {winimpl::CreateRecord::Window, &this->m_hWnd,
                                        this->m_thunk.GetCodeAddress()};
        winimpl::CreateRecord* pSaved = winimpl::ExchangeCreateRecord(&record);
        HWND hWnd = ::CreateWindowEx(dwExStyle, MAKEINTATOM(atom), szWindowName, dwStyle, rect.m_lpRect->left,
                                     rect.m_lpRect->top, rect.m_lpRect->right - rect.m_lpRect->left,
                                     rect.m_lpRect->bottom - rect.m_lpRect->top, hWndParent, MenuOrID.m_hMenu,
                                     _AtlBaseModule.GetModuleInstance(), lpCreateParam);
        // A window that took the record owns the thunk from then on, and one that failed in
        // WM_CREATE has already had its final call (which may have deleted this object): only an
        // untaken record leaves the object to clean up.
        if (winimpl::ExchangeCreateRecord(pSaved) == &record)
            this->m_thunk.Release();
        return hWnd;
    }

    BOOL DestroyWindow() { return ::DestroyWindow(this->m_hWnd); }

    BOOL SubclassWindow(HWND hWnd)
    {
        if (this->m_hWnd != NULL || !winimpl::Subclass(hWnd, this->m_thunk, GetWindowProc(), this, m_pfnSuperWindowProc))
            return FALSE;
        this->m_hWnd = hWnd;
        return TRUE;
    }

    // See winimpl::Unsubclass.
    HWND UnsubclassWindow(BOOL bForce = FALSE)
    {
        return winimpl::Unsubclass(this->m_hWnd, this->m_thunk, m_pfnSuperWindowProc, bForce);
    }

    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return ::CallWindowProc(m_pfnSuperWindowProc, this->m_hWnd, uMsg, wParam, lParam);
    }
    // The default processing of the message being handled.
    LRESULT DefWindowProc()
    {
        const _ATL_MSG* pMsg = this->m_pCurrentMsg;
        return pMsg != nullptr ? DefWindowProc(pMsg->message, pMsg->wParam, pMsg->lParam) : 0;
    }

};

typedef CWindowImplBaseT<CWindow> CWindowImplBase;

template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class ATL_NO_VTABLE CWindowImpl : public CWindowImplBaseT<TBase, TWinTraits> {
public:
    DECLARE_WND_CLASS(NULL)

    static LPCTSTR GetWndCaption() { return NULL; }

    // Registers T's window class on first use (a class without an original class of its own
    // superclasses TBase's, e.g. "BUTTON") and creates the window; NULL on failure.
    HWND Create(HWND hWndParent, _U_RECT rect = NULL, LPCTSTR szWindowName = NULL, DWORD dwStyle = 0,
                DWORD dwExStyle = 0, _U_MENUorID MenuOrID = 0U, LPVOID lpCreateParam = NULL)
    {
        CWndClassInfo& info = T::GetWndClassInfo();
        if (info.m_lpszOrigName == NULL)
            info.m_lpszOrigName = TBase::GetWndClassName();
        ATOM atom = info.Register(&this->m_pfnSuperWindowProc);
        if (szWindowName == NULL)
            szWindowName = T::GetWndCaption();
        return CWindowImplBaseT<TBase, TWinTraits>::Create(hWndParent, rect, szWindowName, T::GetWndStyle(dwStyle),
                                                           T::GetWndExStyle(dwExStyle), MenuOrID, atom,
                                                           lpCreateParam);
    }
};

// ---------------------------------------------------------------------------------------------
// A window (usually a child control) whose messages go to a message map of another object:
// map dwMsgMapID of pObject (an ALT_MSG_MAP section, or 0).

template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CContainedWindowT : public TBase {
public:
    CWndProcThunk m_thunk;
    WNDPROC m_pfnSuperWindowProc = ::DefWindowProc;
    CMessageMap* m_pObject;
    DWORD m_dwMsgMapID;
    const _ATL_MSG* m_pCurrentMsg = nullptr;

    explicit CContainedWindowT(CMessageMap* pObject = nullptr, DWORD dwMsgMapID = 0)
        : m_pObject(pObject), m_dwMsgMapID(dwMsgMapID)
    {
    }
    ~CContainedWindowT() { winimpl::LeaveWindow(this->m_hWnd, m_thunk, m_pfnSuperWindowProc); }
    CContainedWindowT(const CContainedWindowT&) = delete;
    CContainedWindowT& operator=(const CContainedWindowT&) = delete;

    static DWORD GetWndStyle(DWORD dwStyle) { return TWinTraits::GetWndStyle(dwStyle); }
    static DWORD GetWndExStyle(DWORD dwExStyle) { return TWinTraits::GetWndExStyle(dwExStyle); }

    void SwitchObject(CMessageMap* pObject, DWORD dwMsgMapID)
    {
        m_pObject = pObject;
        m_dwMsgMapID = dwMsgMapID;
    }
    void SwitchMessageMap(DWORD dwMsgMapID) { m_dwMsgMapID = dwMsgMapID; }

    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return ::CallWindowProc(m_pfnSuperWindowProc, this->m_hWnd, uMsg, wParam, lParam);
    }
    LRESULT DefWindowProc()
    {
        const _ATL_MSG* pMsg = m_pCurrentMsg;
        return pMsg != nullptr ? DefWindowProc(pMsg->message, pMsg->wParam, pMsg->lParam) : 0;
    }

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        auto* pThis = reinterpret_cast<CContainedWindowT*>(hWnd);
        _ATL_MSG msg(pThis->m_hWnd, uMsg, wParam, lParam);
        const _ATL_MSG* pOldMsg = pThis->m_pCurrentMsg;
        pThis->m_pCurrentMsg = &msg;
        LRESULT lRes = 0;
        BOOL bRet = pThis->m_pObject != nullptr &&
                    pThis->m_pObject->ProcessWindowMessage(pThis->m_hWnd, uMsg, wParam, lParam, lRes,
                                                           pThis->m_dwMsgMapID);
        if (uMsg == WM_NCDESTROY) {
            if (!bRet)
                lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
            // The window is gone and a contained window has no final call: it lets go at once (its
            // owner may use it for another window later).
            winimpl::RestoreSuperProc(pThis->m_hWnd, pThis->m_thunk, pThis->m_pfnSuperWindowProc);
            pThis->m_thunk.Release();
            pThis->m_pfnSuperWindowProc = ::DefWindowProc;
            pThis->m_hWnd = NULL;
        } else if (!bRet) {
            lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
        }
        pThis->m_pCurrentMsg = pOldMsg;
        return lRes;
    }

    BOOL SubclassWindow(HWND hWnd)
    {
        if (this->m_hWnd != NULL || !winimpl::Subclass(hWnd, m_thunk, WindowProc, this, m_pfnSuperWindowProc))
            return FALSE;
        this->m_hWnd = hWnd;
        return TRUE;
    }

    // See winimpl::Unsubclass.
    HWND UnsubclassWindow(BOOL bForce = FALSE)
    {
        return winimpl::Unsubclass(this->m_hWnd, m_thunk, m_pfnSuperWindowProc, bForce);
    }
};

typedef CContainedWindowT<CWindow> CContainedWindow;

// ---------------------------------------------------------------------------------------------
// Dialogs from templates (T::IDD names the template in the resource module).

template <class TBase = CWindow>
class ATL_NO_VTABLE CDialogImplBaseT : public CWindowImplRoot<TBase> {
public:
    CDialogImplBaseT() = default;
    ~CDialogImplBaseT() override { LeaveDialog(); }

    virtual DLGPROC GetDialogProc() { return DialogProc; }
    virtual void OnFinalMessage(HWND /*hWnd*/) {}

    static INT_PTR CALLBACK StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return winimpl::StartDialogProc(hWnd, uMsg, wParam, lParam);
    }

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        auto* pThis = reinterpret_cast<CDialogImplBaseT*>(hWnd);
        _ATL_MSG msg(pThis->m_hWnd, uMsg, wParam, lParam);
        const _ATL_MSG* pOldMsg = pThis->m_pCurrentMsg;
        pThis->m_pCurrentMsg = &msg;
        LRESULT lRes = 0;
        BOOL bRet = pThis->ProcessWindowMessage(pThis->m_hWnd, uMsg, wParam, lParam, lRes, 0);
        pThis->m_pCurrentMsg = pOldMsg;
        INT_PTR result = bRet ? winimpl::DialogResult(pThis->m_hWnd, uMsg, lRes) : FALSE;
        if (uMsg == WM_NCDESTROY)
            pThis->m_dwState |= CDialogImplBaseT::WINSTATE_DESTROYED;
        CDialogImplBaseT::FinishIfDestroyed(pThis, pOldMsg);
        return result;
    }

    BOOL MapDialogRect(LPRECT lpRect) { return ::MapDialogRect(this->m_hWnd, lpRect); }

protected:
    // Fills the record for the dialog about to be made; FALSE when there is already a dialog or no
    // thunk can be had.
    BOOL PrepareCreate(winimpl::CreateRecord& record)
    {
        if (this->m_hWnd != NULL || !this->m_thunk.Init(GetDialogProc(), this))
            return FALSE;
        record = {winimpl::CreateRecord::Dialog, &this->m_hWnd, this->m_thunk.GetCodeAddress()};
        return TRUE;
    }
    // After the dialog call. A dialog that took the record owns the thunk and may already have had
    // its final call (a modal one always has, and that call may have deleted this object), so the
    // object is touched only when the record was never taken.
    void FinishCreate(winimpl::CreateRecord& record, winimpl::CreateRecord* pSaved)
    {
        if (winimpl::ExchangeCreateRecord(pSaved) == &record)
            this->m_thunk.Release();
    }

private:
    void LeaveDialog()
    {
        if (this->m_hWnd != NULL && ::IsWindow(this->m_hWnd))
            ::SetWindowLongPtr(this->m_hWnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&winimpl::InertDialogProc));
        this->m_hWnd = NULL;
    }
};

template <class T, class TBase = CWindow>
class ATL_NO_VTABLE CDialogImpl : public CDialogImplBaseT<TBase> {
public:
    // Runs the dialog modally, owned by hWndParent (disabled meanwhile); the value given to
    // EndDialog, or -1 when the dialog could not be made.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM dwInitParam = 0)
    {
        winimpl::CreateRecord record;
        if (!this->PrepareCreate(record))
            return -1;
        winimpl::CreateRecord* pSaved = winimpl::ExchangeCreateRecord(&record);
        INT_PTR result = ::DialogBoxParam(_AtlBaseModule.GetResourceInstance(), MAKEINTRESOURCE(T::IDD), hWndParent,
                                          T::StartDialogProc, dwInitParam);
        this->FinishCreate(record, pSaved);
        return result;
    }

    BOOL EndDialog(int nRetCode) { return ::EndDialog(this->m_hWnd, nRetCode); }

    // Creates the dialog modeless; NULL on failure.
    HWND Create(HWND hWndParent, LPARAM dwInitParam = 0)
    {
        winimpl::CreateRecord record;
        if (!this->PrepareCreate(record))
            return NULL;
        winimpl::CreateRecord* pSaved = winimpl::ExchangeCreateRecord(&record);
        HWND hWnd = ::CreateDialogParam(_AtlBaseModule.GetResourceInstance(), MAKEINTRESOURCE(T::IDD), hWndParent,
                                        T::StartDialogProc, dwInitParam);
        this->FinishCreate(record, pSaved);
        return hWnd;
    }
    // As Create, then moves the dialog to rect (parent coordinates).
    HWND Create(HWND hWndParent, const RECT& rect, LPARAM dwInitParam = 0)
    {
        HWND hWnd = Create(hWndParent, dwInitParam);
        if (hWnd != NULL)
            ::SetWindowPos(hWnd, NULL, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        return hWnd;
    }

    BOOL DestroyWindow() { return ::DestroyWindow(this->m_hWnd); }
};

}  // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
