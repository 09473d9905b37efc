/*
 * Checks the typed passwords and re-keys the disk image for the three pages of the password
 * wizard. Each button handler copies its edits into members, lets a pswrules function judge them,
 * makes one engine call, wipes the copies and reports the result. The pages differ in where the
 * old and new passwords come from: setting starts from the installation's default, removing ends
 * with it, and changing uses two typed ones. The wizard object owns the pages and gives them the
 * gateway, the message sink and the parameters.
 */
#include "dlg/changepasswordwizard/pswmgrwizard.h"

#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

namespace {

// String ids; the rule functions return some of them directly, with 0 meaning that the input is
// fine, so no message may have the id 0.
constexpr UINT kCaption = 138;           // "Tessaly"
constexpr UINT kEnterPassword = 252;
constexpr UINT kMismatch = 261;
constexpr UINT kSetFailed = 277;
constexpr UINT kSetDone = 278;
constexpr UINT kRemoveWrong = 284;
constexpr UINT kRemoveDone = 286;
constexpr UINT kRemoveFailed = 287;
constexpr UINT kEnterCurrent = 288;
constexpr UINT kEnterNew = 289;
constexpr UINT kChangeWrong = 291;
constexpr UINT kChangeDone = 292;
constexpr UINT kChangeFailed = 293;
constexpr UINT kBadLength = 330;
constexpr UINT kHasSpace = 812;
constexpr int kMinNewLength = 6;
constexpr int kMaxNewLength = 32;
constexpr UINT kIconId = 128;

// Passwords leave the edits only for the engine call and are wiped from the page afterwards.
void Wipe(CString& strSecret)
{
    // SecureZeroMemory is not optimized away as a plain memset before a release could be.
    // GetBuffer detaches a shared buffer first, so a copy of the string held elsewhere is not
    // erased; avoid making any.
    if (!strSecret.IsEmpty())
        SecureZeroMemory(strSecret.GetBuffer(), strSecret.GetLength() * sizeof(wchar_t));
    strSecret.Empty();
}

}  // namespace

namespace pswrules {

UINT CheckSet(const CString& strPassword, const CString& strConfirm)
{
    // Tested first, so two empty fields ask for a password instead of passing as equal.
    if (strPassword.IsEmpty())
        return kEnterPassword;
    if (strPassword != strConfirm)
        return kMismatch;
    return 0;
}

UINT CheckRemove(const CString& strPassword) { return strPassword.IsEmpty() ? kEnterPassword : 0; }

// The first broken rule decides the message, so the order matters. With matching confirmations,
// "ab cd" has 5 characters and gives kBadLength, while "abc def" has 7 and gives kHasSpace. Both
// limits are inclusive: 6 and 32 pass, 5 and 33 do not. The old password need only be non-empty,
// since the set page accepts passwords that these rules would reject.
UINT CheckChange(const CString& strOld, const CString& strNew, const CString& strConfirm)
{
    if (strOld.IsEmpty())
        return kEnterCurrent;
    if (strNew.IsEmpty())
        return kEnterNew;
    if (strNew.GetLength() < kMinNewLength || strNew.GetLength() > kMaxNewLength)
        return kBadLength;
    if (strNew != strConfirm)
        return kMismatch;
    if (strNew.Find(L' ') >= 0)
        return kHasSpace;
    return 0;
}

}  // namespace pswrules

LRESULT CSetPswPage::OnSetPsw(WORD, WORD, HWND, BOOL&)
{
    m_strPassword = ItemText(kPassword);
    m_strConfirm = ItemText(kConfirm);
    if (UINT nMessage = pswrules::CheckSet(m_strPassword, m_strConfirm)) {
        Message(nMessage, MB_ICONINFORMATION);
        return 0;
    }
    const CString strImage = ImagePath();
    CString strDefault = GetDefaultDiskPassword();
    // Without the installation's default the image would be re-keyed from a password it never had.
    const HRESULT hr =
        strDefault.IsEmpty() ? E_FAIL : m_pGateway->ChangeVirtualDiskPassword(strImage, strDefault, m_strPassword);
    // Wiped before the result is looked at, so that success and failure both leave no password in
    // these strings.
    Wipe(strDefault);
    Wipe(m_strPassword);
    Wipe(m_strConfirm);
    if (FAILED(hr)) {
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"CSetPswPage::OnSetPsw() Fail, hr = %x", hr);
        Message(kSetFailed, MB_ICONERROR);
        return 0;
    }
    // Shown before Close, because the box uses the page's window as its owner.
    Message(kSetDone, MB_ICONINFORMATION);
    m_wndWizard.Close();
    return 0;
}

LRESULT CDelPswPage::OnDelPsw(WORD, WORD, HWND, BOOL&)
{
    m_strPassword = ItemText(kPassword);
    if (UINT nMessage = pswrules::CheckRemove(m_strPassword)) {
        Message(nMessage, MB_ICONINFORMATION);
        return 0;
    }
    const CString strImage = ImagePath();
    CString strDefault = GetDefaultDiskPassword();
    // Without the installation's default the image would be left with a password no one knows.
    const HRESULT hr =
        strDefault.IsEmpty() ? E_FAIL : m_pGateway->ChangeVirtualDiskPassword(strImage, m_strPassword, strDefault);
    Wipe(strDefault);
    Wipe(m_strPassword);
    // The format needs exactly one placeholder, as ShowResult passes only hr with it. After a
    // wrong password the page stays open, and the next click reads the edit again.
    ShowResult(hr, kRemoveDone, kRemoveWrong, kRemoveFailed, L"CDelPswPage::OnDelPsw() Fail, hr = %x");
    return 0;
}

LRESULT CModifyPswPage::OnModifyPsw(WORD, WORD, HWND, BOOL&)
{
    m_strOldPassword = ItemText(kOld);
    m_strNewPassword = ItemText(kNew);
    m_strConfirm = ItemText(kConfirm);
    if (UINT nMessage = pswrules::CheckChange(m_strOldPassword, m_strNewPassword, m_strConfirm)) {
        Message(nMessage, MB_ICONINFORMATION);
        return 0;
    }
    const HRESULT hr = m_pGateway->ChangeVirtualDiskPassword(ImagePath(), m_strOldPassword, m_strNewPassword);
    Wipe(m_strOldPassword);
    Wipe(m_strNewPassword);
    Wipe(m_strConfirm);
    ShowResult(hr, kChangeDone, kChangeWrong, kChangeFailed, L"CModifyPswPage::OnModifyPsw() Fail, hr = %x");
    return 0;
}

CPswMgrWizard::CPswMgrWizard(CZornahelper& gateway)
{
    m_fnMessage = [](HWND hOwner, UINT nStringId, UINT uIcon) {
        ::MessageBoxW(hOwner, LoadResString(nStringId), LoadResString(kCaption),
                      MB_OK | uIcon | MB_SETFOREGROUND | MB_TOPMOST);
    };
    // The pages keep the address of m_fnMessage, not a copy, so a sink set later through
    // SetMessageSink reaches them too. The wizard must therefore not be moved or copied after
    // this.
    m_pageSet.Setup(&gateway, &m_fnMessage);
    m_pageDel.Setup(&gateway, &m_fnMessage);
    m_pageModify.Setup(&gateway, &m_fnMessage);
}

CPswMgrWizard::~CPswMgrWizard() = default;

void CPswMgrWizard::SetParams(const PswParams& mapParams)
{
    // Each page holds its own copy and looks up the path only when its button is pressed; a new
    // set of parameters has to reach all three.
    m_pageSet.m_mapParams = mapParams;
    m_pageDel.m_mapParams = mapParams;
    m_pageModify.m_mapParams = mapParams;
}

LRESULT CPswMgrWizard::OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    HINSTANCE hInstance = ::GetModuleHandleW(nullptr);
    // Loaded without LR_SHARED, so the icons belong to this object and OnDestroy has to free them.
    m_hIconBig = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hIconSmall = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);
    // The frame's window already exists, so AddPage creates each page at once. The change page is
    // added first and would open if SetStartPage had chosen none. When the same wizard runs again
    // the ids are taken and AddPage refuses them; the base handler then creates the page windows.
    AddPage(kChangePage, &m_pageModify);
    AddPage(kRemovePage, &m_pageDel);
    AddPage(kSetPage, &m_pageSet);
    // Lets the base class handle the message too: it centres the frame and measures the area in
    // which pages are placed.
    bHandled = FALSE;
    return TRUE;
}

LRESULT CPswMgrWizard::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_hIconBig)
        ::DestroyIcon(m_hIconBig);
    if (m_hIconSmall)
        ::DestroyIcon(m_hIconSmall);
    // Cleared so that the handles of freed icons are not kept until the next run loads new ones.
    m_hIconBig = m_hIconSmall = nullptr;
    // The base handler must still run, since it destroys the page windows.
    bHandled = FALSE;
    return 0;
}
