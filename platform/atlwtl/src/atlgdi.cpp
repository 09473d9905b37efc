// The off-screen buffer of the GDI wrappers.
#include "atlgdi.h"

namespace WTL {

CMemoryDC::CMemoryDC(HDC hDC, const RECT& rcPaint)
    : m_hDCOriginal(hDC), m_rcPaint(rcPaint), m_hBmpOld(NULL)
{
    const int cx = rcPaint.right - rcPaint.left;
    const int cy = rcPaint.bottom - rcPaint.top;
    if (CreateCompatibleDC(hDC) != NULL && m_bmp.CreateCompatibleBitmap(hDC, cx, cy) != NULL) {
        m_hBmpOld = SelectBitmap(m_bmp);
        SetViewportOrg(-rcPaint.left, -rcPaint.top);
        return;
    }
    // No buffer: a memory DC holds only a 1 x 1 monochrome bitmap until one is selected, so
    // drawing there would be lost. Draw on the original instead (not ours to delete).
    if (m_hDC != NULL)
        DeleteDC();
    Attach(hDC);
}

CMemoryDC::~CMemoryDC()
{
    if (m_hDC == m_hDCOriginal) {
        Detach();
        return;
    }
    ::BitBlt(m_hDCOriginal, m_rcPaint.left, m_rcPaint.top, m_rcPaint.right - m_rcPaint.left,
             m_rcPaint.bottom - m_rcPaint.top, m_hDC, m_rcPaint.left, m_rcPaint.top, SRCCOPY);
    SelectBitmap(m_hBmpOld);
}

} // namespace WTL
