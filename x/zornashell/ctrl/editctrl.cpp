/*
 * Filters the candidates by the typed text, lists the matches under the edit and reports the
 * chosen row back. The edit calls ShowMatches when its text changes and MoveSelection for keys,
 * taking the new text from the return value. Mouse choices go the other way: a list notification
 * sends WM_ACEDIT_FROMLIST, and the edit calls GetSelectedText while that message is still being
 * handled. m_bNotify keeps the two paths apart, so selections made by code are not reported.
 */
#include "ctrl/editctrl.h"

#include <algorithm>
#include <cwchar>

namespace acedit {

namespace {

// The text in capitals, character by character (no locale's rules), for a comparison without
// regard to case.
CString Upper(const CString& strText)
{
    CString strUpper(strText);
    if (!strUpper.IsEmpty()) {
        ::CharUpperBuffW(strUpper.GetBuffer(), static_cast<DWORD>(strUpper.GetLength()));
        // Capitalising in place maps each character to one character, so the original length still
        // holds.
        strUpper.ReleaseBuffer(strText.GetLength());
    }
    return strUpper;
}

}  // namespace

std::vector<CString> MatchCandidates(const std::vector<CString>& candidates, const CString& strTyped)
{
    const CString strPrefix = Upper(strTyped);
    const int nLength = strPrefix.GetLength();
    std::vector<CString> matches;
    for (const CString& strCandidate : candidates) {
        // An empty typed text has length 0 and matches every candidate; "ab" matches "Abel"
        // because both prefixes become "AB".
        if (strCandidate.GetLength() >= nLength && Upper(strCandidate.Left(nLength)) == strPrefix)
            matches.push_back(strCandidate);
    }
    std::stable_sort(matches.begin(), matches.end(), [](const CString& a, const CString& b) {
        return std::wcscmp(a.GetString(), b.GetString()) < 0;
    });
    return matches;
}

}  // namespace acedit

LRESULT CACEditList::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // Returning -1 makes the creation of the drop-down itself fail, so it does not exist without
    // its list.
    if (m_wndList.Create(m_hWnd, rcDefault, NULL, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, IDC_LIST) == NULL)
        return -1;
    m_wndList.ModifyStyleEx(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
    m_wndList.AddColumn(L"Strings", 0, -1, FALSE, LISTFMT_NONE, 0);
    m_wndList.ShowHeader(FALSE);
    return 0;
}

LRESULT CACEditList::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_wndList.IsWindow())
        return 0;
    CRect rcClient;
    GetClientRect(rcClient);
    m_wndList.SetWindowPos(NULL, 0, 0, rcClient.Width(), rcClient.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    CRect rcList;
    // Measured after the list is resized, so the single column fills its new inner width.
    m_wndList.GetClientRect(rcList);
    m_wndList.SetColumnWidth(0, rcList.Width());
    return 0;
}

// A plain window keeps no font: the drop-down keeps the edit's for its rows.
LRESULT CACEditList::OnSetFont(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // ShowMatches fetches this through WM_GETFONT and sets it on each row it adds.
    m_hFont = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam) != 0)
        Invalidate();
    return 0;
}

LRESULT CACEditList::OnListLeftClick(int, LPNMHDR, BOOL&)
{
    ::SendMessage(m_hWndEdit, WM_ACEDIT_FROMLIST, 0, 0);
    // Hiding has to come last: the edit ignores the message once the drop-down is no longer shown.
    Hide();
    return 0;
}

LRESULT CACEditList::OnListSelected(int, LPNMHDR, BOOL&)
{
    if (m_bNotify)
        ::SendMessage(m_hWndEdit, WM_ACEDIT_FROMLIST, 0, 0);
    return 0;
}

void CACEditList::ShowMatches(const CString& strTyped)
{
    m_wndList.DeleteAllItems();
    const std::vector<CString> matches = acedit::MatchCandidates(m_aStrings, strTyped);
    if (matches.empty()) {
        Hide();
        return;
    }
    const HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    for (const CString& strMatch : matches) {
        const int nItem = m_wndList.AddItem(strMatch, -1, LISTFMT_NONE, 0);
        if (nItem >= 0 && hFont != NULL)
            m_wndList.SetItemFont(nItem, 0, hFont);
    }
    // A reported selection would make a visible drop-down replace the user's typed text with the
    // first match.
    SelectQuietly(0);

    CRect rcEdit;
    ::GetWindowRect(m_hWndEdit, rcEdit);
    // Rows totalling 148 pixels give a height of 150; longer lists stop at m_nMaxHeight and
    // scroll.
    const int nHeight = std::min(m_wndList.GetTotalHeight() + 2, m_nMaxHeight);
    // The edit's screen coordinates serve directly, because the drop-down is a child of the
    // desktop window.
    SetWindowPos(NULL, rcEdit.left, rcEdit.bottom, rcEdit.Width(), nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);
}

CString CACEditList::GetSelectedText()
{
    CSimpleArray<int> aSelected;
    if (!m_wndList.GetSelectedItems(aSelected))
        return CString();
    return m_wndList.GetItemText(aSelected[0], 0);
}

CString CACEditList::MoveSelection(UINT nKey)
{
    const int nCount = m_wndList.GetItemCount();
    if (nCount == 0)
        return CString();
    CSimpleArray<int> aSelected;
    // With no selection, -1 lets VK_DOWN land on row 0, and the clamp below brings other keys
    // there too. The ends do not wrap: in five rows, VK_DOWN on row 4 gives 5 and returns to 4.
    int nItem = m_wndList.GetSelectedItems(aSelected) ? aSelected[0] : -1;
    switch (nKey) {
    case VK_END:
        nItem = nCount - 1;
        break;
    case VK_HOME:
        nItem = 0;
        break;
    case VK_UP:
        --nItem;
        break;
    case VK_DOWN:
        ++nItem;
        break;
    default:
        break;
    }
    nItem = std::max(0, std::min(nItem, nCount - 1));
    SelectQuietly(nItem);
    return m_wndList.GetItemText(nItem, 0);
}

void CACEditList::SelectQuietly(int nItem)
{
    m_bNotify = FALSE;
    m_wndList.SelectItem(nItem, 0, 0);
    m_bNotify = TRUE;
    m_wndList.EnsureItemVisible(nItem);
}
