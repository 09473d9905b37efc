/*
 * Shows the outcome of the share model's last commit or invitation in up to three stacked groups.
 * Showing the page runs Report, which sorts the model's results into account texts and counts,
 * sets the titles and has LayOutGroups divide the height among the groups that have entries.
 * OnInvite registers the failed friends and, on S_OK, runs Report again. Report takes its results
 * from the model, so they must be there before the page is shown. The controls are subclassed in
 * OnInitDialog and handed to Release in OnDestroy; the other methods work on them in between.
 */
#include "dlg/share/sharefinishpage.h"

#include "zornashell_hlp.h"

#include "errorcheck/errorcheck.h"
#include "uitheme/uitheme.h"

namespace {

constexpr UINT IDS_CLOSE = 880;
constexpr UINT IDS_INVITE = 890;
constexpr UINT IDS_SHARED = 891;
constexpr UINT IDS_ENDED = 892;
constexpr UINT IDS_NOT_REGISTERED = 893;
constexpr UINT IDS_INVITED = 894;
constexpr UINT IDS_INVITE_FAILED = 895;
constexpr UINT IDS_INVITING = 896;
constexpr UINT IDS_INVITE_ERROR = 897;
// Not in the string table: the text of a report with "overSpace" failures.
const wchar_t kOverSpaceText[] =
    L"%d個のメールアドレスへ共有できませんでした。\n相手アカウントが未登録または、容量不足です。";
const wchar_t kOverSpace[] = L"overSpace";
const wchar_t kSeparator[] = L";";

constexpr UINT kIconShared = 639;
constexpr UINT kIconFailed = 640;
const wchar_t kGreenTitle[] = L"{font-size: 10pt; color:0x43B212; font-family:Verdana; font-weight:bold;}";
const wchar_t kOrangeTitle[] = L"{font-size: 10pt; color:0x138AE6; font-family:Verdana; font-weight:bold;}";
constexpr COLORREF kHintFill = RGB(253, 249, 198);
constexpr int kHintBottom = 50;
constexpr int kButtonMargin = 8;
constexpr int kTitleGap = 16;
constexpr RECT kBandInset = {20, 40, 40, 120};  // left, top, right, bottom
// HRESULT is signed, so both bounds are negative; 0x80044001 is still the smaller one, and the
// range test in OnInvite holds as written.
constexpr HRESULT kFirstNetError = static_cast<HRESULT>(0x80044001);
constexpr HRESULT kLastNetError = static_cast<HRESULT>(0x80044007);

// This table and the two below are indexed by Group, so their order must stay shared, ended,
// failed.
const int kIconIds[] = {CShareFinishPage::IDC_SHARED_ICON, CShareFinishPage::IDC_ENDED_ICON,
                        CShareFinishPage::IDC_FAILED_ICON};
const int kTitleIds[] = {CShareFinishPage::IDC_SHARED_TITLE, CShareFinishPage::IDC_ENDED_TITLE,
                         CShareFinishPage::IDC_FAILED_TITLE};
const int kListIds[] = {CShareFinishPage::IDC_SHARED_LIST, CShareFinishPage::IDC_ENDED_LIST,
                        CShareFinishPage::IDC_FAILED_LIST};

CString FormatCount(LPCWSTR szFormat, int nCount)
{
    CString str;
    str.Format(szFormat, nCount);
    return str;
}

// The separator goes before every name but the first, so three names give "a;b;c" with none at the
// end.
void Append(CString& strList, const CString& strName)
{
    if (!strList.IsEmpty())
        strList += kSeparator;
    strList += strName;
}

}  // namespace

using sharepage::MoveTo;
using sharepage::Release;
using sharepage::WindowSize;

LRESULT CShareFinishPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    HFONT hFont = CUITheme::Instance().GetFont(0);
    for (int i = 0; i < GROUP_COUNT; ++i) {
        ATL::CWindow list = GetDlgItem(kListIds[i]);
        // The lists only display what Report writes into them, so they take no input.
        list.EnableWindow(FALSE);
        list.SetFont(hFont);
        m_icons[i].SubclassWindow(GetDlgItem(kIconIds[i]));
        m_icons[i].LoadImage(i == GROUP_FAILED ? kIconFailed : kIconShared, RT_RCDATA);
        m_icons[i].SetTransparent(TRUE);
        m_titles[i].SubclassWindow(GetDlgItem(kTitleIds[i]));
        m_titles[i].SetTransparent(TRUE);
        m_titles[i].SetStyle(L"body", i == GROUP_FAILED ? kOrangeTitle : kGreenTitle);
    }
    m_hint.SubclassWindow(GetDlgItem(IDC_HINT));
    m_hint.SetTransparent(FALSE);
    m_hint.SetFillColor(kHintFill);
    // The hint is placed here as well as in OnSize, because a WM_SIZE that came before the
    // subclassing left it alone.
    RECT rc = {};
    GetClientRect(&rc);
    PlaceHint(rc.right, rc.bottom);
    m_btnClose.SubclassWindow(GetDlgItem(IDC_CLOSE));
    m_btnClose.SetText(LoadResString(IDS_CLOSE));
    m_btnClose.SetFont(hFont);
    m_btnInvite.SubclassWindow(GetDlgItem(IDC_INVITE));
    m_btnInvite.SetText(LoadResString(IDS_INVITE));
    m_btnInvite.SetFont(hFont);
    return TRUE;
}

// Each time the page is shown it reports afresh, with the titles for a commit. The message is
// passed on unhandled so that the base class sees it too.
LRESULT CShareFinishPage::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam)
        Report(FALSE);
    bHandled = FALSE;
    return 0;
}

void CShareFinishPage::Report(BOOL bInvitation)
{
    CShareModel* pModel = GetModel();
    if (pModel == nullptr)
        return;
    // The counts start from zero on every report; otherwise the results of an invitation would be
    // added to those of the commit.
    m_counts = Counts();
    CString strTexts[GROUP_COUNT];
    for (const CShareResult& result : pModel->GetResults()) {
        if (result.IsOk()) {
            const bool bEnded = result.kind == CShareResult::KIND_END;
            Append(strTexts[bEnded ? GROUP_ENDED : GROUP_SHARED], result.userName);
            ++(bEnded ? m_counts.nEnded : m_counts.nShared);
        } else {
            Append(strTexts[GROUP_FAILED], result.userName);
            // Both kinds of failure share one list, but are counted apart because an "overSpace"
            // result, in any case of letters, selects another title.
            ++(result.result.CompareNoCase(kOverSpace) == 0 ? m_counts.nOverSpace : m_counts.nOther);
        }
    }
    for (int i = 0; i < GROUP_COUNT; ++i)
        SetDlgItemText(kListIds[i], strTexts[i]);

    if (!bInvitation) {
        m_titles[GROUP_SHARED].SetWindowText(FormatCount(LoadResString(IDS_SHARED), m_counts.nShared));
        m_titles[GROUP_ENDED].SetWindowText(FormatCount(LoadResString(IDS_ENDED), m_counts.nEnded));
        // One "overSpace" failure is enough for the combined text, which then counts all failures:
        // 1 "overSpace" and 2 others give 3. Without any, the title counts the others alone.
        m_titles[GROUP_FAILED].SetWindowText(
            m_counts.nOverSpace > 0 ? FormatCount(kOverSpaceText, m_counts.nOverSpace + m_counts.nOther)
                                    : FormatCount(LoadResString(IDS_NOT_REGISTERED), m_counts.nOther));
    } else {
        m_titles[GROUP_SHARED].SetWindowText(FormatCount(LoadResString(IDS_INVITED), m_counts.nShared));
        m_titles[GROUP_FAILED].SetWindowText(FormatCount(LoadResString(IDS_INVITE_FAILED), m_counts.nOther));
    }
    m_bShown[GROUP_SHARED] = m_counts.nShared != 0;
    m_bShown[GROUP_ENDED] = m_counts.nEnded != 0;
    m_bShown[GROUP_FAILED] = m_counts.nOverSpace + m_counts.nOther != 0;
    LayOutGroups();

    // Tested again after an invitation too, so the button and its hint go away once no failure is
    // left that an invitation can cure.
    const int nShow = pModel->HasInvitableFailure() ? SW_SHOW : SW_HIDE;
    m_btnInvite.ShowWindow(nShow);
    m_hint.ShowWindow(nShow);
}

// Hidden groups leave no gap. With a client area of 600 x 400 the band runs from y 40 to 280; two
// visible groups get 120 pixels each and start at 40 and 160. With a 32 x 32 icon and a title 16
// high, the first title stands at x 68, y 48, and its list below the icon at y 72, 492 wide and 88
// high.
void CShareFinishPage::LayOutGroups()
{
    int nVisible = 0;
    for (int i = 0; i < GROUP_COUNT; ++i) {
        const int nShow = m_bShown[i] ? SW_SHOW : SW_HIDE;
        m_icons[i].ShowWindow(nShow);
        m_titles[i].ShowWindow(nShow);
        GetDlgItem(kListIds[i]).ShowWindow(nShow);
        nVisible += m_bShown[i] ? 1 : 0;
    }
    // Returning here also keeps the division below from dividing by zero.
    if (nVisible == 0)
        return;
    RECT rc = {};
    GetClientRect(&rc);
    rc.left += kBandInset.left;
    rc.top += kBandInset.top;
    rc.right -= kBandInset.right;
    rc.bottom -= kBandInset.bottom;
    const int nBand = (rc.bottom - rc.top) / nVisible;
    int nTop = rc.top;
    for (int i = 0; i < GROUP_COUNT; ++i) {
        if (!m_bShown[i])
            continue;
        const int nBottom = nTop + nBand;
        const SIZE icon = WindowSize(m_icons[i]);
        const SIZE title = WindowSize(m_titles[i]);
        const int xText = rc.left + icon.cx + kTitleGap;
        MoveTo(m_icons[i], rc.left, nTop);
        MoveTo(m_titles[i], xText, nTop + (icon.cy - title.cy) / 2);
        GetDlgItem(kListIds[i]).SetWindowPos(nullptr, xText, nTop + icon.cy, rc.right - rc.left - icon.cx - kTitleGap,
                                             nBottom - nTop - icon.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        nTop = nBottom;
    }
}

LRESULT CShareFinishPage::OnInvite(WORD, WORD, HWND, BOOL&)
{
    CShareModel* pModel = GetModel();
    if (pModel == nullptr)
        return 0;
    ShareFriendList vecFailed;
    pModel->GetFailedFriends(vecFailed);
    if (vecFailed.empty())
        return 0;
    SetLinkText(LoadResString(IDS_INVITING));
    // Disabled while Register runs, so that a second click cannot start another invitation.
    m_btnInvite.EnableWindow(FALSE);
    const HRESULT hr = pModel->Register(vecFailed);
    // The wizard may have been closed while the invitation ran.
    if (!IsWindow())
        return 0;
    m_btnInvite.EnableWindow(TRUE);
    SetLinkText(L"");
    // Only S_OK brings a new report. Network errors go to the wizard's OnError, other failures to
    // the log and the status text; a success code other than S_OK changes nothing on the page.
    if (hr == S_OK) {
        Report(TRUE);
    } else if (hr >= kFirstNetError && hr <= kLastNetError) {
        OnError(hr);
    } else if (FAILED(hr)) {
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"ShareRegister Error.%d", static_cast<int>(hr));
        SetStatusText(LoadResString(IDS_INVITE_ERROR));
    }
    return 0;
}

LRESULT CShareFinishPage::OnCloseButton(WORD, WORD, HWND, BOOL&)
{
    Close(1);
    return 0;
}

void CShareFinishPage::PlaceHint(int cx, int cy)
{
    // WM_SIZE can arrive before OnInitDialog has subclassed the hint.
    if (!m_hint.IsWindow())
        return;
    const SIZE hint = WindowSize(m_hint);
    // Full width, with its lower edge 50 pixels above the bottom: in a page 400 high, a hint 30
    // high starts at y 320.
    m_hint.SetWindowPos(nullptr, 0, cy - hint.cy - kHintBottom, cx, hint.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CShareFinishPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int cx = LOWORD(lParam);
    const int cy = HIWORD(lParam);
    PlaceHint(cx, cy);
    if (m_btnClose.IsWindow() && m_btnInvite.IsWindow()) {
        const SIZE close = WindowSize(m_btnClose);
        const SIZE invite = WindowSize(m_btnInvite);
        MoveTo(m_btnClose, cx - close.cx - kButtonMargin, cy - close.cy - kButtonMargin);
        // The offset is counted in widths of the close button: at a page width of 600 and buttons
        // 80 wide, close starts at 512 and invite at 424, which leaves 8 pixels between them.
        MoveTo(m_btnInvite, cx - 2 * close.cx - 2 * kButtonMargin, cy - invite.cy - kButtonMargin);
    }
    return 0;
}

LRESULT CShareFinishPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the controls still
    // exist here.
    for (int i = 0; i < GROUP_COUNT; ++i) {
        Release(m_icons[i]);
        Release(m_titles[i]);
    }
    Release(m_hint);
    Release(m_btnInvite);
    Release(m_btnClose);
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}
