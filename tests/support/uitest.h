// Helpers for tests of windows and controls: running the thread's queue, pictures of a window's
// client area painted through WM_PRINTCLIENT, and mouse input as the window would get it.
#pragma once

#include <windows.h>

#include <vector>

namespace uitest {

// Dispatches every message waiting in the thread's queue (posted ones and the paints and timers
// they cause), a few rounds so that messages posted while dispatching are run too.
inline void PumpMessages()
{
    for (int round = 0; round < 5; ++round) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// What hWnd paints into a memory bitmap of its client area's size, pre-filled with crFill so that
// unpainted pixels are known: through WM_PRINTCLIENT, or through WM_PAINT with the DC in wParam
// for windows that paint into a given DC. Pixels are read as COLORREF.
class ClientPicture {
public:
    explicit ClientPicture(HWND hWnd, COLORREF crFill = RGB(1, 2, 3), UINT uMsg = WM_PRINTCLIENT)
    {
        RECT rc = {};
        ::GetClientRect(hWnd, &rc);
        m_cx = rc.right;
        m_cy = rc.bottom;
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = m_cx;
        bmi.bmiHeader.biHeight = -m_cy;  // top-down
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* pBits = nullptr;
        const HDC hdcScreen = ::GetDC(nullptr);
        m_hDC = ::CreateCompatibleDC(hdcScreen);
        ::ReleaseDC(nullptr, hdcScreen);
        m_hBitmap = ::CreateDIBSection(m_hDC, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
        m_hOld = ::SelectObject(m_hDC, m_hBitmap);
        m_pBits = static_cast<DWORD*>(pBits);
        const HBRUSH hBrush = ::CreateSolidBrush(crFill);
        ::FillRect(m_hDC, &rc, hBrush);
        ::DeleteObject(hBrush);
        ::SendMessageW(hWnd, uMsg, reinterpret_cast<WPARAM>(m_hDC),
                       uMsg == WM_PRINTCLIENT ? PRF_CLIENT | PRF_ERASEBKGND : 0);
        ::GdiFlush();
    }
    ~ClientPicture()
    {
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteObject(m_hBitmap);
        ::DeleteDC(m_hDC);
    }
    ClientPicture(const ClientPicture&) = delete;
    ClientPicture& operator=(const ClientPicture&) = delete;

    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_cx || y >= m_cy || m_pBits == nullptr)
            return CLR_INVALID;
        const DWORD px = m_pBits[y * m_cx + x];
        return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    }
    // How many pixels of the rectangle have the colour.
    int Count(COLORREF cr, const RECT& rc) const
    {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                n += At(x, y) == cr ? 1 : 0;
        return n;
    }
    int Count(COLORREF cr) const { return Count(cr, RECT{0, 0, m_cx, m_cy}); }

private:
    int m_cx = 0;
    int m_cy = 0;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    DWORD* m_pBits = nullptr;
};

inline LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A shown control of the id among the window's children at any depth (null when there is none);
// the window may belong to another process.
inline HWND ShownChild(HWND hWnd, int nId)
{
    struct Search {
        int nId;
        HWND hFound;
    } search = {nId, nullptr};
    if (hWnd == nullptr)
        return nullptr;
    ::EnumChildWindows(
        hWnd,
        [](HWND hCtrl, LPARAM lParam) -> BOOL {
            auto* pSearch = reinterpret_cast<Search*>(lParam);
            if (::GetDlgCtrlID(hCtrl) != pSearch->nId || !::IsWindowVisible(hCtrl))
                return TRUE;
            pSearch->hFound = hCtrl;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

}  // namespace uitest
