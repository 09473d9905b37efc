// The list template's helpers that do not depend on the list type (see listimpl.h).
#include "ctrl/list/listimpl.h"

namespace listimpl {

// The order of the tests decides which conflicting bit wins: centre beats right, and right beats
// left. LEFT and RIGHT together leave RIGHT; all three leave CENTRE.
int ValidateFlags(int nFlags)
{
    if (nFlags & LISTFLG_CENTRE)
        nFlags &= ~(LISTFLG_LEFT | LISTFLG_RIGHT);
    if (nFlags & LISTFLG_RIGHT)
        nFlags &= ~LISTFLG_LEFT;
    if (nFlags & LISTFLG_DATE_ONLY)
        nFlags &= ~LISTFLG_TIME_ONLY;
    // A numeric cell loses the upper-case bit; the negative and operator bits survive only beside
    // a numeric one.
    if (nFlags & (LISTFLG_EDIT_NUMBER | LISTFLG_EDIT_FLOAT))
        nFlags &= ~LISTFLG_EDIT_UPPER;
    else
        nFlags &= ~(LISTFLG_EDIT_NEGATIVE | LISTFLG_EDIT_OPERATOR);
    // Runs last so that it also clears a date bit kept by the test above.
    if (nFlags & LISTFLG_COMBO_EDIT)
        nFlags &= ~(LISTFLG_DATE_ONLY | LISTFLG_TIME_ONLY | LISTFLG_DATETIME_NONE);
    return nFlags;
}

CString FormatDateText(const SYSTEMTIME& st)
{
    CString strText;
    // The widths are minimums: 5 March 2024, 09:07:02 gives 20240305090702, but a five-digit year
    // would shift every field that ParseDateText reads by position.
    strText.Format(L"%04d%02d%02d%02d%02d%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return strText;
}

void ParseDateText(LPCWSTR pszText, SYSTEMTIME& st)
{
    st = SYSTEMTIME{};
    // A null text counts as length 0, so the loop below never reads through the pointer.
    const int nLength = pszText != nullptr ? static_cast<int>(wcslen(pszText)) : 0;
    // Each field: the value of the leading digits of its characters that the text reaches.
    auto field = [&](int nStart, int nWidth) {
        WORD wValue = 0;
        // The length test must come before pszText[i] is read. "202403" gives year 2024, month 3
        // and 0 for the rest; "20x4" gives year 20.
        for (int i = nStart; i < nStart + nWidth && i < nLength && pszText[i] >= L'0' && pszText[i] <= L'9'; ++i)
            wValue = static_cast<WORD>(wValue * 10 + (pszText[i] - L'0'));
        return wValue;
    };
    st.wYear = field(0, 4);
    st.wMonth = field(4, 2);
    st.wDay = field(6, 2);
    st.wHour = field(8, 2);
    st.wMinute = field(10, 2);
    st.wSecond = field(12, 2);
}

namespace {

constexpr int kDateBufferSize = 32;

}  // namespace

CString FormatDate(const SYSTEMTIME& st)
{
    // ParseDateText leaves year 0 for a text without a leading digit, which thus shows as blank.
    if (st.wYear == 0)
        return CString();
    WCHAR szDate[kDateBufferSize] = {};
    if (::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, szDate, kDateBufferSize) == 0)
        return CString();
    return CString(szDate);
}

CString FormatTime(const SYSTEMTIME& st)
{
    // Only the clock fields of this copy reach the formatter, so the caller's date plays no part.
    SYSTEMTIME time = st;
    time.wYear = 0;
    time.wMonth = 0;
    time.wDay = 0;
    WCHAR szTime[kDateBufferSize] = {};
    if (::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, szTime, kDateBufferSize) == 0)
        return CString();
    return CString(szTime);
}

void DrawRoundRect(HDC hDC, const RECT& rect, COLORREF crOuter, COLORREF crInner, COLORREF crInside)
{
    WTL::CDCHandle dc(hDC);
    WTL::CBrush brush;
    brush.CreateSolidBrush(crInside);
    WTL::CPen penOuter, penInner;
    penOuter.CreatePen(PS_SOLID, 1, crOuter);
    penInner.CreatePen(PS_SOLID, 1, crInner);
    // The old brush and pen are selected back at the end, before the destructors delete the new
    // ones: GDI objects must not be deleted while selected.
    const HBRUSH hOldBrush = dc.SelectBrush(brush);
    const HPEN hOldPen = dc.SelectPen(penOuter);
    dc.RoundRect(rect.left, rect.top, rect.right, rect.bottom, 5, 5);
    dc.SelectPen(penInner);
    // RoundRect leaves out the right and bottom edges: for 0 to 20 the outer outline runs on
    // pixels 0 and 19, this one on 1 and 18.
    dc.RoundRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1, 2, 2);
    dc.SelectPen(hOldPen);
    dc.SelectBrush(hOldBrush);
}

void DrawGradient(HDC hDC, const RECT& rect, COLORREF crTop, COLORREF crBottom)
{
    TRIVERTEX vertices[2] = {};
    vertices[0].x = rect.left;
    vertices[0].y = rect.top;
    // TRIVERTEX channels have 16 bits, so the byte moves to the high half: 0xFF becomes 0xFF00.
    vertices[0].Red = static_cast<COLOR16>(GetRValue(crTop) << 8);
    vertices[0].Green = static_cast<COLOR16>(GetGValue(crTop) << 8);
    vertices[0].Blue = static_cast<COLOR16>(GetBValue(crTop) << 8);
    vertices[1].x = rect.right;
    vertices[1].y = rect.bottom;
    vertices[1].Red = static_cast<COLOR16>(GetRValue(crBottom) << 8);
    vertices[1].Green = static_cast<COLOR16>(GetGValue(crBottom) << 8);
    vertices[1].Blue = static_cast<COLOR16>(GetBValue(crBottom) << 8);
    // Indices into vertices: the upper left corner, then the lower right.
    GRADIENT_RECT gradient = {0, 1};
    ::GradientFill(hDC, vertices, 2, &gradient, 1, GRADIENT_FILL_RECT_V);
}

void FillSolid(HDC hDC, const RECT& rect, COLORREF crColor)
{
    const COLORREF crOld = ::SetBkColor(hDC, crColor);
    ::ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &rect, L"", 0, nullptr);
    ::SetBkColor(hDC, crOld);
}

HDC CPaintCache::Prepare(HDC hDC, int cx, int cy, const CString& strKey)
{
    // At an unchanged size the DC and bitmap are reused with their old pixels, so the caller must
    // paint the whole area.
    if (m_hDC == NULL || cx != m_cx || cy != m_cy) {
        Reset();
        if (cx <= 0 || cy <= 0)
            return NULL;
        m_hDC = ::CreateCompatibleDC(hDC);
        // Made from hDC, because a new memory DC holds a monochrome bitmap and would yield
        // another.
        m_hBitmap = m_hDC != NULL ? ::CreateCompatibleBitmap(hDC, cx, cy) : NULL;
        if (m_hBitmap == NULL) {
            Reset();
            return NULL;
        }
        m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
        m_cx = cx;
        m_cy = cy;
    }
    // Stored before the caller has drawn: from here on Matches accepts this key.
    m_strKey = strKey;
    return m_hDC;
}

BOOL CPaintCache::Blit(HDC hDC, int x, int y) const
{
    return m_hDC != NULL && ::BitBlt(hDC, x, y, m_cx, m_cy, m_hDC, 0, 0, SRCCOPY);
}

void CPaintCache::Reset()
{
    // The bitmap must leave the DC before it can be deleted. Clearing the handles afterwards makes
    // a repeated call harmless.
    if (m_hDC != NULL) {
        if (m_hOldBitmap != NULL)
            ::SelectObject(m_hDC, m_hOldBitmap);
        ::DeleteDC(m_hDC);
    }
    if (m_hBitmap != NULL)
        ::DeleteObject(m_hBitmap);
    m_hDC = NULL;
    m_hBitmap = NULL;
    m_hOldBitmap = NULL;
    m_cx = m_cy = 0;
    m_strKey.Empty();
}

void DrawImage(HIMAGELIST hImages, int nImage, HDC hDC, const RECT& rcCut)
{
    // ImageList_DrawEx takes zero width and height as the whole image, so an empty cut must stop
    // here.
    if (hImages == nullptr || rcCut.right <= rcCut.left || rcCut.bottom <= rcCut.top)
        return;
    ::ImageList_DrawEx(hImages, nImage, hDC, rcCut.left, rcCut.top, rcCut.right - rcCut.left,
                       rcCut.bottom - rcCut.top, CLR_DEFAULT, CLR_DEFAULT, ILD_TRANSPARENT);
}

SIZE GetImageSize(HIMAGELIST hImages)
{
    int cx = 0, cy = 0;
    if (hImages == nullptr || !::ImageList_GetIconSize(hImages, &cx, &cy))
        return SIZE{0, 0};
    return SIZE{cx, cy};
}

BOOL StartsWithNoCase(const CString& strText, const CString& strPrefix)
{
    const int nLength = strPrefix.GetLength();
    // Keeps strText[i] in range below; an empty prefix matches any text.
    if (strText.GetLength() < nLength)
        return FALSE;
    for (int i = 0; i < nLength; ++i) {
        WCHAR a[1] = {strText[i]};
        WCHAR b[1] = {strPrefix[i]};
        ::CharUpperBuffW(a, 1);
        ::CharUpperBuffW(b, 1);
        if (a[0] != b[0])
            return FALSE;
    }
    return TRUE;
}

}  // namespace listimpl
