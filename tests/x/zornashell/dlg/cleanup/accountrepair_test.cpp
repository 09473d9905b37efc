// The rebind-path dialog (recreating the sync folder, logging out, leaving) and the map-file
// repair (the file system's refusal and the repaired result).
#include "dlg/account/rebindpathdlg.h"
#include "dlg/explorerdlg/compressedfixdlg.h"

#include "maintenancetest.h"
#include "support/testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using maintenancetest::Exists;
using maintenancetest::Host;
using maintenancetest::MakeFile;
using maintenancetest::ModalDriver;
using maintenancetest::Utf8;
using testing::ElementsAre;

// A hidden owner that records the commands posted to it.
class OwnerWindow : public ATL::CWindowImpl<OwnerWindow> {
public:
    BEGIN_MSG_MAP(OwnerWindow)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()
    OwnerWindow()
    {
        // The window is created in the constructor because the fixture's SetUp already needs its
        // handle. Without WS_VISIBLE it stays hidden.
        RECT rc = {0, 0, 10, 10};
        Create(nullptr, rc, L"owner", WS_POPUP);
    }
    // An ATL window object must not go away while its window lives, as the window procedure would
    // still point to it.
    ~OwnerWindow() { DestroyWindow(); }
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // The low word is the command id; the high word, a notification code, is dropped.
        commands.push_back(LOWORD(wParam));
        return 0;
    }
    std::vector<int> commands;
};

class RebindTest : public testing::Test {
protected:
    void SetUp() override
    {
        Host().Reset();
        // A known old value, so a test can tell that a failed creation left the stored folder
        // alone.
        Host().strSyncRoot = L"D:\\before\\";
        m_dlg.SetOwner(m_owner.m_hWnd);
    }
    // Runs the dialog over the missing folder; pfnStep acts once it is up.
    INT_PTR Run(const std::wstring& strMissing, std::function<void()> step)
    {
        // The step reports false until the dialog's window exists, so that it is tried again, and
        // true once it has acted.
        ModalDriver driver({[&] {
            if (!m_dlg.IsWindow())
                return false;
            step();
            return true;
        }});
        // The path travels as a raw pointer. The caller's string outlives the modal run, even when
        // it is a temporary, since that lives to the end of the calling expression.
        const INT_PTR nResult = m_dlg.DoModal(nullptr, reinterpret_cast<LPARAM>(strMissing.c_str()));
        // Commands posted to the owner may still be queued when the modal loop ends; they are
        // delivered here, before a test reads them.
        uitest_pump();
        return nResult;
    }
    static void uitest_pump()
    {
        MSG msg;
        // The null window takes messages of every window of this thread, and PM_REMOVE empties the
        // queue, so the loop ends without waiting.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
    }

    testsupport::TempFolder m_temp;
    OwnerWindow m_owner;
    CRebindPathDlg m_dlg;
};

TEST_F(RebindTest, CreateAgainMakesTheWholeTreeAndStoresItWithABackslash)
{
    // Neither "gone" nor "deeper" exists, so creating only the last folder would fail.
    const std::wstring strMissing = m_temp / L"gone\\deeper\\Tessaly\\";
    Host().nYesNoAnswer = IDYES;
    const INT_PTR nResult = Run(strMissing, [&] { m_dlg.PostMessage(WM_COMMAND, CRebindPathDlg::kCreateId); });
    EXPECT_EQ(IDOK, nResult);
    EXPECT_TRUE(Exists(strMissing));
    // The order matters: the question first, then the new root is stored, and only then the login
    // starts, which therefore finds the new folder.
    EXPECT_THAT(Host().Calls(),
                ElementsAre(L"MessageBox サーバーから再度すべてのファイルをダウンロードします。新しい同期フォルダを作成しますか？|Tessaly|50024",
                            L"SetSyncRoot " + strMissing, L"StartLogin 0 0"));
}

TEST_F(RebindTest, NoKeepsTheDialogAndAFailedCreateStoresNothing)
{
    MakeFile(m_temp / L"afile");
    const std::wstring strMissing = m_temp / L"afile\\sub";  // under a file: cannot be made
    Host().nYesNoAnswer = IDNO;
    bool bOpenAfterNo = false;
    Run(strMissing, [&] {
        // Sent, not posted: the command is fully handled when the next line looks at the dialog.
        m_dlg.SendMessage(WM_COMMAND, CRebindPathDlg::kCreateId);
        bOpenAfterNo = m_dlg.IsWindow() != FALSE;
        // The answer is turned to Yes, so the second attempt gets past the question and fails at
        // the creation itself.
        Host().nYesNoAnswer = IDYES;
        m_dlg.SendMessage(WM_COMMAND, CRebindPathDlg::kCreateId);
        // The owner's handle in lParam marks a close that comes from the main window; a WM_CLOSE
        // without it ends the program, as the next test shows.
        m_dlg.SendMessage(WM_CLOSE, 0, reinterpret_cast<LPARAM>(m_owner.m_hWnd));
    });
    EXPECT_TRUE(bOpenAfterNo);
    EXPECT_EQ(L"D:\\before\\", std::wstring(Host().strSyncRoot.GetString()));
    EXPECT_TRUE(Host().CallsStartingWith(L"SetSyncRoot").empty());
    EXPECT_TRUE(Host().CallsStartingWith(L"StartLogin").empty());
    // The question begins with other words, so this prefix matches only the failure message, shown
    // once for the one attempt that was confirmed.
    EXPECT_THAT(Host().CallsStartingWith(L"MessageBox 同期フォルダ"), testing::SizeIs(1));
    // The main window closed it: the program goes on.
    EXPECT_TRUE(m_owner.commands.empty());
}

TEST_F(RebindTest, EscapeAndTheCloseBoxEndTheProgramAndLogoutUnbinds)
{
    Run(m_temp / L"gone", [&] { m_dlg.PostMessage(WM_COMMAND, IDCANCEL); });
    Run(m_temp / L"gone", [&] { m_dlg.PostMessage(WM_CLOSE); });
    // Both ways of closing post the same command to the owner, one for each run.
    EXPECT_THAT(m_owner.commands, ElementsAre(32777, 32777));
    Run(m_temp / L"gone", [&] { m_dlg.PostMessage(WM_COMMAND, CRebindPathDlg::kLogoutId); });
    // The host's log was not cleared between the runs, so this also proves that the two closes
    // above called nothing on the host.
    EXPECT_THAT(Host().Calls(), ElementsAre(L"UnBind 1 0"));
    // Still the two from before: logging out posts no command to the owner.
    EXPECT_EQ(2u, m_owner.commands.size());
}

// Every shown control lies inside the window's client area beside the banner picture, whatever the
// dialog units come to in pixels with this machine's font (the area is the picture's, in fixed
// pixels; the controls are laid out in dialog units), and the path box leaves room for the browse
// button beside it.
TEST_F(RebindTest, ControlsLieInsideTheWindow)
{
    std::vector<std::string> outside;
    RECT rcClient = {};
    // Kept outside the step, because they are compared after the dialog is gone.
    RECT rcPath = {}, rcBrowse = {};
    Run(m_temp / L"gone", [&] {
        m_dlg.GetClientRect(&rcClient);
        for (HWND hCtrl = ::GetWindow(m_dlg, GW_CHILD); hCtrl; hCtrl = ::GetWindow(hCtrl, GW_HWNDNEXT)) {
            // The style bit is tested rather than IsWindowVisible, which would also be false for
            // every control while the dialog itself is not shown yet.
            if (!(::GetWindowLongW(hCtrl, GWL_STYLE) & WS_VISIBLE))
                continue;
            // The rectangle comes in screen coordinates and is mapped as two points into the
            // dialog's client area, where the banner and the controls are laid out.
            RECT rc = {};
            ::GetWindowRect(hCtrl, &rc);
            ::MapWindowPoints(nullptr, m_dlg, reinterpret_cast<POINT*>(&rc), 2);
            if (::GetDlgCtrlID(hCtrl) == CRebindPathDlg::kPathId)
                rcPath = rc;
            if (::GetDlgCtrlID(hCtrl) == CRebindPathDlg::kBrowseId)
                rcBrowse = rc;
            // Right and bottom are exclusive: in a client area 400 wide, a control ending at 400
            // still fits and one ending at 401 does not.
            if (rc.left < 0 || rc.top < 0 || rc.right > rcClient.right || rc.bottom > rcClient.bottom)
                outside.push_back(std::to_string(::GetDlgCtrlID(hCtrl)) + " at " + std::to_string(rc.left) + "," +
                                  std::to_string(rc.top) + ".." + std::to_string(rc.right) + "," +
                                  std::to_string(rc.bottom));
        }
        m_dlg.PostMessage(WM_CLOSE, 0, reinterpret_cast<LPARAM>(m_owner.m_hWnd));
    });
    EXPECT_THAT(outside, testing::IsEmpty()) << "client area " << rcClient.right << "x" << rcClient.bottom;
    // If neither control was found, both rectangles are still zero and 0 < 0 fails the test.
    EXPECT_LT(rcPath.right, rcBrowse.left);
}

class RepairTest : public testing::Test {
protected:
    void SetUp() override { Host().Reset(); }
    testsupport::TempFolder m_temp;
    CCompressedFixDlg m_dlg;
};

TEST_F(RepairTest, TheFileSystemsRefusalIsShownAndTheButtonsComeBack)
{
    const std::wstring strImage = m_temp / L"map.img";
    MakeFile(strImage, 4096);
    bool bDisabledWhileBusy = false;
    bool bEnabledAfter = false;
    int nCalls = 0;
    // The first attempt goes to the file system (which may refuse the request here); the second
    // reports a full volume.
    m_dlg.SetDecompressProc([&](LPCWSTR szPath, DWORD* pdwError) {
        // The count tells the attempts apart: call 1 runs the real function, and later calls
        // report the full disk.
        if (++nCalls == 1)
            return DecompressFile(szPath, pdwError);
        *pdwError = ERROR_DISK_FULL;
        return E_FAIL;
    });
    // The steps start the repair, wait for its message or for the dialog's end, try again, wait
    // for the second message, and cancel. The button is read right after the command returns,
    // while the repair is still going on.
    ModalDriver driver({[&] {
                            if (!m_dlg.IsWindow())
                                return false;
                            m_dlg.SendMessage(WM_COMMAND, CCompressedFixDlg::kRepairId);
                            bDisabledWhileBusy = !m_dlg.GetDlgItem(CCompressedFixDlg::kRepairId).IsWindowEnabled();
                            return true;
                        },
                        [&] { return !Host().Calls().empty() || !m_dlg.IsWindow(); },
                        [&] {
                            // A first attempt that succeeded has already closed the dialog, so
                            // there is nothing left to press.
                            if (!m_dlg.IsWindow())
                                return true;
                            bEnabledAfter = m_dlg.GetDlgItem(CCompressedFixDlg::kRepairId).IsWindowEnabled() != FALSE;
                            // Without this the next wait would be satisfied by the first message,
                            // and the final comparison would see two messages instead of one.
                            Host().ClearCalls();
                            m_dlg.SendMessage(WM_COMMAND, CCompressedFixDlg::kRepairId);
                            return true;
                        },
                        [&] { return !Host().Calls().empty(); },
                        [&] {
                            m_dlg.PostMessage(WM_COMMAND, IDCANCEL);
                            return true;
                        }});
    const INT_PTR nResult = m_dlg.DoModal(nullptr, reinterpret_cast<LPARAM>(strImage.c_str()));
    EXPECT_TRUE(bDisabledWhileBusy);
    // Whether the first attempt succeeds depends on the volume that holds the temporary folder, so
    // both outcomes are accepted.
    if (nResult == CCompressedFixDlg::kRepairedResult) {
        // The file system accepted the request: the dialog ended at once.
        EXPECT_EQ(1, nCalls);
        return;
    }
    EXPECT_TRUE(bEnabledAfter);
    EXPECT_EQ(IDCANCEL, nResult);
    EXPECT_EQ(2, nCalls);
    // The message names the drive: the first three characters of a path such as C:\x\map.img are
    // C:\.
    const std::wstring strRoot = strImage.substr(0, 3);
    EXPECT_THAT(Host().Calls(),
                ElementsAre(L"MessageBox " + strRoot +
                            L"Tessaly空き領域が不足しているため、修復できません。200MB以上の空き領域を確保した後、再度お試しください。|Tessaly|0"));
}

TEST_F(RepairTest, ASuccessEndsWithTheRepairedResultAndAMissingFileSaysNothing)
{
    // The replacement succeeds without touching the path, so the dialog's ending is tested apart
    // from the file system.
    m_dlg.SetDecompressProc([](LPCWSTR, DWORD* pdwError) {
        *pdwError = 0;
        return S_OK;
    });
    ModalDriver driver({[&] {
        if (!m_dlg.IsWindow())
            return false;
        m_dlg.SendMessage(WM_COMMAND, CCompressedFixDlg::kRepairId);
        return true;
    }});
    // This file is never created. The dialog run does not notice, but the real function called
    // below must report it.
    const std::wstring strImage = m_temp / L"missing.img";
    EXPECT_EQ(CCompressedFixDlg::kRepairedResult, m_dlg.DoModal(nullptr, reinterpret_cast<LPARAM>(strImage.c_str())));

    DWORD dwError = 0;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), DecompressFile(strImage.c_str(), &dwError));
    // Neither the successful repair nor the direct call on the missing file showed a message.
    EXPECT_TRUE(Host().Calls().empty());
}

}  // namespace
