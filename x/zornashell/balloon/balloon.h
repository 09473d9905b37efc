// CBalloonImpl<T>: the window machinery every native balloon shares. A frameless, topmost, layered
// tool window whose corners are cut out with the colour key RGB(255, 0, 255); a caption band with
// an icon, a bold title and a close button; a white body; a fade-out once the balloon has been
// shown for its showing time without the mouse over it; a delayed show and hide for the hover
// balloon over the tray icon; dragging by any point of the body; placement at the tray icon.
//
// A mix-in base of the window class T (CBalloon): it reaches the window through T, and calls T's
// operations for the body: DrawBackground(dc), DrawContent(dc), LayoutControls(cx, cy), Popup(),
// GetContentSize(size), CloseBalloon(result). T's message map chains to this one after its own,
// and T's WM_CREATE handler calls OnCreate first.
//
// CImageCaptionButton is the close button: an image drawn into the caption, not a window.
//
// Main thread only; the timers are window timers of the balloon's own window.
#pragma once

#include "balloon/balloontrack.h"
#include "skingui/gdiplusbitmap.h"
#include "errorcheck/errorcheck.h"
#include "skingui/gdiplushlp.h"

#include <atlbase.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <gdiplus.h>

// Style bits of a balloon (CBalloonImpl::ModifyBalloonStyle, before the window is created).
constexpr DWORD BS_HD_CAPTION = 0x01;      // a caption band at the top; the content starts below it
constexpr DWORD BS_HD_BORDER = 0x02;       // a margin left, right and below the content (and above without caption)
constexpr DWORD BS_HD_FADE = 0x08;         // fade out and close once the mouse stayed away for the showing time
constexpr DWORD BS_HD_HIDEONCLOSE = 0x10;  // closing hides the window instead of destroying it
constexpr DWORD BS_HD_TOOLTIP = 0x20;      // hover mode: shown and hidden with a delay, closed when the mouse leaves

constexpr int kBalloonCaptionHeight = 35;
constexpr int kBalloonBorder = 6;
constexpr COLORREF kBalloonColorKey = RGB(255, 0, 255);
// The close button's pictures as every balloon window loads them (10 x 10).
constexpr UINT IDR_BALLOON_CLOSE = 789;
constexpr UINT IDR_BALLOON_CLOSE_PRESSED = 790;
constexpr UINT IDR_BALLOON_CLOSE_HOT = 791;

class CImageCaptionButton {
public:
    static constexpr DWORD kPressed = 0x4;
    static constexpr DWORD kHot = 0x200;

    // Names the close pictures 782, 783, 784 and the minimise pictures 785, 786, 787. Each picture
    // is decoded when the button first draws it: the main window holds balloons from the start,
    // and decoding twelve pictures there (every balloon window replaces the close ones anyway)
    // kept the tray icon waiting.
    CImageCaptionButton();
    virtual ~CImageCaptionButton();
    CImageCaptionButton(const CImageCaptionButton&) = delete;
    CImageCaptionButton& operator=(const CImageCaptionButton&) = delete;

    // state = add | (state & ~remove); true (and dirty) when it changed.
    bool ModifyState(DWORD dwRemove, DWORD dwAdd);
    // Replaces the three close pictures (RT_RCDATA), decoded when drawn.
    void LoadImages(UINT nNormal, UINT nPressed, UINT nHot);
    // The picture of the state at the button's top-left corner, a square as wide as the picture.
    virtual void DoPaint(HDC hDC);

    bool m_bDirty = true;
    CGdiPlusBitmapResource m_imgClose[3];     // normal, pressed, hot
    CGdiPlusBitmapResource m_imgMinimize[3];  // normal, pressed, hot
    UINT m_nPendingClose[3] = {};             // the picture each slot decodes when first drawn; 0 once done
    UINT m_nPendingMinimize[3] = {};
    RECT m_rcButton = {};                     // client coordinates
    int m_nHitCode = HTCLOSE;                 // HTCLOSE: the close pictures; HTMINBUTTON: the minimise ones
    DWORD m_dwState = 0;
    bool m_bVisible = true;
};

// The signed client coordinates of a mouse message.
inline int PointX(LPARAM lParam)
{
    return static_cast<short>(LOWORD(lParam));
}
inline int PointY(LPARAM lParam)
{
    return static_cast<short>(HIWORD(lParam));
}

template <class T>
class CBalloonImpl {
public:
    static constexpr UINT_PTR kFadeTimer = 1;
    static constexpr UINT_PTR kDelayTimer = 2;
    static constexpr UINT kFadePeriodMs = 100;
    static constexpr UINT kDelayPeriodMs = 1000;
    static constexpr int kFadeStep = 25;
    static constexpr int kCornerRadius = 8;

    CBalloonImpl() = default;
    virtual ~CBalloonImpl() = default;
    CBalloonImpl(const CBalloonImpl&) = delete;
    CBalloonImpl& operator=(const CBalloonImpl&) = delete;

    BEGIN_MSG_MAP(CBalloonImpl)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
    END_MSG_MAP()

    // T's WM_CREATE handler calls it first.
    void OnCreate()
    {
        T* pT = static_cast<T*>(this);
        m_bTracking = false;
        m_nFadeTimer = 0;
        m_nDelayTimer = 0;
        m_bMouseOut = false;
        m_nAlpha = 255;
        pT->ModifyStyle(WS_CAPTION | WS_SYSMENU, 0, SWP_FRAMECHANGED);
        pT->ModifyStyleEx(0, WS_EX_LAYERED);
        m_btnClose.m_bVisible = true;
        m_btnClose.m_nHitCode = HTCLOSE;
        m_btnClose.ModifyState(CImageCaptionButton::kPressed | CImageCaptionButton::kHot, 0);
        m_btnClose.LoadImages(IDR_BALLOON_CLOSE, IDR_BALLOON_CLOSE_PRESSED, IDR_BALLOON_CLOSE_HOT);
        LayoutCloseButton();
        if (!m_hHandCursor)
            m_hHandCursor = ::LoadCursorW(nullptr, IDC_HAND);
    }

    void SetTitle(LPCWSTR szTitle)
    {
        T* pT = static_cast<T*>(this);
        m_strTitle = szTitle ? szTitle : L"";
        if (pT->CWindow::IsWindow()) {
            RECT rc = TitleArea();
            pT->InvalidateRect(&rc, TRUE);
        }
    }

    void SetShowingTime(int nMilliseconds)
    {
        m_nShowingTime = nMilliseconds;
        m_nElapsed = 0;
    }

    void SetTrayAnchor(HWND hTrayWnd, UINT nIconId, int x, int y)
    {
        T* pT = static_cast<T*>(this);
        if (m_track.m_hTrayWnd == hTrayWnd && m_track.m_nIconId == nIconId && m_track.m_ptFallback.x == x &&
            m_track.m_ptFallback.y == y)
            return;
        m_track.Init(hTrayWnd, nIconId, x, y);
        if (pT->CWindow::IsWindow() && pT->IsWindowVisible())
            pT->Popup();
    }

    // The client rectangle less the caption and the border.
    BOOL GetContentRect(RECT* pRect)
    {
        T* pT = static_cast<T*>(this);
        if (!pRect || !pT->GetClientRect(pRect))
            return FALSE;
        if (m_dwBalloonExStyle & BS_HD_BORDER) {
            pRect->left += kBalloonBorder;
            pRect->right -= kBalloonBorder;
            pRect->bottom -= kBalloonBorder;
            if (!(m_dwBalloonExStyle & BS_HD_CAPTION))
                pRect->top += kBalloonBorder;
        }
        if (m_dwBalloonExStyle & BS_HD_CAPTION)
            pRect->top += kBalloonCaptionHeight;
        return TRUE;
    }

    // Sizes the window to its content and places it at the tray icon. The controls are laid out
    // again also when the size stays (new link texts of the same height).
    void UpdateLayout()
    {
        T* pT = static_cast<T*>(this);
        SIZE size = {};
        pT->GetContentSize(&size);
        const int nBorder = (m_dwBalloonExStyle & BS_HD_BORDER) ? kBalloonBorder : 0;
        const int nTop = (m_dwBalloonExStyle & BS_HD_CAPTION) ? kBalloonCaptionHeight : nBorder;
        m_track.Place(pT->m_hWnd, size.cx + 2 * nBorder, size.cy + nTop + nBorder);
        RECT rc = {};
        pT->GetClientRect(&rc);
        pT->LayoutControls(rc.right, rc.bottom);
    }

    // A showing begins (the window becomes visible, or a visible one shows a new request): fully
    // opaque, laid out at the tray icon, the countdown from the start.
    void BeginShowing()
    {
        T* pT = static_cast<T*>(this);
        m_bTracking = false;
        m_bMouseOut = false;
        m_bWantVisible = true;
        m_nElapsed = 0;
        m_nAlpha = 255;
        StopTimer(m_nFadeTimer);
        UpdateLayout();
        LayoutCloseButton();
        ::SetLayeredWindowAttributes(pT->m_hWnd, kBalloonColorKey, 255, LWA_COLORKEY | LWA_ALPHA);
        if (!(m_dwBalloonExStyle & BS_HD_TOOLTIP) && m_nShowingTime >= 0)
            SetMouseOut(true);
    }

    // Moves the window to the tray icon without resizing it.
    void Popup() { m_track.Place(static_cast<T*>(this)->m_hWnd, 0, 0); }

    // Hides the window with BS_HD_HIDEONCLOSE, destroys it otherwise. T reports the result first.
    void CloseBalloon(int /*nResult*/)
    {
        T* pT = static_cast<T*>(this);
        if (!pT->CWindow::IsWindow())
            return;
        if (m_dwBalloonExStyle & BS_HD_HIDEONCLOSE)
            pT->ShowWindow(SW_HIDE);
        else
            pT->DestroyWindow();
    }

    // The fade control: the countdown runs while the mouse is away.
    void SetMouseOut(bool bOut)
    {
        T* pT = static_cast<T*>(this);
        if (m_bMouseOut == bOut)
            return;
        m_bMouseOut = bOut;
        if ((m_dwBalloonExStyle & BS_HD_TOOLTIP) && bOut && !m_bTracking) {
            pT->CloseBalloon(8);
            return;
        }
        if (!(m_dwBalloonExStyle & BS_HD_FADE))
            return;
        if (!bOut) {
            StopTimer(m_nFadeTimer);
            ::SetLayeredWindowAttributes(pT->m_hWnd, kBalloonColorKey, 255, LWA_COLORKEY | LWA_ALPHA);
        } else {
            // The elapsed time is kept: after the mouse came back and left again, the countdown
            // goes on where it stopped.
            m_nAlpha = 255;
            StartTimer(m_nFadeTimer, kFadeTimer, kFadePeriodMs);
        }
    }

    // Hover mode: the window is shown (or hidden) one second after the wish, unless the wish
    // changes back meanwhile.
    void ShowDelayed(bool bShow)
    {
        T* pT = static_cast<T*>(this);
        ASSERT(m_dwBalloonExStyle & BS_HD_TOOLTIP);
        if (m_bWantVisible == bShow)
            return;
        m_bWantVisible = bShow;
        const bool bVisible = pT->CWindow::IsWindow() && pT->IsWindowVisible();
        if (bVisible == bShow)
            StopTimer(m_nDelayTimer);
        else
            StartTimer(m_nDelayTimer, kDelayTimer, kDelayPeriodMs);
    }

    void ModifyBalloonStyle(DWORD dwRemove, DWORD dwAdd)
    {
        m_dwBalloonExStyle = dwAdd | (m_dwBalloonExStyle & ~dwRemove);
    }

    // The frame: the colour key around a white body with rounded corners, the caption's gradient,
    // the outline, the icon, the title and the close button.
    void DoPaint(HDC hDC)
    {
        T* pT = static_cast<T*>(this);
        RECT rcClient = {};
        pT->GetClientRect(&rcClient);
        const Gdiplus::REAL w = static_cast<Gdiplus::REAL>(rcClient.right - 1);
        const Gdiplus::REAL h = static_cast<Gdiplus::REAL>(rcClient.bottom - 1);
        const Gdiplus::REAL r = kCornerRadius;
        const Gdiplus::REAL d = 2 * r;
        const Gdiplus::REAL caption = kBalloonCaptionHeight;
        {
            Gdiplus::Graphics graphics(hDC);
            graphics.Clear(Gdiplus::Color(255, 255, 0, 255));
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);

            Gdiplus::GraphicsPath body;
            AddRoundRectToPath(body, 0, 0, w, h, r);
            body.CloseFigure();
            Gdiplus::GraphicsPath band;
            band.AddArc(0.0f, 0.0f, d, d, 180, 90);
            band.AddArc(w - d, 0.0f, d, d, 270, 90);
            band.AddLine(w, r, w, caption);
            band.AddLine(w, caption, 0.0f, caption);
            band.CloseFigure();

            Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
            graphics.FillPath(&white, &body);
            Gdiplus::LinearGradientBrush gradient(Gdiplus::RectF(0, 0, w, caption), Gdiplus::Color(255, 153, 204, 236),
                                                  Gdiplus::Color(255, 255, 255, 255),
                                                  Gdiplus::LinearGradientModeVertical);
            const Gdiplus::Color blendColors[] = {Gdiplus::Color(255, 153, 204, 236),
                                                  Gdiplus::Color(255, 255, 255, 255)};
            const Gdiplus::REAL blendPositions[] = {0.0f, 1.0f};
            gradient.SetInterpolationColors(blendColors, blendPositions, 2);
            graphics.FillPath(&gradient, &band);
            Gdiplus::Pen outline(Gdiplus::Color(255, 110, 149, 181), 1.0f);
            graphics.DrawPath(&outline, &body);
        }

        RECT rcTitle = TitleArea();
        if (m_hIcon && ::DrawIconEx(hDC, rcTitle.left + 4, rcTitle.top + 9, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL))
            rcTitle.left += 26;
        if (!m_strTitle.IsEmpty()) {
            HGDIOBJ hOldFont = ::SelectObject(hDC, m_hTitleFont ? m_hTitleFont : ::GetStockObject(DEFAULT_GUI_FONT));
            const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
            SIZE size = {};
            ::GetTextExtentPoint32W(hDC, m_strTitle, m_strTitle.GetLength(), &size);
            if (size.cy < kBalloonCaptionHeight)
                rcTitle.top = (kBalloonCaptionHeight - size.cy) / 2;
            ::DrawTextW(hDC, m_strTitle, m_strTitle.GetLength(), &rcTitle, 0);
            ::SetBkMode(hDC, nOldMode);
            ::SelectObject(hDC, hOldFont);
        }
        if (m_btnClose.m_bVisible)
            m_btnClose.DoPaint(hDC);
    }

protected:
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = FALSE;
        if (wParam) {
            BeginShowing();
            return 0;
        }
        m_bWantVisible = false;
        StopTimer(m_nFadeTimer);
        StopTimer(m_nDelayTimer);
        return 0;
    }

    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&)
    {
        static_cast<T*>(this)->CloseBalloon(8);
        return 0;
    }

    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        static_cast<T*>(this)->LayoutControls(LOWORD(lParam), HIWORD(lParam));
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        T* pT = static_cast<T*>(this);
        if (wParam == kFadeTimer) {
            if (m_nElapsed < m_nShowingTime) {
                m_nElapsed += kFadePeriodMs;
            } else if (m_nShowingTime >= 0) {
                m_nAlpha -= kFadeStep;
                if (m_nAlpha > 0) {
                    ::SetLayeredWindowAttributes(pT->m_hWnd, kBalloonColorKey, static_cast<BYTE>(m_nAlpha),
                                                 LWA_COLORKEY | LWA_ALPHA);
                } else {
                    StopTimer(m_nFadeTimer);
                    pT->CloseBalloon(8);
                }
            }
        } else if (wParam == kDelayTimer) {
            StopTimer(m_nDelayTimer);
            const bool bVisible = pT->IsWindowVisible() != FALSE;
            if (m_bWantVisible && !bVisible)
                pT->ShowWindow(SW_SHOWNA);
            else if (!m_bWantVisible && bVisible)
                pT->CloseBalloon(8);
        } else {
            bHandled = FALSE;
        }
        return 0;
    }

    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        T* pT = static_cast<T*>(this);
        const POINT pt = {PointX(lParam), PointY(lParam)};
        if (m_btnClose.m_bVisible) {
            if (::PtInRect(&m_btnClose.m_rcButton, pt)) {
                m_btnClose.ModifyState(0, CImageCaptionButton::kHot);
                ::SetCursor(m_hHandCursor);
            } else {
                m_btnClose.ModifyState(CImageCaptionButton::kHot | CImageCaptionButton::kPressed, 0);
            }
            if (m_btnClose.m_bDirty)
                pT->InvalidateRect(&m_btnClose.m_rcButton, TRUE);
        }
        if (m_nShowingTime >= 0 && !m_bTracking) {
            m_bTracking = true;
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, pT->m_hWnd, 120};
            ::TrackMouseEvent(&track);
            SetMouseOut(false);
        }
        bHandled = FALSE;
        return 0;
    }

    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        m_bTracking = false;
        // Onto a link of the balloon (a child window): still over the balloon.
        POINT pt = {};
        RECT rc = {};
        ::GetCursorPos(&pt);
        pT->GetWindowRect(&rc);
        if (!::PtInRect(&rc, pt))
            SetMouseOut(true);
        return 0;
    }

    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        POINT pt = {PointX(lParam), PointY(lParam)};
        if (m_btnClose.m_bVisible && ::PtInRect(&m_btnClose.m_rcButton, pt)) {
            m_btnClose.ModifyState(0, CImageCaptionButton::kPressed);
            pT->InvalidateRect(&m_btnClose.m_rcButton, TRUE);
            ::SetCursor(m_hHandCursor);
            return 0;
        }
        // Anywhere else the balloon is dragged, as by a caption.
        pT->ClientToScreen(&pt);
        pT->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
        return 0;
    }

    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        POINT pt = {PointX(lParam), PointY(lParam)};
        if (m_btnClose.m_bVisible && ::PtInRect(&m_btnClose.m_rcButton, pt)) {
            m_btnClose.ModifyState(CImageCaptionButton::kHot | CImageCaptionButton::kPressed, 0);
            if (m_btnClose.m_bDirty)
                pT->InvalidateRect(&m_btnClose.m_rcButton, TRUE);
            pT->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        pT->ClientToScreen(&pt);
        pT->PostMessage(WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(pt.x, pt.y));
        return 0;
    }

    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        if (uMsg == WM_PRINTCLIENT) {
            PaintAll(reinterpret_cast<HDC>(wParam));
        } else {
            WTL::CPaintDC dc(pT->m_hWnd);
            PaintAll(dc);
        }
        return 0;
    }

    LRESULT OnSetFont(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        m_hBodyFont = reinterpret_cast<HFONT>(wParam);
        bHandled = FALSE;
        return 0;
    }

    void PaintAll(HDC hDC)
    {
        T* pT = static_cast<T*>(this);
        DoPaint(hDC);
        pT->DrawBackground(hDC);
        pT->DrawContent(hDC);
    }

    // The caption's text area: left 6, top 0, right 12 short of the width, caption's height.
    RECT TitleArea()
    {
        RECT rcClient = {};
        static_cast<T*>(this)->GetClientRect(&rcClient);
        return RECT{6, 0, rcClient.right - 12, kBalloonCaptionHeight};
    }

    void LayoutCloseButton()
    {
        RECT rcWindow = {};
        static_cast<T*>(this)->GetWindowRect(&rcWindow);
        const int nWidth = rcWindow.right - rcWindow.left;
        m_btnClose.m_rcButton = RECT{nWidth - 24, 9, nWidth - 8, 25};
    }

    void StartTimer(UINT_PTR& nRunning, UINT_PTR nId, UINT nPeriod)
    {
        if (!nRunning)
            nRunning = static_cast<T*>(this)->SetTimer(nId, nPeriod, nullptr);
    }

    void StopTimer(UINT_PTR& nRunning)
    {
        T* pT = static_cast<T*>(this);
        if (nRunning && pT->CWindow::IsWindow())
            pT->KillTimer(nRunning);
        nRunning = 0;
    }

public:
    HFONT m_hBodyFont = nullptr;   // not owned: theme fonts
    HFONT m_hTitleFont = nullptr;
    CString m_strTitle;
    HICON m_hIcon = nullptr;       // loaded by T
    DWORD m_dwBalloonExStyle = BS_HD_CAPTION | BS_HD_BORDER | BS_HD_FADE;
    bool m_bTracking = false;
    UINT_PTR m_nFadeTimer = 0;
    UINT_PTR m_nDelayTimer = 0;
    int m_nShowingTime = 1000;     // negative: no fade-out and no mouse tracking
    int m_nElapsed = 0;
    bool m_bMouseOut = false;
    int m_nAlpha = 255;
    bool m_bWantVisible = false;
    HCURSOR m_hHandCursor = nullptr;
    CBalloonTrack m_track;
    CImageCaptionButton m_btnClose;
};
