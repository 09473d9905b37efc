/*
 * Gathers what the option sheet shows about the disk image and carries out the actions started
 * from there. ReadDiskPageView collects path, size and encryption state into a plain struct, and
 * PasswordLinkAction turns that state into an action. DeleteVirtualDisk and RunDiskAction both
 * unbind through the gateway before they touch the image. RunDiskAction then opens a modal dialog
 * or wizard, and a new login follows once that has closed.
 */
#include "dlg/optiondlg/diskpageactions.h"

#include "dlg/changepasswordwizard/pswmgrwizard.h"
#include "dlg/optiondlg/diskconversion.h"
#include "dlg/optiondlg/disktofolderdlg.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

namespace {

constexpr UINT kSizeLabel = 311;
constexpr UINT kSetPassword = 251;
constexpr UINT kChangePassword = 290;
constexpr HRESULT kWrongDiskPassword = static_cast<HRESULT>(0x80000016);
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// The state the engine shows while the user works on the disk outside the sheet.
void SetLoggingIn(CZornahelper& gateway)
{
    ZornaState state;
    state.eType = ZNST_Logining;
    gateway.SetCurState(&state, TRUE);
}

ULONGLONG FileSize(const CString& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (strPath.IsEmpty() || !::GetFileAttributesExW(MakeLongPath(strPath), GetFileExInfoStandard, &data)) {
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: (((HRESULT)(hr)) >= 0)");
        return 0;
    }
    // The size comes in two 32-bit halves: high 1 and low 0 give 4294967296 bytes. The cast comes
    // before the shift, which would otherwise be done in 32 bits.
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

DiskPageView ReadDiskPageView(CZornahelper& gateway)
{
    DiskPageView view;
    if (gateway.IsLogined()) {
        CString strValue;
        const HRESULT hr = gateway.GetVirtualDiskPath(&strValue, &view.strDiskPath);
        ASSERT((((HRESULT)(hr)) >= 0));
        view.ullSize = FileSize(view.strDiskPath);
        view.bUnencrypted = !GetRegToken().IsEmpty() || GetRegDword(L"DiskType", 0, TRUE) == 1;
    }
    view.strPasswordLink = L"<a>" + LoadResString(view.bUnencrypted ? kSetPassword : kChangePassword) + L"</a>";
    view.bShowRemoveLink = !view.bUnencrypted;
    // 5368709120 bytes divided by 1073741824 gives 5.0. Without a login the size is still 0 and so
    // is the figure in the label.
    view.strSizeLabel.Format(LoadResString(kSizeLabel), static_cast<double>(view.ullSize) / kGiB);
    return view;
}

DiskAction PasswordLinkAction(const DiskPageView& view)
{
    return view.bUnencrypted ? kDiskActionSetPassword : kDiskActionChangePassword;
}

HRESULT DeleteVirtualDisk(CZornahelper& gateway, const CString& strImagePath)
{
    HRESULT hr = E_FAIL;
    BOOL bRet = FALSE;
    ERROR_CHECK_BOOL(!IsStrEmpty(strImagePath));
    // The path comes from the engine: only a disk image is ever deleted here.
    ERROR_CHECK_BOOLEX(CDiskConversion::IsDiskImagePath(strImagePath), E_INVALIDARG);
    // Unbinding comes first, and a failure here returns its code with the image still on disk.
    hr = gateway.UnBind(TRUE, FALSE);
    ERROR_CHECK_COM(hr);
    bRet = ::DeleteFileW(MakeLongPath(strImagePath));
    ERROR_CHECK_BOOLEX(bRet, E_FAIL);
    hr = S_OK;
Exit0:
    return hr;
}

void RunDiskAction(CZornahelper& gateway, DiskAction action, const CString& strImagePath, const CString& strUserId)
{
    if (action == kDiskActionConvert) {
        CDiskToFolderDlg dlg(gateway);
        dlg.SetDiskInfo(strImagePath, strUserId);
        // The conversion needs no login call in this branch: CDiskToFolderDlg::DoModal starts the
        // login itself when it ends.
        gateway.UnBind(FALSE, TRUE);  // failures are logged by the gateway
        gateway.EnableContextMenu(TRUE);
        wchar_t szDrive[MAX_PATH] = {};
        CString strDefault = GetDefaultDiskPassword();
        const HRESULT hr = gateway.MountVirtualDisk(strImagePath, strDefault, szDrive);
        // Overwritten before the string gives up its buffer; the length counts characters, so it
        // is multiplied by the size of one.
        SecureZeroMemory(strDefault.GetBuffer(), strDefault.GetLength() * sizeof(wchar_t));
        if (hr == kWrongDiskPassword)
            dlg.m_bNeedPassword = TRUE;
        else
            dlg.m_strDrive = szDrive;
        SetLoggingIn(gateway);
        dlg.DoModal(::GetActiveWindow());
        return;
    }
    if (action != kDiskActionSetPassword && action != kDiskActionRemovePassword && action != kDiskActionChangePassword) {
        ASSERT(0);
        return;
    }
    gateway.UnBind(FALSE, TRUE);
    gateway.EnableContextMenu(TRUE);
    if (strImagePath.IsEmpty()) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:!IsStrEmpty(m_strDiskPath)");
        return;
    }
    CPswMgrWizard wizard(gateway);
    wizard.SetParams({{L"path", strImagePath}});
    wizard.SetStartPage(action);
    SetLoggingIn(gateway);
    wizard.DoModal(nullptr);
    // Reached however the wizard ended, so a cancelled wizard also leads back to a login.
    gateway.StartLogin(0, 0);
    gateway.OnSyncRootChanged(0);
}
