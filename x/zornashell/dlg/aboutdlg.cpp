/*
 * Runs two modeless dialogs, one with a version line and links to web pages, the other with an
 * error text. The version text is formatted first, copied into its control when the dialog
 * initialises, and a link click is looked up by control id in a table that yields the page to
 * open. While it exists, the version dialog is registered with the main message loop, so creation
 * and destruction must stay paired. Both dialogs close through DestroyWindow, since no modal loop
 * is there for EndDialog to end.
 */
#include "dlg/aboutdlg.h"

#include "common/filehlper.h"
#include "dlg/cleanup/maintenancehost.h"
#include "errorcheck/errorcheck.h"
#include "messageloop.h"
#include "zorna/config.h"
#include "zorna/zornashell_hlp.h"
#include "zornashell_hlp.h"

namespace {

// The pages the links open: hosts are settings of [VeltaShell] in velta.ini; the defaults lie
// under the reserved example domains, as the other pages' do.
struct LinkTarget {
    // The control id is both the key for finding the clicked row and the id of the control to
    // subclass.
    int nId;
    const wchar_t* szHostKey;
    const wchar_t* szDefaultHost;
    const wchar_t* szPath;
};
// Row i belongs to m_Links[i], so the number of rows, the size of m_Links and the loop bound in
// OnInitDialog must change together.
const LinkTarget kLinkTargets[] = {
    {CAboutDlg::kSiteLinkId, L"ProductServerRoot", L"www.tessaly.example", L"/"},
    {CAboutDlg::kHistoryLinkId, L"ProductServerRoot", L"www.tessaly.example", L"/static/product/index.html"},
    {CAboutDlg::kMakerLinkId, L"MakerServerRoot", L"www.brenmoor.example", L"/"},
};
// Not underlined unless hovered, the click reported as NM_CLICK, no tooltip; only the <a> part of
// the maker's line is the link.
constexpr DWORD kLinkStyle = 0x4F;

}  // namespace

// ---- CAboutDlg ----

BEGIN_MSG_MAP_IN_SOURCE(CAboutDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(IDOK, OnOkOrCancel)
    COMMAND_ID_HANDLER(IDCANCEL, OnOkOrCancel)
    NOTIFY_CODE_HANDLER(NM_CLICK, OnLink)
END_MSG_MAP()

CAboutDlg::CAboutDlg() = default;

// Destroying the window here, while the members still exist, lets OnDestroy release the links and
// leave the message loop.
CAboutDlg::~CAboutDlg()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// Must run before Create, because OnInitDialog copies the text into the control once; a later call
// changes only the stored string. A null version formats as an empty one.
void CAboutDlg::SetVersion(LPCWSTR szVersion)
{
    m_Ver.Format(LoadResString(195), szVersion ? szVersion : L"");
}

HWND CAboutDlg::Create(HWND hOwner)
{
    return ATL::CDialogImpl<CAboutDlg>::Create(hOwner);
}

void CAboutDlg::Show()
{
    ASSERT(::IsWindow(m_hWnd));
    ShowWindow(SW_SHOWNORMAL);
}

BOOL CAboutDlg::PreTranslateMessage(MSG* pMsg)
{
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

LRESULT CAboutDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    m_FontScaler.Attach(_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    // The loop keeps a pointer to this object until OnDestroy removes it. A missing loop is
    // tolerated.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        pLoop->AddMessageFilter(this);
    ASSERT(!IsStrEmpty(m_Ver));
    SetDlgItemText(kVersionId, m_Ver);
    for (int i = 0; i < 3; ++i) {
        // The style is set before the control is subclassed, so it is in place when the link takes
        // over the window.
        m_Links[i].SetHyperLinkExtendedStyle(kLinkStyle | (kLinkTargets[i].nId == kMakerLinkId ? HLINK_USETAGS : 0));
        m_Links[i].SubclassWindow(GetDlgItem(kLinkTargets[i].nId));
    }
    return TRUE;
}

LRESULT CAboutDlg::OnOkOrCancel(WORD, WORD, HWND, BOOL&)
{
    DestroyWindow();
    return 0;
}

LRESULT CAboutDlg::OnLink(int nId, LPNMHDR, BOOL& bHandled)
{
    for (const LinkTarget& target : kLinkTargets) {
        if (target.nId != nId)
            continue;
        // The setting is asked for at the click, with the row's default host as fallback; the
        // scheme and the row's path are added around it.
        const CString strHost =
            CConfig::Instance().GetString(L"VeltaShell", target.szHostKey, target.szDefaultHost, CConfig::kDefaultMaxLength);
        MaintenanceHost().ShellExecute(m_hWnd, L"open", L"https://" + strHost + target.szPath, nullptr, SW_SHOWNORMAL);
        return 0;
    }
    // A click notification from a control outside the table is left to default handling.
    bHandled = FALSE;
    return 0;
}

LRESULT CAboutDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the links can still
    // be released from live controls.
    for (CSkinHyperLink& link : m_Links)
        if (link.IsWindow())
            link.UnsubclassWindow();
    m_FontScaler.Detach();
    // Without this the loop would go on calling PreTranslateMessage through a pointer to an object
    // that may be gone.
    if (WTL::CMessageLoop* pLoop = GetMainMessageLoop())
        pLoop->RemoveMessageFilter(this);
    bHandled = FALSE;
    return 0;
}

// ---- CErrorReportDlg ----

BEGIN_MSG_MAP_IN_SOURCE(CErrorReportDlg)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    COMMAND_ID_HANDLER(IDOK, OnOk)
    COMMAND_ID_HANDLER(IDCANCEL, OnOk)
END_MSG_MAP()

CErrorReportDlg::CErrorReportDlg() = default;

CErrorReportDlg::~CErrorReportDlg()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

HWND CErrorReportDlg::Create(HWND hOwner)
{
    return ATL::CDialogImpl<CErrorReportDlg>::Create(hOwner);
}

// Needs Create first for the text to be seen: without a window the string is only stored. A null
// text is treated as an empty one.
void CErrorReportDlg::ShowError(LPCWSTR szErrInfo)
{
    ASSERT(!IsStrEmpty(szErrInfo));
    m_strError = szErrInfo ? szErrInfo : L"";
    if (!::IsWindow(m_hWnd))
        return;
    SetDlgItemText(kTextId, m_strError);
    CenterWindow(GetParent());
    ForceForegroundWindow(m_hWnd);
}

LRESULT CErrorReportDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    DestroyWindow();
    return 0;
}

// Serves IDOK and IDCANCEL alike, so Enter, Escape and the button all close the window.
LRESULT CErrorReportDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    DestroyWindow();
    return 0;
}
