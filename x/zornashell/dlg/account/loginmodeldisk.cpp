// The binding operations of the login model: where the account's files live on this computer (a
// sync folder, or the root of an encrypted virtual disk that the engine mounts as a drive).
#include "dlg/account/loginmodel.h"

#include "common/filehlper.h"
#include "dlg/account/loginfields.h"
#include "errorcheck/errorcheck.h"
#include "miscobj/bindhelper/bindhelper.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

using loginfields::CopyField;
using loginfields::WipeText;

namespace {

constexpr int kImageSectorSize = 512;  // FormatVolume's constant arguments, as the engine takes them
constexpr int kFormatValue0 = 0;
constexpr int kFormatValue1 = 1;

}  // namespace

CString* CLoginModel::GetDefaultBindPath(CString* pstrPath)
{
    CTraceStack trace(__FILE__, __LINE__, L"CLoginModel::GetDefaultBindPath", nullptr, nullptr, TRUE);
    CString strUserId = GetUserId();
    CString strType;
    ASSERT(!strUserId.IsEmpty());
    // A remembered path of any type is taken as it stands, with no backslash added; the type is
    // not passed on.
    if (FindHistoryBindPath(strUserId, pstrPath, &strType))
        return pstrPath;
    CString strProposal;
    // A proposal "D:\Files" becomes "D:\Files\", while one already ending in a backslash is not
    // changed.
    CBindHelper::Instance().GetBindPath(strProposal, strUserId, FALSE);
    // No proposal stays empty: a lone backslash would name the current drive's root.
    if (!strProposal.IsEmpty() && strProposal[strProposal.GetLength() - 1] != L'\\')
        strProposal += L'\\';
    *pstrPath = strProposal;
    return pstrPath;
}

HRESULT CLoginModel::BindPath()
{
    CTraceStack trace(__FILE__, __LINE__, L"CLoginModel::BindPath", nullptr, nullptr, TRUE);
    CString strPath;
    GetDefaultBindPath(&strPath);
    return SetBindFolder(strPath);
}

HRESULT CLoginModel::SetBindFolder(LPCWSTR szPath)
{
    return SetBindPath(szPath, L"f");
}

HRESULT CLoginModel::SetBindPath(LPCWSTR szPath, LPCWSTR szType)
{
    // The image path is a field of its own and keeps its value here; MountVirtualDisk sets it
    // separately.
    CopyField(m_result.Result.Login.wszBindType, szType);
    CopyField(m_result.Result.Login.wszBindPath, szPath);
    return S_OK;
}

HRESULT CLoginModel::SetDiskImagePath(LPCWSTR szImagePath)
{
    CopyField(m_result.Result.Login.wszDiskImagePath, szImagePath);
    return S_OK;
}

CString* CLoginModel::GetUserBindPath(CString* pstrPath)
{
    CComBSTR bstrPath;
    pstrPath->Empty();
    // Both the answer and the string are tested, so a yes without a string still leaves the path
    // empty. CComBSTR frees the string on return.
    if (m_gateway.GetBindPathByUserId(GetUserId(), &bstrPath) && bstrPath)
        *pstrPath = bstrPath.m_str;
    return pstrPath;
}

// Drive and size come from the drive object, so SelectDrive has to run first. S_FALSE passes
// SUCCEEDED, so a caller must compare with S_OK to know that an image was made.
HRESULT CLoginModel::CreateVirtualDisk(int nFirst, LPCWSTR szPassword, CString* pstrImagePath)
{
    CDriverInfoHelper* pInfo = GetDriverInfo();
    const BOOL bNtfs = pInfo->IsSelectedDriveNtfs();
    const UINT nSizeGB = pInfo->GetImageSize();
    CString strPassword = IsStrEmpty(szPassword) ? GetDefaultDiskPassword() : CString(szPassword);
    CString strUserId = GetUserId();
    HRESULT hr = S_FALSE;
    ASSERT(!strUserId.IsEmpty());
    pInfo->GetDriverPath(pstrImagePath, GetUserName(), strUserId);
    if (!pstrImagePath->IsEmpty() && !strPassword.IsEmpty() && nSizeGB != 0) {
        CTickCount tick(L"MOuntAndLogin::FormatVolume");
        hr = m_gateway.FormatVolume(nFirst, *pstrImagePath, kImageSectorSize, static_cast<int>(nSizeGB), kFormatValue0,
                                    strPassword, kFormatValue1, bNtfs);
    }
    // Reached whether or not the engine was called, so the copy of the password is cleared either
    // way.
    WipeText(strPassword);
    return hr;
}

HRESULT CLoginModel::MountVirtualDisk(LPCWSTR szImagePath, LPCWSTR szPassword)
{
    CString strPassword = IsStrEmpty(szPassword) ? GetDefaultDiskPassword() : CString(szPassword);
    WCHAR szRoot[MAX_PATH] = {};
    HRESULT hr = m_gateway.MountVirtualDisk(szImagePath, strPassword, szRoot);
    WipeText(strPassword);
    // Ends the text inside the buffer whatever the engine wrote, before it is read as a string.
    szRoot[MAX_PATH - 1] = L'\0';
    // A mounted drive without a root would bind a lone backslash: the current drive's root.
    if (SUCCEEDED(hr) && szRoot[0] == L'\0') {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:!IsStrEmpty(szRoot)");
        hr = E_UNEXPECTED;
    }
    if (SUCCEEDED(hr)) {
        CString strRoot(szRoot);
        if (strRoot.Right(1) != L"\\")
            strRoot += L'\\';
        // Recorded only after a successful mount, so a failed one leaves the earlier binding in
        // place. A root "X:" is bound as "X:\".
        SetDiskImagePath(szImagePath);
        SetBindPath(strRoot, L"v");
    } else if (hr != kDiskWrongPassword) {
        // Reached for failures other than a wrong password, including the E_UNEXPECTED set above
        // for a missing root.
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"failed code = %x", hr);
    }
    return hr;
}

HRESULT CLoginModel::MountWithDefaultPassword(LPCWSTR szImagePath)
{
    return MountVirtualDisk(szImagePath, nullptr);
}

bool CLoginModel::IsVirtualDiskAccount() const
{
    CString strUserId = GetUserId();
    if (strUserId.IsEmpty())
        return false;
    CString strPath, strType;
    // Asks the remembered binding, not the type in the login result, so a binding chosen during
    // this login does not count.
    return FindHistoryBindPath(strUserId, &strPath, &strType) && strType == L"v";
}

bool CLoginModel::IsVirtualDiskMounted()
{
    CString strUserId = GetUserId();
    if (strUserId.IsEmpty())
        return false;
    CString strDrive;
    // A plain truth test would also take another nonzero answer, such as an error code, for a
    // mounted disk.
    return m_gateway.IsVirtualDiskMounted(strUserId, &strDrive) == 1;
}

HRESULT CLoginModel::CreateAndMountOnThread(LPCWSTR szPassword, HRESULT* phrMount, CString* pstrImagePath)
{
    // A null password becomes an empty one, for which both steps use the default password. The
    // copy also stays unchanged while messages are dispatched.
    CString strPassword(szPassword ? szPassword : L"");
    CString strImagePath;
    // Stays E_ABORT when the worker is refused, cannot start or makes no image.
    HRESULT hrMount = E_ABORT;
    const HRESULT hr = RunOnThread([&] {
        const HRESULT hrCreate = CreateVirtualDisk(0, strPassword, &strImagePath);
        // Compared with S_OK because S_FALSE means that nothing was formatted and there is no
        // image to mount.
        if (hrCreate == S_OK)
            hrMount = MountVirtualDisk(strImagePath, strPassword);
        return hrCreate;
    });
    WipeText(strPassword);
    if (phrMount)
        *phrMount = hrMount;
    // Handed over whatever the result, so after a failed creation it can still name the image path
    // that was tried.
    if (pstrImagePath)
        *pstrImagePath = strImagePath;
    return hr;
}
