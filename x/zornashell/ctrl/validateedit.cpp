/*
 * Tests an edit's text and supplies the window-level drawing behind the edit mix-ins. A validator
 * gets the text by reference and either passes it or copies its stored message into the caller's
 * error string, which CValidateImpl then hands to ShowEditErrorBalloon. The look comes from
 * cooperating steps: CalcCentredClient shrinks the client area to one text line, PaintRing fills
 * what that leaves uncovered, and DrawCue paints the cue when ShowsCue agrees. These functions
 * keep no state and work from the window handle alone.
 */
#include "ctrl/validateedit.h"

#include "errorcheck/errorcheck.h"
#include "skingui/paintdc.h"
#include "zorna/zorna_hlp.h"

#include <algorithm>
#include <regex>

namespace {

constexpr int kSideInset = 1;      // least client area inset left and right
constexpr int kRingWidth = 2;      // the ring lies this far inside the window's edge
constexpr COLORREF kRingEnabled = RGB(255, 255, 255);
constexpr COLORREF kRingDisabled = RGB(240, 240, 240);
const wchar_t kMeasureText[] = L"ABC";
const wchar_t kEmailPattern[] = L"^[\\w-]+(\\.[\\w-]+)*@[\\w-]+(\\.[\\w-]+)+$";

}  // namespace

BOOL CValidator::Validate(const CString&, CString&) { return TRUE; }

CValidatorBase::CValidatorBase(UINT nMessageId) { m_strMessage.LoadString(nMessageId); }

BOOL CValidatorBase::Validate(const CString&, CString&)
{
    ASSERT(0);
    return TRUE;
}

// Returns FALSE so that a validator can use the call itself as its result in a conditional
// expression.
BOOL CValidatorBase::Fail(CString& strError) const
{
    strError = m_strMessage;
    return FALSE;
}

BOOL CRequiredValidator::Validate(const CString& strText, CString& strError)
{
    return strText.IsEmpty() ? Fail(strError) : TRUE;
}

BOOL CLengthValidator::Validate(const CString& strText, CString& strError)
{
    // Both bounds are inclusive, so with a minimum of 6 and a maximum of 16 the lengths 6 and 16
    // pass, while 5 and 17 fail.
    const int nLength = strText.GetLength();
    return nLength >= m_nMin && nLength <= m_nMax ? TRUE : Fail(strError);
}

BOOL CAccountValidator::Validate(const CString& strText, CString& strError)
{
    return !strText.IsEmpty() && MatchEmailPattern(strText) ? TRUE : Fail(strError);
}

BOOL CAccountValidator2::Validate(const CString& strText, CString& strError)
{
    return !strText.IsEmpty() && IsValidEmail(strText) ? TRUE : Fail(strError);
}

BOOL MatchEmailPattern(LPCWSTR szText)
{
    if (szText == nullptr)
        return FALSE;
    const std::wregex pattern(kEmailPattern, std::regex_constants::ECMAScript);
    return std::regex_match(szText, pattern) ? TRUE : FALSE;
}

LRESULT ShowEditErrorBalloon(HWND hWnd, LPCWSTR szTitle, LPCWSTR szText)
{
    EDITBALLOONTIP tip = {sizeof(EDITBALLOONTIP), szTitle, szText, TTI_ERROR};
    ::SetFocus(hWnd);
    return ::SendMessageW(hWnd, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
}

namespace editex {

LRESULT CalcCentredClient(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
    // With wParam TRUE, lParam points to NCCALCSIZE_PARAMS, whose first member is the array of
    // rectangles, so the cast holds for both forms of the message.
    RECT* pRect = reinterpret_cast<RECT*>(lParam);
    // Copied now because the default procedure overwrites the rectangle with its client area.
    const RECT rcWindow = *pRect;
    // The system's calculation, not the edit's own procedure.
    const LRESULT lResult = ::DefWindowProcW(hWnd, WM_NCCALCSIZE, wParam, lParam);
    if (!wParam)
        return lResult;
    // Left and right, the client area keeps inside the system's border (the sunken edge that an
    // edit of a dialog template has is two pixels wide; one pixel in would paint the text band over
    // its inner line), and at least one pixel in.
    const RECT rcSystem = *pRect;
    // Top and bottom start from the window rectangle, not the system's result; only left and right
    // respect the system border.
    RECT rc = rcWindow;
    rc.left = std::max(rcSystem.left, rcWindow.left + kSideInset);
    rc.right = std::min(rcSystem.right, rcWindow.right - kSideInset);

    SIZE size = {};
    {
        WTL::CClientDC dc(hWnd);
        SKINGUI::CSelectedFont font(dc, reinterpret_cast<HFONT>(::SendMessageW(hWnd, WM_GETFONT, 0, 0)));
        ::GetTextExtentPoint32W(dc, kMeasureText, lstrlenW(kMeasureText), &size);
    }
    const int nHeight = rcWindow.bottom - rcWindow.top;
    if (size.cy < nHeight) {
        // For a height of 30 and a line of 16, m is 7 and the client area runs from 7 to 23. An
        // odd difference leaves one spare pixel: a line of 15 also gets 16. A line as tall as the
        // window skips this and keeps the full height.
        const int m = (nHeight - size.cy) / 2;
        rc.top += m;
        rc.bottom -= m;
    }
    *pRect = rc;
    return lResult;
}

// Brings the client rectangle into window coordinates by way of the screen: a window at x 100 with
// its client area at 102 gives 2. The client area is then clipped out, so the fill cannot erase
// the text.
void PaintRing(HWND hWnd)
{
    WTL::CWindowDC dc(hWnd);
    RECT rcWindow = {};
    RECT rcClient = {};
    ::GetWindowRect(hWnd, &rcWindow);
    ::GetClientRect(hWnd, &rcClient);
    ::MapWindowPoints(hWnd, nullptr, reinterpret_cast<LPPOINT>(&rcClient), 2);
    ::OffsetRect(&rcClient, -rcWindow.left, -rcWindow.top);
    ::OffsetRect(&rcWindow, -rcWindow.left, -rcWindow.top);
    ::InflateRect(&rcWindow, -kRingWidth, -kRingWidth);
    ::ExcludeClipRect(dc, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);
    WTL::CBrush brush(::CreateSolidBrush(::IsWindowEnabled(hWnd) ? kRingEnabled : kRingDisabled));
    ::FillRect(dc, &rcWindow, brush);
}

BOOL ShowsCue(HWND hWnd, const CString& strCue)
{
    return !strCue.IsEmpty() && ::GetFocus() != hWnd && ::IsWindowEnabled(hWnd) && ::GetWindowTextLengthW(hWnd) == 0;
}

void DrawCue(HWND hWnd, HDC hDC, const CString& strCue, COLORREF crCue)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    SKINGUI::CSelectedFont font(hDC, reinterpret_cast<HFONT>(::SendMessageW(hWnd, WM_GETFONT, 0, 0)));
    ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The low word is the left margin and the high word the right one, so the cue starts where
    // typed text would.
    const DWORD dwMargins = static_cast<DWORD>(::SendMessageW(hWnd, EM_GETMARGINS, 0, 0));
    rc.left += LOWORD(dwMargins);
    rc.right -= HIWORD(dwMargins);
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, crCue);
    ::DrawTextW(hDC, strCue, strCue.GetLength(), &rc, DT_SINGLELINE);
}

}  // namespace editex
