// The logout notice to the maker's other programs: two registry values and one message, each step
// only after the one before, on a HKEY_CURRENT_USER of the test's own and a message window with a
// title of its own.
#include "externalstate/externalstatehelper.h"

#include "logtestsupport.h"
#include "support/testsupport.h"

#include <atlbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because a window procedure gets no pointer to the fixture. SetUp empties it, so a test
// sees only what arrived during its own run.
std::vector<MSG> g_received;

LRESULT CALLBACK RecordingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == externalstate_detail::kLogoutMessage)
        g_received.push_back(MSG{hWnd, uMsg, wParam, lParam, 0, {}});
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A top-level window standing in for the gallery program's message window.
class MessageWindow {
public:
    explicit MessageWindow(const std::wstring& title)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ExternalStateTestWindow";
        // The result is not checked: the class is never unregistered, so a second window in the
        // same process fails here with the class already present, and CreateWindowW still finds it
        // by name.
        RegisterClassW(&wc);
        // Without WS_VISIBLE the window stays off the screen, and the null parent makes it
        // top-level.
        m_hWnd = CreateWindowW(wc.lpszClassName, title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }
    ~MessageWindow() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

// The markers keep a missing key, a missing value and an empty value apart; an empty string means
// the value exists. The buffer holds 63 characters and the terminator, and a longer value also
// reads as "<no value>".
std::string ReadValue(LPCWSTR szKey, LPCWSTR szName)
{
    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, szKey, KEY_READ) != ERROR_SUCCESS)
        return "<no key>";
    WCHAR szValue[64] = {};
    ULONG nChars = 64;
    if (key.QueryStringValue(szName, szValue, &nChars) != ERROR_SUCCESS)
        return "<no value>";
    return logtest::Utf8(szValue);
}

class ExternalStateTest : public ::testing::Test {
protected:
    void SetUp() override { g_received.clear(); }
    void Run() { externalstate_detail::SetExternalLogoutStateFor(m_title.c_str()); }

    testsupport::UserKeyOverride m_user;
    logtest::CapturedLog m_log;
    std::wstring m_title = testsupport::UniqueName(L"GalleryMsg");
};

TEST_F(ExternalStateTest, WithoutTheProgramsKeyNothingIsWrittenOrSent)
{
    // The window is open on purpose: with a receiver present, an empty g_received proves that the
    // notice was held back.
    MessageWindow window(m_title);
    Run();
    EXPECT_EQ("<no key>", ReadValue(L"Software\\Velta", L"VeltaState"));
    EXPECT_EQ("<no key>", ReadValue(L"Software\\brenmoor\\commonauth", L"Token"));
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_BOOLEX:ERROR_SUCCESS == lResult"));
}

TEST_F(ExternalStateTest, LogoutIsWrittenTheSharedTokenClearedAndTheGalleryToldOnce)
{
    CRegKey velta, shared;
    ASSERT_EQ(ERROR_SUCCESS, velta.Create(HKEY_CURRENT_USER, L"Software\\Velta"));
    Run();  // no gallery running, no shared key yet
    EXPECT_EQ("Logout", ReadValue(L"Software\\Velta", L"VeltaState"));
    EXPECT_EQ("", ReadValue(L"Software\\brenmoor\\commonauth", L"Token")) << "created, with the value empty";
    // A missing gallery window is an ordinary case and leaves no log line.
    EXPECT_TRUE(m_log.Lines().empty());

    // Open, not Create: this relies on the first Run having made the key.
    ASSERT_EQ(ERROR_SUCCESS, shared.Open(HKEY_CURRENT_USER, L"Software\\brenmoor\\commonauth"));
    ASSERT_EQ(ERROR_SUCCESS, shared.SetStringValue(L"Token", L"shared-token"));
    MessageWindow window(m_title);
    Run();
    EXPECT_EQ("", ReadValue(L"Software\\brenmoor\\commonauth", L"Token"));
    // The test runs no message loop, so the notice must reach RecordingProc before Run returns.
    ASSERT_EQ(1u, g_received.size());
    EXPECT_EQ(window.Get(), g_received[0].hwnd);
    EXPECT_EQ(0u, g_received[0].wParam);
    EXPECT_EQ(0, g_received[0].lParam);
}

}  // namespace
