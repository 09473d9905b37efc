// Mix-ins of windows: double-buffered painting (CDoubleBufferImpl, CDoubleBufferWindowImpl),
// owner-drawn controls (COwnerDraw) and command states (CUpdateUI).
//
// A mix-in over T is a base of the window class T and contributes a message map, which T's own map
// takes in with CHAIN_MSG_MAP (COwnerDraw's reflected messages: CHAIN_MSG_MAP_ALT(COwnerDraw<T>, 1)).
#pragma once

#include "atldef.h"
#include "atlgdi.h"
#include "atlsimpcoll.h"
#include "atlwin.h"

#include <vector>

namespace WTL {

///////////////////////////////////////////////////////////////////////////////////////////////////
// Double-buffered painting
//
// T paints its whole client area in DoPaint(CDCHandle) into an off-screen DC; the picture reaches
// the window in one block, so nothing flickers. The background is never erased (WM_ERASEBKGND does
// nothing): DoPaint paints the background itself. WM_PAINT paints the update region; WM_PAINT and
// WM_PRINTCLIENT with a DC in wParam paint the whole client area into that DC (a parent or a
// container asking for the picture).

template <class T>
class CDoubleBufferImpl {
public:
    BEGIN_MSG_MAP(CDoubleBufferImpl)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    END_MSG_MAP()

    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        if (wParam != 0) {
            RECT rect = {};
            pT->GetClientRect(&rect);
            CMemoryDC dcMem(reinterpret_cast<HDC>(wParam), rect);
            pT->DoPaint(CDCHandle(dcMem));
        } else {
            CPaintDC dc(pT->m_hWnd);
            CMemoryDC dcMem(dc, dc.m_ps.rcPaint);
            pT->DoPaint(CDCHandle(dcMem));
        }
        return 0;
    }
};

// A window of its own class that paints double-buffered.
template <class T, class TBase = ATL::CWindow, class TWinTraits = ATL::CControlWinTraits>
class ATL_NO_VTABLE CDoubleBufferWindowImpl : public ATL::CWindowImpl<T, TBase, TWinTraits>,
                                              public CDoubleBufferImpl<T> {
public:
    BEGIN_MSG_MAP(CDoubleBufferWindowImpl)
        CHAIN_MSG_MAP(CDoubleBufferImpl<T>)
    END_MSG_MAP()
};

///////////////////////////////////////////////////////////////////////////////////////////////////
// COwnerDraw: WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and WM_DELETEITEM call T's DrawItem,
// MeasureItem, CompareItem and DeleteItem. Map 0 takes the messages of T's owner-drawn children;
// map 1 their reflected forms (OCM_*), for a control that draws itself.
//
// T supplies DrawItem; the defaults measure an item as one text line of the control's font (a
// menu item as the menu bar's height), compare items as equal and do nothing on deletion.

template <class T>
class COwnerDraw {
public:
    BEGIN_MSG_MAP(COwnerDraw)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        MESSAGE_HANDLER(WM_MEASUREITEM, OnMeasureItem)
        MESSAGE_HANDLER(WM_COMPAREITEM, OnCompareItem)
        MESSAGE_HANDLER(WM_DELETEITEM, OnDeleteItem)
    ALT_MSG_MAP(1)
        MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
        MESSAGE_HANDLER(OCM_MEASUREITEM, OnMeasureItem)
        MESSAGE_HANDLER(OCM_COMPAREITEM, OnCompareItem)
        MESSAGE_HANDLER(OCM_DELETEITEM, OnDeleteItem)
    END_MSG_MAP()

    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        static_cast<T*>(this)->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    }
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        static_cast<T*>(this)->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        return TRUE;
    }
    LRESULT OnCompareItem(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        return static_cast<LRESULT>(static_cast<T*>(this)->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)));
    }
    LRESULT OnDeleteItem(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        static_cast<T*>(this)->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        return TRUE;
    }

    void DrawItem(LPDRAWITEMSTRUCT) {}
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
    {
        if (lpMeasureItemStruct->CtlType == ODT_MENU) {
            lpMeasureItemStruct->itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENU));
            return;
        }
        // The control itself when the message was reflected to it, else the child it names.
        T* pT = static_cast<T*>(this);
        const int nID = static_cast<int>(lpMeasureItemStruct->CtlID);
        HWND hWnd = pT->GetDlgCtrlID() == nID ? pT->m_hWnd : ::GetDlgItem(pT->m_hWnd, nID);
        CClientDC dc(hWnd);
        HFONT hFontOld = dc.SelectFont(reinterpret_cast<HFONT>(::SendMessage(hWnd, WM_GETFONT, 0, 0)));
        TEXTMETRICW tm = {};
        dc.GetTextMetrics(&tm);
        dc.SelectFont(hFontOld);
        lpMeasureItemStruct->itemHeight = static_cast<UINT>(tm.tmHeight);
    }
    int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
    void DeleteItem(LPDELETEITEMSTRUCT) {}
};

///////////////////////////////////////////////////////////////////////////////////////////////////
// CUpdateUI: states (enabled or disabled, checked) of T's commands, kept in one place and pushed to
// the user-interface elements that show them: the items of T's popup menus, and child windows with
// the command's id inside the containers named with UIAddChildWindowContainer.
//
// T lists its commands with
//     BEGIN_UPDATE_UI_MAP(T)
//         UPDATE_ELEMENT(ID_SOMETHING, UPDUI_MENUPOPUP)
//         UPDATE_ELEMENT(ID_OTHER, UPDUI_CHILDWINDOW)
//     END_UPDATE_UI_MAP()
// and chains CUpdateUI<T> into its message map. Every state starts enabled and unchecked.
//
// Popup menus take every state when they open (WM_INITMENUPOPUP to T, which therefore must own
// them). Child windows take the states that changed since the last time (or all, when forced) on
// UIUpdateChildWindows: the window is enabled or disabled, and a check state is sent as
// BM_SETCHECK (to any child: a window that is no button ignores it).

struct _AtlUpdateUIMap {
    WORD m_nID;
    WORD m_wType;
};

struct _AtlUpdateUIElement {
    HWND m_hWnd;
    WORD m_wType;
    bool operator==(const _AtlUpdateUIElement& e) const { return m_hWnd == e.m_hWnd && m_wType == e.m_wType; }
};

class CUpdateUIBase {
public:
    enum {
        // Kinds of element (UPDATE_ELEMENT)
        UPDUI_MENUPOPUP = 0x0001,
        UPDUI_CHILDWINDOW = 0x0004,
        // States (UISetState); enabled and unchecked is 0
        UPDUI_ENABLED = 0x0000,
        UPDUI_DISABLED = 0x0100,
        UPDUI_CHECKED = 0x0200,
        UPDUI_CHECKED2 = 0x0400,  // the third (indeterminate) check state
    };

    // The containers of child-window elements; T may hand the array to the window that adds itself.
    ATL::CSimpleArray<_AtlUpdateUIElement> m_UIElements;

    explicit CUpdateUIBase(const _AtlUpdateUIMap* pUIMap) : m_pUIMap(pUIMap)
    {
        for (const _AtlUpdateUIMap* p = pUIMap; p->m_nID != static_cast<WORD>(-1); ++p)
            m_data.push_back(Data());
    }
    CUpdateUIBase(const CUpdateUIBase&) = delete;
    CUpdateUIBase& operator=(const CUpdateUIBase&) = delete;

    // FALSE when the window is already a container.
    BOOL UIAddChildWindowContainer(HWND hWnd)
    {
        const _AtlUpdateUIElement element = {hWnd, UPDUI_CHILDWINDOW};
        return m_UIElements.Find(element) == -1 && m_UIElements.Add(element);
    }

    // Each setter returns FALSE for an id that the map does not list. bForceUpdate: the elements
    // take the state at the next update even when it did not change.
    BOOL UIEnable(int nID, BOOL bEnable, BOOL bForceUpdate = FALSE)
    {
        return UIChangeState(nID, UPDUI_DISABLED, bEnable ? 0 : UPDUI_DISABLED, bForceUpdate);
    }
    // nCheck 0 unchecked, 1 checked, 2 indeterminate.
    BOOL UISetCheck(int nID, int nCheck, BOOL bForceUpdate = FALSE)
    {
        const WORD wCheck = nCheck == 1 ? UPDUI_CHECKED : (nCheck == 2 ? UPDUI_CHECKED2 : 0);
        return UIChangeState(nID, UPDUI_CHECKED | UPDUI_CHECKED2, wCheck, bForceUpdate);
    }
    BOOL UISetCheck(int nID, bool bCheck, BOOL bForceUpdate = FALSE)
    {
        return UISetCheck(nID, bCheck ? 1 : 0, bForceUpdate);
    }
    // The whole state at once (UPDUI_DISABLED, UPDUI_CHECKED, UPDUI_CHECKED2 combined).
    BOOL UISetState(int nID, DWORD dwState)
    {
        return UIChangeState(nID, kStateBits, static_cast<WORD>(dwState & kStateBits), FALSE);
    }
    // 0 for an id that the map does not list.
    DWORD UIGetState(int nID) const
    {
        const int i = IndexOf(nID);
        return i < 0 ? 0 : m_data[static_cast<size_t>(i)].wState;
    }

    BOOL UIUpdateChildWindows(BOOL bForceUpdate = FALSE)
    {
        for (size_t i = 0; i < m_data.size(); ++i) {
            Data& data = m_data[i];
            if ((m_pUIMap[i].m_wType & UPDUI_CHILDWINDOW) == 0 ||
                (!bForceUpdate && (data.wPending & UPDUI_CHILDWINDOW) == 0))
                continue;
            for (int j = 0; j < m_UIElements.GetSize(); ++j) {
                if (m_UIElements[j].m_wType == UPDUI_CHILDWINDOW)
                    UpdateChildWindow(m_UIElements[j].m_hWnd, m_pUIMap[i].m_nID, data.wState);
            }
            data.wPending &= static_cast<WORD>(~UPDUI_CHILDWINDOW);
        }
        return TRUE;
    }

    BEGIN_MSG_MAP(CUpdateUIBase)
        MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
    END_MSG_MAP()

    // Gives the opening popup the states of its items; the message goes on.
    LRESULT OnInitMenuPopup(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = FALSE;
        HMENU hMenu = reinterpret_cast<HMENU>(wParam);
        if (hMenu == NULL)
            return 1;
        for (size_t i = 0; i < m_data.size(); ++i) {
            if ((m_pUIMap[i].m_wType & UPDUI_MENUPOPUP) == 0)
                continue;
            const UINT nID = m_pUIMap[i].m_nID;
            const WORD wState = m_data[i].wState;
            ::EnableMenuItem(hMenu, nID, MF_BYCOMMAND | ((wState & UPDUI_DISABLED) ? MF_GRAYED : MF_ENABLED));
            ::CheckMenuItem(hMenu, nID,
                            MF_BYCOMMAND | ((wState & (UPDUI_CHECKED | UPDUI_CHECKED2)) ? MF_CHECKED : MF_UNCHECKED));
            m_data[i].wPending &= static_cast<WORD>(~UPDUI_MENUPOPUP);
        }
        return 0;
    }

private:
    static constexpr WORD kStateBits = UPDUI_DISABLED | UPDUI_CHECKED | UPDUI_CHECKED2;

    struct Data {
        WORD wState = 0;    // UPDUI_DISABLED, UPDUI_CHECKED, UPDUI_CHECKED2
        WORD wPending = 0;  // the kinds of element that have not taken the state yet
    };

    int IndexOf(int nID) const
    {
        for (size_t i = 0; i < m_data.size(); ++i) {
            if (m_pUIMap[i].m_nID == static_cast<WORD>(nID))
                return static_cast<int>(i);
        }
        return -1;
    }

    BOOL UIChangeState(int nID, WORD wMask, WORD wValue, BOOL bForceUpdate)
    {
        const int i = IndexOf(nID);
        if (i < 0)
            return FALSE;
        Data& data = m_data[static_cast<size_t>(i)];
        const WORD wNew = static_cast<WORD>((data.wState & ~wMask) | wValue);
        if (wNew != data.wState || bForceUpdate)
            data.wPending |= m_pUIMap[i].m_wType;
        data.wState = wNew;
        return TRUE;
    }

    static void UpdateChildWindow(HWND hWndContainer, UINT nID, WORD wState)
    {
        HWND hChild = ::GetDlgItem(hWndContainer, static_cast<int>(nID));
        if (hChild == NULL)
            return;
        ::EnableWindow(hChild, (wState & UPDUI_DISABLED) ? FALSE : TRUE);
        WPARAM nCheck = BST_UNCHECKED;
        if (wState & UPDUI_CHECKED)
            nCheck = BST_CHECKED;
        else if (wState & UPDUI_CHECKED2)
            nCheck = BST_INDETERMINATE;
        ::SendMessage(hChild, BM_SETCHECK, nCheck, 0);
    }

    const _AtlUpdateUIMap* m_pUIMap;
    std::vector<Data> m_data;
};

template <class T>
class CUpdateUI : public CUpdateUIBase {
public:
    CUpdateUI() : CUpdateUIBase(T::GetUpdateUIMap()) {}
};

} // namespace WTL

#define BEGIN_UPDATE_UI_MAP(thisClass)                              \
    static const WTL::_AtlUpdateUIMap* GetUpdateUIMap()             \
    {                                                               \
        static const WTL::_AtlUpdateUIMap theMap[] = {
#define UPDATE_ELEMENT(nID, wType) {static_cast<WORD>(nID), static_cast<WORD>(wType)},
#define END_UPDATE_UI_MAP()                                         \
    {static_cast<WORD>(-1), 0}                                      \
    }                                                               \
    ;                                                               \
    return theMap;                                                  \
    }
