// The hand-over of the engine's login request to the login wizard on the user-interface thread.
//
// The engine asks on a thread of its own and blocks until the login has ended. RunLogin copies the
// request into the wizard's model, posts WM_MAIN_LOGIN to the main window and waits until the
// wizard calls End as its window goes (after the last write to the model's result), and then
// answers from the model. The wait never outlasts the program: it also ends when Shutdown is
// called (the main window is closing) or when the main window no longer exists, e.g. when the
// wizard was never created; the login then counts as cancelled.
#pragma once

#include <windows.h>

#include <initializer_list>

class CLoginModel;
struct LoginRequest;
struct LoginResult;

class CLoginHandOver {
public:
    static constexpr int kSucceeded = 1;
    static constexpr int kCancelled = 2;

    // Inline: the main window's tests hold the wizard without this library.
    CLoginHandOver()
        : m_hEnd(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_hShutdown(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~CLoginHandOver()
    {
        for (HANDLE h : {m_hEnd, m_hShutdown})
            if (h)
                ::CloseHandle(h);
    }
    CLoginHandOver(const CLoginHandOver&) = delete;
    CLoginHandOver& operator=(const CLoginHandOver&) = delete;

    // On the engine's thread, never on the main window's: 1 with the model's result copied into
    // *pResult, or 2 with its bCancelled set (and, when the account's virtual disk is mounted, the
    // main window asked to log out silently).
    int RunLogin(CLoginModel& model, HWND hMainWnd, const LoginRequest* pRequest, LoginResult* pResult);
    // On the user-interface thread, as the wizard's window goes: the login's result.
    void End(int nResult);
    // The main window is closing: every wait ends now and later ones at once.
    void Shutdown();

    // How often the wait looks whether the main window still exists.
    static constexpr DWORD kWindowCheckMs = 500;

private:
    HANDLE m_hEnd;       // manual reset: the wizard ended
    HANDLE m_hShutdown;  // manual reset: the program is going
    volatile LONG m_nResult = kCancelled;
};
