// CTrayIconImpl<T>: the notification-area icon of the window class T (a base of T). It adds,
// changes and removes the icon, keeps its tooltip, turns the icon's mouse notifications into
// commands and the tray menu, and tracks hovering (traypos.h). Its hooker window re-adds the icon
// when Explorer restarts ("TaskbarCreated") and removes it when the window goes.
//
// T provides the window (m_hWnd) and may override the two virtual operations. T chains this
// class's message map (CHAIN_MSG_MAP) for the callback message WM_TRAYICON.
//
// Everything runs on the window's thread.
#pragma once

#include "errorcheck/errorcheck.h"
#include "tray/traypos.h"

#include <atlbase.h>
#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <shellapi.h>

#include <cstring>
#include <cwchar>

// The shell's icon call; tests put in their own (null: the system's).
typedef BOOL(WINAPI* PFN_ShellNotifyIcon)(DWORD dwMessage, PNOTIFYICONDATAW pData);
inline PFN_ShellNotifyIcon& TrayNotifyFunc()
{
    static PFN_ShellNotifyIcon pfn = &::Shell_NotifyIconW;
    return pfn;
}
inline void SetTrayNotifyFunc(PFN_ShellNotifyIcon pfn)
{
    TrayNotifyFunc() = pfn ? pfn : &::Shell_NotifyIconW;
}

// The third version of the shell's icon record (through guidItem): its size whatever the build
// targets, for the shell of every supported system. The headers name it only for Vista and later.
constexpr DWORD kNotifyIconDataV3Size = FIELD_OFFSET(NOTIFYICONDATAW, guidItem) + sizeof(GUID);
#ifndef _WIN64
static_assert(kNotifyIconDataV3Size == 952, "the third version's size in the 32-bit build");
#endif

// The tray commands the mix-in sends itself.
constexpr WORD kTrayCmdDoubleClick = 32780;  // open the sync folder
constexpr WORD kTrayCmdMenuDisabled = 32803; // the settings, while the menu is disabled

template <class T>
class CTrayIconHooker : public ATL::CWindowImpl<CTrayIconHooker<T>> {
public:
    explicit CTrayIconHooker(T* pOwner)
        : m_uTaskbarCreated(::RegisterWindowMessageW(L"TaskbarCreated")), m_pOwner(pOwner)
    {
    }

    BEGIN_MSG_MAP(CTrayIconHooker)
        MESSAGE_HANDLER(m_uTaskbarCreated, OnTaskbarCreated)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    // Subclasses the top-level window above hWnd: parents while the window is a child, owners
    // otherwise.
    BOOL Hook(HWND hWnd)
    {
        if (this->m_hWnd)
            return TRUE;
        HWND hTop = hWnd;
        for (;;) {
            HWND hNext = (::GetWindowLongW(hTop, GWL_STYLE) & WS_CHILD) ? ::GetParent(hTop)
                                                                        : ::GetWindow(hTop, GW_OWNER);
            if (!hNext)
                break;
            hTop = hNext;
        }
        return this->SubclassWindow(hTop);
    }

    UINT TaskbarCreatedMessage() const { return m_uTaskbarCreated; }

private:
    LRESULT OnTaskbarCreated(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_pOwner->OnTaskbarCreated();
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_pOwner->RemoveIcon();
        bHandled = FALSE;
        return 0;
    }

    UINT m_uTaskbarCreated;
    T* m_pOwner;
};

template <class T>
class CTrayIconImpl {
public:
    // The shell's tip field holds 128 characters with the terminator.
    static constexpr int kMaxTipChars = 127;
    static constexpr UINT kTrayIconId = 202;
    static constexpr UINT kRestartIconId = 128;

    CTrayIconImpl() : WM_TRAYICON(::RegisterWindowMessageW(L"WM_TRAYICON")), m_hooker(static_cast<T*>(this))
    {
        std::memset(&m_nid, 0, sizeof(m_nid));
        m_nid.cbSize = kNotifyIconDataV3Size;
    }
    virtual ~CTrayIconImpl() { RemoveIcon(); }
    CTrayIconImpl(const CTrayIconImpl&) = delete;
    CTrayIconImpl& operator=(const CTrayIconImpl&) = delete;

    BEGIN_MSG_MAP(CTrayIconImpl)
        MESSAGE_HANDLER(WM_TRAYICON, OnTrayNotify)
    END_MSG_MAP()

    // ---- The icon ----
    BOOL InstallIcon(LPCWSTR szTip, HICON hIcon, UINT nId)
    {
        T* pT = static_cast<T*>(this);
        m_nid.hWnd = pT->m_hWnd;
        m_nid.uID = nId;
        m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        m_nid.uCallbackMessage = WM_TRAYICON;
        m_nid.hIcon = hIcon;
        CopyTip(szTip);
        m_hCurrentIcon = hIcon;
        m_bInstalled = TrayNotifyFunc()(NIM_ADD, &m_nid);
        m_trayPos.SetTarget(pT->m_hWnd, nId, WM_TRAYICON);
        return m_bInstalled;
    }
    BOOL InstallIconWithHooker(HWND hWnd, LPCWSTR szTip, HICON hIcon, UINT nId)
    {
        BOOL bAdded = InstallIcon(szTip, hIcon, nId);
        BOOL bHooked = m_hooker.Hook(hWnd);
        m_bInstalled = bAdded && bHooked;
        return m_bInstalled;
    }
    BOOL SetIcon(HICON hIcon)
    {
        T* pT = static_cast<T*>(this);
        m_hCurrentIcon = hIcon;
        m_nid.hIcon = hIcon;
        m_nid.uFlags = NIF_MESSAGE | NIF_ICON;
        BOOL bRet = TrayNotifyFunc()(NIM_MODIFY, &m_nid);
        m_trayPos.SetTarget(pT->m_hWnd, m_nid.uID, WM_TRAYICON);
        return bRet;
    }
    HICON GetIcon() const { return m_hCurrentIcon; }
    BOOL IsInstalled() const { return m_bInstalled; }
    BOOL RemoveIcon()
    {
        if (!m_bInstalled)
            return FALSE;
        m_nid.uFlags = 0;
        BOOL bRet = TrayNotifyFunc()(NIM_DELETE, &m_nid);
        m_bInstalled = FALSE;
        return bRet;
    }

    // ---- The tip ----
    // Keeps the text; while the cursor rests on the icon and the shell shows a tip, the shell's
    // tip changes at once, otherwise at the next hover. FALSE for a null text.
    BOOL SetTooltipText(LPCWSTR szText, BOOL /*bUnused*/ = FALSE)
    {
        if (!szText)
            return FALSE;
        m_strTip = szText;
        if (IsCursorOverIcon() && m_nid.szTip[0] != L'\0')
            return ModifyTooltip(szText);
        return TRUE;
    }
    CString GetTooltipText() const { return m_strTip; }
    // The shell's tip, cut to kMaxTipChars.
    BOOL ModifyTooltip(LPCWSTR szText)
    {
        CopyTip(szText);
        m_nid.uFlags = NIF_TIP;
        return TrayNotifyFunc()(NIM_MODIFY, &m_nid);
    }

    // ---- Commands and menu ----
    // The command a left click sends; 0: the menu's first item.
    void SetDefaultItem(UINT nCommandId) { m_nDefaultItem = nCommandId; }
    UINT GetDefaultItem() const { return m_nDefaultItem; }
    // FALSE: a right click posts the settings command instead of opening the menu.
    void EnableMenu(BOOL bEnable) { m_bMenuDisabled = !bEnable; }
    BOOL IsMenuEnabled() const { return !m_bMenuDisabled; }
    // The cursor still stands where the last move over the icon was reported, and no menu is open.
    BOOL IsCursorOverIcon() const
    {
        POINT pt = {};
        ::GetCursorPos(&pt);
        return !m_bMenuOpen && pt.x == m_ptCursor.x && pt.y == m_ptCursor.y;
    }

    // Called with the menu's popup before it is tracked; the default clears the saved point.
    virtual LRESULT PrepareMenu(HMENU /*hMenu*/)
    {
        m_ptCursor.x = m_ptCursor.y = 0;
        return 0;
    }
    // A hover began (bEnter), or ended by a leave or a click (bClicked).
    virtual void OnTrayIconHover(BOOL /*bEnter*/, POINT /*pt*/, BOOL /*bClicked*/) {}
    // The tracked menu has closed (and is destroyed next).
    virtual void OnTrayMenuClosed() {}

    // Explorer restarted: the icon is added again with the program icon and an empty tip; the
    // next state poll puts the state's picture and tip back.
    void OnTaskbarCreated()
    {
        LogWrite(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"Trayiconimpl::TaskbarCreated()");
        RemoveIcon();
        WTL::CIcon icon;
        icon.LoadIcon(kRestartIconId, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
        if (icon.IsNull())
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: !hNormalIcon.IsNull()");
        InstallIcon(L"", icon, kTrayIconId);
        // The shell keeps its own copy: the current icon is no state picture, so the next poll sets
        // one.
        m_hCurrentIcon = nullptr;
    }

    LRESULT OnTrayNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        if (static_cast<UINT>(wParam) != m_nid.uID)
            return 0;
        switch (LOWORD(lParam)) {
        case WM_MOUSEMOVE:
            ::GetCursorPos(&m_ptCursor);
            m_trayPos.OnMouseMove();
            if (!m_bHovering && !m_bMenuOpen) {
                m_bHovering = TRUE;
                pT->OnTrayIconHover(TRUE, m_ptCursor, FALSE);
            }
            break;
        case WM_LBUTTONDOWN: {
            ::SetForegroundWindow(pT->m_hWnd);
            pT->OnTrayIconHover(FALSE, m_ptCursor, TRUE);
            WTL::CMenu menu;
            if (!menu.LoadMenu(m_nid.uID))
                break;
            WTL::CMenuHandle popup = menu.GetSubMenu(0);
            UINT nCommand = m_nDefaultItem ? m_nDefaultItem : (popup.IsNull() ? 0 : popup.GetMenuItemID(0));
            if (nCommand != 0 && nCommand != static_cast<UINT>(-1))
                pT->SendMessage(WM_COMMAND, MAKEWPARAM(nCommand, 0), 0);
            break;
        }
        case WM_LBUTTONDBLCLK:
            ::SetForegroundWindow(pT->m_hWnd);
            pT->SendMessage(WM_COMMAND, MAKEWPARAM(kTrayCmdDoubleClick, 0), 0);
            break;
        case WM_RBUTTONUP:
            pT->OnTrayIconHover(FALSE, m_ptCursor, TRUE);
            if (m_bMenuDisabled) {
                pT->PostMessage(WM_COMMAND, MAKEWPARAM(kTrayCmdMenuDisabled, 0), 0);
                break;
            }
            TrackMenu();
            break;
        case WM_MOUSELEAVE:
            ::GetCursorPos(&m_ptCursor);
            m_bHovering = FALSE;
            pT->OnTrayIconHover(FALSE, m_ptCursor, FALSE);
            break;
        default:
            break;
        }
        return 0;
    }

protected:
    UINT WM_TRAYICON;

    // Loads the menu, lets T prepare it and tracks it at the cursor.
    void TrackMenu()
    {
        T* pT = static_cast<T*>(this);
        WTL::CMenu menu;
        if (!menu.LoadMenu(m_nid.uID))
            return;
        WTL::CMenuHandle popup = menu.GetSubMenu(0);
        if (popup.IsNull())
            return;
        pT->PrepareMenu(popup);
        POINT pt = {};
        ::GetCursorPos(&pt);
        ::SetForegroundWindow(pT->m_hWnd);
        if (m_nDefaultItem)
            popup.SetMenuDefaultItem(m_nDefaultItem, FALSE);
        else
            popup.SetMenuDefaultItem(0, TRUE);
        m_bMenuOpen = TRUE;
        popup.TrackPopupMenu(0, pt.x, pt.y, pT->m_hWnd);
        pT->PostMessage(WM_NULL);
        m_bMenuOpen = FALSE;
        pT->OnTrayMenuClosed();
    }

    void CopyTip(LPCWSTR szText)
    {
        // wcsncpy pads with zeros: nothing of a longer earlier tip stays behind the new one.
        std::wcsncpy(m_nid.szTip, szText ? szText : L"", kMaxTipChars);
        m_nid.szTip[kMaxTipChars] = L'\0';
    }

    NOTIFYICONDATAW m_nid;
    BOOL m_bInstalled = FALSE;
    UINT m_nDefaultItem = 0;
    CTrayIconHooker<T> m_hooker;
    POINT m_ptCursor = {};
    BOOL m_bMenuOpen = FALSE;
    BOOL m_bMenuDisabled = FALSE;
    CMsgTrayPos m_trayPos;
    CString m_strTip;
    BOOL m_bHovering = FALSE;
    HICON m_hCurrentIcon = nullptr;
};
