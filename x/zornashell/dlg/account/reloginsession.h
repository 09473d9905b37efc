// What the re-login window does around its pages: it prepares a login with the remembered
// account, keeps the engine from using the old session meanwhile, and after a successful login
// starts a new instance of the program with the new session and tells this one's engine to exit.
//
// The engine's token is kept aside and replaced by an invalid one (30 "F") while the window
// exists; when the window goes without a new login the engine gets the kept token back. A second
// preparation while the invalid token is in place keeps the token kept first: it never keeps the
// invalid one over the real one. The new instance receives the token and the key only in the
// protected form that its "-CleanLast" accepts: a command line is readable by every program of
// the session.
#pragma once

#include <atlstr.h>

#include <windows.h>

class CLoginModel;
class CZornahelper;

class CReloginSession {
public:
    // The token the engine holds while the re-login window is open.
    static const wchar_t kInvalidToken[];

    // What starts the new instance (tests put in their own): program file and command line; TRUE
    // when the process started.
    typedef BOOL (*ProcessStarter)(LPCWSTR szProgram, LPCWSTR szCommandLine);

    explicit CReloginSession(CZornahelper& gateway);

    // Every Show: the model emptied and its account fixed, the engine's token kept and replaced,
    // and the request of a new login with the remembered account (a QQ account with its QQ fields).
    void Prepare(CLoginModel& model);
    // The window goes: the kept token back to the engine while the invalid one is still in place.
    void RestoreToken();
    // The login succeeded: the account recorded, the old id's records moved to a new id (not for a
    // QQ login), the new instance started with szProgram (when that file exists) and " -CleanLast
    // <token> <key> Clear|NoClear", then the engine told to exit. *pbClearLast chooses the word
    // and is reset. S_OK when the new instance started.
    HRESULT Restart(CLoginModel& model, LPCWSTR szProgram, int* pbClearLast);

    void SetProcessStarter(ProcessStarter pfnStart) { m_pfnStart = pfnStart; }
    const CString& GetSavedToken() const { return m_strSavedToken; }

private:
    CZornahelper& m_gateway;
    CString m_strSavedToken;
    ProcessStarter m_pfnStart;
};
