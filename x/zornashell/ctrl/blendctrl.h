// The program's GDI+ controls: the message tip, the owner-drawn buttons (custom, image), and the
// picture box, mark-up static and image player. Each section below says what its classes do.
//
// WTL::Blend::CMsgTipCtrl: a small borderless popup that shows a short message in HTML-subset
// mark-up (CPPHtmlDrawer) in a tinted, framed box sized to its text plus a margin on every side.
// Links in the text show the link cursor (and their hover style) and act when clicked: they open
// their target or send the message given with SetCallbackHyperlink. Showing, moving and hiding the
// window are the owner's. GDI+ must run for the module (CGdiPlusStartup) while it paints.
// User-interface thread only.
#pragma once

#include "PPHtmlDrawer.h"
#include "ctrl/transparentimpl.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/gdiplushlp.h"

#include <atlctrls.h>
#include <atlframe.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <gdiplus.h>

#include <vector>

namespace WTL {
namespace Blend {

class CMsgTipCtrl : public ATL::CWindowImpl<CMsgTipCtrl, ATL::CWindow, ATL::CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>> {
public:
    // The tip's class has no cursor of its own: the tip sets the arrow or the link cursor itself.
    static ATL::CWndClassInfo& GetWndClassInfo()
    {
        static ATL::CWndClassInfo wc = {
            {sizeof(WNDCLASSEX), 0, ATL::winimpl::StartWindowProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr},
            nullptr, nullptr, nullptr, TRUE, 0, L""};
        return wc;
    }

    CMsgTipCtrl() = default;
    ~CMsgTipCtrl() override = default;

    // A popup tool window owned by hWndOwner (NULL when it cannot be made), sized to its text when
    // it has one.
    HWND Create(HWND hWndOwner);
    // Pixels around the text; takes effect at the next SetText. Returns 0.
    int SetMargin(int margin);
    void SetFrameColor(const Gdiplus::Color& color) { m_crFrame = color.GetValue(); }
    void SetBkColor(const Gdiplus::Color& color) { m_crBk = color.GetValue(); }
    void SetCallbackHyperlink(HWND hWnd, UINT uMsg, LPARAM lParam) { m_drawer.SetCallbackHyperlink(hWnd, uMsg, lParam); }
    void SetStyle(LPCWSTR szSelector, LPCWSTR szStyle) { m_drawer.SetSelectorStyle(szSelector, szStyle); }
    // Keeps the mark-up, sizes the window to it and redraws at once; the redraw's result (FALSE
    // without a window).
    BOOL SetText(LPCWSTR szMarkup);
    // Moves the tip (size and z-order kept, not activated) so that its bottom-right corner stands
    // nRight pixels left of and nBottom pixels above the bottom-right corner of hWnd's client area.
    void PlaceInCorner(HWND hWnd, int nRight, int nBottom);

    BEGIN_MSG_MAP(CMsgTipCtrl)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    END_MSG_MAP()

    HCURSOR m_hCursor = nullptr;
    int m_nMargin = 8;
    Gdiplus::ARGB m_crFrame = Gdiplus::Color::MakeARGB(255, 255, 100, 100);
    Gdiplus::ARGB m_crBk = Gdiplus::Color::MakeARGB(220, 255, 209, 209);
    CPPHtmlDrawer m_drawer;
    ATL::CStringW m_strText;

private:
    void SizeToText();
    // Into the DC in wParam, or between BeginPaint and EndPaint when there is none.
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
};


// ---- Owner-drawn buttons ----
//
// CGdiplusImageList: an owning list of GDI+ pictures loaded from the program's resources.
//
// CCustomButtonImpl<T, TBase>: the behaviour of an owner-drawn push button that draws nothing
// itself: hover tracking, mouse capture and click, Enter and Space, a check state with radio-group
// exclusivity, its own cursor, repainting on every state change. T draws in DoPaint through
// CTransparentImpl<T>, whose transparent flag a custom button starts with off (it paints its own
// background until its owner switches the flag on).
//
// A completed click (press and release inside) inverts the check state and sends the parent one
// WM_COMMAND (BN_CLICKED) with the control id; a press released outside sends nothing. Enter and
// Space send the same command without touching the check state.
//
// CImageButtonT<T, TBase>: a custom button that shows one picture of its list by state (normal,
// pressed, hot, disabled; an index of -1 falls back to the normal picture).

class CGdiplusImageList {
public:
    CGdiplusImageList() = default;
    virtual ~CGdiplusImageList() { RemoveAll(); }
    CGdiplusImageList(const CGdiplusImageList&) = delete;
    CGdiplusImageList& operator=(const CGdiplusImageList&) = delete;

    // Loads the resource (hModule NULL: the program's own) and appends it: its index. 0 when it
    // cannot be loaded (which is also the first picture's index).
    int Add(LPCWSTR pszName, LPCWSTR pszType, HMODULE hModule = nullptr);
    int AddById(UINT nId, LPCWSTR pszType, HMODULE hModule = nullptr) { return Add(MAKEINTRESOURCEW(nId), pszType, hModule); }
    // NULL for an index outside the list.
    CGdiPlusBitmapResource* GetImage(int nIndex) const;
    int GetImageCount() const { return static_cast<int>(m_vecImages.size()); }
    void RemoveAll();

private:
    std::vector<CGdiPlusBitmapResource*> m_vecImages;
};

// The state entry rule of the skinned buttons: the disabled index when disabled, else the pressed
// index when pressed, else the hot index when hot or focused; -1 (or no candidate) falls back to
// the normal index, which may itself be -1.
int ChooseStateIndex(int nNormal, int nPressed, int nHot, int nDisabled, BOOL bHot, BOOL bFocus, BOOL bPressed,
                     BOOL bDisabled);

namespace detail {

// The click rule: inverts the check state of the button (BM_SETCHECK) and notifies the parent.
void CustomButtonClick(HWND hWnd, LPARAM lParam);
// The check rule: for a radio-type button set to 1, every other control of its group gets
// BM_SETCHECK 0. The walk ends where it began, at a control met before, or at no control.
void CustomButtonUncheckGroup(HWND hWnd);
void NotifyClicked(HWND hWnd);

}  // namespace detail

template <class T, class TBase = WTL::CButtonT<ATL::CWindow>>
class ATL_NO_VTABLE CCustomButtonImpl
    : public ATL::CWindowImpl<T, TBase, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
      public CTransparentImpl<T> {
public:
    CCustomButtonImpl() { this->SetTransparent(FALSE); }
    ~CCustomButtonImpl() override
    {
        if (m_hCursor != nullptr)
            ::DestroyCursor(m_hCursor);
    }

    // Takes over an existing button (normally a dialog item), then T's Init.
    BOOL SubclassWindow(HWND hWnd)
    {
        if (!ATL::CWindowImpl<T, TBase, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>::
                SubclassWindow(hWnd))
            return FALSE;
        static_cast<T*>(this)->Init();
        return TRUE;
    }

    // Owner-drawn, and the hand cursor unless one is set. T may replace it, calling this first.
    void Init()
    {
        this->ModifyStyle(0, BS_OWNERDRAW);
        if (m_hCursor == nullptr)
            m_hCursor = static_cast<HCURSOR>(::CopyImage(::LoadCursorW(nullptr, IDC_HAND), IMAGE_CURSOR, 0, 0, 0));
    }

    BEGIN_MSG_MAP(CCustomButtonImpl)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnDefaultThenInvalidate)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_ENABLE, OnDefaultThenInvalidate)
        MESSAGE_HANDLER(WM_SETFOCUS, OnDefaultThenInvalidate)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnDefaultThenInvalidate)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(BM_SETCHECK, OnSetCheck)
        MESSAGE_HANDLER(BM_GETCHECK, OnGetCheck)
        CHAIN_MSG_MAP(CTransparentImpl<T>)
    END_MSG_MAP()

    BOOL m_bHover = FALSE;
    HCURSOR m_hCursor = nullptr;
    int m_nCheck = BST_UNCHECKED;

protected:
    void InvalidateIfAlive()
    {
        if (this->IsWindow())
            this->Invalidate(FALSE);
    }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        static_cast<T*>(this)->Init();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&)
    {
        const LRESULT lResult = this->DefWindowProc();
        if (!m_bHover) {
            TRACKMOUSEEVENT tme = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, this->m_hWnd, HOVER_DEFAULT};
            ::_TrackMouseEvent(&tme);
            m_bHover = TRUE;
            InvalidateIfAlive();
        }
        return lResult;
    }
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
    {
        const LRESULT lResult = this->DefWindowProc();
        if (m_bHover) {
            m_bHover = FALSE;
            InvalidateIfAlive();
        }
        return lResult;
    }
    LRESULT OnDefaultThenInvalidate(UINT, WPARAM, LPARAM, BOOL&)
    {
        const LRESULT lResult = this->DefWindowProc();
        InvalidateIfAlive();
        return lResult;
    }
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const HWND hWnd = this->m_hWnd;
        if (::GetCapture() == hWnd) {
            ::ReleaseCapture();
            // The parent may destroy the button while it handles the click: only the handle is
            // used afterwards.
            detail::CustomButtonClick(hWnd, lParam);
        }
        if (::IsWindow(hWnd) && this->m_hWnd == hWnd)
            InvalidateIfAlive();
        return 0;
    }
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            detail::NotifyClicked(this->m_hWnd);
        return 0;
    }
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (m_hCursor == nullptr)
            return FALSE;
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    LRESULT OnSetCheck(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        m_nCheck = static_cast<int>(wParam);
        if ((this->GetStyle() & BS_RADIOBUTTON) && wParam == BST_CHECKED)
            detail::CustomButtonUncheckGroup(this->m_hWnd);
        InvalidateIfAlive();
        return 1;
    }
    LRESULT OnGetCheck(UINT, WPARAM, LPARAM, BOOL&) { return m_nCheck; }
};

template <class T, class TBase = WTL::CButtonT<ATL::CWindow>>
class ATL_NO_VTABLE CImageButtonT : public CCustomButtonImpl<T, TBase> {
    using Base = CCustomButtonImpl<T, TBase>;

public:
    // Appends a picture of the program's resources; the first one sizes the button.
    int AddImage(UINT nId, LPCWSTR pszType)
    {
        const int nIndex = m_ImageList.AddById(nId, pszType);
        if (nIndex == 0)
            SizeToImage();
        return nIndex;
    }
    // Each index that is not -1 is stored; the button is repainted when it exists.
    void SetImages(int nNormal, int nPressed = -1, int nHot = -1, int nDisabled = -1)
    {
        if (nNormal != -1)
            m_nNormal = nNormal;
        if (nPressed != -1)
            m_nPressed = nPressed;
        if (nHot != -1)
            m_nHot = nHot;
        if (nDisabled != -1)
            m_nDisabled = nDisabled;
        if (this->IsWindow())
            this->Invalidate(TRUE);
    }
    T& SetBkColor(COLORREF crBk)
    {
        m_crBk = crBk;
        return *static_cast<T*>(this);
    }
    // The client area becomes the size of picture 0 (position, z-order and activation unchanged).
    void SizeToImage()
    {
        CGdiPlusBitmapResource* pImage = m_ImageList.GetImage(0);
        if (pImage == nullptr || pImage->GetBitmap() == nullptr || !this->IsWindow())
            return;
        RECT rc = {0, 0, static_cast<LONG>(pImage->GetBitmap()->GetWidth()),
                   static_cast<LONG>(pImage->GetBitmap()->GetHeight())};
        const DWORD dwStyle = this->GetStyle();
        ::AdjustWindowRectEx(&rc, dwStyle, !(dwStyle & WS_CHILD) && this->GetMenu() != nullptr, this->GetExStyle());
        this->SetWindowPos(nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int GetStateImageIndex(BOOL bHot, BOOL bFocus, BOOL bPressed, BOOL bDisabled) const
    {
        return ChooseStateIndex(m_nNormal, m_nPressed, m_nHot, m_nDisabled, bHot, bFocus, bPressed, bDisabled);
    }
    // The picture stretched over the rectangle; nothing for an index outside the list.
    void DrawImage(Gdiplus::Graphics& graphics, int nIndex, const RECT& rc)
    {
        CGdiPlusBitmapResource* pImage = m_ImageList.GetImage(nIndex);
        if (pImage != nullptr && pImage->GetBitmap() != nullptr)
            DrawImageStretched(graphics, pImage->GetBitmap(), rc);
    }
    void DoPaint(HDC hDC) override
    {
        const BOOL bPressed = (this->GetState() & BST_PUSHED) != 0;
        const BOOL bDisabled = (this->GetStyle() & WS_DISABLED) != 0;
        RECT rc = {};
        this->GetClientRect(&rc);
        Gdiplus::Graphics graphics(hDC);
        if (!this->IsTransparent()) {
            WTL::CBrush brush(::CreateSolidBrush(m_crBk));
            ::FillRect(hDC, &rc, brush);
        }
        DrawImage(graphics, GetStateImageIndex(this->m_bHover, FALSE, bPressed, bDisabled), rc);
    }

    BEGIN_MSG_MAP(CImageButtonT)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    COLORREF m_crBk = RGB(255, 255, 255);
    CGdiplusImageList m_ImageList;
    int m_nNormal = -1;
    int m_nPressed = -1;
    int m_nHot = -1;
    int m_nDisabled = -1;

private:
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_ImageList.RemoveAll();
        m_nNormal = m_nPressed = m_nHot = m_nDisabled = -1;
        bHandled = FALSE;
        return 0;
    }
};

// The plain image button: the owner adds the pictures and chooses the indexes.
class CImageButton : public CImageButtonT<CImageButton> {};

// ---- Display elements ----
//
// CBlendPictureBoxT: a static that shows one GDI+ picture of the resources, stretched over its
// client area, over the parent's background (the default) or a fill colour; with the auto-size
// flag it takes the picture's size when one is loaded.
//
// CBlendStaticT: a panel static whose text is mark-up (CPPHtmlDrawer) with clickable links, an
// optional fill and frame (rounded or square), and a size that follows its text plus a margin.
//
// CImagePlayerT: shows the frames of a picture list one after another on timer 100, in a loop.
// Frames are expected to cover the whole window (the background is not erased).

// The panel of CBlendStaticT: the client rectangle (rounded with fRadius when bRounded) filled with
// crFill when bFill and framed one pixel wide in crBorder when bBorder.
void PaintPanel(HDC hDC, const RECT& rc, BOOL bRounded, Gdiplus::REAL fRadius, BOOL bFill, COLORREF crFill, BOOL bBorder,
                COLORREF crBorder);

template <class T, class TBase = WTL::CStaticT<ATL::CWindow>>
class ATL_NO_VTABLE CBlendPictureBoxT
    : public ATL::CWindowImpl<T, TBase, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
      public CTransparentImpl<T> {
    using WindowBase = ATL::CWindowImpl<T, TBase, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>;

public:
    // Takes over a static of a dialog template. It shows the picture only, and its style says so:
    // the template's text is no caption.
    BOOL SubclassWindow(HWND hWnd)
    {
        if (!WindowBase::SubclassWindow(hWnd))
            return FALSE;
        this->ModifyStyle(SS_TYPEMASK, SS_OWNERDRAW);
        return TRUE;
    }
    // FALSE when the picture cannot be loaded (the previous one is gone either way).
    BOOL LoadImage(LPCWSTR pszName, LPCWSTR pszType, HMODULE hModule = nullptr)
    {
        if (!m_Picture.LoadByName(pszName, pszType, hModule))
            return FALSE;
        if (m_bAutoSize)
            SizeToImage();
        return TRUE;
    }
    BOOL LoadImage(UINT nId, LPCWSTR pszType, HMODULE hModule = nullptr)
    {
        return LoadImage(MAKEINTRESOURCEW(nId), pszType, hModule);
    }
    // The window (not its client area) takes the picture's size; FALSE without picture or window.
    BOOL SizeToImage()
    {
        Gdiplus::Bitmap* pBitmap = m_Picture.GetBitmap();
        if (pBitmap == nullptr || !this->IsWindow())
            return FALSE;
        return this->SetWindowPos(nullptr, 0, 0, static_cast<int>(pBitmap->GetWidth()),
                                  static_cast<int>(pBitmap->GetHeight()), SWP_NOMOVE | SWP_NOZORDER);
    }
    void SetAutoSize(BOOL bAutoSize)
    {
        if (m_bAutoSize == bAutoSize)
            return;
        m_bAutoSize = bAutoSize;
        if (bAutoSize)
            SizeToImage();
    }

    void DoPaint(HDC hDC) override
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        if (!this->IsTransparent()) {
            WTL::CBrush brush(::CreateSolidBrush(m_crFill));
            ::FillRect(hDC, &rc, brush);
        }
        if (Gdiplus::Bitmap* pBitmap = m_Picture.GetBitmap()) {
            Gdiplus::Graphics graphics(hDC);
            DrawImageStretched(graphics, pBitmap, rc);
        }
    }

    BEGIN_MSG_MAP(CBlendPictureBoxT)
        CHAIN_MSG_MAP(CTransparentImpl<T>)
    END_MSG_MAP()

    BOOL m_bAutoSize = FALSE;
    COLORREF m_crFill = RGB(255, 255, 255);
    CGdiPlusBitmapResource m_Picture;
};

class CBlendPictureBox : public CBlendPictureBoxT<CBlendPictureBox> {};

template <class T, class TBase = ATL::CWindow>
class ATL_NO_VTABLE CBlendStaticT
    : public ATL::CWindowImpl<T, TBase, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
      public CTransparentImpl<T> {
    using WindowBase =
        ATL::CWindowImpl<T, TBase, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>;

public:
    CBlendStaticT() : m_crFill(::GetSysColor(COLOR_BTNFACE)), m_crBorder(::GetSysColor(COLOR_WINDOWFRAME)) {}

    // Takes over a static of a dialog template, then Init.
    BOOL SubclassWindow(HWND hWnd)
    {
        if (!WindowBase::SubclassWindow(hWnd))
            return FALSE;
        static_cast<T*>(this)->Init();
        return TRUE;
    }
    // The window text becomes the mark-up, the size follows it, SS_OWNERDRAW, the arrow cursor.
    void Init()
    {
        this->GetWindowText(m_strText);
        AdjustSize();
        this->ModifyStyle(0, SS_OWNERDRAW);
        if (m_hCursor == nullptr)
            m_hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    }
    // With the auto-size flag: text size plus twice the margin. Nothing without text or window.
    void AdjustSize()
    {
        if (!m_bAutoSize || m_strText.IsEmpty() || !this->IsWindow())
            return;
        WTL::CClientDC dc(this->m_hWnd);
        const SIZE size = m_Drawer.MeasureMarkup(dc, m_strText);
        this->SetWindowPos(nullptr, 0, 0, size.cx + 2 * m_nMargin, size.cy + 2 * m_nMargin,
                           SWP_NOMOVE | SWP_NOZORDER);
    }
    void SetAutoSize(BOOL bAutoSize)
    {
        if (m_bAutoSize == bAutoSize)
            return;
        m_bAutoSize = bAutoSize;
        AdjustSize();
    }
    void SetMargin(int nMargin)
    {
        m_nMargin = nMargin;
        AdjustSize();
    }
    T& SetFillColor(COLORREF cr)
    {
        m_crFill = cr;
        return *static_cast<T*>(this);
    }
    void SetStyle(LPCWSTR szSelector, LPCWSTR szStyle) { m_Drawer.SetSelectorStyle(szSelector, szStyle); }
    // The rounded and border flags, re-measuring the control.
    void SetRounded(BOOL bRounded)
    {
        m_bRounded = bRounded;
        AdjustSize();
    }
    void SetBorder(BOOL bBorder)
    {
        m_bBorder = bBorder;
        AdjustSize();
    }

    void DoPaint(HDC hDC) override
    {
        ::SetBkMode(hDC, TRANSPARENT);
        RECT rc = {};
        this->GetClientRect(&rc);
        if (m_bBorder || !this->IsTransparent())
            PaintPanel(hDC, rc, m_bRounded, m_fRadius, !this->IsTransparent(), m_crFill, m_bBorder, m_crBorder);
        m_Drawer.DrawMarkup(hDC, m_strText, POINT{m_nMargin, m_nMargin});
    }

    BEGIN_MSG_MAP(CBlendStaticT)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouse)
        CHAIN_MSG_MAP(CTransparentImpl<T>)
    END_MSG_MAP()

    BOOL m_bAutoSize = TRUE;
    BOOL m_bRounded = FALSE;
    BOOL m_bBorder = FALSE;
    COLORREF m_crFill;
    COLORREF m_crBorder;
    int m_nMargin = 6;
    Gdiplus::REAL m_fRadius = 5.0f;
    HCURSOR m_hCursor = nullptr;
    CString m_strText;
    CPPHtmlDrawer m_Drawer;

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        static_cast<T*>(this)->Init();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnSetText(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        m_strText = reinterpret_cast<LPCWSTR>(lParam);
        AdjustSize();
        this->Invalidate(TRUE);
        return this->DefWindowProc();
    }
    LRESULT OnMouse(UINT uMsg, WPARAM, LPARAM lParam, BOOL&)
    {
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (uMsg == WM_LBUTTONDOWN)
            m_Drawer.OpenLinkAt(pt);
        ::SetCursor(m_Drawer.HitTestLink(pt) >= 0 ? m_Drawer.GetLinkCursor() : m_hCursor);
        return this->DefWindowProc();
    }
};

class CBlendStatic : public CBlendStaticT<CBlendStatic> {};

template <class T, class TBase = ATL::CWindow>
class ATL_NO_VTABLE CImagePlayerT
    : public ATL::CWindowImpl<T, TBase, ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
      public WTL::CDoubleBufferImpl<T> {
public:
    static constexpr UINT_PTR kFrameTimer = 100;

    // Appends a frame; TRUE also when the picture cannot be loaded (the list is then unchanged).
    BOOL AddImage(UINT nId, LPCWSTR pszType, HMODULE hModule = nullptr)
    {
        m_Frames.AddById(nId, pszType, hModule);
        return TRUE;
    }
    // Starts timer 100 when not playing (a running player keeps its interval); the frame shown
    // stays.
    void Play(UINT uIntervalMs)
    {
        if (m_bPlaying)
            return;
        this->SetTimer(kFrameTimer, uIntervalMs);
        m_bPlaying = TRUE;
    }
    // Stops and goes back to frame 0.
    void Stop()
    {
        if (!m_bPlaying)
            return;
        KillFrameTimer();
        m_nCurrent = 0;
        this->Invalidate(FALSE);
    }
    // Stops where it is: the frame shown stays.
    void KillFrameTimer()
    {
        if (!m_bPlaying)
            return;
        this->KillTimer(kFrameTimer);
        m_bPlaying = FALSE;
    }

    virtual void DoPaint(HDC hDC)
    {
        CGdiPlusBitmapResource* pFrame = m_Frames.GetImage(m_nCurrent);
        if (pFrame == nullptr || pFrame->GetBitmap() == nullptr)
            return;
        RECT rc = {};
        this->GetClientRect(&rc);
        Gdiplus::Graphics graphics(hDC);
        DrawImageStretched(graphics, pFrame->GetBitmap(), rc);
    }

    BEGIN_MSG_MAP(CImagePlayerT)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<T>)
    END_MSG_MAP()

    BOOL m_bPlaying = FALSE;
    int m_nCurrent = 0;
    CGdiplusImageList m_Frames;

private:
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (wParam == kFrameTimer && m_bPlaying) {
            if (++m_nCurrent >= m_Frames.GetImageCount())
                m_nCurrent = 0;
            this->Invalidate(FALSE);
        }
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
    {
        KillFrameTimer();
        m_Frames.RemoveAll();
        return 0;
    }
};

class CImagePlayer : public CImagePlayerT<CImagePlayer> {};

}  // namespace Blend
}  // namespace WTL
