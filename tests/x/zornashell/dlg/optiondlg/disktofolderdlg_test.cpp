// The change from a virtual disk to a plain folder, run modally against the engine stand-in with
// temp folders for the mounted drive and the target: the pages in their order, the messages that
// refuse a step, the end of a complete and of a short copy, and the login asked for again after
// every end.
#include "dlg/optiondlg/disktofolderdlg.h"

#include "enginesession.h"
#include "modalrun.h"

#include "common/filehlper.h"
#include "support/testsupport.h"
#include "threadmanage/threadmanage.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using testsupport::TempFolder;

namespace {

// The size count and the copy run on the process's pool, as in the program.
class PoolEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test, and TearDown once after the last. g_pool registers the
    // environment during static initialization, ahead of RUN_ALL_TESTS as GoogleTest requires;
    // GoogleTest then owns and deletes the object.
    void SetUp() override { CThreadManage::Instance().Init(2); }
    void TearDown() override { CThreadManage::Instance().TerminateAll(); }
};
::testing::Environment* const g_pool = ::testing::AddGlobalTestEnvironment(new PoolEnvironment);

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Replaces an existing file; zero bytes leaves an empty one. A failed ASSERT returns from this
// helper only, so the calling test continues.
void MakeFile(const std::wstring& path, size_t nBytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::string bytes(nBytes, 'x');
    DWORD dwWritten = 0;
    if (nBytes)
        WriteFile(h, bytes.data(), static_cast<DWORD>(nBytes), &dwWritten, nullptr);
    CloseHandle(h);
}

// False for a page whose window was not created. IsWindowVisible also requires the parent windows
// to be visible, so these checks depend on Run showing the dialog before the script.
bool Visible(HWND hWnd) { return ::IsWindow(hWnd) && ::IsWindowVisible(hWnd); }

class DiskToFolderDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing backslash makes the folder look like a drive root, so names are appended to
        // it directly, as in m_drive + L"docs".
        m_drive = m_temp / L"drive\\";
        // Only the path is set; the folder is not created, so a test can tell whether the
        // conversion made it.
        m_target = m_temp / L"target";
        m_image = m_temp / L"disk.vdi";
        CreateDirectoryW(m_drive.c_str(), nullptr);
        CreateDirectoryW((m_drive + L"docs").c_str(), nullptr);
        MakeFile(m_drive + L"docs\\a.txt", 100);
        MakeFile(m_image, 10);
    }
    void Start(const std::string& replies = "")
    {
        m_session.reset();
        m_session.reset(new EngineSession(R"({"account": {"userId": "10001"}, "replies": {)" + replies + "}}"));
        ASSERT_EQ(S_OK, m_session->Bind());
    }
    // Runs the dialog with the script; the messages and tips shown are kept.
    INT_PTR Run(CDiskToFolderDlg& dlg, std::function<void()> script)
    {
        // The same user id as in the account that Start configures; it returns as the first part
        // of the HistoryBindPath value.
        dlg.SetDiskInfo(m_image.c_str(), L"10001");
        DtfMessageSinks sinks;
        // Messages and their lines are collected over all runs of a test and are not cleared
        // between dialogs, so a count covers everything shown up to that point.
        sinks.fnMessage = [this](HWND, const CString& strText, const std::vector<CString>& vecLines) {
            m_messages.push_back(std::wstring(strText));
            for (const CString& strLine : vecLines)
                m_lines.push_back(std::wstring(strLine));
        };
        sinks.fnTip = [this](HWND, const CString& strText) { m_tips.push_back(std::wstring(strText)); };
        dlg.SetMessageSinks(sinks);
        // A script may leave the dialog open: the WM_CLOSE posted after it then ends the modal
        // loop. One that has already ended the dialog, by a button for instance, skips this.
        return modalrun::Run(dlg, [&dlg, script] {
            dlg.ShowWindow(SW_SHOWNORMAL);  // the dialog loop would, once its queue is empty
            script();
            if (dlg.IsWindow())
                ::PostMessageW(dlg, WM_CLOSE, 0, 0);
        });
    }
    // Waits for the size count, chooses the target and presses Next.
    static void ChooseAndGo(CDiskToFolderDlg& dlg, const std::wstring& target)
    {
        // If the count does not end in time, the ASSERT leaves only this helper: no folder is
        // chosen, Next is not pressed, and the script goes on.
        ASSERT_TRUE(modalrun::PumpUntil([&] { return !dlg.FolderPage().IsCounting(); }));
        // The answer of ChooseFolder is not looked at here; a refusal shows up in the collected
        // messages instead.
        dlg.FolderPage().ChooseFolder(target.c_str());
        ::SendMessageW(dlg.FolderPage(), WM_COMMAND, CBindFolderDlg::kNext, 0);
    }
    std::vector<std::string> Names() const { return m_session->Names("adapter"); }
    // The engine calls after the first one of szFirst, in order.
    std::vector<std::string> NamesFrom(const char* szFirst) const
    {
        // A local copy keeps both iterators in one vector. If szFirst was not called, find gives
        // the end and the result is empty.
        std::vector<std::string> names = Names();
        auto it = std::find(names.begin(), names.end(), szFirst);
        return std::vector<std::string>(it, names.end());
    }

    testsupport::UserKeyOverride m_key;
    // Declared before m_session, so the session is destroyed while the folder object still exists.
    TempFolder m_temp;
    std::wstring m_drive;
    std::wstring m_target;
    std::wstring m_image;
    std::unique_ptr<EngineSession> m_session;
    std::vector<std::wstring> m_messages;
    std::vector<std::wstring> m_lines;
    std::vector<std::wstring> m_tips;
};

TEST_F(DiskToFolderDlgTest, ACompleteCopyEndsWithTheImageGoneAndTheLoginAskedForAgain)
{
    Start();
    CDiskToFolderDlg dlg(m_session->Gateway());
    // Naming the drive directly takes the place of a mount, so the dialog opens on the folder page
    // and not on the password page.
    dlg.m_strDrive = m_drive.c_str();
    bool bFinished = false;
    const INT_PTR nResult = Run(dlg, [&] {
        EXPECT_TRUE(Visible(dlg.FolderPage()));
        EXPECT_FALSE(Visible(dlg.PasswordPage()));
        ChooseAndGo(dlg, m_target);
        // The copy runs on the pool while this keeps pumping the dialog's messages; the outcome is
        // kept and checked after the run.
        bFinished = modalrun::PumpUntil([&] { return dlg.IsConvertFinished() != FALSE; });
        EXPECT_TRUE(Visible(dlg.FinishedPage()));
        ::SendMessageW(dlg.FinishedPage(), WM_COMMAND, CMoveFilsFinishedDlg::kRelogin, 0);
    });
    EXPECT_TRUE(bFinished);
    // Cancel on the folder page and the close box give 1 as well, so only GetOutcome tells a
    // conversion from an abandoned one.
    EXPECT_EQ(1, nResult);
    EXPECT_EQ(CDiskConversion::kConverted, dlg.GetOutcome());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(Exists(m_image));
    EXPECT_TRUE(Exists(m_target + L"\\docs\\a.txt"));
    // The parts are the user id, the target with a backslash added at its end, and "f", separated
    // by bars.
    EXPECT_EQ(L"10001|" + m_target + L"\\|f", std::wstring(GetRegString(L"HistoryBindPath", L"", FALSE)));
    // Compares everything from the unmount to the end of the log: a further engine call after it
    // fails the test, while earlier calls are left out.
    const std::vector<std::string> tail = NamesFrom("UnmountVirtualDisk");
    const std::vector<std::string> expected = {"UnmountVirtualDisk", "ReportAction", "SetCurState", "StartLogin",
                                               "OnSyncRootChanged"};
    EXPECT_EQ(expected, tail);
}

TEST_F(DiskToFolderDlgTest, AShortCopyKeepsTheImageAndNamesTheFile)
{
    Start();
    CreateDirectoryW(m_target.c_str(), nullptr);
    CreateDirectoryW((m_target + L"\\docs").c_str(), nullptr);
    // The target already has a docs\a.txt of 1 byte where the drive has 100 bytes, and this clash
    // is what makes the copy end incomplete.
    MakeFile(m_target + L"\\docs\\a.txt", 1);
    CDiskToFolderDlg dlg(m_session->Gateway());
    dlg.m_strDrive = m_drive.c_str();
    Run(dlg, [&] {
        ChooseAndGo(dlg, m_target);
        // No button is pressed afterwards; the WM_CLOSE from Run ends the dialog.
        EXPECT_TRUE(modalrun::PumpUntil([&] { return dlg.IsConvertFinished() != FALSE; }));
    });
    EXPECT_EQ(CDiskConversion::kIncomplete, dlg.GetOutcome());
    EXPECT_TRUE(Exists(m_image));
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ(std::wstring(LoadResString(10135)), m_messages[0]);
    // The line names the file by its path on the mounted drive, not by the one in the target.
    EXPECT_EQ(std::vector<std::wstring>{m_drive + L"docs\\a.txt"}, m_lines);
    // An incomplete conversion must not record the target as the bound folder.
    EXPECT_EQ(L"", std::wstring(GetRegString(L"HistoryBindPath", L"", FALSE)));
}

TEST_F(DiskToFolderDlgTest, TheFolderPageRefusesWhatWouldLoseFiles)
{
    Start();
    CDiskToFolderDlg dlg(m_session->Gateway());
    dlg.m_strDrive = m_drive.c_str();
    const INT_PTR nResult = Run(dlg, [&] {
        ASSERT_TRUE(modalrun::PumpUntil([&] { return !dlg.FolderPage().IsCounting(); }));
        CBindFolderDlg& page = dlg.FolderPage();
        // On the mounted drive itself, or a drive root: refused with a message.
        EXPECT_FALSE(page.ChooseFolder((m_drive + L"docs").c_str()));
        EXPECT_FALSE(page.ChooseFolder(L"D:\\"));
        // A drive without free space: Next names the drive and goes no further.
        EXPECT_TRUE(page.ChooseFolder(L"Q:\\nowhere"));
        ::SendMessageW(page, WM_COMMAND, CBindFolderDlg::kNext, 0);
        // ChooseFolder accepted this path, so the free space is checked only by Next, and the page
        // stays for another choice.
        EXPECT_TRUE(Visible(page));
        ::SendMessageW(page, WM_COMMAND, CBindFolderDlg::kCancel, 0);
    });
    EXPECT_EQ(1, nResult);
    // One message for each refusal, in the order of the steps above.
    ASSERT_EQ(3u, m_messages.size());
    EXPECT_EQ(std::wstring(LoadResString(10132)), m_messages[0]);
    EXPECT_EQ(std::wstring(LoadResString(811)), m_messages[1]);
    CString strShort;
    strShort.Format(LoadResString(10027), L"Q:\\");
    EXPECT_EQ(std::wstring(strShort), m_messages[2]);
    EXPECT_TRUE(Exists(m_image));
    EXPECT_FALSE(Exists(m_target));
}

TEST_F(DiskToFolderDlgTest, AnEmptyDriveAndClosingDuringTheCountChangeNothing)
{
    Start();
    const std::wstring empty = m_temp / L"empty\\";
    CreateDirectoryW(empty.c_str(), nullptr);
    CDiskToFolderDlg dlg(m_session->Gateway());
    // The target is a valid choice here, so the one message can only come from the drive having no
    // files.
    dlg.m_strDrive = empty.c_str();
    Run(dlg, [&] { ChooseAndGo(dlg, m_target); });
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ(std::wstring(LoadResString(10134)), m_messages[0]);

    // Closed at once: the count is stopped and waited for; the login is asked for again.
    CDiskToFolderDlg closed(m_session->Gateway());
    closed.m_strDrive = m_drive.c_str();
    // Does not wait for the count as ChooseAndGo does, so the close may arrive while the pool is
    // still counting.
    EXPECT_EQ(1, Run(closed, [&] { ::SendMessageW(closed, WM_CLOSE, 0, 0); }));
    EXPECT_TRUE(Exists(m_image));
    const std::vector<std::string> names = Names();
    // Both dialogs ran in the same session: one login request for each of them.
    EXPECT_EQ(2, std::count(names.begin(), names.end(), std::string("StartLogin")));
}

TEST_F(DiskToFolderDlgTest, ThePasswordPageMountsTheDiskBeforeTheFolderPage)
{
    Json::Value mount;
    mount["password"] = "pass-1";
    mount["root"] = logtest::Utf8(m_drive.c_str());
    Start(R"("MountVirtualDisk": )" + Json::FastWriter().write(mount));
    CDiskToFolderDlg dlg(m_session->Gateway());
    // m_strDrive is left unset on purpose: the successful mount must fill it with the root from
    // the reply, which is checked further down.
    dlg.m_bNeedPassword = TRUE;
    const INT_PTR nResult = Run(dlg, [&] {
        EXPECT_TRUE(Visible(dlg.PasswordPage()));
        EXPECT_FALSE(Visible(dlg.FolderPage()));
        ::SendMessageW(dlg.PasswordPage(), WM_COMMAND, CDiskPassWordDlg::kNext, 0);
        ::SetDlgItemTextW(dlg.PasswordPage(), CDiskPassWordDlg::kPassword, L"wrong");
        ::SendMessageW(dlg.PasswordPage(), WM_COMMAND, CDiskPassWordDlg::kNext, 0);
        // Still on this page after two refused tries, first with an empty box and then with a
        // wrong password.
        EXPECT_TRUE(Visible(dlg.PasswordPage()));
        ::SetDlgItemTextW(dlg.PasswordPage(), CDiskPassWordDlg::kPassword, L"pass-1");
        ::SendMessageW(dlg.PasswordPage(), WM_COMMAND, CDiskPassWordDlg::kNext, 0);
        EXPECT_TRUE(Visible(dlg.FolderPage()));
        EXPECT_FALSE(Visible(dlg.PasswordPage()));
        EXPECT_EQ(m_drive, std::wstring(dlg.m_strDrive));
        ::SendMessageW(dlg.FolderPage(), WM_COMMAND, CBindFolderDlg::kCancel, 0);
    });
    EXPECT_EQ(1, nResult);
    // In the order of the tries: 342 for the empty password, 341 for the wrong one.
    const std::vector<std::wstring> tips = {std::wstring(LoadResString(342)), std::wstring(LoadResString(341))};
    EXPECT_EQ(tips, m_tips);
    const std::vector<std::string> names = Names();
    // Next was pressed three times but the engine was called twice, since an empty password is
    // refused before any mount.
    EXPECT_EQ(2, std::count(names.begin(), names.end(), std::string("MountVirtualDisk")));

    // Cancel on the password page ends with 2.
    CDiskToFolderDlg cancelled(m_session->Gateway());
    cancelled.m_bNeedPassword = TRUE;
    // The different result separates leaving before any mount from the 1 that cancelling on the
    // folder page gives.
    EXPECT_EQ(2, Run(cancelled, [&] {
                  ::SendMessageW(cancelled.PasswordPage(), WM_COMMAND, CDiskPassWordDlg::kCancel, 0);
              }));
}

}  // namespace
