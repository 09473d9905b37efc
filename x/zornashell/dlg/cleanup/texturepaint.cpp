/*
 * Gives the maintenance dialogs their common look through free functions that keep no state. The
 * painting pair works in layers, plain colour below and tiled picture above; the other two set up
 * a window's size and icons.
 */
#include "dlg/cleanup/texturepaint.h"

#include <gdiplus.h>

void FillWithTexture(HDC hDC, const CGdiPlusBitmap& picture, int nWidth, int nHeight)
{
    // Without a bitmap the DC stays untouched, so PaintTextureBand still leaves a plain
    // background.
    if (!picture.GetBitmap())
        return;
    Gdiplus::Graphics graphics(hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The brush repeats the picture: one 100 pixels wide appears four times across 400.
    Gdiplus::TextureBrush brush(picture.GetBitmap());
    graphics.FillRectangle(&brush, 0, 0, nWidth, nHeight);
}

void PaintTextureBand(HWND hWnd, HDC hDC, const CGdiPlusBitmap& picture, int nHeight)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    FillWithTexture(hDC, picture, rc.right - rc.left, nHeight);
}

void SetClientSizeAtOrigin(HWND hWnd, int cx, int cy)
{
    // Window size minus client size is the frame. A 416 x 339 window with a 400 x 300 client has
    // 16 x 39 of frame, so a 400 x 268 client needs 416 x 307.
    RECT rcWindow = {};
    RECT rcClient = {};
    ::GetWindowRect(hWnd, &rcWindow);
    ::GetClientRect(hWnd, &rcClient);
    ::SetWindowPos(hWnd, nullptr, 0, 0, cx + (rcWindow.right - rcWindow.left) - rcClient.right,
                   cy + (rcWindow.bottom - rcWindow.top) - rcClient.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetProgramIcons(HWND hWnd, WTL::CIcon& bigIcon, WTL::CIcon& smallIcon)
{
    const HINSTANCE hInstance = _AtlBaseModule.GetResourceInstance();
    // Loaded without LR_SHARED, the icon belongs to the CIcon; WM_SETICON does not transfer it.
    bigIcon.Attach(static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(128), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
    smallIcon.Attach(static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(128), IMAGE_ICON,
                                                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0)));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.m_hIcon));
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.m_hIcon));
}
