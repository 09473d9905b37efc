/*
 * Carries out an account login and keeps its outcome in the one record m_result, which the later
 * steps of the login read and extend. A threaded login runs from LoginOnThread through RunOnThread
 * and WorkerProc to RetryLogin and Login, while the calling thread dispatches messages and then
 * takes the worker's result. ResetResult has to come before SetLoginRequest, since it would wipe
 * the account fields the request fills in. StartFolderLoader takes token and key from the record
 * and so needs a finished login. SelectDrive leaves the drive and size that the creation of a
 * virtual disk reads later.
 */
#include "dlg/account/loginmodel.h"

#include "dlg/account/loginfields.h"

#include "common/filehlper.h"
#include "dlg/ie/dispatchsimpleimpl.h"
#include "errorcheck/errorcheck.h"
#include "hwinfo/hwinfo.h"
#include "mainwndhlp.h"
#include "externalstate/externalstatehelper.h"
#include "miscobj/bindhelper/bindhelper.h"
#include "threadmanage/asynccaller.h"
#include "threadmanage/threadmanage.h"
#include "zorna/zorna_hlp.h"

#include <process.h>
#include <wininet.h>

#include <cstring>
#include <cwctype>

using loginfields::CopyField;
using loginfields::FieldText;
using loginfields::WipeText;

namespace {

constexpr int kMaxPumpedMessages = 10;  // dispatched between two waits for the worker
// Only the upper limit of a wait: the end of the worker wakes the waiting thread at once. With 10
// messages a round, a full queue moves at roughly 100 messages a second.
constexpr DWORD kPumpWaitMs = 100;
constexpr DWORD kLoaderStopPollMs = 100;
// A load that does not stop within this long is left running and no new one starts: the engine
// gives a request up at its next progress call, which a hung connection may never make.
constexpr int kLoaderStopPolls = 300;
constexpr int kRequestKindFirstCopied = 2;
constexpr int kRequestKindOpenDisk = 4;
constexpr int kRequestKindLastCopied = 5;

bool SystemIsOnline()
{
    // The call can return TRUE while the offline flag is set, so both are tested.
    DWORD dwFlags = 0;
    return ::InternetGetConnectedState(&dwFlags, 0) && !(dwFlags & INTERNET_CONNECTION_OFFLINE);
}

// Lives on RunOnThread's stack and needs no lock: the worker writes hr before it ends, and the
// caller reads it only after the thread handle is signalled.
struct WorkerTask {
    const std::function<HRESULT()>* pWork;
    HRESULT hr;
};

}  // namespace

CLoginModel::CLoginModel() : CLoginModel(CZornahelper::Instance(), CThreadManage::Instance()) {}

// Gateway and pool are kept as references and must outlive the model. A null m_hThread means that
// no worker is running.
CLoginModel::CLoginModel(CZornahelper& gateway, CThreadManage& pool)
    : m_bAccountFixed(false), m_hThread(nullptr), m_gateway(gateway), m_pool(pool), m_folderLoader(gateway, pool),
      m_pfnIsOnline(nullptr), m_pfnRandom(nullptr), m_bQQReturned(false)
{
    // Zero bytes make the texts of both records empty strings, so the getters can be used before
    // any login.
    std::memset(static_cast<void*>(&m_request), 0, sizeof(m_request));
    std::memset(static_cast<void*>(&m_result), 0, sizeof(m_result));
}

// The folder loader ends a running load and waits for it when it goes, after the drive object.
CLoginModel::~CLoginModel() = default;

// ---- Account login ---------------------------------------------------------------------------------

HRESULT CLoginModel::Login(LPCWSTR szUserName, LPCWSTR szPassword, CLoginResult* pOut)
{
    auto& login = m_result.Result.Login;
    HRESULT hr = m_gateway.Login(szUserName, szPassword, &m_result);
    // The caller gets this code unchanged. The outcome receives only the name, and neither isLogin
    // nor bSucceeded is set.
    if (hr == kLoginAccountAlreadyLoggedIn) {
        if (pOut) {
            pOut->userName = FieldText(login.wszUserName);
            pOut->email = FieldText(login.wszUserName);
        }
        return hr;
    }
    // Success is exactly S_OK; another success code such as S_FALSE also leaves here, with the
    // outcome untouched.
    if (hr != S_OK)
        return hr;
    if (pOut) {
        pOut->userName = FieldText(login.wszUserName);
        pOut->token = FieldText(login.wszToken);
        pOut->key = FieldText(login.wszKey);
        pOut->addtype = FieldText(login.wszBindType);
        pOut->email = FieldText(login.wszEmail);
        pOut->emailStatus = FieldText(login.wszEmailStatus);
        pOut->isLogin = true;
    }
    // Marks the record itself, so the success is kept even when pOut is null.
    m_result.bSucceeded = 1;
    return S_OK;
}

void CLoginModel::LeaveRetryMode()
{
    // ApplyRetryRule leaves the mode on after its second attempt, so the next login has to switch
    // it off before its first.
    if (m_gateway.IsLoginRetryMode())
        m_gateway.SetLoginRetryMode(FALSE);
}

// Takes the result of a first attempt already made, so there are two attempts at most. For
// example, 0x80044003 while online switches the mode on and returns whatever the second attempt
// gives, even another network failure. 0x80044008 lies outside the range and is logged and
// returned.
HRESULT CLoginModel::ApplyRetryRule(HRESULT hr, const std::function<HRESULT()>& again, LPCWSTR szUnknownFormat)
{
    if (IsNetworkFailure(hr)) {
        if (!IsOnline())
            return kLoginNoConnection;
        // Without the retry mode there is no second attempt, and the caller gets the first
        // failure.
        if (FAILED(m_gateway.SetLoginRetryMode(TRUE)))
            return hr;
        return again();
    }
    // kLoginAccountAlreadyLoggedIn (0x8004103F) lies below the network range, so it is logged here
    // too and passed on.
    if (hr != S_OK)
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, szUnknownFormat, hr);
    return hr;
}

HRESULT CLoginModel::RetryLogin(LPCWSTR szUserName, LPCWSTR szPassword, CLoginResult* pOut)
{
    LeaveRetryMode();
    HRESULT hr = Login(szUserName, szPassword, pOut);
    return ApplyRetryRule(
        hr, [&] { return Login(szUserName, szPassword, pOut); }, L"CLoginModel::RetryLogin():Unknow return%d");
}

HRESULT CLoginModel::LoginOnThread(LPCWSTR szUserName, LPCWSTR szPassword, CLoginResult* pOut)
{
    // Own copies, because a message handler run during the wait may change or free the caller's
    // buffers. The lambda can hold them by reference, since this frame stays until the worker has
    // ended.
    CString strUserName(szUserName), strPassword(szPassword);
    HRESULT hr = RunOnThread([&] { return RetryLogin(strUserName, strPassword, pOut); });
    WipeText(strPassword);
    return hr;
}

unsigned __stdcall CLoginModel::WorkerProc(void* pTask)
{
    WorkerTask* pThis = static_cast<WorkerTask*>(pTask);
    // An exception leaving a thread function would end the whole program, so it becomes a result
    // the waiting caller can read.
    try {
        pThis->hr = (*pThis->pWork)();
    } catch (...) {
        pThis->hr = E_UNEXPECTED;
    }
    return 0;
}

HRESULT CLoginModel::RunOnThread(const std::function<HRESULT()>& work)
{
    ASSERT(m_hThread == 0);
    // Without this refusal a nested call would overwrite the handle of the worker still running.
    // The worker itself never touches m_hThread.
    if (m_hThread)
        return HRESULT_FROM_WIN32(ERROR_BUSY);
    WorkerTask task = {&work, E_FAIL};
    // _beginthreadex sets up the C runtime's data for the thread and returns 0 on failure.
    HANDLE hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WorkerProc, &task, 0, nullptr));
    if (!hThread) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:hThread");
        return E_FAIL;
    }
    // Stored before the first message is dispatched, so a handler already sees IsBusy as true.
    m_hThread = hThread;
    // The window stays responsive; a message handler reached here that asks for another login is
    // refused above (the task lives on this frame until the worker has ended).
    do {
        PumpMessages(nullptr, kMaxPumpedMessages);
    } while (::WaitForSingleObject(hThread, kPumpWaitMs) == WAIT_TIMEOUT);
    ::CloseHandle(hThread);
    m_hThread = nullptr;
    return task.hr;
}

bool CLoginModel::IsOnline() const
{
    return m_pfnIsOnline ? m_pfnIsOnline() : SystemIsOnline();
}

// ---- Set-up and result -------------------------------------------------------------------------------

void CLoginModel::SetLoginRequest(const LoginRequest* pRequest)
{
    if (!pRequest)
        return;
    m_request = *pRequest;
    const int nKind = m_request.nKind;
    // Kinds 1 and 6, for example, stop here: the request is kept, but the result record is not
    // filled.
    if (nKind < kRequestKindFirstCopied || nKind > kRequestKindLastCopied || m_request.szUserName[0] == L'\0')
        return;
    auto& login = m_result.Result.Login;
    CopyField(login.wszUserName, FieldText(m_request.szUserName));
    CopyField(login.wszUserID, FieldText(m_request.szUserId));
    // The extra strings shift by one place. Kind 4 has the login type in szExtra1 and its extra in
    // szExtra2, and leaves the display name alone; the other kinds have the extra in szExtra1 and
    // the display name in szExtra2.
    if (nKind == kRequestKindOpenDisk) {
        CopyField(login.wszLoginType, FieldText(m_request.szExtra1));
        CopyField(login.wszLoginExtra, FieldText(m_request.szExtra2));
    } else {
        CopyField(login.wszLoginType, FieldText(m_request.szLoginType));
        CopyField(login.wszLoginExtra, FieldText(m_request.szExtra1));
        CopyField(login.wszDisplayName, FieldText(m_request.szExtra2));
    }
}

void CLoginModel::ResetResult()
{
    // The record holds token and key, and SecureZeroMemory is a write the compiler may not drop.
    // m_request is kept.
    SecureZeroMemory(&m_result, sizeof(m_result));
    m_bAccountFixed = false;
}

CString CLoginModel::GetUserId() const { return FieldText(m_result.Result.Login.wszUserID); }
CString CLoginModel::GetUserName() const { return FieldText(m_result.Result.Login.wszUserName); }
CString CLoginModel::GetToken() const { return FieldText(m_result.Result.Login.wszToken); }
CString CLoginModel::GetKey() const { return FieldText(m_result.Result.Login.wszKey); }

void CLoginModel::SetUserName(LPCWSTR szUserName)
{
    CopyField(m_result.Result.Login.wszUserName, szUserName);
}

// The parameters share one type, so swapped arguments compile without a warning; check the order
// at each call.
void CLoginModel::SetLoginResult(LPCWSTR szBindPath, LPCWSTR szBindType, LPCWSTR szUserName, LPCWSTR szUserId,
                                 LPCWSTR szToken, LPCWSTR szKey, LPCWSTR szLoginType, LPCWSTR szLoginExtra,
                                 LPCWSTR szDisplayName, LPCWSTR szEmail, LPCWSTR szEmailStatus)
{
    auto& login = m_result.Result.Login;
    CopyField(login.wszBindPath, szBindPath);
    CopyField(login.wszBindType, szBindType);
    CopyField(login.wszUserName, szUserName);
    CopyField(login.wszUserID, szUserId);
    CopyField(login.wszToken, szToken);
    CopyField(login.wszKey, szKey);
    CopyField(login.wszLoginType, szLoginType);
    CopyField(login.wszLoginExtra, szLoginExtra);
    CopyField(login.wszDisplayName, szDisplayName);
    CopyField(login.wszEmail, szEmail);
    CopyField(login.wszEmailStatus, szEmailStatus);
}

void CLoginModel::ClearLoginResult()
{
    auto& login = m_result.Result.Login;
    // In this list the arrays become plain pointers, so the size comes from wszUserName. A field
    // added here must be an array of that same size.
    for (WCHAR* pField : {login.wszUserName, login.wszUserID, login.wszToken, login.wszBindPath, login.wszDiskImagePath,
                          login.wszBindType, login.wszLoginType, login.wszLoginExtra, login.wszDisplayName,
                          login.wszEmail, login.wszEmailStatus})
        SecureZeroMemory(pField, sizeof(login.wszUserName));
    SetExternalLogoutState();
}

// ---- Drives and online folders ----------------------------------------------------------------------

CDriverInfoHelper* CLoginModel::GetDriverInfo()
{
    // Later calls return the same object and so keep the selection and image size stored by
    // SelectDrive.
    if (!m_pDriverInfo) {
        m_pDriverInfo.reset(new CDriverInfoHelper);
        m_pDriverInfo->Refresh();
    }
    return m_pDriverInfo.get();
}

HRESULT CLoginModel::SelectDrive(LPCWSTR szDrive, UINT nSizeGB)
{
    CDriverInfoHelper* pInfo = GetDriverInfo();
    const std::vector<DriveInfo>& vecDrives = pInfo->GetDrives();
    if (!IsStrEmpty(szDrive)) {
        for (size_t i = 0; i < vecDrives.size(); ++i) {
            // Only the first character counts: "d:\" selects drive D. The image size below is
            // stored even when no drive matches.
            if (towupper(vecDrives[i].chDrive) == towupper(szDrive[0])) {
                pInfo->SetSelectedDrive(static_cast<int>(i));
                break;
            }
        }
    }
    pInfo->SetImageSize(nSizeGB);
    return S_OK;
}

bool CLoginModel::StartFolderLoader()
{
    CString strToken = GetToken();
    CString strKey = GetKey();
    ASSERT(!strToken.IsEmpty());
    if (m_folderLoader.IsBusy()) {
        m_folderLoader.Cancel();
        // Waits at most 300 times 100 ms, that is 30 seconds, and dispatches no messages
        // meanwhile. The parameters are replaced only once the loader is idle.
        for (int i = 0; i < kLoaderStopPolls && m_folderLoader.IsBusy(); ++i)
            ::Sleep(kLoaderStopPollMs);
        if (m_folderLoader.IsBusy()) {
            LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:!m_folderLoader.IsBusy()");
            return false;
        }
    }
    m_folderLoader.SetParams(strToken, strKey);
    return m_folderLoader.Start();
}

HRESULT CLoginModel::GetVerNum(UINT, const VARIANT*, VARIANT* pVarResult)
{
    CTraceStack trace(__FILE__, __LINE__, L"CLoginModel::GetVerNum()", nullptr, nullptr, TRUE);
    const CString strVersion = GetClientVersion();
    LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"CWebDlg::GetVerNum, ver is %s", strVersion.GetString());
    SetScriptResult(pVarResult, strVersion);
    return S_OK;
}

HRESULT CLoginModel::GetClientName(UINT, const VARIANT*, VARIANT* pVarResult)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CWebDlg::GetClientName()", &hr, nullptr, TRUE);
    // Leaves through Exit0 with E_FAIL. A jump may not skip an initialization in C++, so a new
    // initialized local belongs above this check.
    ERROR_CHECK_BOOLEX(pVarResult, E_FAIL);
    SetScriptResult(pVarResult, L"velta");
    hr = S_OK;
Exit0:
    return hr;
}

HRESULT CLoginModel::GetHardInfo(UINT, const VARIANT*, VARIANT* pVarResult)
{
    CTraceStack trace(__FILE__, __LINE__, L"CLoginModel::GetHardInfo()", nullptr, nullptr, TRUE);
    SetScriptResult(pVarResult, VHardwareInfo::GetComputerId());
    return S_OK;
}
