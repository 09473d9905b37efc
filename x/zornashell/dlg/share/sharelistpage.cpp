/*
 * Lets the user edit whom an item is shared with and commits the result. Showing the page starts a
 * timer; its first tick loads the shares and then asks for the recent receivers, whose answer
 * comes back in OnRecentDone. Every edit goes to the share model first, after which the shared
 * list is refreshed and UpdateButtons called, since both lists draw their rows from the model.
 * Commit and OnEndAll lead to RunCommit, which applies the model and moves on to the finish page.
 * The wizard may be closed during a load, a commit or the confirmation, so the window is tested
 * after each of them.
 */
#include "dlg/share/sharelistpage.h"

#include "zornashell_hlp.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "uitheme/uitheme.h"
#include "zorna/zorna_hlp.h"

#include <vector>

namespace {

constexpr UINT IDS_INVALID_EMAIL = 329;
constexpr UINT IDS_NOTE = 873;
constexpr UINT IDS_ENTRY_HINT = 876;
constexpr UINT IDS_END_ALL = 877;
constexpr UINT IDS_ADD = 878;
constexpr UINT IDS_COMMIT = 879;
constexpr UINT IDS_CLOSE = 880;
constexpr UINT IDS_LOADING = 881;
constexpr UINT IDS_RECENT_TITLE = 882;
constexpr UINT IDS_SHARING = 883;
constexpr UINT IDS_END_ALL_QUESTION = 884;
constexpr UINT IDS_END_ALL_TITLE = 885;
constexpr UINT IDS_ERROR = 886;
constexpr UINT IDS_SELF = 887;
constexpr UINT IDS_ALREADY_LISTED = 888;
constexpr UINT IDS_ALREADY_SHARED = 10061;
constexpr UINT kFindNormal = 698;
constexpr UINT kFindPressed = 700;
constexpr UINT kFindHot = 699;
// Both bounds are negative as signed HRESULT values but keep their order, so the range test in
// ShowError works.
constexpr HRESULT kFirstNetError = static_cast<HRESULT>(0x80044001);
constexpr HRESULT kLastNetError = static_cast<HRESULT>(0x80044007);
constexpr HRESULT kResultShared = static_cast<HRESULT>(0x80041040);
constexpr COLORREF kLinkBrush = RGB(239, 244, 250);
constexpr COLORREF kStaticBrush = RGB(248, 252, 254);
constexpr int kMargin = 8;
constexpr POINT kTitleAt = {12, 16};

// One brush for the process: the end-all link's background.
HBRUSH LinkBrush()
{
    static WTL::CBrush s_brush(::CreateSolidBrush(kLinkBrush));
    return s_brush;
}

}  // namespace

using sharepage::MoveTo;
using sharepage::Release;
using sharepage::WindowSize;

// A dialog cannot be created from a template that names an unregistered window class, so both
// classes are registered in the constructor, ahead of any dialog.
CShareListPage::CShareListPage()
{
    m_listShared.RegisterClass();
    m_listHistory.RegisterClass();
}

LRESULT CShareListPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    // The page fills the wizard, whose size is fixed in pixels: where the font's dialog units are
    // wider than a user's machine gives, the address entry, the add button, the list and the note
    // would reach past the wizard's right edge.
    FitControlsIntoUsersArea(m_hWnd, GetParent());
    CUITheme& theme = CUITheme::Instance();
    HFONT hFont = theme.GetFont(0);

    m_editEmail.SubclassWindow(GetDlgItem(IDC_EMAIL));
    m_editEmail.AddValidator(new CRequiredValidator(LoadResString(IDS_ENTRY_HINT)));
    m_editEmail.SetFont(hFont);
    m_editEmail.SetCueText(LoadResString(IDS_ENTRY_HINT));
    m_editFilter.SubclassWindow(GetDlgItem(IDC_FILTER));
    m_editFilter.SetFont(hFont);
    ATL::CWindow note = GetDlgItem(IDC_NOTE);
    note.SetFont(hFont);
    // EM_LIMITTEXT restricts what the user types, not what SetWindowText puts in, so the default
    // note below is not cut by it.
    note.SendMessage(EM_LIMITTEXT, kNoteLimit);
    note.SetWindowText(LoadResString(IDS_NOTE));

    m_listShared.SubclassWindow(GetDlgItem(IDC_SHARED));
    m_listHistory.SubclassWindow(GetDlgItem(IDC_HISTORY));
    m_linkEndAll.SubclassWindow(GetDlgItem(IDC_END_ALL));
    m_linkEndAll.SetHyperLinkExtendedStyle(HLINK_COMMANDBUTTON);
    m_linkEndAll.SetLabel(LoadResString(IDS_END_ALL));
    m_linkEndAll.m_hFontNormal = hFont;
    m_linkEndAll.SetLinkFont(hFont);
    m_linkEndAll.m_clrLink = m_linkEndAll.m_clrVisited = theme.GetColor(2).ToCOLORREF();
    SIZE size = {};
    // OnSize places the link by its actual size, so the link is first fitted to its label.
    if (m_linkEndAll.GetIdealSize(size))
        m_linkEndAll.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Stays hidden until UpdateButtons finds rows in the shared list.
    m_linkEndAll.ShowWindow(SW_HIDE);
    m_btnFind.SubclassWindow(GetDlgItem(IDC_FIND));
    const int nNormal = m_btnFind.AddImage(kFindNormal, RT_RCDATA);
    const int nPressed = m_btnFind.AddImage(kFindPressed, RT_RCDATA);
    const int nHot = m_btnFind.AddImage(kFindHot, RT_RCDATA);
    m_btnFind.SetImages(nNormal, nPressed, nHot);
    // The close button comes last on purpose of OnSize, which tests it alone to know that the
    // other buttons are subclassed as well.
    const struct {
        CNormalBtn* pButton;
        int nId;
        UINT nText;
    } buttons[] = {{&m_btnAdd, IDC_ADD, IDS_ADD}, {&m_btnCommit, IDC_COMMIT, IDS_COMMIT}, {&m_btnClose, IDC_CLOSE, IDS_CLOSE}};
    for (const auto& button : buttons) {
        button.pButton->SubclassWindow(GetDlgItem(button.nId));
        button.pButton->SetText(LoadResString(button.nText));
        button.pButton->SetFont(hFont);
    }
    // Nothing is modified yet; UpdateButtons enables the button when the model has changes.
    m_btnCommit.EnableWindow(FALSE);
    GetDlgItem(IDC_NOTE_LABEL).SetFont(hFont);

    // Until the model has loaded its shares the lists have no rows; OnTimer refreshes them once it
    // has.
    m_listShared.SetModel(GetModel());
    m_listHistory.SetModel(GetModel());
    return TRUE;
}

// The load is left to a timer so that the page can appear first. The model is told to notify this
// window before anything is loaded. Showing the page again within the delay only restarts the same
// timer.
LRESULT CShareListPage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam && GetModel() != nullptr) {
        GetModel()->SetNotifyWindow(m_hWnd);
        SetTimer(kLoadTimer, kLoadDelayMs);
    }
    bHandled = FALSE;
    return 0;
}

// Loads the shares once for the page. The model needs no null test, because OnShowWindow sets the
// timer only when there is one.
LRESULT CShareListPage::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kLoadTimer) {
        bHandled = FALSE;
        return 0;
    }
    // A window timer repeats until it is killed.
    KillTimer(kLoadTimer);
    if (m_bLoadStarted)
        return 0;
    // Set before the load rather than after it, so a tick that arrives while LoadShares is still
    // running returns above. It also stays set when the load fails.
    m_bLoadStarted = TRUE;
    CTraceStack trace(__FILE__, __LINE__, L"CShareListPage::OnTimer", nullptr, nullptr, TRUE);
    SetLinkText(LoadResString(IDS_LOADING));
    const HRESULT hr = GetModel()->LoadShares();
    // The wizard may have been closed during the load; its controls must not be touched then.
    if (!IsWindow())
        return 0;
    if (FAILED(hr)) {
        SetLinkText(L"");
        ShowError(hr);
        return 0;
    }
    m_listShared.RefreshList();
    m_listHistory.RefreshList();
    UpdateButtons();
    FillSuggestions();
    // The loading text stays up on this path, because OnRecentDone takes it down when the
    // receivers have arrived.
    GetModel()->LoadRecentReceivers();
    return 0;
}

LRESULT CShareListPage::OnRecentDone(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    SetLinkText(L"");
    CAsyncCaller<long>* pCaller = reinterpret_cast<CAsyncCaller<long>*>(wParam);
    // A message without a caller counts as a failure, so the caller is used below only when it
    // exists.
    const HRESULT hr = pCaller != nullptr ? pCaller->GetResult() : E_FAIL;
    if (FAILED(hr)) {
        ShowError(hr);
        return 0;
    }
    bool bChanged = false;
    // The history list and the suggestions are redone only when the friends really changed, which
    // spares a needless redraw.
    if (SUCCEEDED(GetModel()->OnRecentReceiversDone(pCaller, bChanged)) && bChanged) {
        m_listHistory.RefreshList();
        FillSuggestions();
    }
    return 0;
}

void CShareListPage::FillSuggestions()
{
    // Cleared first, since this runs after both loads and would otherwise offer the same addresses
    // twice.
    m_editEmail.ClearStrings();
    for (const CShareFriend* pFriend : GetModel()->GetFriends())
        m_editEmail.AddString(pFriend->email);
}

// Network errors go to the wizard's common handler; the rest become a status text, with one of
// their own for kResultShared.
void CShareListPage::ShowError(HRESULT hr)
{
    if (hr >= kFirstNetError && hr <= kLastNetError)
        OnError(hr);
    else if (hr == kResultShared)
        SetStatusText(LoadResString(IDS_ALREADY_SHARED));
    else
        SetStatusText(LoadResString(IDS_ERROR));
}

// To be called after every change to the shares: the commit button follows the model's modified
// state, the end-all link whether the list has rows.
void CShareListPage::UpdateButtons()
{
    m_btnCommit.EnableWindow(GetModel()->IsModified());
    m_linkEndAll.ShowWindow(m_listShared.GetItemCount() > 0 ? SW_SHOW : SW_HIDE);
}

void CShareListPage::Balloon(UINT nTextId)
{
    m_editEmail.ShowErrorTip(LoadResString(nTextId));
    // With the whole entry selected, the next key typed replaces the refused text.
    m_editEmail.SetSel(0, -1);
}

// Takes one address or several separated by semicolons. A single address gets a balloon that names
// the reason for its refusal; in a group, unusable pieces are passed over without a word. The
// entry is emptied only when something was added, so refused text stays there to be corrected.
void CShareListPage::AddFromEntry()
{
    if (!m_editEmail.IsValid())
        return;
    CShareModel* pModel = GetModel();
    CString strText;
    m_editEmail.GetWindowText(strText);
    // The search starts at the second character, so a semicolon at the very beginning does not by
    // itself make the entry a group.
    if (strText.Find(L';', 1) < 0) {
        // One address. The signed-in account is refused however its letters are cased.
        if (!IsValidEmail(strText)) {
            Balloon(IDS_INVALID_EMAIL);
        } else if (pModel->IsOwnAccount(strText)) {
            Balloon(IDS_SELF);
        } else if (pModel->AddByEmail(strText) >= 0) {
            m_listShared.RefreshList();
            m_editEmail.SetWindowText(L"");
            UpdateButtons();
        } else {
            Balloon(IDS_ALREADY_LISTED);
        }
        return;
    }
    std::vector<CString> vecPieces;
    SplitString(strText, L';', vecPieces);
    int nAdded = 0;
    for (const CString& strPiece : vecPieces) {
        // Of three pieces with one malformed, the other two can still be added, and nAdded becomes
        // 2.
        if (strPiece.IsEmpty() || pModel->IsOwnAccount(strPiece) || !IsValidEmail(strPiece))
            continue;
        if (pModel->AddByEmail(strPiece) >= 0)
            ++nAdded;
    }
    if (nAdded == 0) {
        Balloon(IDS_INVALID_EMAIL);
        return;
    }
    m_listShared.RefreshList();
    m_editEmail.SetWindowText(L"");
    UpdateButtons();
}

LRESULT CShareListPage::OnAdd(WORD, WORD, HWND, BOOL&)
{
    AddFromEntry();
    return 0;
}

// Adds every selected row, not just the one clicked. Friends the model refuses with a negative
// result are not counted, and if none was added the page is left as it is.
LRESULT CShareListPage::OnHistoryDblClick(int, LPNMHDR, BOOL&)
{
    CSimpleArray<int> aRows;
    m_listHistory.GetSelectedItems(aRows);
    int nAdded = 0;
    for (int i = 0; i < aRows.GetSize(); ++i) {
        const CShareFriend* pFriend = m_listHistory.GetFriend(aRows[i]);
        if (pFriend != nullptr && GetModel()->AddFriend(pFriend) >= 0)
            ++nAdded;
    }
    if (nAdded > 0) {
        m_listShared.RefreshList();
        UpdateButtons();
    }
    return 0;
}

// Acts on the remove column alone. The model drops the share first, because the list counts its
// rows from the model; if Remove declines, the list is not touched.
LRESULT CShareListPage::OnSharedClick(int, LPNMHDR pnmh, BOOL&)
{
    const NMLISTIMPL* pNotify = reinterpret_cast<const NMLISTIMPL*>(pnmh);
    if (pNotify->iColumn != CSharedList::COL_REMOVE || !GetModel()->Remove(pNotify->iItem))
        return 0;
    m_listShared.DeleteItem(pNotify->iItem);
    m_listShared.RefreshList();
    UpdateButtons();
    return 0;
}

// A changed right may turn the model modified or back again, so the commit button is set anew.
LRESULT CShareListPage::OnSharedModified(int, LPNMHDR, BOOL&)
{
    m_listShared.RefreshList();
    UpdateButtons();
    return 0;
}

// What a commit means depends on the focus: in the address entry it adds the typed address, in the
// filter it does nothing, and with nothing modified it moves the focus to the entry. TRUE says
// that RunCommit was called, not that the changes were accepted; the window may even be gone by
// then.
BOOL CShareListPage::Commit()
{
    const HWND hFocus = ::GetFocus();
    if (hFocus == m_editEmail.m_hWnd) {
        AddFromEntry();
        return FALSE;
    }
    if (hFocus == m_editFilter.m_hWnd)
        return FALSE;
    if (!GetModel()->IsModified()) {
        m_editEmail.SetFocus();
        return FALSE;
    }
    RunCommit();
    return TRUE;
}

// Callers make sure the model is modified. An emptied note is replaced by the default text. When
// Apply fails, the page stays with the user's edits and shows the error; otherwise the finish page
// takes over and reports the results.
void CShareListPage::RunCommit()
{
    CString strNote;
    GetDlgItemText(IDC_NOTE, strNote);
    if (strNote.IsEmpty())
        strNote = LoadResString(IDS_NOTE);
    SetLinkText(LoadResString(IDS_SHARING));
    // Input can still be handled while Apply runs, so the lists and buttons that would change the
    // shares are locked meanwhile.
    EnableEditing(FALSE);
    const HRESULT hr = GetModel()->Apply(strNote);
    if (!IsWindow())
        return;
    EnableEditing(TRUE);
    SetLinkText(L"");
    if (FAILED(hr))
        ShowError(hr);
    else
        GoTo(PAGE_FINISH);
}

// The close button is not among these, so the wizard can still be closed during a commit;
// RunCommit tests the window for that reason.
void CShareListPage::EnableEditing(BOOL bEnable)
{
    m_btnCommit.EnableWindow(bEnable);
    m_btnAdd.EnableWindow(bEnable);
    m_listShared.EnableWindow(bEnable);
    m_listHistory.EnableWindow(bEnable);
    m_linkEndAll.EnableWindow(bEnable);
}

LRESULT CShareListPage::OnCommit(WORD, WORD, HWND, BOOL&)
{
    Commit();
    return 0;
}

LRESULT CShareListPage::OnEndAll(WORD, WORD, HWND, BOOL&)
{
    CShareModel* pModel = GetModel();
    const int nRows = m_listShared.GetItemCount();
    if (nRows == 0)
        return 0;
    m_confirm.SetMessage(LoadResString(IDS_END_ALL_QUESTION), LoadResString(IDS_END_ALL_TITLE), 0,
                         CMessageDlg::kOkCancel);
    // If the wizard is destroyed while the question is open, OnDestroy closes the message dialog,
    // DoModal returns, and the window test ends the handler.
    if (m_confirm.DoModal(m_hWnd) != IDOK || !IsWindow())
        return 0;
    // Removing row 0 moves the others up, so three rows take three removals at index 0. The count
    // was read beforehand because GetItemCount shrinks with each removal.
    for (int i = 0; i < nRows; ++i)
        pModel->Remove(0);
    m_listShared.RefreshList();
    const ShareFriendList& vFriends = pModel->GetShares();
    ASSERT(vFriends.empty());
    // RunCommit is called directly, since the focus tests in Commit do not apply to a confirmed
    // question. If the emptied list leaves nothing to commit, only the display is updated.
    if (pModel->IsModified()) {
        RunCommit();
    } else {
        m_listShared.RefreshList();
        UpdateButtons();
    }
    return 0;
}

LRESULT CShareListPage::OnFind(WORD, WORD, HWND, BOOL&)
{
    if (m_editFilter.IsWindowVisible()) {
        // The text is cleared before the box is hidden, so that no filter is left in an entry the
        // user can no longer see.
        m_editFilter.SetWindowText(L"");
        m_editFilter.ShowWindow(SW_HIDE);
    } else {
        m_editFilter.ShowWindow(SW_SHOW);
        m_editFilter.SetFocus();
    }
    return 0;
}

LRESULT CShareListPage::OnFilterChange(WORD, WORD, HWND, BOOL&)
{
    CString strFilter;
    m_editFilter.GetWindowText(strFilter);
    m_listHistory.SetFilter(strFilter);
    return 0;
}

LRESULT CShareListPage::OnCloseButton(WORD, WORD, HWND, BOOL&)
{
    Close(2);
    return 0;
}

LRESULT CShareListPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int cx = LOWORD(lParam);
    const int cy = HIWORD(lParam);
    // WM_SIZE can arrive before OnInitDialog has subclassed the controls.
    if (!m_btnClose.IsWindow())
        return 0;
    const SIZE close = WindowSize(m_btnClose);
    const SIZE commit = WindowSize(m_btnCommit);
    const SIZE link = WindowSize(m_linkEndAll);
    MoveTo(m_btnClose, cx - close.cx - kMargin, cy - close.cy - kMargin);
    // Both buttons are taken to be equally wide: at a page width of 600 and buttons 80 wide, close
    // starts at 512 and commit at 424, 8 pixels apart.
    MoveTo(m_btnCommit, cx - 2 * commit.cx - 2 * kMargin, cy - commit.cy - kMargin);
    MoveTo(m_linkEndAll, kMargin, cy - link.cy - kMargin);
    return 0;
}

// The title is drawn after the base class has painted, or the background would cover it. Its
// rectangle is measured with the same font: a text of 90 x 15 pixels fills 12, 16 to 102, 31.
void CShareListPage::DoPaint(WTL::CDCHandle dc)
{
    CShareWizardPage<CShareListPage>::DoPaint(dc);
    const CString strTitle = LoadResString(IDS_RECENT_TITLE);
    // The theme's font must not stay selected in the caller's device context, so the old one is
    // put back at the end.
    HGDIOBJ hOld = ::SelectObject(dc, CUITheme::Instance().GetFont(1));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, strTitle, strTitle.GetLength(), &size);
    RECT rc = {kTitleAt.x, kTitleAt.y, kTitleAt.x + size.cx, kTitleAt.y + size.cy};
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, strTitle, strTitle.GetLength(), &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(dc, hOld);
}

LRESULT CShareListPage::OnCtlColorEdit(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    ::SetTextColor(reinterpret_cast<HDC>(wParam), CUITheme::Instance().GetColor(1).ToCOLORREF());
    // A stock brush belongs to the system and needs no deleting.
    return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
}

// The text is drawn transparently so that the returned brush shows behind it. The system uses the
// brush after this handler has returned, so it must outlive the call: the link's is static, the
// other a member created on first use.
LRESULT CShareListPage::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    if (reinterpret_cast<HWND>(lParam) == m_linkEndAll.m_hWnd)
        return reinterpret_cast<LRESULT>(LinkBrush());
    if (m_brushStatic.IsNull())
        m_brushStatic.CreateSolidBrush(kStaticBrush);
    return reinterpret_cast<LRESULT>(static_cast<HBRUSH>(m_brushStatic));
}

LRESULT CShareListPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Closed first, so that the modal loop in OnEndAll ends along with the page.
    if (m_confirm.IsWindow())
        m_confirm.SendMessage(WM_CLOSE);
    Release(m_listShared);
    Release(m_listHistory);
    // The validator and the suggestions are taken off while the entry is still subclassed, before
    // it is released below.
    m_editEmail.RemoveAllValidators();
    m_editEmail.ClearStrings();
    Release(m_editEmail);
    Release(m_editFilter);
    Release(m_btnFind);
    Release(m_btnAdd);
    Release(m_btnCommit);
    Release(m_btnClose);
    Release(m_linkEndAll);
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}
