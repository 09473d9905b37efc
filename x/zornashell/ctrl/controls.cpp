/*
 * Draws, moves and measures a block of text kept with its font, colour, format and rectangle.
 * CalcSize fits the rectangle to the text through GetTextExtent, and Draw then uses that
 * rectangle.
 */
#include "ctrl/controls.h"

#include "errorcheck/errorcheck.h"
#include "skingui/paintdc.h"

#include <atlgdi.h>

void CTextBlock::Draw(HDC hDC)
{
    if (m_strText.IsEmpty())
        return;
    SKINGUI::CSelectedFont font(hDC, m_hFont);
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, m_crText);
    // DrawTextW gets a copy, since a format with DT_CALCRECT would write to the rectangle.
    RECT rc = m_rect;
    ::DrawTextW(hDC, m_strText, m_strText.GetLength(), &rc, m_uFormat);
}

void CTextBlock::MoveTo(int x, int y)
{
    ::OffsetRect(&m_rect, x - m_rect.left, y - m_rect.top);
}

CTextBlock& CTextBlock::SetSize(int cx, int cy)
{
    m_rect.right = m_rect.left + cx;
    m_rect.bottom = m_rect.top + cy;
    return *this;
}

BOOL CTextBlock::GetTextExtent(HDC hDC, SIZE* lpSize)
{
    ASSERT(lpSize);
    if (lpSize == nullptr || m_strText.IsEmpty())
        return FALSE;
    SKINGUI::CSelectedFont font(hDC, m_hFont);
    // Measures the text as one line; line breaks and m_uFormat play no part.
    return ::GetTextExtentPoint32W(hDC, m_strText, m_strText.GetLength(), lpSize);
}

void CTextBlock::CalcSize(HWND hWnd)
{
    if (m_strText.IsEmpty()) {
        SetSize(0, 0);
        return;
    }
    WTL::CClientDC dc(hWnd);
    SIZE size = {};
    GetTextExtent(dc, &size);
    SetSize(size.cx, size.cy);
}
