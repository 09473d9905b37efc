// The login model against the engine stand-in: a session with a scenario of the test's own, a
// thread pool for the folder loader, a HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of the test's own,
// and a switch for the computer's connection.
#pragma once

#include "dlg/account/loginmodel.h"

#include "enginesession.h"
#include "loglines.h"
#include "support/testsupport.h"
#include "threadmanage/threadmanage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace logintest {

inline std::string U(const CString& text) { return logtest::Utf8(text); }
template <size_t N>
std::string U(const WCHAR (&field)[N])
{
    return logtest::Utf8(std::wstring(field, wcsnlen(field, N)).c_str());
}

// The answer of the model's connection test.
extern bool g_bOnline;

constexpr char kAccount[] =
    R"("account": {"userName": "demo@example.com", "userId": "10001", "token": "tok-1", "key": "key-1",
                   "email": "demo@example.com", "bindPath": "D:\\Tessaly"})";

class LoginModelTest : public ::testing::Test {
protected:
    void TearDown() override;
    // A new engine session playing `{account, <members>}` and a new model bound to it.
    void Start(const std::string& members);
    CLoginModel& Model() { return *m_model; }
    // The adapter calls of the given names, as "Name" or, with their arguments, "Name[args]".
    std::vector<std::string> Calls(const std::vector<std::string>& names, bool withArgs = false) const;
    std::vector<Json::Value> CallsNamed(const char* name) const;
    // The program's log lines (without traces) from `first` on.
    std::vector<std::string> Lines(size_t first = 0) const { return LogLines(m_session->Log(), first); }
    bool Logged(const std::string& line) const;

    testsupport::UserKeyOverride m_user;
    testsupport::PredefinedKeyOverride m_machine{HKEY_LOCAL_MACHINE};
    CThreadManage m_pool;
    std::unique_ptr<EngineSession> m_session;
    std::unique_ptr<CLoginModel> m_model;
};


// A message-only window of the test's thread that hands its messages to the test: onMessage
// answers true for a message it took.
class MessageWindow {
public:
    std::function<bool(UINT, WPARAM, LPARAM)> onMessage;

    MessageWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = L"TessalyTestMessageWindow";
        ::RegisterClassW(&wc);
        m_hWnd = ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MessageWindow()
    {
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
    }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    HWND Handle() const { return m_hWnd; }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        auto* pThis = reinterpret_cast<MessageWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (pThis && pThis->onMessage && pThis->onMessage(uMsg, wParam, lParam))
            return 0;
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    HWND m_hWnd = nullptr;
};

}  // namespace logintest
