// Wrappers of the common controls and of the image lists they draw from.
//
// One section per class. The image list comes in the platform's two forms: `CImageList` is only a
// handle (its holder calls Destroy when done), `CImageListManaged` destroys the list when it goes.
//
// The control wrappers are templates over the window class they build on (`CButtonT<TBase>`, with
// `CButton` = `CButtonT<ATL::CWindow>`), so that a window implementation can stand on a control:
// `CWindowImpl<T, CButtonT<CWindow>>` superclasses the system's "Button" class. Like CWindow they
// own nothing: the window goes with its parent or with DestroyWindow. Create makes a window of the
// control's system class; the members send the control's messages.
#pragma once

#include "atldef.h"
#include "atlhandle.h"
#include "atlwin.h"

#include <commctrl.h>

namespace WTL {
namespace detail {

// clang-format off
template <> struct HandleSlot<HIMAGELIST> { HIMAGELIST m_hImageList = NULL;
    HIMAGELIST& Ref() { return m_hImageList; }
    static BOOL Free(HIMAGELIST h) { return ::ImageList_Destroy(h); } };
// clang-format on

} // namespace detail

///////////////////////////////////////////////////////////////////////////////////////////////////
// CImageList

template <bool t_bManaged>
class CImageListT : public detail::CHandleT<HIMAGELIST, t_bManaged> {
    using Base = detail::CHandleT<HIMAGELIST, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
    {
        return this->Hold(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow)) != NULL;
    }
    // A bitmap of the resource module cut into images cx pixels wide; crMask is the transparent colour
    // (CLR_NONE: none).
    BOOL Create(LPCWSTR bitmap, int cx, int nGrow, COLORREF crMask)
    {
        return CreateFromImage(bitmap, cx, nGrow, crMask, IMAGE_BITMAP, LR_DEFAULTCOLOR);
    }
    BOOL Create(UINT nID, int cx, int nGrow, COLORREF crMask)
    {
        return Create(MAKEINTRESOURCEW(nID), cx, nGrow, crMask);
    }
    // As Create from a bitmap, with the image type and LoadImage's load flags (LR_CREATEDIBSECTION:
    // kept as a DIB section).
    BOOL CreateFromImage(LPCWSTR image, int cx, int nGrow, COLORREF crMask, UINT uType,
                         UINT uFlags = LR_DEFAULTCOLOR | LR_DEFAULTSIZE)
    {
        return this->Hold(::ImageList_LoadImageW(ATL::_AtlBaseModule.GetResourceInstance(), image, cx,
                                                 nGrow, crMask, uType, uFlags)) != NULL;
    }
    BOOL CreateFromImage(UINT nID, int cx, int nGrow, COLORREF crMask, UINT uType,
                         UINT uFlags = LR_DEFAULTCOLOR | LR_DEFAULTSIZE)
    {
        return CreateFromImage(MAKEINTRESOURCEW(nID), cx, nGrow, crMask, uType, uFlags);
    }
    BOOL Destroy() { return this->FreeHandle(); }

    int GetImageCount() const { return ::ImageList_GetImageCount(this->m_hImageList); }
    BOOL GetIconSize(int& cx, int& cy) const
    {
        return ::ImageList_GetIconSize(this->m_hImageList, &cx, &cy);
    }
    BOOL GetIconSize(SIZE& size) const
    {
        int cx = 0, cy = 0;
        if (!GetIconSize(cx, cy))
            return FALSE;
        size.cx = cx;
        size.cy = cy;
        return TRUE;
    }

    // Each returns the index of the first image added, or -1. The list copies the bitmaps: the
    // caller still owns and deletes them.
    int Add(HBITMAP hBitmap, HBITMAP hBitmapMask = NULL)
    {
        return ::ImageList_Add(this->m_hImageList, hBitmap, hBitmapMask);
    }
    int Add(HBITMAP hBitmap, COLORREF crMask)
    {
        return ::ImageList_AddMasked(this->m_hImageList, hBitmap, crMask);
    }
    int AddIcon(HICON hIcon) { return ::ImageList_AddIcon(this->m_hImageList, hIcon); }

    BOOL Draw(HDC hDC, int nImage, int x, int y, UINT nStyle)
    {
        return ::ImageList_Draw(this->m_hImageList, nImage, hDC, x, y, nStyle);
    }
    BOOL Draw(HDC hDC, int nImage, POINT pt, UINT nStyle) { return Draw(hDC, nImage, pt.x, pt.y, nStyle); }
    // Draws into dx by dy pixels (0: the image's own size; a smaller size cuts the image off).
    BOOL DrawEx(int nImage, HDC hDC, int x, int y, int dx, int dy, COLORREF rgbBk, COLORREF rgbFg,
                UINT fStyle)
    {
        return ::ImageList_DrawEx(this->m_hImageList, nImage, hDC, x, y, dx, dy, rgbBk, rgbFg, fStyle);
    }
    BOOL DrawEx(int nImage, HDC hDC, const RECT& rect, COLORREF rgbBk, COLORREF rgbFg, UINT fStyle)
    {
        return DrawEx(nImage, hDC, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, rgbBk, rgbFg, fStyle);
    }
};
typedef CImageListT<false> CImageList;
typedef CImageListT<true> CImageListManaged;

namespace detail {

// What every control wrapper shares: a window handle of the control's system class
// (TClass::Name()), and Create for a new one.
template <class TBase, class TClass>
class CControlT : public TBase {
public:
    CControlT(HWND hWnd = NULL) : TBase(hWnd) {}
    CControlT& operator=(HWND hWnd)
    {
        this->m_hWnd = hWnd;
        return *this;
    }

    static LPCTSTR GetWndClassName() { return TClass::Name(); }

    HWND Create(HWND hWndParent, ATL::_U_RECT rect = NULL, LPCTSTR szWindowName = NULL, DWORD dwStyle = 0,
                DWORD dwExStyle = 0, ATL::_U_MENUorID MenuOrID = 0U, LPVOID lpCreateParam = NULL)
    {
        return TBase::Create(GetWndClassName(), hWndParent, rect.m_lpRect, szWindowName, dwStyle, dwExStyle,
                             MenuOrID.m_hMenu, lpCreateParam);
    }

protected:
    LRESULT Send(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessage(this->m_hWnd, uMsg, wParam, lParam);
    }
    template <class TPtr>
    static LPARAM Ptr(TPtr p)
    {
        return reinterpret_cast<LPARAM>(p);
    }
};

// clang-format off
struct ButtonClass { static LPCTSTR Name() { return WC_BUTTON; } };
struct EditClass { static LPCTSTR Name() { return WC_EDIT; } };
struct StaticClass { static LPCTSTR Name() { return WC_STATIC; } };
struct ComboBoxClass { static LPCTSTR Name() { return WC_COMBOBOX; } };
struct ListBoxClass { static LPCTSTR Name() { return WC_LISTBOX; } };
struct ToolTipClass { static LPCTSTR Name() { return TOOLTIPS_CLASS; } };
struct HeaderClass { static LPCTSTR Name() { return WC_HEADER; } };
struct ListViewClass { static LPCTSTR Name() { return WC_LISTVIEW; } };
struct TreeViewClass { static LPCTSTR Name() { return WC_TREEVIEW; } };
struct ScrollBarClass { static LPCTSTR Name() { return WC_SCROLLBAR; } };
struct ProgressClass { static LPCTSTR Name() { return PROGRESS_CLASS; } };
struct DateTimeClass { static LPCTSTR Name() { return DATETIMEPICK_CLASS; } };
struct LinkClass { static LPCTSTR Name() { return WC_LINK; } };
// clang-format on

// Reads a text that a control hands out without saying its length: read(buffer, cchBuffer) fills
// at most cchBuffer - 1 characters and a terminator and returns how many it wrote, or -1 when
// there is nothing to read. The buffer doubles until the text fits (up to a limit no control text
// reaches). Returns the length, or -1 (the string then empty).
template <class TRead>
int ReadGrowingText(ATL::CString& strText, TRead read)
{
    const int kMaxLength = 1 << 20;
    for (int cch = 256;; cch *= 2) {
        int n = read(strText.GetBuffer(cch), cch + 1);
        if (n < 0) {
            strText.ReleaseBuffer(0);
            return -1;
        }
        if (n > cch)
            n = cch;
        if (n < cch || cch >= kMaxLength) {
            strText.ReleaseBuffer(n);
            return n;
        }
    }
}

} // namespace detail

///////////////////////////////////////////////////////////////////////////////////////////////////
// CButton

template <class TBase>
class CButtonT : public detail::CControlT<TBase, detail::ButtonClass> {
    using Base = detail::CControlT<TBase, detail::ButtonClass>;

public:
    using Base::Base;
    using Base::operator=;

    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const { return static_cast<int>(this->Send(BM_GETCHECK)); }
    void SetCheck(int nCheck) { this->Send(BM_SETCHECK, nCheck); }
    // The check state and BST_PUSHED, BST_FOCUS, BST_HOT.
    UINT GetState() const { return static_cast<UINT>(this->Send(BM_GETSTATE)); }
    void SetState(BOOL bHighlight) { this->Send(BM_SETSTATE, bHighlight); }
    UINT GetButtonStyle() const { return static_cast<UINT>(::GetWindowLong(this->m_hWnd, GWL_STYLE)) & 0xFFFF; }
    // Replaces the button-type bits (BS_OWNERDRAW, BS_CHECKBOX, ...).
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE)
    {
        this->Send(BM_SETSTYLE, nStyle, MAKELPARAM(bRedraw, 0));
    }
};
typedef CButtonT<ATL::CWindow> CButton;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CEdit

template <class TBase>
class CEditT : public detail::CControlT<TBase, detail::EditClass> {
    using Base = detail::CControlT<TBase, detail::EditClass>;

public:
    using Base::Base;
    using Base::operator=;

    void GetSel(int& nStartChar, int& nEndChar) const
    {
        DWORD dwStart = 0, dwEnd = 0;
        this->Send(EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), this->Ptr(&dwEnd));
        nStartChar = static_cast<int>(dwStart);
        nEndChar = static_cast<int>(dwEnd);
    }
    // nStartChar 0 and nEndChar -1 select everything; unless bNoScroll the caret is scrolled into
    // view.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE)
    {
        this->Send(EM_SETSEL, nStartChar, static_cast<LPARAM>(nEndChar));
        if (!bNoScroll)
            this->Send(EM_SCROLLCARET);
    }
    void SetSelAll(BOOL bNoScroll = FALSE) { SetSel(0, -1, bNoScroll); }
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        this->Send(EM_REPLACESEL, bCanUndo, this->Ptr(lpszNewText));
    }

    // Left margin in the low word, right margin in the high word.
    DWORD GetMargins() const { return static_cast<DWORD>(this->Send(EM_GETMARGINS)); }
    void GetMargins(UINT& nLeft, UINT& nRight) const
    {
        const DWORD dwMargins = GetMargins();
        nLeft = LOWORD(dwMargins);
        nRight = HIWORD(dwMargins);
    }
    void SetMargins(UINT nLeft, UINT nRight, WORD wFlags = EC_LEFTMARGIN | EC_RIGHTMARGIN)
    {
        this->Send(EM_SETMARGINS, wFlags, MAKELONG(nLeft, nRight));
    }

    UINT GetLimitText() const { return static_cast<UINT>(this->Send(EM_GETLIMITTEXT)); }
    void SetLimitText(UINT nMax) { this->Send(EM_SETLIMITTEXT, nMax); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(this->Send(EM_SETREADONLY, bReadOnly)); }

    // The control's balloon (cbSize of the record set by the caller).
    BOOL ShowBalloonTip(PEDITBALLOONTIP pEditBaloonTip)
    {
        return static_cast<BOOL>(this->Send(EM_SHOWBALLOONTIP, 0, this->Ptr(pEditBaloonTip)));
    }
    BOOL HideBalloonTip() { return static_cast<BOOL>(this->Send(EM_HIDEBALLOONTIP)); }
};
typedef CEditT<ATL::CWindow> CEdit;

// The standard edit commands, for a window implementation over an edit: chained into its message
// map as alternate map 1, they answer WM_COMMAND with the edit command ids sent to the edit itself.
#ifndef ID_EDIT_CLEAR
#define ID_EDIT_CLEAR 0xE120
#define ID_EDIT_CLEAR_ALL 0xE121
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_PASTE 0xE125
#define ID_EDIT_SELECT_ALL 0xE12A
#define ID_EDIT_UNDO 0xE12B
#endif

template <class T>
class CEditCommands {
public:
    BEGIN_MSG_MAP(CEditCommands<T>)
    ALT_MSG_MAP(1)
        COMMAND_ID_HANDLER(ID_EDIT_CLEAR, OnEditCommand)
        COMMAND_ID_HANDLER(ID_EDIT_CLEAR_ALL, OnEditCommand)
        COMMAND_ID_HANDLER(ID_EDIT_COPY, OnEditCommand)
        COMMAND_ID_HANDLER(ID_EDIT_CUT, OnEditCommand)
        COMMAND_ID_HANDLER(ID_EDIT_PASTE, OnEditCommand)
        COMMAND_ID_HANDLER(ID_EDIT_SELECT_ALL, OnEditCommand)
        COMMAND_ID_HANDLER(ID_EDIT_UNDO, OnEditCommand)
    END_MSG_MAP()

    LRESULT OnEditCommand(WORD, WORD wID, HWND, BOOL&)
    {
        HWND hWnd = static_cast<T*>(this)->m_hWnd;
        switch (wID) {
        case ID_EDIT_CLEAR: ::SendMessageW(hWnd, WM_CLEAR, 0, 0); break;
        case ID_EDIT_CLEAR_ALL:
            ::SendMessageW(hWnd, EM_SETSEL, 0, -1);
            ::SendMessageW(hWnd, WM_CLEAR, 0, 0);
            break;
        case ID_EDIT_COPY: ::SendMessageW(hWnd, WM_COPY, 0, 0); break;
        case ID_EDIT_CUT: ::SendMessageW(hWnd, WM_CUT, 0, 0); break;
        case ID_EDIT_PASTE: ::SendMessageW(hWnd, WM_PASTE, 0, 0); break;
        case ID_EDIT_SELECT_ALL: ::SendMessageW(hWnd, EM_SETSEL, 0, -1); break;
        case ID_EDIT_UNDO: ::SendMessageW(hWnd, EM_UNDO, 0, 0); break;
        }
        return 0;
    }
};

///////////////////////////////////////////////////////////////////////////////////////////////////
// CStatic

template <class TBase>
class CStaticT : public detail::CControlT<TBase, detail::StaticClass> {
    using Base = detail::CControlT<TBase, detail::StaticClass>;

public:
    using Base::Base;
    using Base::operator=;

    // Each setter returns the image it replaces; the control does not delete it.
    HICON GetIcon() const { return reinterpret_cast<HICON>(this->Send(STM_GETICON)); }
    HICON SetIcon(HICON hIcon)
    {
        return reinterpret_cast<HICON>(this->Send(STM_SETICON, reinterpret_cast<WPARAM>(hIcon)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(this->Send(STM_GETIMAGE, IMAGE_BITMAP)); }
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return reinterpret_cast<HBITMAP>(this->Send(STM_SETIMAGE, IMAGE_BITMAP, this->Ptr(hBitmap)));
    }
};
typedef CStaticT<ATL::CWindow> CStatic;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CComboBox and CListBox
//
// Indexes are zero-based; CB_ERR and LB_ERR (both -1) stand for no item. A sorted control places
// added strings in order, so AddString returns where the string went.

namespace detail {

// The two controls' string lists work alike, each through its own messages.
struct ComboBoxList : ComboBoxClass {
    enum : UINT {
        GetCount = CB_GETCOUNT, GetCurSel = CB_GETCURSEL, SetCurSel = CB_SETCURSEL, AddString = CB_ADDSTRING,
        InsertString = CB_INSERTSTRING, DeleteString = CB_DELETESTRING, ResetContent = CB_RESETCONTENT,
        FindStringExact = CB_FINDSTRINGEXACT, GetTextLen = CB_GETLBTEXTLEN, GetText = CB_GETLBTEXT,
        GetItemData = CB_GETITEMDATA, SetItemData = CB_SETITEMDATA
    };
};
struct ListBoxList : ListBoxClass {
    enum : UINT {
        GetCount = LB_GETCOUNT, GetCurSel = LB_GETCURSEL, SetCurSel = LB_SETCURSEL, AddString = LB_ADDSTRING,
        InsertString = LB_INSERTSTRING, DeleteString = LB_DELETESTRING, ResetContent = LB_RESETCONTENT,
        FindStringExact = LB_FINDSTRINGEXACT, GetTextLen = LB_GETTEXTLEN, GetText = LB_GETTEXT,
        GetItemData = LB_GETITEMDATA, SetItemData = LB_SETITEMDATA
    };
};

template <class TBase, class TList>
class CStringListT : public CControlT<TBase, TList> {
    using Base = CControlT<TBase, TList>;

public:
    using Base::Base;
    using Base::operator=;

    int GetCount() const { return static_cast<int>(this->Send(TList::GetCount)); }
    // A list box: single-selection ones only. -1 clears the selection (the result is then -1 too).
    int GetCurSel() const { return static_cast<int>(this->Send(TList::GetCurSel)); }
    int SetCurSel(int nSelect) { return static_cast<int>(this->Send(TList::SetCurSel, nSelect)); }

    int AddString(LPCTSTR lpszString)
    {
        return static_cast<int>(this->Send(TList::AddString, 0, this->Ptr(lpszString)));
    }
    int InsertString(int nIndex, LPCTSTR lpszString)
    {
        return static_cast<int>(this->Send(TList::InsertString, nIndex, this->Ptr(lpszString)));
    }
    int DeleteString(UINT nIndex) { return static_cast<int>(this->Send(TList::DeleteString, nIndex)); }
    void ResetContent() { this->Send(TList::ResetContent); }
    // The first item after nStartAfter (-1: from the start) whose whole text equals the string,
    // ignoring case; -1 when there is none.
    int FindStringExact(int nStartAfter, LPCTSTR lpszFind) const
    {
        return static_cast<int>(this->Send(TList::FindStringExact, nStartAfter, this->Ptr(lpszFind)));
    }

    DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(this->Send(TList::GetItemData, nIndex)); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return static_cast<int>(this->Send(TList::SetItemData, nIndex, static_cast<LPARAM>(dwItemData)));
    }

protected:
    int ItemTextLength(int nIndex) const { return static_cast<int>(this->Send(TList::GetTextLen, nIndex)); }
    // The caller's buffer holds ItemTextLength + 1 characters.
    int ItemText(int nIndex, LPTSTR lpszText) const
    {
        return static_cast<int>(this->Send(TList::GetText, nIndex, this->Ptr(lpszText)));
    }
    // -1 (the string then empty) for no such item.
    int ItemText(int nIndex, ATL::CString& strText) const
    {
        const int cch = ItemTextLength(nIndex);
        if (cch < 0) {
            strText.Empty();
            return cch;
        }
        return ATL::detail::ReadText(strText, cch, [&](LPTSTR p, int) { return ItemText(nIndex, p); });
    }
};

} // namespace detail

template <class TBase>
class CComboBoxT : public detail::CStringListT<TBase, detail::ComboBoxList> {
    using Base = detail::CStringListT<TBase, detail::ComboBoxList>;

public:
    using Base::Base;
    using Base::operator=;

    int GetLBTextLen(int nIndex) const { return this->ItemTextLength(nIndex); }
    // The caller's buffer must hold GetLBTextLen + 1 characters.
    int GetLBText(int nIndex, LPTSTR lpszText) const { return this->ItemText(nIndex, lpszText); }
    // The item's text; CB_ERR (the string then empty) for no such item.
    int GetLBText(int nIndex, ATL::CString& strText) const { return this->ItemText(nIndex, strText); }

    // nIndex -1: the selection field; 0: the list items.
    int GetItemHeight(int nIndex) const { return static_cast<int>(this->Send(CB_GETITEMHEIGHT, nIndex)); }
    int SetItemHeight(int nIndex, UINT cyItemHeight)
    {
        return static_cast<int>(this->Send(CB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0)));
    }
    // Fills the record's cbSize itself.
    BOOL GetComboBoxInfo(PCOMBOBOXINFO pCBInfo) const
    {
        pCBInfo->cbSize = sizeof(COMBOBOXINFO);
        return ::GetComboBoxInfo(this->m_hWnd, pCBInfo);
    }

    // The edit field's selection: start in the low word, end in the high word.
    DWORD GetEditSel() const { return static_cast<DWORD>(this->Send(CB_GETEDITSEL)); }
    BOOL SetEditSel(int nStartChar, int nEndChar)
    {
        return static_cast<BOOL>(this->Send(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)));
    }
    BOOL GetDroppedState() const { return static_cast<BOOL>(this->Send(CB_GETDROPPEDSTATE)); }
    void ShowDropDown(BOOL bShowIt = TRUE) { this->Send(CB_SHOWDROPDOWN, bShowIt); }
};
typedef CComboBoxT<ATL::CWindow> CComboBox;

template <class TBase>
class CListBoxT : public detail::CStringListT<TBase, detail::ListBoxList> {
    using Base = detail::CStringListT<TBase, detail::ListBoxList>;

public:
    using Base::Base;
    using Base::operator=;

    int GetTextLen(int nIndex) const { return this->ItemTextLength(nIndex); }
    // The caller's buffer must hold GetTextLen + 1 characters.
    int GetText(int nIndex, LPTSTR lpszBuffer) const { return this->ItemText(nIndex, lpszBuffer); }
    // The item's text; LB_ERR (the string then empty) for no such item.
    int GetText(int nIndex, ATL::CString& strText) const { return this->ItemText(nIndex, strText); }
};
typedef CListBoxT<ATL::CWindow> CListBox;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CToolTipCtrl
//
// A tool is named by a window and an id. Id 0 means the window itself is the tool: the record then
// names the window's parent with TTF_IDISHWND, as the control expects for a whole-window tool.
// Without TTF_SUBCLASS the control sees the mouse only through RelayEvent.

class CToolInfo : public TOOLINFO {
public:
    CToolInfo(UINT nFlags, HWND hWnd, UINT_PTR nIDTool = 0, LPCRECT lpRect = NULL,
              LPTSTR lpstrText = LPSTR_TEXTCALLBACK, LPARAM lUserParam = 0)
        : TOOLINFO()
    {
        // The size of the record without lpReserved: version 5 of the control refuses the larger
        // one, version 6 takes both.
        cbSize = TTTOOLINFOW_V2_SIZE;
        uFlags = nFlags;
        if (nIDTool == 0) {
            hwnd = ::GetParent(hWnd);
            uFlags |= TTF_IDISHWND;
            uId = reinterpret_cast<UINT_PTR>(hWnd);
        } else {
            hwnd = hWnd;
            uId = nIDTool;
        }
        if (lpRect != NULL)
            rect = *lpRect;
        hinst = ATL::_AtlBaseModule.GetResourceInstance();
        lpszText = lpstrText;
        lParam = lUserParam;
    }
    operator LPTOOLINFO() { return this; }
};

template <class TBase>
class CToolTipCtrlT : public detail::CControlT<TBase, detail::ToolTipClass> {
    using Base = detail::CControlT<TBase, detail::ToolTipClass>;

public:
    using Base::Base;
    using Base::operator=;

    // Shown only while active.
    void Activate(BOOL bActivate) { this->Send(TTM_ACTIVATE, bActivate); }

    BOOL AddTool(LPTOOLINFO lpToolInfo) { return static_cast<BOOL>(this->Send(TTM_ADDTOOL, 0, this->Ptr(lpToolInfo))); }
    // The text may be a string or a string-resource id (MAKEINTRESOURCE), or LPSTR_TEXTCALLBACK:
    // asked for with TTN_GETDISPINFO each time. lpRectTool: the tool's area in the window's client
    // coordinates.
    BOOL AddTool(HWND hWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = NULL, UINT_PTR nIDTool = 0)
    {
        CToolInfo ti(0, hWnd, nIDTool, lpRectTool, const_cast<LPTSTR>(lpszText));
        return AddTool(&ti);
    }
    void DelTool(LPTOOLINFO lpToolInfo) { this->Send(TTM_DELTOOL, 0, this->Ptr(lpToolInfo)); }
    void DelTool(HWND hWnd, UINT_PTR nIDTool = 0)
    {
        CToolInfo ti(0, hWnd, nIDTool);
        DelTool(&ti);
    }
    void UpdateTipText(LPCTSTR lpszText, HWND hWnd, UINT_PTR nIDTool = 0)
    {
        CToolInfo ti(0, hWnd, nIDTool, NULL, const_cast<LPTSTR>(lpszText));
        this->Send(TTM_UPDATETIPTEXT, 0, this->Ptr(&ti));
    }
    void SetToolRect(HWND hWnd, UINT_PTR nIDTool, LPCRECT lpRect)
    {
        CToolInfo ti(0, hWnd, nIDTool, lpRect);
        this->Send(TTM_NEWTOOLRECT, 0, this->Ptr(&ti));
    }
    int GetToolCount() const { return static_cast<int>(this->Send(TTM_GETTOOLCOUNT)); }

    // Passes a mouse message of a tool's window to the control.
    void RelayEvent(LPMSG lpMsg) { this->Send(TTM_RELAYEVENT, 0, this->Ptr(lpMsg)); }
    // Wider texts wrap (also at line breaks, which are otherwise shown as they are); -1: no limit.
    int SetMaxTipWidth(int nWidth) { return static_cast<int>(this->Send(TTM_SETMAXTIPWIDTH, 0, nWidth)); }
};
typedef CToolTipCtrlT<ATL::CWindow> CToolTipCtrl;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CHeaderCtrl

template <class TBase>
class CHeaderCtrlT : public detail::CControlT<TBase, detail::HeaderClass> {
    using Base = detail::CControlT<TBase, detail::HeaderClass>;

public:
    using Base::Base;
    using Base::operator=;

    int GetItemCount() const { return static_cast<int>(this->Send(HDM_GETITEMCOUNT)); }
    int InsertItem(int nIndex, LPHDITEM phdi)
    {
        return static_cast<int>(this->Send(HDM_INSERTITEM, nIndex, this->Ptr(phdi)));
    }
    BOOL DeleteItem(int nIndex) { return static_cast<BOOL>(this->Send(HDM_DELETEITEM, nIndex)); }
    BOOL GetItem(int nIndex, LPHDITEM pHeaderItem) const
    {
        return static_cast<BOOL>(this->Send(HDM_GETITEM, nIndex, this->Ptr(pHeaderItem)));
    }
    BOOL SetItem(int nIndex, LPHDITEM pHeaderItem)
    {
        return static_cast<BOOL>(this->Send(HDM_SETITEM, nIndex, this->Ptr(pHeaderItem)));
    }
    BOOL GetItemRect(int nIndex, LPRECT lpItemRect) const
    {
        return static_cast<BOOL>(this->Send(HDM_GETITEMRECT, nIndex, this->Ptr(lpItemRect)));
    }
};
typedef CHeaderCtrlT<ATL::CWindow> CHeaderCtrl;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CListViewCtrl (item and sub-item indexes zero-based; sub-item 0 is the item's own text)

template <class TBase>
class CListViewCtrlT : public detail::CControlT<TBase, detail::ListViewClass> {
    using Base = detail::CControlT<TBase, detail::ListViewClass>;

public:
    using Base::Base;
    using Base::operator=;

    DWORD GetExtendedListViewStyle() const { return static_cast<DWORD>(this->Send(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // dwExMask 0 sets all extended styles; otherwise only the masked ones change. Returns the old.
    DWORD SetExtendedListViewStyle(DWORD dwExStyle, DWORD dwExMask = 0)
    {
        return static_cast<DWORD>(this->Send(LVM_SETEXTENDEDLISTVIEWSTYLE, dwExMask, dwExStyle));
    }
    // nImageListType LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE; returns the previous list, which the
    // control does not destroy unless LVS_SHAREIMAGELISTS is off and the window goes.
    CImageList SetImageList(HIMAGELIST hImageList, int nImageListType)
    {
        return CImageList(reinterpret_cast<HIMAGELIST>(
            this->Send(LVM_SETIMAGELIST, nImageListType, this->Ptr(hImageList))));
    }
    CHeaderCtrlT<ATL::CWindow> GetHeader() const
    {
        return CHeaderCtrlT<ATL::CWindow>(reinterpret_cast<HWND>(this->Send(LVM_GETHEADER)));
    }

    // Columns. nWidth -1 leaves the width to the control; nSubItem -1 leaves the sub-item to the
    // control (the column's position). Returns the new column's index, or -1.
    int InsertColumn(int nCol, const LVCOLUMN* pColumn)
    {
        return static_cast<int>(this->Send(LVM_INSERTCOLUMN, nCol, this->Ptr(pColumn)));
    }
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1)
    {
        LVCOLUMN column = {};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
        column.fmt = nFormat;
        if (nWidth != -1) {
            column.mask |= LVCF_WIDTH;
            column.cx = nWidth;
        }
        if (nSubItem != -1) {
            column.mask |= LVCF_SUBITEM;
            column.iSubItem = nSubItem;
        }
        return InsertColumn(nCol, &column);
    }
    BOOL DeleteColumn(int nCol) { return static_cast<BOOL>(this->Send(LVM_DELETECOLUMN, nCol)); }
    int GetColumnWidth(int nCol) const { return static_cast<int>(this->Send(LVM_GETCOLUMNWIDTH, nCol)); }
    BOOL SetColumnWidth(int nCol, int cx)
    {
        return static_cast<BOOL>(this->Send(LVM_SETCOLUMNWIDTH, nCol, MAKELPARAM(cx, 0)));
    }

    // Items. InsertItem returns the new item's index (a sorted list places it), or -1.
    int GetItemCount() const { return static_cast<int>(this->Send(LVM_GETITEMCOUNT)); }
    int InsertItem(const LVITEM* pItem) { return static_cast<int>(this->Send(LVM_INSERTITEM, 0, this->Ptr(pItem))); }
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage = -1)
    {
        LVITEM item = {};
        item.mask = LVIF_TEXT;
        item.iItem = nItem;
        item.pszText = const_cast<LPTSTR>(lpszItem);
        if (nImage != -1) {
            item.mask |= LVIF_IMAGE;
            item.iImage = nImage;
        }
        return InsertItem(&item);
    }
    BOOL DeleteItem(int nItem) { return static_cast<BOOL>(this->Send(LVM_DELETEITEM, nItem)); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(this->Send(LVM_DELETEALLITEMS)); }

    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
    {
        LVITEM item = {};
        item.iSubItem = nSubItem;
        item.pszText = const_cast<LPTSTR>(lpszText);
        return static_cast<BOOL>(this->Send(LVM_SETITEMTEXT, nItem, this->Ptr(&item)));
    }
    // At most nLen - 1 characters; returns how many were copied.
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
    {
        LVITEM item = {};
        item.iSubItem = nSubItem;
        item.pszText = lpszText;
        item.cchTextMax = nLen;
        return static_cast<int>(this->Send(LVM_GETITEMTEXT, nItem, this->Ptr(&item)));
    }
    // The whole text (empty for no such item); returns its length.
    int GetItemText(int nItem, int nSubItem, ATL::CString& strText) const
    {
        return detail::ReadGrowingText(strText,
                                       [&](LPTSTR p, int cch) { return GetItemText(nItem, nSubItem, p, cch); });
    }

    DWORD_PTR GetItemData(int nItem) const
    {
        LVITEM item = {};
        item.mask = LVIF_PARAM;
        item.iItem = nItem;
        return this->Send(LVM_GETITEM, 0, this->Ptr(&item)) ? static_cast<DWORD_PTR>(item.lParam) : 0;
    }
    BOOL SetItemData(int nItem, DWORD_PTR dwData)
    {
        LVITEM item = {};
        item.mask = LVIF_PARAM;
        item.iItem = nItem;
        item.lParam = static_cast<LPARAM>(dwData);
        return static_cast<BOOL>(this->Send(LVM_SETITEM, 0, this->Ptr(&item)));
    }
    UINT GetItemState(int nItem, UINT nMask) const
    {
        return static_cast<UINT>(this->Send(LVM_GETITEMSTATE, nItem, nMask));
    }
    // nItem -1: every item.
    BOOL SetItemState(int nItem, UINT nState, UINT nStateMask)
    {
        LVITEM item = {};
        item.state = nState;
        item.stateMask = nStateMask;
        return static_cast<BOOL>(this->Send(LVM_SETITEMSTATE, nItem, this->Ptr(&item)));
    }
    // The next item after nItem (-1: from the start) with the LVNI_* relation or state; -1 for none.
    int GetNextItem(int nItem, int nFlags) const
    {
        return static_cast<int>(this->Send(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)));
    }
    int GetSelectedIndex() const { return GetNextItem(-1, LVNI_ALL | LVNI_SELECTED); }
    // nCode LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL or LVIR_SELECTBOUNDS; client coordinates.
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
    {
        lpRect->left = static_cast<LONG>(nCode);
        return static_cast<BOOL>(this->Send(LVM_GETITEMRECT, nItem, this->Ptr(lpRect)));
    }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK)
    {
        return static_cast<BOOL>(this->Send(LVM_ENSUREVISIBLE, nItem, MAKELPARAM(bPartialOK, 0)));
    }
};
typedef CListViewCtrlT<ATL::CWindow> CListViewCtrl;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CTreeViewCtrl (items are HTREEITEMs; NULL stands for none)

template <class TBase>
class CTreeViewCtrlT : public detail::CControlT<TBase, detail::TreeViewClass> {
    using Base = detail::CControlT<TBase, detail::TreeViewClass>;

public:
    using Base::Base;
    using Base::operator=;

    // nImageList TVSIL_NORMAL or TVSIL_STATE; returns the previous list.
    CImageList SetImageList(HIMAGELIST hImageList, int nImageList = TVSIL_NORMAL)
    {
        return CImageList(reinterpret_cast<HIMAGELIST>(
            this->Send(TVM_SETIMAGELIST, nImageList, this->Ptr(hImageList))));
    }

    HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct)
    {
        return reinterpret_cast<HTREEITEM>(this->Send(TVM_INSERTITEM, 0, this->Ptr(lpInsertStruct)));
    }
    // hParent TVI_ROOT (or NULL) for a top-level item; hInsertAfter an item, TVI_FIRST, TVI_LAST or
    // TVI_SORT.
    HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
    {
        TVINSERTSTRUCT tvis = {};
        tvis.hParent = hParent;
        tvis.hInsertAfter = hInsertAfter;
        tvis.item.mask = TVIF_TEXT;
        tvis.item.pszText = const_cast<LPTSTR>(lpszItem);
        return InsertItem(&tvis);
    }
    // Deletes the item with everything under it.
    BOOL DeleteItem(HTREEITEM hItem) { return static_cast<BOOL>(this->Send(TVM_DELETEITEM, 0, this->Ptr(hItem))); }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    UINT GetCount() const { return static_cast<UINT>(this->Send(TVM_GETCOUNT)); }

    // nCode TVGN_ROOT, TVGN_CHILD, TVGN_NEXT, TVGN_PARENT, TVGN_CARET, ...
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const
    {
        return reinterpret_cast<HTREEITEM>(this->Send(TVM_GETNEXTITEM, nCode, this->Ptr(hItem)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(NULL, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(NULL, TVGN_CARET); }
    BOOL SelectItem(HTREEITEM hItem)
    {
        return static_cast<BOOL>(this->Send(TVM_SELECTITEM, TVGN_CARET, this->Ptr(hItem)));
    }
    // nCode TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE.
    BOOL Expand(HTREEITEM hItem, UINT nCode = TVE_EXPAND)
    {
        return static_cast<BOOL>(this->Send(TVM_EXPAND, nCode, this->Ptr(hItem)));
    }

    BOOL GetItem(LPTVITEM pItem) const { return static_cast<BOOL>(this->Send(TVM_GETITEM, 0, this->Ptr(pItem))); }
    BOOL SetItem(LPTVITEM pItem) { return static_cast<BOOL>(this->Send(TVM_SETITEM, 0, this->Ptr(pItem))); }
    // At most nLen - 1 characters.
    BOOL GetItemText(HTREEITEM hItem, LPTSTR lpstrText, int nLen) const
    {
        TVITEM item = {};
        item.hItem = hItem;
        item.mask = TVIF_TEXT;
        item.pszText = lpstrText;
        item.cchTextMax = nLen;
        return GetItem(&item);
    }
    // The whole text (empty for no such item).
    BOOL GetItemText(HTREEITEM hItem, ATL::CString& strText) const
    {
        return detail::ReadGrowingText(strText, [&](LPTSTR p, int cch) {
                   p[0] = 0;
                   return GetItemText(hItem, p, cch) ? lstrlen(p) : -1;
               }) >= 0;
    }
    BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem)
    {
        TVITEM item = {};
        item.hItem = hItem;
        item.mask = TVIF_TEXT;
        item.pszText = const_cast<LPTSTR>(lpszItem);
        return SetItem(&item);
    }
    DWORD_PTR GetItemData(HTREEITEM hItem) const
    {
        TVITEM item = {};
        item.hItem = hItem;
        item.mask = TVIF_PARAM;
        return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
    }
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
    {
        TVITEM item = {};
        item.hItem = hItem;
        item.mask = TVIF_PARAM;
        item.lParam = static_cast<LPARAM>(dwData);
        return SetItem(&item);
    }
    // bTextOnly: the label's rectangle instead of the whole line; FALSE when the item is not shown.
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
    {
        *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
        return static_cast<BOOL>(this->Send(TVM_GETITEMRECT, bTextOnly, this->Ptr(lpRect)));
    }
};
typedef CTreeViewCtrlT<ATL::CWindow> CTreeViewCtrl;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CScrollBar (a scroll-bar control; the bars of a window are CWindow's)

template <class TBase>
class CScrollBarT : public detail::CControlT<TBase, detail::ScrollBarClass> {
    using Base = detail::CControlT<TBase, detail::ScrollBarClass>;

public:
    using Base::Base;
    using Base::operator=;

    int GetScrollPos() const { return ::GetScrollPos(this->m_hWnd, SB_CTL); }
    // Returns the previous position.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(this->m_hWnd, SB_CTL, nPos, bRedraw); }
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const
    {
        ::GetScrollRange(this->m_hWnd, SB_CTL, lpMinPos, lpMaxPos);
    }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE)
    {
        ::SetScrollRange(this->m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
    }
    // The caller sets cbSize and fMask.
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo) const { return ::GetScrollInfo(this->m_hWnd, SB_CTL, lpScrollInfo); }
    int SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        return ::SetScrollInfo(this->m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    }
    BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH)
    {
        return ::EnableScrollBar(this->m_hWnd, SB_CTL, nArrowFlags);
    }
    void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(this->m_hWnd, SB_CTL, bShow); }
};
typedef CScrollBarT<ATL::CWindow> CScrollBar;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CProgressBarCtrl (range 0 to 100 until set)

template <class TBase>
class CProgressBarCtrlT : public detail::CControlT<TBase, detail::ProgressClass> {
    using Base = detail::CControlT<TBase, detail::ProgressClass>;

public:
    using Base::Base;
    using Base::operator=;

    // 32-bit limits (the 16-bit PBM_SETRANGE form is not offered). Returns the previous range.
    DWORD SetRange32(int nLower, int nUpper)
    {
        return static_cast<DWORD>(this->Send(PBM_SETRANGE32, nLower, nUpper));
    }
    void GetRange(PPBRANGE pPBRange) const { this->Send(PBM_GETRANGE, TRUE, this->Ptr(pPBRange)); }
    int GetPos() const { return static_cast<int>(this->Send(PBM_GETPOS)); }
    // Each returns the previous position; the control keeps the position inside the range.
    int SetPos(int nPos) { return static_cast<int>(this->Send(PBM_SETPOS, nPos)); }
    int OffsetPos(int nPos) { return static_cast<int>(this->Send(PBM_DELTAPOS, nPos)); }
    int SetStep(int nStep) { return static_cast<int>(this->Send(PBM_SETSTEP, nStep)); }
    int StepIt() { return static_cast<int>(this->Send(PBM_STEPIT)); }
    // Without visual styles only; CLR_DEFAULT gives the system colour back.
    COLORREF SetBarColor(COLORREF clr) { return static_cast<COLORREF>(this->Send(PBM_SETBARCOLOR, 0, clr)); }
    COLORREF SetBkColor(COLORREF clr) { return static_cast<COLORREF>(this->Send(PBM_SETBKCOLOR, 0, clr)); }
};
typedef CProgressBarCtrlT<ATL::CWindow> CProgressBarCtrl;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CDateTimePickerCtrl

template <class TBase>
class CDateTimePickerCtrlT : public detail::CControlT<TBase, detail::DateTimeClass> {
    using Base = detail::CControlT<TBase, detail::DateTimeClass>;

public:
    using Base::Base;
    using Base::operator=;

    // A format string of the control ("yyyy/MM/dd HH:mm", quoted literals); NULL: the locale's
    // default for the control's style.
    BOOL SetFormat(LPCTSTR lpszFormat)
    {
        return static_cast<BOOL>(this->Send(DTM_SETFORMAT, 0, this->Ptr(lpszFormat)));
    }
    // GDT_VALID with the value, or GDT_NONE when a DTS_SHOWNONE control holds no value.
    DWORD GetSystemTime(LPSYSTEMTIME lpSysTime) const
    {
        return static_cast<DWORD>(this->Send(DTM_GETSYSTEMTIME, 0, this->Ptr(lpSysTime)));
    }
    // dwFlags GDT_VALID (the value) or GDT_NONE (no value; DTS_SHOWNONE controls only).
    BOOL SetSystemTime(DWORD dwFlags, LPSYSTEMTIME lpSysTime)
    {
        return static_cast<BOOL>(this->Send(DTM_SETSYSTEMTIME, dwFlags, this->Ptr(lpSysTime)));
    }
    // The drop-down calendar while it is open, else NULL.
    HWND GetMonthCal() const { return reinterpret_cast<HWND>(this->Send(DTM_GETMONTHCAL)); }
    HFONT GetMonthCalFont() const { return reinterpret_cast<HFONT>(this->Send(DTM_GETMCFONT)); }
    void SetMonthCalFont(HFONT hFont, BOOL bRedraw = TRUE)
    {
        this->Send(DTM_SETMCFONT, reinterpret_cast<WPARAM>(hFont), MAKELPARAM(bRedraw, 0));
    }
};
typedef CDateTimePickerCtrlT<ATL::CWindow> CDateTimePickerCtrl;

///////////////////////////////////////////////////////////////////////////////////////////////////
// CLinkCtrl: the system's link control. Its text is mark-up ("<a>...</a>" marks each link); a click
// on a link sends NM_CLICK (an NMLINK) to the parent.

template <class TBase>
class CLinkCtrlT : public detail::CControlT<TBase, detail::LinkClass> {
    using Base = detail::CControlT<TBase, detail::LinkClass>;

public:
    using Base::Base;
    using Base::operator=;

    // The height that shows the whole text at the control's width.
    int GetIdealHeight() const { return static_cast<int>(this->Send(LM_GETIDEALHEIGHT)); }
    BOOL GetItem(PLITEM pLItem) const { return static_cast<BOOL>(this->Send(LM_GETITEM, 0, this->Ptr(pLItem))); }
    BOOL SetItem(PLITEM pLItem) { return static_cast<BOOL>(this->Send(LM_SETITEM, 0, this->Ptr(pLItem))); }
};
typedef CLinkCtrlT<ATL::CWindow> CLinkCtrl;

} // namespace WTL
