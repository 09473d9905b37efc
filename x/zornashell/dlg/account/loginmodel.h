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

#include <functional>
#include <memory>

class CThreadManage;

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
    // The system reports a connection that is not switched to offline.
    bool IsOnline() const;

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

    // Replaces the connection test (tests); null: the system's.
    void SetConnectionCheck(bool (*pfnIsOnline)()) { m_pfnIsOnline = pfnIsOnline; }

private:
    // Runs the work on a worker thread while this thread pumps its messages (see LoginOnThread).
    HRESULT RunOnThread(const std::function<HRESULT()>& work);
    // The network-failure rule of RetryLogin after a first attempt that gave hr: `again` is the
    // second attempt; another failure is logged with szUnknownFormat.
    HRESULT ApplyRetryRule(HRESULT hr, const std::function<HRESULT()>& again, LPCWSTR szUnknownFormat);
    // The engine's login-retry mode switched off when it is on.
    void LeaveRetryMode();
    static unsigned __stdcall WorkerProc(void* pTask);

    LoginRequest m_request;
    LoginResult m_result;
    std::unique_ptr<CDriverInfoHelper> m_pDriverInfo;
    bool m_bAccountFixed;
    HANDLE m_hThread;
    CZornahelper& m_gateway;
    CFolderLoader m_folderLoader;
    bool (*m_pfnIsOnline)();
};
