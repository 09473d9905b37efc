// Small painting helpers of the skinned windows.
#pragma once

#include <windows.h>

namespace SKINGUI {

// The DC that a WM_PAINT (or WM_PRINTCLIENT) paints into: the one in wParam when there is one,
// else the window's own between BeginPaint and EndPaint.
class CWParamPaintDC {
public:
    CWParamPaintDC(HWND hWnd, WPARAM wParam) : m_hWnd(hWnd), m_hDC(reinterpret_cast<HDC>(wParam))
    {
        if (m_hDC == nullptr) {
            m_bPainting = true;
            m_hDC = ::BeginPaint(hWnd, &m_ps);
        }
    }
    ~CWParamPaintDC()
    {
        if (m_bPainting)
            ::EndPaint(m_hWnd, &m_ps);
    }
    CWParamPaintDC(const CWParamPaintDC&) = delete;
    CWParamPaintDC& operator=(const CWParamPaintDC&) = delete;

    operator HDC() const { return m_hDC; }

private:
    HWND m_hWnd;
    HDC m_hDC;
    bool m_bPainting = false;
    PAINTSTRUCT m_ps = {};
};

// A font selected into a DC for the object's life (nothing for a NULL font); the previous one is
// selected back afterwards.
class CSelectedFont {
public:
    CSelectedFont(HDC hDC, HFONT hFont) : m_hDC(hDC), m_hOld(hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr) {}
    ~CSelectedFont()
    {
        if (m_hOld != nullptr)
            ::SelectObject(m_hDC, m_hOld);
    }
    CSelectedFont(const CSelectedFont&) = delete;
    CSelectedFont& operator=(const CSelectedFont&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

}  // namespace SKINGUI
