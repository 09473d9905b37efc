/*
 * Uploads an arrow picture to a layered window at creation, then moves it on a timer. Creation
 * also looks up the tray icon's rectangle and the taskbar's edge through a replaceable function
 * table, and the timer starts for a bottom taskbar alone. Each tick places the window above the
 * icon and advances a step counter shared by the process. The arrow stays registered as a message
 * filter from creation until its window is destroyed.
 */
#include "tray/trayarrow.h"

#include "balloon/balloontrack.h"
#include "errorcheck/errorcheck.h"
#include "messageloop.h"

#include <atlgdi.h>

#include <gdiplus.h>

namespace {

constexpr UINT kTrayIconId = 202;

// The icon's rectangle as the balloons find it in Explorer's notification area; when it cannot be
// found the arrow points at the screen's origin.
BOOL FindTrayIconRect(HWND hWnd, UINT nId, RECT* prcIcon)
{
    CBalloonTrack track;
    return track.GetTrayIconRect(hWnd, nId, prcIcon);
}

const TrayArrowSeams kSystemSeams = {&GetTaskbarEdge, &FindTrayIconRect};
const TrayArrowSeams* g_pSeams = &kSystemSeams;

// The bobbing, shared by every arrow of the process (main thread only).
int g_nStep = 1;
// The step before the current one; comparing the two tells whether the arrow is rising or falling.
int g_nPrevStep = 0;

}  // namespace

BOOL GetTaskbarEdge(int* pnEdge)
{
    HWND hTray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT rc = {};
    if (!hTray || !::GetWindowRect(hTray, &rc))
        return FALSE;
    // A bar 1920 wide and 40 high at (0, 1040) is wider than high and not at the origin, so it
    // counts as bottom.
    bool bAtOrigin = rc.left == 0 && rc.top == 0;
    if (rc.bottom - rc.top > rc.right - rc.left)
        *pnEdge = bAtOrigin ? kTaskbarLeft : kTaskbarRight;
    else
        *pnEdge = bAtOrigin ? kTaskbarTop : kTaskbarBottom;
    return TRUE;
}

void CTrayArrow::SetSeams(const TrayArrowSeams* pSeams)
{
    // The pointer is kept, not a copy, so the table must outlive its use.
    g_pSeams = pSeams ? pSeams : &kSystemSeams;
}

BOOL CTrayArrow::PreTranslateMessage(MSG* pMsg)
{
    return m_hWnd && ::IsDialogMessageW(m_hWnd, pMsg);
}

LRESULT CTrayArrow::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        pLoop->AddMessageFilter(this);
    PutImage();
    if (!g_pSeams->pfnGetTrayIconRect(GetParent(), kTrayIconId, &m_rcIcon))
        ::SetRectEmpty(&m_rcIcon);
    // When the lookup fails the edge keeps its initial kTaskbarLeft, so no timer starts.
    g_pSeams->pfnGetTaskbarEdge(&m_nEdge);
    if (m_nEdge == kTaskbarBottom)
        SetTimer(kBobTimer, kBobMs);
    return 1;
}

void CTrayArrow::PutImage()
{
    // Without a picture the window still gets created; the tick then works with a size of 0 by 0.
    if (!m_image.Load(kArrowImageId, RT_RCDATA)) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_image.GetBitmap()");
        return;
    }
    Gdiplus::Bitmap* pBitmap = m_image.GetBitmap();
    SIZE size = {static_cast<LONG>(pBitmap->GetWidth()), static_cast<LONG>(pBitmap->GetHeight())};
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = nullptr;
    if (pBitmap->GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &hBitmap) == Gdiplus::Ok && hBitmap) {
        // The old bitmap is kept because hBitmap can be deleted only after it is deselected.
        HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
        {
            // The inner block ends the Graphics object, and with it any pending drawing, before
            // the bits are handed to the window.
            Gdiplus::Graphics graphics(hMem);
            graphics.DrawImage(pBitmap, 0, 0, size.cx, size.cy);
        }
        POINT ptSource = {0, 0};
        // Constant alpha 255 leaves the transparency to the picture's own alpha channel.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (!::UpdateLayeredWindow(m_hWnd, hScreen, nullptr, &size, hMem, &ptSource, 0, &blend, ULW_ALPHA))
            LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:UpdateLayeredWindow");
        ::SelectObject(hMem, hOld);
        ::DeleteObject(hBitmap);
    }
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
}

LRESULT CTrayArrow::OnTimer(UINT, WPARAM, LPARAM, BOOL&)
{
    Gdiplus::Bitmap* pBitmap = m_image.GetBitmap();
    int cx = pBitmap ? static_cast<int>(pBitmap->GetWidth()) : 0;
    int cy = pBitmap ? static_cast<int>(pBitmap->GetHeight()) : 0;
    int nCentreX = (m_rcIcon.left + m_rcIcon.right) / 2;
    int nCentreY = (m_rcIcon.top + m_rcIcon.bottom) / 2;
    int nOffset = kStepPixels * g_nStep;
    // For an icon centred at (1812, 1060) and a 40 by 60 picture, step 1 gives x = 1812 - 20 + 3 =
    // 1795 and y = 1060 - 60 - 10 - 17 = 973; step 5 gives y = 933.
    SetWindowPos(nullptr, nCentreX - cx / 2 + kCentreShift, nCentreY - cy - nOffset - kBaseGap, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);
    // The step runs 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1 and so on: 5 turns it down, a step below the
    // previous one keeps falling, and 0 turns it up again.
    int nChange = (g_nStep == 5 || (g_nStep < g_nPrevStep && g_nStep != 0)) ? -1 : 1;
    g_nPrevStep = g_nStep;
    g_nStep += nChange;
    return 0;
}

void CTrayArrow::DoPaint(WTL::CDCHandle dc)
{
    Gdiplus::Bitmap* pBitmap = m_image.GetBitmap();
    if (!pBitmap)
        return;
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.DrawImage(pBitmap, 0, 0, pBitmap->GetWidth(), pBitmap->GetHeight());
}

void CTrayArrow::Close()
{
    // The check allows calls before creation and after destruction.
    if (IsWindow())
        DestroyWindow();
}

LRESULT CTrayArrow::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    Close();
    return 0;
}

LRESULT CTrayArrow::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    KillTimer(kBobTimer);
    // The loop holds a plain pointer to this object, so it must be taken out before the object
    // goes.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        pLoop->RemoveMessageFilter(this);
    // Lets the base class and the default handling see the message too.
    bHandled = FALSE;
    return 0;
}
