/*
 * Puts an edit box, a combo box or a date picker over a list cell and hands the outcome back to
 * the list. The Create methods share one order: BeginEdit drops the old window and notes the cell,
 * the new window is made hidden, font and value are set, and only then is it shown and focused.
 * From there the loss of the focus ends the edit: the kill-focus handlers read the control and
 * pass the value to EndEdit, which notifies the list and hides the window. Characters typed into
 * number cells go through FilterEditChar first.
 */
#include "ctrl/list/listeditors.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstdlib>

namespace listimpl {

// Judges the whole text the keystroke would give, not the character alone, so a point typed over a
// selection that holds the only point passes.
EditCharAction FilterEditChar(int nFlags, WCHAR ch, CString& strText, int& nStart, int& nEnd)
{
    if (!(nFlags & (LISTFLG_EDIT_NUMBER | LISTFLG_EDIT_FLOAT)) || ch == L'\b')
        return EDITCHAR_ACCEPT;
    // The minus acts as a sign switch wherever the caret stands: 12 becomes -12, then 12 again.
    // With the float flag the text is rewritten with six decimals, so 1.5 becomes -1.500000.
    if (ch == L'-' && (nFlags & LISTFLG_EDIT_NEGATIVE)) {
        BOOL bWasNegative = FALSE;
        if (nFlags & LISTFLG_EDIT_FLOAT) {
            const double dValue = _wtof(strText);
            bWasNegative = dValue < 0;
            strText.Format(L"%lf", -dValue);
        } else {
            const long nValue = _wtol(strText);
            bWasNegative = nValue < 0;
            strText.Format(L"%ld", -nValue);
        }
        // The selection follows the digits as the sign comes or goes: a caret at 1 in 12 moves to
        // 2 in -12.
        const int nMove = bWasNegative ? -1 : 1;
        nStart = std::max(0, nStart + nMove);
        nEnd = std::max(0, nEnd + nMove);
        return EDITCHAR_NEGATE;
    }

    // The text the control would hold, checked from left to right.
    const int nLength = strText.GetLength();
    nStart = std::min(std::max(nStart, 0), nLength);
    nEnd = std::min(std::max(nEnd, nStart), nLength);
    const CString strNew = strText.Left(nStart) + ch + strText.Mid(nEnd);
    // Positions, with -1 for not seen. pOnce points to the slot of a character that may occur
    // once, so a second one finds its slot filled. For the order checks below, the minus keeps its
    // last position and the digits their first.
    int nPoint = -1, nLess = -1, nEqual = -1, nGreater = -1, nLastMinus = -1, nFirstDigit = -1;
    for (int i = 0; i < strNew.GetLength(); ++i) {
        const WCHAR c = strNew[i];
        int* pOnce = nullptr;
        BOOL bAllowed = TRUE;
        if (c == L'-') {
            nLastMinus = i;
        } else if (c >= L'0' && c <= L'9') {
            if (nFirstDigit == -1)
                nFirstDigit = i;
        } else if (c == L'.') {
            pOnce = &nPoint;
            bAllowed = (nFlags & LISTFLG_EDIT_FLOAT) != 0;
        } else if (c == L'<' || c == L'=' || c == L'>') {
            pOnce = c == L'<' ? &nLess : c == L'=' ? &nEqual : &nGreater;
            bAllowed = (nFlags & LISTFLG_EDIT_OPERATOR) != 0;
        } else {
            bAllowed = FALSE;
        }
        if (!bAllowed || (pOnce != nullptr && *pOnce != -1))
            return EDITCHAR_REFUSE;
        if (pOnce != nullptr)
            *pOnce = i;
    }
    // Lets <= and >= pass but not =< or =>.
    if (nEqual != -1 && ((nGreater != -1 && nEqual < nGreater) || (nLess != -1 && nEqual < nLess)))
        return EDITCHAR_REFUSE;
    // Signs and operators must all stand before the first digit: >=-5 passes, while 5> and 5-3 are
    // refused.
    if (nFirstDigit != -1) {
        for (int nAfter : {nGreater, nLess, nEqual, nLastMinus}) {
            if (nAfter != -1 && nFirstDigit < nAfter)
                return EDITCHAR_REFUSE;
        }
    }
    return EDITCHAR_ACCEPT;
}

BOOL CreateMessageFont(WTL::CFont& font)
{
    // NONCLIENTMETRICSW as XP knows it, without iPaddedBorderWidth.
    constexpr UINT kNonClientMetricsSize = 500;
    NONCLIENTMETRICSW ncm = {};
    // The system goes by this size, so it is set before the call: ten 4-byte numbers and five
    // 92-byte LOGFONTW records make 500.
    ncm.cbSize = kNonClientMetricsSize;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &ncm, 0);
    font.DeleteObject();
    return font.CreateFontIndirect(&ncm.lfMessageFont) != NULL;
}

}  // namespace listimpl

// ---------------------------------------------------------------------------------------------

BOOL CListEdit::Create(HWND hWndParent, int nItem, int nColumn, const RECT& rcCell, UINT nFlags, LPCWSTR pszText)
{
    BeginEdit(nItem, nColumn, nFlags);
    DWORD dwStyle = WS_CHILD | ES_AUTOHSCROLL;
    if (nFlags & (LISTFLG_EDIT_NUMBER | LISTFLG_EDIT_FLOAT))
        dwStyle |= ES_RIGHT;
    if (nFlags & LISTFLG_EDIT_UPPER)
        dwStyle |= ES_UPPERCASE;
    const CRect rcEdit(rcCell.left + 2, rcCell.top + 3, rcCell.right - 3, rcCell.bottom - 2);
    if (CListEditorImpl::Create(hWndParent, rcEdit, NULL, dwStyle, 0, 0U) == NULL)
        return FALSE;
    // This deletes the font of the last edit, which is no longer in use because BeginEdit has
    // destroyed the window that had it.
    if (!listimpl::CreateMessageFont(m_fntEditor))
        return FALSE;
    SetFont(m_fntEditor, TRUE);
    SetMargins(5, 5);
    SetWindowText(pszText);
    ShowWindow(SW_SHOW);
    SetSelAll();
    SetFocus();
    return TRUE;
}

LRESULT CListEdit::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    CString strText;
    GetWindowText(strText);
    // The notification is sent, not posted, and strText dies with this call, so the list has to
    // copy the text while it handles the message.
    EndEdit(strText, nullptr);
    // The control still needs its own handling of the message, such as removing the caret.
    bHandled = FALSE;
    return 0;
}

// ---------------------------------------------------------------------------------------------

BOOL CListCombo::Create(HWND hWndParent, int nItem, int nColumn, const RECT& rcCell, UINT nFlags, LPCWSTR pszText,
                        BOOL bThemedLook, const CSimpleArrayEx<CString>& aComboList)
{
    BeginEdit(nItem, nColumn, nFlags);
    m_bHot = FALSE;
    m_bThemedLook = bThemedLook;
    m_bSwapButtons = ::GetSystemMetrics(SM_SWAPBUTTON);
    m_crHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
    m_crHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    const BOOL bEditable = (nFlags & LISTFLG_COMBO_EDIT) != 0;
    DWORD dwStyle = WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | CBS_SORT | CBS_AUTOHSCROLL;
    dwStyle |= bEditable ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
    if (nFlags & LISTFLG_EDIT_UPPER)
        dwStyle |= CBS_UPPERCASE;
    const int nCellHeight = rcCell.bottom - rcCell.top;
    // A combo's window height includes its drop-down part: a cell 20 high gives 140, of which 120
    // are for the list.
    const CRect rcCombo(rcCell.left + (bEditable ? 1 : 3), rcCell.top, rcCell.right, rcCell.bottom + 6 * nCellHeight);
    if (CListEditorImpl::Create(hWndParent, rcCombo, NULL, dwStyle, 0, 0U) == NULL)
        return FALSE;
    // The theme handle outlives the window and is reused by later edits. Where none can be opened
    // it stays null and OnPaint draws the classic button.
    if (m_thmCombo.IsThemeNull())
        m_thmCombo.OpenThemeData(m_hWnd, L"COMBOBOX");
    if (!listimpl::CreateMessageFont(m_fntEditor))
        return FALSE;
    SetFont(m_fntEditor, FALSE);

    // Only an editable combo has a child edit. Its characters go to that child, not to the combo,
    // so it is subclassed to reach OnEditChar.
    COMBOBOXINFO info = {};
    if (bEditable && GetComboBoxInfo(&info) && info.hwndItem != NULL && info.hwndItem != m_hWnd)
        m_wndEdit.SubclassWindow(info.hwndItem);
    for (int i = 0; i < aComboList.GetSize(); ++i)
        AddString(aComboList[i]);
    // In a drop-down list a text that matches no choice leaves nothing selected, and the edit then
    // ends with an empty text unless the user picks one.
    if (bEditable) {
        SetWindowText(pszText);
        SetEditSel(0, -1);
    } else {
        // The control's exact-string search, which ignores case.
        SetCurSel(FindStringExact(-1, pszText));
    }
    // The height of the closed field, at least 1: a cell 20 high gives 14. It must be set before
    // the layout is read below, since the item and button rectangles depend on it.
    SetItemHeight(-1, static_cast<UINT>(std::max(nCellHeight - 6, 1)));
    if (!GetComboBoxInfo(&info))
        return FALSE;
    m_rcText = info.rcItem;
    m_rcButton = info.rcButton;
    m_rcButton.InflateRect(0, 1);
    m_rcButton.OffsetRect(-2, 0);
    ShowWindow(SW_SHOW);
    SetFocus();
    Invalidate();
    UpdateWindow();
    return TRUE;
}

// Draws the combo in full, in place of the control's own painting, into a memory DC that is copied
// to the window when dc goes out of scope.
LRESULT CListCombo::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    WTL::CPaintDC dcPaint(m_hWnd);
    CRect rcClient, rcClip;
    GetClientRect(rcClient);
    dcPaint.GetClipBox(rcClip);
    // The mouse handlers invalidate exactly m_rcButton, so this clip box means that only the
    // button's state may have changed.
    const BOOL bButtonOnly = rcClip == m_rcButton;
    WTL::CMemoryDC dc(dcPaint, rcClient);
    if (!bButtonOnly) {
        // The list behind the combo first (it paints into a DC it is given).
        POINT ptOrigin = {0, 0};
        // Gives the combo's corner in the list's coordinates. With it as window origin, a combo at
        // (103, 40) gets the list's point (103, 40) at its own (0, 0).
        MapWindowPoints(GetParent(), &ptOrigin, 1);
        POINT ptOld = {};
        ::SetWindowOrgEx(dc, ptOrigin.x, ptOrigin.y, &ptOld);
        ::SendMessage(GetParent(), WM_PAINT, reinterpret_cast<WPARAM>(static_cast<HDC>(dc)), 0);
        ::SetWindowOrgEx(dc, ptOld.x, ptOld.y, NULL);
    }
    const DWORD dwPos = ::GetMessagePos();
    // Screen coordinates are negative on a monitor left of or above the primary one, hence the
    // signed casts.
    CPoint ptCursor(static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos)));
    ScreenToClient(&ptCursor);
    const BOOL bDropList = (GetStyle() & 0x3) == CBS_DROPDOWNLIST;
    // m_bHot stays set once the mouse has been over the combo, so the cursor's present position
    // decides. A drop-down list is hot all over, an editable combo only on its button.
    const BOOL bHot = m_bHot && (bDropList ? rcClient.PtInRect(ptCursor) : m_rcButton.PtInRect(ptCursor));
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the main one is the
    // right. The top bit, which makes the result negative, means down.
    const BOOL bPressed = bHot && ::GetAsyncKeyState(m_bSwapButtons ? VK_RBUTTON : VK_LBUTTON) < 0;

    if (bDropList && !bButtonOnly) {
        const COLORREF crOld = dc.SetBkColor(m_crHighlight);
        // An opaque text output without characters fills the rectangle with the background colour.
        dc.ExtTextOut(0, 0, ETO_OPAQUE, m_rcText, L"", 0, NULL);
        dc.SetBkColor(crOld);
        CString strText;
        const int nSelected = GetCurSel();
        if (nSelected != CB_ERR && GetLBText(nSelected, strText) != CB_ERR && !strText.IsEmpty()) {
            const HFONT hOldFont = dc.SelectFont(m_fntEditor);
            dc.SetTextColor(m_crHighlightText);
            dc.SetBkMode(TRANSPARENT);
            CRect rcText(m_rcText);
            rcText.OffsetRect(1, 1);
            dc.DrawText(strText, strText.GetLength(), rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            dc.SelectFont(hOldFont);
        }
    }
    if (!m_bThemedLook || m_thmCombo.IsThemeNull()) {
        dc.DrawFrameControl(m_rcButton, DFC_SCROLL, DFCS_SCROLLDOWN | (bPressed ? DFCS_PUSHED | DFCS_FLAT : 0));
    } else {
        m_thmCombo.DrawThemeBackground(dc, CP_DROPDOWNBUTTON,
                                       bPressed ? CBXS_PRESSED : bHot ? CBXS_HOT : CBXS_NORMAL, m_rcButton);
    }
    return 0;
}

LRESULT CListCombo::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    // Leave tracking ends with this message, so the next mouse move has to ask for it again.
    m_bMouseTracking = FALSE;
    InvalidateRect(m_rcButton, FALSE);
    return 0;
}

LRESULT CListCombo::OnMouseRange(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled)
{
    if (uMsg == WM_MOUSEMOVE && !m_bMouseTracking) {
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
        m_bMouseTracking = ::TrackMouseEvent(&tme);
    }
    m_bHot = TRUE;
    InvalidateRect(m_rcButton, FALSE);
    // The combo itself must still get the mouse message, or a click would not open the list.
    bHandled = FALSE;
    return 0;
}

// Handles the combo's notification rather than WM_KILLFOCUS, because in an editable combo the
// focus is in the child edit. It arrives only if the list reflects WM_COMMAND back to the combo.
LRESULT CListCombo::OnKillFocus(WORD, WORD, HWND, BOOL& bHandled)
{
    CString strText;
    if ((GetStyle() & 0x3) == CBS_DROPDOWNLIST) {
        const int nSelected = GetCurSel();
        if (nSelected != CB_ERR)
            GetLBText(nSelected, strText);
    } else {
        GetWindowText(strText);
    }
    EndEdit(strText, nullptr);
    bHandled = FALSE;
    return 0;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The locale's format of the kind (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT); empty when unreadable.
CString LocaleFormat(LCTYPE lcType)
{
    // Room for 31 characters and the terminator; a longer format makes the call fail and gives an
    // empty text.
    WCHAR szFormat[32] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, lcType, szFormat, 32) == 0)
        return CString();
    return CString(szFormat);
}

// Closes the picker's drop-down calendar (the message of later systems; on XP the calendar is
// hidden).
constexpr UINT kCloseMonthCal = DTM_FIRST + 13;

}  // namespace

BOOL CListDate::Create(HWND hWndParent, int nItem, int nColumn, const RECT& rcCell, UINT nFlags, SYSTEMTIME& stValue)
{
    BeginEdit(nItem, nColumn, nFlags);
    DWORD dwStyle = WS_CHILD | WS_CLIPCHILDREN;
    if (nFlags & LISTFLG_DATETIME_NONE)
        dwStyle |= DTS_SHOWNONE;
    // Time-only cells get up and down arrows instead of a drop-down calendar.
    if (nFlags & LISTFLG_TIME_ONLY)
        dwStyle |= DTS_UPDOWN;
    const CRect rcDate(rcCell.left + 3, rcCell.top + 2, rcCell.right - 3, rcCell.bottom - 2);
    if (CListEditorImpl::Create(hWndParent, rcDate, NULL, dwStyle, 0, 0U) == NULL)
        return FALSE;
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    if (!listimpl::CreateMessageFont(m_fntEditor))
        return FALSE;
    SetMonthCalFont(m_fntEditor, TRUE);
    SetFont(m_fntEditor, TRUE);
    CString strFormat;
    if (nFlags & LISTFLG_DATE_ONLY)
        strFormat = LocaleFormat(LOCALE_SSHORTDATE);
    else if (nFlags & LISTFLG_TIME_ONLY)
        strFormat = LocaleFormat(LOCALE_STIMEFORMAT);
    else
        strFormat = LocaleFormat(LOCALE_SSHORTDATE) + L" " + LocaleFormat(LOCALE_STIMEFORMAT);
    SetFormat(strFormat);
    if (nFlags & LISTFLG_TIME_ONLY) {
        // A time-only value may come with an empty date, which the picker would not accept, so the
        // date it already holds is filled in. The caller's stValue is changed; OnKillFocus clears
        // these fields again.
        SYSTEMTIME stControl = {};
        GetSystemTime(&stControl);
        stValue.wYear = stControl.wYear;
        stValue.wMonth = stControl.wMonth;
        stValue.wDayOfWeek = stControl.wDayOfWeek;
        stValue.wDay = stControl.wDay;
    }
    // A year of 0 counts as no date, except for a time-only cell, whose value is always set as
    // valid.
    SetSystemTime((nFlags & LISTFLG_TIME_ONLY) || stValue.wYear != 0 ? GDT_VALID : GDT_NONE, &stValue);
    ShowWindow(SW_SHOW);
    SetFocus();
    return TRUE;
}

LRESULT CListDate::OnKillFocus(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    // The focus going to the picker's own calendar or parts does not end the edit.
    const HWND hFocus = reinterpret_cast<HWND>(wParam);
    // Null while no calendar is open.
    const HWND hCalendar = GetMonthCal();
    if (hFocus != NULL && (hFocus == m_hWnd || IsChild(hFocus) || hFocus == hCalendar ||
                           (hCalendar != NULL && ::IsChild(hCalendar, hFocus))))
        return 0;
    if (hCalendar != NULL) {
        SendMessage(kCloseMonthCal);
        if (::IsWindow(hCalendar))
            ::ShowWindow(hCalendar, SW_HIDE);
    }
    SYSTEMTIME st = {};
    LPCWSTR pszText = L"1";
    // For a date the text is only a mark: 1 with a value in the record, 0 with a zeroed one.
    if (GetSystemTime(&st) != GDT_VALID) {
        st = SYSTEMTIME{};
        pszText = L"0";
    }
    // The parts the cell does not show are cleared, so a date-only edit reports midnight whatever
    // time the picker held.
    if (m_nFlags & LISTFLG_DATE_ONLY)
        st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
    if (m_nFlags & LISTFLG_TIME_ONLY)
        st.wYear = st.wMonth = st.wDayOfWeek = st.wDay = 0;
    EndEdit(pszText, &st);
    return 0;
}

LRESULT CListDate::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    if (pHeader == nullptr || pHeader->code != DTN_CLOSEUP) {
        bHandled = FALSE;
        return 0;
    }
    // While the calendar was open, OnKillFocus let the focus go without ending the edit. Taking it
    // back lets the next loss of focus end the edit.
    SetFocus();
    return 0;
}
