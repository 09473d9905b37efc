// CLoginModel holds everything one login needs between the engine's login request and the answer
// that goes back to the engine: a copy of the request, the LoginResult record that the login
// pages fill, and the operations those pages call (account login, binding and virtual disk,
// registration, QQ login). One instance is a member of the login wizard and one of the re-login
// window.
//
// Threads: an account login or a registration runs on a worker thread of its own (LoginOnThread,
// RegisterOnThread) while the calling window thread pumps its messages; the worker writes the
// login result and the caller's outcome record, which the caller reads after the worker has
// ended. Every other operation runs on the window thread. The model never writes the registry or
// the settings file; the engine does after it receives the LoginResult.
#pragma once

#include "dlg/account/driverinfohelper.h"
#include "dlg/optiondlg/folderloader.h"
#include "zornahelper/zornahelper.h"

#include <atlstr.h>

#include <windows.h>

#include <oaidl.h>

#include <functional>
#include <memory>

class CThreadManage;
struct IJScriptCaller;

// Results of the engine the model tests.
constexpr HRESULT kLoginAccountAlreadyLoggedIn = static_cast<HRESULT>(0x8004103F);
constexpr HRESULT kLoginNetworkFirst = static_cast<HRESULT>(0x80044001);  // the engine's network failures
constexpr HRESULT kLoginNetworkLast = static_cast<HRESULT>(0x80044007);
constexpr HRESULT kLoginNoConnection = static_cast<HRESULT>(0x80044006);
constexpr HRESULT kDiskWrongPassword = static_cast<HRESULT>(0x80000016);

inline bool IsNetworkFailure(HRESULT hr)
{
    return static_cast<ULONG>(hr) >= static_cast<ULONG>(kLoginNetworkFirst) &&
           static_cast<ULONG>(hr) <= static_cast<ULONG>(kLoginNetworkLast);
}

// The outcome of an account login as the pages see it.
struct CLoginResult {
    bool isLogin = false;
    bool bReserved = false;
    CString userName;
    CString userId;
    CString token;
    CString key;
    CString addtype;
    CString email;
    CString passport;
    CString emailStatus;
    CString msg;
};

// The outcome of a registration request as the registration page reads it.
struct CRegisterResult {
    enum { kOk = 0, kAlreadyRegistered = 1, kCheckCodeError = 2, kOther = 3 };
    int nCode = kOther;
    bool bParseFailed = false;
    CString msg;  // the reply's "msg", or the whole reply when it could not be read

    bool IsOk() const { return nCode == kOk; }
    // Reads the service's JSON reply; false (logged, bParseFailed set) when it cannot be read.
    bool FromJson(LPCWSTR szText);
};

class CLoginModel {
public:
    // The program's gateway and thread pool (the folder loader runs on the pool).
    CLoginModel();
    CLoginModel(CZornahelper& gateway, CThreadManage& pool);
    virtual ~CLoginModel();
    CLoginModel(const CLoginModel&) = delete;
    CLoginModel& operator=(const CLoginModel&) = delete;

    // ---- Account login ----
    // One attempt through the engine, which fills the login result. On success the outcome gets
    // the account's name, token, key, binding type, e-mail and its status and isLogin; for
    // kLoginAccountAlreadyLoggedIn its userName and email get the account name. The password is
    // passed on, never kept.
    HRESULT Login(LPCWSTR szUserName, LPCWSTR szPassword, CLoginResult* pOut);
    // Login with the engine's login-retry mode off; a network failure is repeated once with the
    // mode on, and only while the computer is online (offline: kLoginNoConnection).
    HRESULT RetryLogin(LPCWSTR szUserName, LPCWSTR szPassword, CLoginResult* pOut);
    // RetryLogin on a worker thread; the calling thread dispatches its messages (at most 10 at a
    // time between waits of 100 ms) until the worker has ended. While one runs another is refused
    // with HRESULT_FROM_WIN32(ERROR_BUSY) (a message handler reached while pumping).
    HRESULT LoginOnThread(LPCWSTR szUserName, LPCWSTR szPassword, CLoginResult* pOut);
    // A login or registration worker is running.
    bool IsBusy() const { return m_hThread != nullptr; }
    // A new virtual disk as the password page makes it: CreateVirtualDisk(0, ...) and, when that
    // gave 0, MountVirtualDisk of the new image with the same password, on a worker thread while
    // this thread pumps as LoginOnThread does (IsBusy meanwhile; the same refusal while one runs).
    // The creation's result; the mount's in *phrMount (E_ABORT when it did not run).
    HRESULT CreateAndMountOnThread(LPCWSTR szPassword, HRESULT* phrMount, CString* pstrImagePath);
    // The system reports a connection that is not switched to offline.
    bool IsOnline() const;

    // ---- Registration ----
    // One registration request over https with up to nTries attempts (network failures are tried
    // again; more than one attempt is reported to the engine under "register"); the service's reply
    // read into pResult when the request succeeded.
    HRESULT Register(LPCWSTR szEmail, LPCWSTR szPassword, CRegisterResult* pResult, int nTimeoutSec, int nTries);
    // Register, then the confirmation mail asked for when the service answered "ok" (its outcome is
    // not looked at).
    HRESULT RegisterAndSendMail(LPCWSTR szEmail, LPCWSTR szPassword, CRegisterResult* pResult, int nTimeoutSec,
                                int nTries);
    // RegisterAndSendMail (10 s, 2 attempts) under the network-failure rule of RetryLogin.
    HRESULT RetryRegister(LPCWSTR szEmail, LPCWSTR szPassword, CRegisterResult* pResult);
    // RetryRegister on a worker thread, as LoginOnThread runs RetryLogin (the same refusal while one runs).
    HRESULT RegisterOnThread(LPCWSTR szEmail, LPCWSTR szPassword, CRegisterResult* pResult);
    // The engine's request (flag TRUE) to the full address, attempted up to nTries times while it
    // fails with a network failure; never repeated over another scheme. With bReport, more than
    // one attempt is reported. The last attempt's result.
    HRESULT _RequestWithRetry(LPCWSTR szUrl, LPCWSTR szBody, LPCWSTR szMode, BSTR* pbstrReply, int nTimeoutSec,
                              int nTries, bool bReport);

    // ---- QQ account login ----
    // The address of QQ's authorisation page for a new QQ login, with a new random state; empty
    // when no random state could be had. The page opens it in a window of its own.
    CString BeginQQLogin();
    // A navigation of the page: true when it goes to the redirect address carrying the state of
    // the login begun last, which lets GetQQNickName go on; false for any other address.
    bool CheckQQRedirect(LPCWSTR szUrl);
    // Script method QQLogin(): begins a QQ login and has the page open QQ's authorisation address
    // (its script function "OpenNewWindow"); "succeed" as the result. E_FAIL, the page not called,
    // when no login could be begun.
    HRESULT QQLogin(UINT cArgs, const VARIANT* args, VARIANT* pVarResult, IJScriptCaller* pPage);
    // Script method GetQQNickName(vericode, token, openid) (arguments last first): the verifier
    // exchanged for an access token and the user's QQ profile fetched (signed requests, a new
    // nonce each); the profile's reply text is the result. S_OK always; no result when a step
    // failed, without three arguments, without a returned redirect for this login, without the
    // consumer secret (the engine's setting "QQConsumerSecret") or when QQ names another openid.
    HRESULT GetQQNickName(UINT cArgs, const VARIANT* args, VARIANT* pVarResult);
    // Script method SaveQQLoginRes([[previousUserId,] key,] token, emailStatus, loginExtra,
    // displayName, email, userName, userId): records the service account of the QQ user once the
    // engine confirms the token as that account's (else E_ACCESSDENIED, nothing recorded); login
    // type "qq", the login done. Fewer than seven arguments: E_POINTER. Another account than the
    // model's: its remembered records moved (account fixed) or dropped when previousUserId names
    // the model's account, else 0x80041016 for a previousUserId "[object Object]" and E_FAIL.
    HRESULT SaveQQLoginRes(UINT cArgs, const VARIANT* args, VARIANT* pVarResult);
    // OAuth 1.0 HMAC-SHA1: the engine's signature of the base string (method, address, parameter
    // string, each percent-encoded, joined by "&"), percent-encoded for a query.
    CString MakeOAuthSignature(LPCWSTR szMethod, LPCWSTR szUrl, LPCWSTR szParams, LPCWSTR szKey);

    // ---- Informational script methods of the login pages (S_OK; a result only when asked) ----
    // The client's version text.
    HRESULT GetVerNum(UINT cArgs, const VARIANT* args, VARIANT* pVarResult);
    // "velta"; E_FAIL without a result variable.
    HRESULT GetClientName(UINT cArgs, const VARIANT* args, VARIANT* pVarResult);
    // The computer id.
    HRESULT GetHardInfo(UINT cArgs, const VARIANT* args, VARIANT* pVarResult);

    // ---- Set-up of a login ----
    // Copies the request; for kinds 2 to 5 with an account name, the account and the remembered
    // login-type fields go into the result (kind 4 takes the login type and its extra from the two
    // extra strings).
    void SetLoginRequest(const LoginRequest* pRequest);
    const LoginRequest& GetLoginRequest() const { return m_request; }
    // Before a new login: the result emptied, the account no longer fixed.
    void ResetResult();
    void SetAccountFixed(bool bFixed) { m_bAccountFixed = bFixed; }
    bool IsAccountFixed() const { return m_bAccountFixed; }

    // ---- The login result ----
    CString GetUserId() const;
    CString GetUserName() const;
    CString GetToken() const;
    CString GetKey() const;
    LoginResult* GetLoginResult() { return &m_result; }
    void SetUserName(LPCWSTR szUserName);
    // Every text of the result but the image path; longer texts are cut to 259 characters.
    void SetLoginResult(LPCWSTR szBindPath, LPCWSTR szBindType, LPCWSTR szUserName, LPCWSTR szUserId, LPCWSTR szToken,
                        LPCWSTR szKey, LPCWSTR szLoginType, LPCWSTR szLoginExtra, LPCWSTR szDisplayName,
                        LPCWSTR szEmail, LPCWSTR szEmailStatus);
    // Empties every text of the result but the key, then tells the maker's other programs that the
    // user is logged out.
    void ClearLoginResult();

    // ---- Drives and online folders ----
    // Made on first use, with its survey of the drives; the same object afterwards.
    CDriverInfoHelper* GetDriverInfo();
    // Selects the first listed drive whose letter is szDrive's first character (case ignored; no
    // such drive: the selection stays) and stores the image size. S_OK.
    HRESULT SelectDrive(LPCWSTR szDrive, UINT nSizeGB);
    // Lists the account's online folders with the result's token and key (a load still running is
    // stopped and waited for first). false when it could not start.
    bool StartFolderLoader();
    bool IsFolderLoaderBusy() const { return m_folderLoader.IsBusy(); }
    // Asks a running load to stop; does not wait.
    void StopFolderLoader() { m_folderLoader.Cancel(); }
    // For the selective-sync dialog, which waits for it and reads its list.
    CFolderLoader* GetFolderLoader() { return &m_folderLoader; }

    // ---- Binding and virtual disk ----
    // The account's remembered binding, unchanged; else the proposed folder with a trailing
    // backslash (empty when there is no proposal).
    CString* GetDefaultBindPath(CString* pstrPath);
    // GetDefaultBindPath recorded as a folder binding, whatever type a remembered one had. S_OK.
    HRESULT BindPath();
    HRESULT SetBindFolder(LPCWSTR szPath);                  // type "f"
    HRESULT SetBindPath(LPCWSTR szPath, LPCWSTR szType);
    HRESULT SetDiskImagePath(LPCWSTR szImagePath);
    // What the engine remembers as the account's binding (the folder, or a virtual disk's image);
    // empty when it knows none.
    CString* GetUserBindPath(CString* pstrPath);
    // Makes a new image path on the selected drive (returned) and has the engine format an image
    // of the stored size there, with the password or, when it is empty, the installation's default
    // password. S_FALSE, the engine not called, without a path, a password or a size.
    HRESULT CreateVirtualDisk(int nFirst, LPCWSTR szPassword, CString* pstrImagePath);
    // Mounts the image (empty password: the default one) and on success records the binding: the
    // drive's root (with its backslash), type "v" and the image. The engine's result unchanged:
    // kDiskWrongPassword, 0x80046006 (compressed map file), 0x80046007 (repaired permission).
    HRESULT MountVirtualDisk(LPCWSTR szImagePath, LPCWSTR szPassword);
    HRESULT MountWithDefaultPassword(LPCWSTR szImagePath);
    // The account's remembered binding is a usable virtual disk.
    bool IsVirtualDiskAccount() const;
    // The engine answers exactly 1 for the account's virtual disk.
    bool IsVirtualDiskMounted();

    // The engine gateway the model works through (the pages ask the engine the same way).
    CZornahelper& GetGateway() { return m_gateway; }
    // The thread pool of the model's folder loader (the selective-sync dialog uses the same).
    CThreadManage& GetPool() { return m_pool; }

    // Replaces the connection test (tests); null: the system's.
    void SetConnectionCheck(bool (*pfnIsOnline)()) { m_pfnIsOnline = pfnIsOnline; }
    // Replaces the random source of the QQ login's states and nonces (tests); null: the system's.
    void SetRandomSource(bool (*pfnRandom)(BYTE*, DWORD)) { m_pfnRandom = pfnRandom; }

private:
    // Runs the work on a worker thread while this thread pumps its messages (see LoginOnThread).
    HRESULT RunOnThread(const std::function<HRESULT()>& work);
    // The network-failure rule of RetryLogin after a first attempt that gave hr: `again` is the
    // second attempt; another failure is logged with szUnknownFormat.
    HRESULT ApplyRetryRule(HRESULT hr, const std::function<HRESULT()>& again, LPCWSTR szUnknownFormat);
    // The engine's login-retry mode switched off when it is on.
    void LeaveRetryMode();
    static unsigned __stdcall WorkerProc(void* pTask);
    bool Random(BYTE* pBuffer, DWORD cbBuffer) const;
    // Ten decimal digits, empty when no random bytes could be had.
    CString NewQQNonce() const;
    // A GET of the endpoint with the parameters and their signature under the key.
    HRESULT SignedQQRequest(LPCWSTR szEndpoint, const CString& strParams, const CString& strKey, CString* pstrReply);
    // S_OK when the engine, given the token, names szUserId as its account; else the engine gets
    // back the token it held and E_ACCESSDENIED.
    HRESULT ConfirmQQAccount(LPCWSTR szToken, LPCWSTR szUserId);

    LoginRequest m_request;
    LoginResult m_result;
    std::unique_ptr<CDriverInfoHelper> m_pDriverInfo;
    bool m_bAccountFixed;
    HANDLE m_hThread;
    CZornahelper& m_gateway;
    CThreadManage& m_pool;
    CFolderLoader m_folderLoader;
    bool (*m_pfnIsOnline)();
    bool (*m_pfnRandom)(BYTE*, DWORD);
    CString m_strQQState;  // the state of the QQ login begun last; empty when none
    bool m_bQQReturned;    // that login came back through the redirect with its state
};
