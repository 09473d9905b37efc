// The virtual-drive page's view and actions against the engine stand-in: the labels for each disk
// kind and token state, the delete (only a disk image, after the log-out), and the engine calls
// around the password wizard and the conversion dialog, which the tests close at once.
#include "dlg/optiondlg/diskpageactions.h"

#include "enginesession.h"
#include "modalrun.h"

#include "support/testsupport.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Callback for EnumThreadWindows: lParam carries the address of the HWND to fill. TRUE goes on to
// the next window; FALSE ends the enumeration at the first match.
BOOL CALLBACK FindDialog(HWND hWnd, LPARAM lParam)
{
    wchar_t szClass[16] = {};
    ::GetClassNameW(hWnd, szClass, 16);
    // "#32770" is the window class of system dialogs. A modal dialog disables its owner while it
    // is open, so skipping disabled windows picks the innermost dialog rather than one waiting
    // behind it.
    if (wcscmp(szClass, L"#32770") != 0 || !::IsWindowEnabled(hWnd))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

// The modal dialog of this thread (an enabled dialog window), shown or not.
HWND ThreadDialog()
{
    // Stays null when no window matches. EnumThreadWindows also returns FALSE when the callback
    // stops it, so the handle, not the return value, tells whether a dialog was found.
    HWND hFound = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

// Runs again at each tick until the timer is killed, so a tick before the dialog exists does
// nothing and a second dialog opened by the same call is closed too. The message is posted, so the
// dialog handles it from its own loop after this callback has returned.
void CALLBACK CloseThreadDialog(HWND, UINT, UINT_PTR, DWORD)
{
    if (HWND hDlg = ThreadDialog())
        ::PostMessageW(hDlg, WM_CLOSE, 0, 0);
}

// Calls fn while a timer of the thread closes the modal dialog that the call opens.
void CloseTheDialogOf(const std::function<void()>& fn)
{
    // Without a window, SetTimer ignores the id passed in and returns a new one, which KillTimer
    // needs. Any message loop of the thread dispatches the tick, including the one inside a modal
    // dialog.
    const UINT_PTR idTimer = ::SetTimer(nullptr, 0, 50, CloseThreadDialog);
    fn();
    ::KillTimer(nullptr, idTimer);
}

class DiskPageActionsTest : public ::testing::Test {
protected:
    // replies holds the inner members of the "replies" object, for example "UnBind": {"hr":
    // "E_FAIL"}; empty leaves that object empty. A failed ASSERT here leaves only this helper, and
    // the test goes on.
    void Start(bool bLoggedIn, const std::string& replies = "")
    {
        // Drops the old session first; with the next line alone, the new session would be built
        // while the old one still existed.
        m_session.reset();
        m_session.reset(new EngineSession(R"({"account": {"userId": "10001", "loggedIn": )" +
                                          std::string(bLoggedIn ? "true" : "false") + R"(, "diskImagePath": )" +
                                          Quoted(m_image) + R"(}, "replies": {)" + replies + "}}"));
        ASSERT_EQ(S_OK, m_session->Bind());
    }
    // Gives the text as a JSON string with its quotes; the writer escapes the backslashes of a
    // Windows path, which would otherwise break the configuration.
    static std::string Quoted(const std::wstring& text)
    {
        std::string quoted = Json::FastWriter().write(Json::Value(logtest::Utf8(text.c_str())));
        quoted.pop_back();  // the writer's line feed
        return quoted;
    }
    std::vector<std::string> Names() const { return m_session->Names("adapter"); }
    // Keeps the order and the repeats of names; keep serves only as a set. Comparing the result
    // with a list therefore checks both the sequence and the number of those calls.
    static std::vector<std::string> Only(const std::vector<std::string>& names, const std::vector<std::string>& keep)
    {
        std::vector<std::string> out;
        for (const std::string& name : names)
            if (std::find(keep.begin(), keep.end(), name) != keep.end())
                out.push_back(name);
        return out;
    }

    testsupport::UserKeyOverride m_key;
    // Must stay declared before m_image, whose initializer uses it. Members are destroyed in
    // reverse, so the session goes before the folder and the key override.
    testsupport::TempFolder m_temp;
    std::wstring m_image = m_temp / L"demo.vdi";
    std::unique_ptr<EngineSession> m_session;
};

TEST_F(DiskPageActionsTest, TheLabelsFollowTheDiskKindAndTheToken)
{
    HANDLE h = CreateFileW(m_image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    // 1,610,612,736 bytes divided by 1024 * 1024 * 1024 gives the 1.5 expected in the size label.
    size.QuadPart = 3 * 512LL * 1024 * 1024;  // 1.5 GB
    SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
    // Extends the file to the pointer set above, so the size is reached without writing any data.
    SetEndOfFile(h);
    CloseHandle(h);
    struct Case {
        DWORD dwDiskType;
        const wchar_t* token;
        bool unencrypted;
    };
    // Type 1 counts as unencrypted with an empty token. Type 2 depends on the token: empty means
    // encrypted, "token-1" gives the same view as type 1.
    const Case cases[] = {{1, L"", true}, {2, L"", false}, {2, L"token-1", true}};
    Start(true);
    for (const Case& c : cases) {
        SetRegDword(L"DiskType", c.dwDiskType);
        SetRegToken(c.token);
        const DiskPageView view = ReadDiskPageView(m_session->Gateway());
        EXPECT_EQ(m_image, std::wstring(view.strDiskPath));
        EXPECT_EQ(c.unencrypted, view.bUnencrypted) << c.dwDiskType;
        EXPECT_EQ(std::wstring(c.unencrypted ? L"<a>パスワード設定</a>" : L"<a>パスワード変更</a>"),
                  std::wstring(view.strPasswordLink));
        EXPECT_EQ(!c.unencrypted, view.bShowRemoveLink);
        EXPECT_EQ(c.unencrypted ? kDiskActionSetPassword : kDiskActionChangePassword, PasswordLinkAction(view));
        EXPECT_NE(-1, view.strSizeLabel.Find(L"(1.5 G)")) << logtest::Utf8(view.strSizeLabel);
    }
    // The image file and its configured path are still there; only the login is missing, and that
    // alone must empty the path and bring the size to 0.0.
    Start(false);
    const DiskPageView none = ReadDiskPageView(m_session->Gateway());
    EXPECT_TRUE(none.strDiskPath.IsEmpty());
    EXPECT_NE(-1, none.strSizeLabel.Find(L"(0.0 G)"));
}

TEST_F(DiskPageActionsTest, DeleteLogsOutThenDeletesOnlyADiskImage)
{
    Start(true);
    const std::wstring other = m_temp / L"notes.txt";
    // Both files really exist, so the refusal below is due to the kind of file and not to a
    // missing path.
    for (const std::wstring& path : {m_image, other}) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
    }
    EXPECT_EQ(E_INVALIDARG, DeleteVirtualDisk(m_session->Gateway(), other.c_str()));
    EXPECT_TRUE(Exists(other));
    // The path is refused before the log-out: a wrong file must not cost the user the session.
    EXPECT_TRUE(Only(Names(), {"UnBind"}).empty());

    EXPECT_EQ(S_OK, DeleteVirtualDisk(m_session->Gateway(), m_image.c_str()));
    EXPECT_FALSE(Exists(m_image));
    EXPECT_EQ(std::vector<std::string>{"UnBind"}, Only(Names(), {"UnBind"}));

    // A failed log-out keeps the image.
    Start(true, R"("UnBind": {"hr": "E_FAIL"})");
    // The successful delete above removed the image, so it is made again for the failing case.
    HANDLE h = CreateFileW(m_image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    EXPECT_TRUE(FAILED(DeleteVirtualDisk(m_session->Gateway(), m_image.c_str())));
    EXPECT_TRUE(Exists(m_image));
}

TEST_F(DiskPageActionsTest, ThePasswordWizardAndTheConversionRunBetweenLogOutAndLogIn)
{
    Start(true);
    CloseTheDialogOf([&] { RunDiskAction(m_session->Gateway(), kDiskActionChangePassword, m_image.c_str(), L"10001"); });
    // Serves as filter and as expectation: other engine calls are ignored, while a missing,
    // repeated or reordered one of these fails the test.
    const std::vector<std::string> order = {"UnBind", "EnableContextMenu", "SetCurState", "StartLogin",
                                            "OnSyncRootChanged"};
    EXPECT_EQ(order, Only(Names(), order));

    Start(true, R"("MountVirtualDisk": {"hr": "0x80000016"})");
    CloseTheDialogOf([&] { RunDiskAction(m_session->Gateway(), kDiskActionConvert, m_image.c_str(), L"10001"); });
    // The mount is tried once, after the log-out, and its failure does not stop the steps that ask
    // for the login again.
    const std::vector<std::string> convert = {"UnBind", "EnableContextMenu", "MountVirtualDisk", "SetCurState",
                                              "StartLogin", "OnSyncRootChanged"};
    EXPECT_EQ(convert, Only(Names(), convert));
}

// A disk made without a password opens for the conversion on a machine that has no installation
// value for the default password: the delivered one is used.
TEST_F(DiskPageActionsTest, TheConversionMountsWithTheDeliveredDefaultPassword)
{
    Start(true, R"("MountVirtualDisk": {"root": )" + Quoted(m_temp.Path()) +
                    R"(, "password": "{9C2D7A10-5BF8-4E63-A7D0-2E8B95F4C61A}"})");
    CloseTheDialogOf([&] { RunDiskAction(m_session->Gateway(), kDiskActionConvert, m_image.c_str(), L"10001"); });
    // Collects every mount call, so the count below also rules out a second attempt with another
    // password.
    std::vector<Json::Value> mounts;
    for (const Json::Value& call : m_session->Calls("adapter"))
        if (call["name"] == "MountVirtualDisk")
            mounts.push_back(call);
    ASSERT_EQ(1u, mounts.size());
    EXPECT_EQ("0x00000000", mounts[0]["hr"].asString()) << "not the wrong-password answer";
}

}  // namespace
