/*
 * Carries a renewed login from the running program to a freshly started one. Prepare puts a marker
 * in place of the gateway's token and fills the model's login request from the stored user;
 * RestoreToken undoes the marker if the login came to nothing. After a successful login, Restart
 * stores the new user, starts the program with the new token and key, and then asks the running
 * one to exit.
 */
#include "dlg/account/reloginsession.h"

#include "dlg/account/loginmodel.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "oneshotswitch.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"
#include "zornahelper/zornarecords.h"
#include "zornahelper/zornastate.h"

#include <atlpath.h>
#include <shlwapi.h>

#include <memory>

namespace {

// TRUE means only that the process was started. Closing the handles does not end it; they would
// leak otherwise.
BOOL StartProcess(LPCWSTR szProgram, LPCWSTR szCommandLine)
{
    CString strCommandLine(szCommandLine);  // CreateProcessW may write into it
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(szProgram, strCommandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi))
        return FALSE;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return TRUE;
}

template <size_t N>
void CopyField(WCHAR (&field)[N], const CString& strText)
{
    // lstrcpyn cuts at the field's size and always ends the text; the XP runtime has no wcsncpy_s.
    ::lstrcpynW(field, strText, static_cast<int>(N));
}

bool IsQQLogin(const LoginRequest& request)
{
    return _wcsicmp(request.szLoginType, L"qq") == 0;
}

}  // namespace

const wchar_t CReloginSession::kInvalidToken[] = L"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";

CReloginSession::CReloginSession(CZornahelper& gateway) : m_gateway(gateway), m_pfnStart(&StartProcess) {}

void CReloginSession::Prepare(CLoginModel& model)
{
    model.ResetResult();
    model.SetAccountFixed(true);

    const CString strToken = m_gateway.GetToken();
    // If Prepare runs again while the marker is in place, the real token saved earlier is not
    // overwritten by it.
    if (strToken.CompareNoCase(kInvalidToken) != 0)
        m_strSavedToken = strToken;
    m_gateway.SetToken(kInvalidToken);

    std::unique_ptr<LoginRequest> pRequest(new LoginRequest());
    pRequest->nKind = 3;
    const CString strUserId = GetSettingUserId();
    CopyField(pRequest->szUserName, GetSettingUserName());
    CopyField(pRequest->szUserId, strUserId);
    CString strType, strExtra, strDisplayName;
    // The type and the two extra fields are filled only for a stored login of type "qq".
    if (ReadLoginType(strUserId, &strType, &strExtra, &strDisplayName) && strType.CompareNoCase(L"qq") == 0) {
        CopyField(pRequest->szLoginType, strType);
        CopyField(pRequest->szExtra1, strExtra);
        CopyField(pRequest->szExtra2, strDisplayName);
    }
    model.SetLoginRequest(pRequest.get());
}

void CReloginSession::RestoreToken()
{
    // A token that has replaced the marker in the meantime is left alone.
    if (m_gateway.GetToken().CompareNoCase(kInvalidToken) == 0)
        m_gateway.SetToken(m_strSavedToken);
}

HRESULT CReloginSession::Restart(CLoginModel& model, LPCWSTR szProgram, int* pbClearLast)
{
    HRESULT hr = E_FAIL;
    const CString strToken = model.GetToken();
    const CString strKey = model.GetKey();
    const CString strUserName = model.GetUserName();
    const CString strUserId = model.GetUserId();
    // Read before "UserId" is written below, as the old id is needed for the comparison.
    const CString strOldUserId = GetSettingUserId();
    const bool bQQ = IsQQLogin(model.GetLoginRequest());
    CString strArgs;

    const ATL::CPath pathClientApp(szProgram ? szProgram : L"");
    ERROR_CHECK_BOOLEX(pathClientApp.FileExists(), E_FAIL);
    SetRegString(L"UserName", strUserName);
    SetSettingBindEmail(strUserName);
    if (strOldUserId.CompareNoCase(strUserId) != 0 && !bQQ)
        m_gateway.ChangeOldUidInfoToNew(strOldUserId, strUserId);
    SetRegString(L"UserId", strUserId);

    strArgs = CleanLastArgs(strToken, strKey, pbClearLast && *pbClearLast ? L"Clear" : L"NoClear");
    // The request to clear serves for one command line only.
    if (pbClearLast)
        *pbClearLast = 0;
    // The new process is started before the exit is requested, so a failed start leaves this
    // program running.
    ERROR_CHECK_BOOLEX(m_pfnStart(szProgram, strArgs), E_FAIL);
    {
        // The block keeps pExit out of scope at Exit0: a jump to the label may not pass the
        // initialisation of a local that is still in scope there.
        std::unique_ptr<ZornaState> pExit(new ZornaState());
        pExit->eType = ZNST_Exit;
        hr = m_gateway.SetCurState(pExit.get(), TRUE);
        ERROR_CHECK_COM(hr);
    }
    hr = S_OK;
Exit0:
    return hr;
}
