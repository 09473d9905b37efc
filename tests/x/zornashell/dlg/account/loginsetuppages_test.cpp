// The login wizard's sync-folder and virtual-disk pages as the user meets them: real page windows
// under a test frame, the login model on the engine stand-in, drives of the test's own, and a
// navigator that records where the pages send the wizard.
#include "ctrl/dlgfontscaler.h"
#include "dlg/account/loginbindpathpage2.h"
#include "dlg/account/logincreatevdpage.h"
#include "dlg/account/loginfinishpage.h"
#include "dlg/account/loginopenvdpage.h"
#include "dlg/account/loginselectsyncpage.h"
#include "dlg/account/loginsetuppages.h"
#include "dlg/account/loginvdpathpage.h"

#include "fakedrives.h"
#include "balloonrecorder.h"
#include "fakenavigator.h"
#include "loginmodeltest.h"
#include "support/uitest.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <atlbase.h>
#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

using namespace logintest;

namespace {

// The default password of a disk made without one, as the program is delivered (no installation
// value is written: the tests run as a machine without one).
const char kDelivered[] = "{9C2D7A10-5BF8-4E63-A7D0-2E8B95F4C61A}";

// Expected texts are loaded from the string resources by id, so a test compares a page with its
// resource and not with a copy of the wording.
std::string Text(UINT nId) { return U(LoadResString(nId)); }
// The resource itself is the format string, so nId must name a text with a single placeholder that
// takes a wide string.
std::string Formatted(UINT nId, LPCWSTR szArg)
{
    CString text;
    text.Format(LoadResString(nId), szArg);
    return U(text);
}

// The pages' message boxes: the texts asked, answered from a queue (IDOK when it is empty).
std::vector<std::string> g_boxes;
// Taken from the front, one answer per box. SetUp empties the queue, and a test that leaves it
// empty gets IDOK each time.
std::deque<int> g_answers;
int RecordBox(HWND, LPCWSTR szText, UINT)
{
    g_boxes.push_back(U(CString(szText)));
    if (g_answers.empty())
        return IDOK;
    const int nAnswer = g_answers.front();
    g_answers.pop_front();
    return nAnswer;
}

// The shell's Explorer, recorded.
std::vector<std::string> g_opened;
// Nothing is launched: the file argument is noted and the call reports success.
HINSTANCE WINAPI RecordOpen(HWND, LPCWSTR, LPCWSTR szFile, LPCWSTR, LPCWSTR, INT)
{
    g_opened.push_back(U(CString(szFile)));
    // ShellExecute signals success with a value above 32, so 42 reads as a successful start.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}
// Answers that no window shows the folder, so opening a folder has to go through RecordOpen, where
// the test can see it.
HRESULT NoFolderWindow(LPCITEMIDLIST, HWND* phWnd)
{
    *phWnd = nullptr;
    return S_FALSE;
}

// Set it before the page is opened. SetUp puts it back to TRUE, since a global outlives the single
// test.
BOOL g_bAdmin = TRUE;
// The return value says that the check itself worked; the answer about the membership travels
// through pbMember.
BOOL AdminMembership(PSID, BOOL* pbMember)
{
    *pbMember = g_bAdmin;
    return TRUE;
}

// A visible top-level window of this thread of the class other than hNot.
HWND FindThreadWindow(LPCWSTR szClass, HWND hNot)
{
    // The callback must be a lambda without captures to convert to a plain function pointer, so
    // the search data and the result travel through LPARAM.
    struct Search {
        LPCWSTR szClass;
        HWND hNot, hFound;
    } search = {szClass, hNot, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND hWnd, LPARAM lParam) -> BOOL {
        auto* pSearch = reinterpret_cast<Search*>(lParam);
        WCHAR szClassName[64] = {};
        ::GetClassNameW(hWnd, szClassName, 64);
        // The comparison ignores case. Hidden windows are skipped, so a dialog counts from the
        // moment it is on the screen.
        if (hWnd == pSearch->hNot || !::IsWindowVisible(hWnd) || lstrcmpiW(szClassName, pSearch->szClass) != 0)
            return TRUE;
        pSearch->hFound = hWnd;
        // FALSE ends the enumeration, so the first match is kept; without a match hFound stays
        // null.
        return FALSE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The first descendant of the class.
HWND FindDescendant(HWND hParent, LPCWSTR szClass)
{
    // FindWindowExW sees direct children only, hence the recursion. The walk is depth first: a
    // child is compared, then everything below it, then its next sibling.
    for (HWND hChild = ::FindWindowExW(hParent, nullptr, nullptr, nullptr); hChild;
         hChild = ::FindWindowExW(hParent, hChild, nullptr, nullptr)) {
        WCHAR szClassName[64] = {};
        ::GetClassNameW(hChild, szClassName, 64);
        if (lstrcmpiW(szClassName, szClass) == 0)
            return hChild;
        if (HWND hFound = FindDescendant(hChild, szClass))
            return hFound;
    }
    return nullptr;
}

// Called by a thread timer until it answers true.
std::function<bool()> g_poll;
// A timer without a window is served by whichever message loop runs on the thread, including the
// modal loop of a dialog, which is how a test acts while a click is still blocked.
void CALLBACK PollTimer(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    // Calling an empty std::function throws, so the check also covers a tick that arrives after
    // g_poll was cleared.
    if (g_poll && g_poll()) {
        ::KillTimer(nullptr, idTimer);
        g_poll = nullptr;
    }
}

// The largest number of children of one top-level item of the tree.
int MostChildren(HWND hTree)
{
    // Only the second level is counted. An empty tree gives 0; a tree with the one top item Docs
    // holding A, B and C gives 3.
    int nMost = 0;
    for (HTREEITEM hItem = TreeView_GetRoot(hTree); hItem; hItem = TreeView_GetNextSibling(hTree, hItem)) {
        int nChildren = 0;
        for (HTREEITEM hChild = TreeView_GetChild(hTree, hItem); hChild; hChild = TreeView_GetNextSibling(hTree, hChild))
            ++nChildren;
        nMost = std::max(nMost, nChildren);
    }
    return nMost;
}

// Installs the recorders before a test makes a page and takes them out afterwards. Page(),
// Control(), Click() and the other helpers work on m_page, so they need Open() first.
class SetupPageTest : public LoginModelTest {
protected:
    void SetUp() override
    {
        // Starts from the system's functions and replaces the two that would reach Explorer.
        // SetExplorerShell gets the address of m_shell, which is therefore a member and stays
        // alive until TearDown resets the pointer.
        m_shell = ExplorerShell::System();
        m_shell.pfnShellExecute = RecordOpen;
        m_shell.pfnFindFolderWindow = NoFolderWindow;
        SetExplorerShell(&m_shell);
        wizardpage::SetPageMessageBox(RecordBox);
        SetAdminMembershipCheck(AdminMembership);
        // The globals keep their values from one test to the next, so each test starts from
        // cleared lists and as an administrator.
        g_bAdmin = TRUE;
        g_boxes.clear();
        g_answers.clear();
        g_opened.clear();
        // Made without WS_VISIBLE; Open() shows it once the page has its navigator and its size.
        m_hFrame = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 560, 460, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_hFrame);
    }
    void TearDown() override
    {
        // Messages still queued are handled while the frame exists and the recorders are in place;
        // the order below then removes the windows before the hooks.
        uitest::PumpMessages();
        ::DestroyWindow(m_hFrame);
        wizardpage::SetPageMessageBox(nullptr);
        SetAdminMembershipCheck(nullptr);
        SetExplorerShell(nullptr);
        LoginModelTest::TearDown();
    }
    // The wizard's way: the page made by the factory as a child of the frame, given the navigator,
    // sized to the frame and shown.
    template <class TPage>
    TPage& Open(LoginPageId id)
    {
        // The cast at the end is unchecked, so TPage must be the class the factory makes for id.
        // Opening again replaces m_page, which ends the life of the page returned before.
        m_page = CreateLoginSetupPage(id, m_hFrame);
        EXPECT_TRUE(m_page && ::IsWindow(m_page->GetHWND()));
        EXPECT_FALSE(::IsWindowVisible(m_page->GetHWND())) << "made hidden";
        // A new navigator for each opening, so the recorded pages and closes start empty even
        // where a test opens a page once per case.
        m_frame.reset(new FakeNavigator(&Model()));
        m_page->SetNavigator(m_frame.get());
        ::SetWindowPos(m_page->GetHWND(), nullptr, 0, 0, 560, 460, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(m_hFrame, SW_SHOWNA);
        // Goes through the page's own Show, because a page does work there, such as proposing the
        // remembered folder the first time.
        m_page->Show(SW_SHOW);
        return *static_cast<TPage*>(m_page.get());
    }
    HWND Page() const { return m_page->GetHWND(); }
    // A control of the page, also one moved onto a highlight panel.
    HWND Control(UINT nId) const
    {
        // EnumChildWindows visits descendants of any depth, whereas GetDlgItem would miss a
        // control whose parent is now a panel. The result is null if no control has the id.
        struct Search {
            UINT nId;
            HWND hFound;
        } search = {nId, nullptr};
        ::EnumChildWindows(Page(), [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* pSearch = reinterpret_cast<Search*>(lParam);
            if (static_cast<UINT>(::GetDlgCtrlID(hWnd)) != pSearch->nId)
                return TRUE;
            pSearch->hFound = hWnd;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&search));
        return search.hFound;
    }
    // Sent, not posted: the page has finished handling the click when this returns. The message
    // goes straight to the page, so the control's enabled state plays no part and tests check that
    // separately.
    void Click(UINT nId) { ::SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0); }
    // Reads at most 511 characters; a longer text would be cut.
    std::string WindowText(UINT nId) const
    {
        WCHAR sz[512] = {};
        ::GetWindowTextW(Control(nId), sz, 512);
        return U(CString(sz));
    }
    bool Checked(UINT nId) const { return ::SendMessageW(Control(nId), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // The rectangle is taken in screen coordinates and mapped to the page, so controls that sit on
    // a panel are measured in the same coordinates as the others.
    RECT ClientRectOf(UINT nId) const
    {
        RECT rc = {};
        ::GetWindowRect(Control(nId), &rc);
        ::MapWindowPoints(nullptr, Page(), reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }

    // Tests fill in the drives before they open a page.
    FakeDriveSystem m_drives;
    ExplorerShell m_shell = {};
    HWND m_hFrame = nullptr;
    std::unique_ptr<CLoginNavigatorPage> m_page;
    std::unique_ptr<FakeNavigator> m_frame;
};

// ---- The page template --------------------------------------------------------------------------

TEST_F(SetupPageTest, FactoryMakesEachSetupPageOnly)
{
    Start("");
    // Pages outside the setup group get a null pointer from this factory, not some default page.
    for (LoginPageId id : {LOGINPAGE_REGISTER, LOGINPAGE_DISKLIST, LOGINPAGE_AUTH, LOGINPAGE_QQLOGIN})
        EXPECT_FALSE(CreateLoginSetupPage(id, m_hFrame)) << id;
    const std::map<LoginPageId, UINT> templates = {{LOGINPAGE_BINDPATH, 526}, {LOGINPAGE_CREATEVD, 600},
                                                    {LOGINPAGE_OPENVD, 605}, {LOGINPAGE_SELECTSYNC, 602},
                                                    {LOGINPAGE_VDPATH, 528}, {LOGINPAGE_FINISH, 527}};
    // These pages are made directly, without Open(): they have no navigator and were never shown,
    // yet they must already agree to close.
    for (const auto& entry : templates) {
        std::unique_ptr<CLoginNavigatorPage> page = CreateLoginSetupPage(entry.first, m_hFrame);
        ASSERT_TRUE(page) << entry.first;
        EXPECT_EQ(m_hFrame, ::GetParent(page->GetHWND()));
        EXPECT_TRUE(page->CanClose()) << entry.first;
        ::DestroyWindow(page->GetHWND());
    }
}

// The flat page colour everywhere but the title; the template colours the statics; Next sits in
// the bottom-right corner with Back 12 pixels left of it.
TEST_F(SetupPageTest, PagesPaintFlatAndPlaceTheirButtons)
{
    Start("");
    m_drives.drives = {{L'D', FakeDrive{}}};
    Open<CLoginCreateVDPage>(LOGINPAGE_CREATEVD);
    // One point is taken near the top left corner and one near the right edge, so a background
    // that covers only part of the page shows up.
    uitest::ClientPicture picture(Page());
    EXPECT_EQ(RGB(247, 247, 247), picture.At(2, 2));
    EXPECT_EQ(RGB(247, 247, 247), picture.At(picture.Width() - 2, 200));
    EXPECT_EQ(0, picture.Count(RGB(1, 2, 3))) << "every pixel painted";

    HDC hDC = ::GetDC(Page());
    // The message a static control sends its parent before painting. The reply is the brush, while
    // the text colour and background mode are set in the DC, so they are read back from the same
    // DC before it is released.
    const LRESULT brush = ::SendMessageW(Page(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hDC),
                                         reinterpret_cast<LPARAM>(Control(CLoginCreateVDPage::kIdWarning)));
    // A null brush with a transparent mode leaves the page's own background visible behind the
    // text.
    EXPECT_EQ(reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH)), brush);
    EXPECT_EQ(RGB(102, 102, 102), ::GetTextColor(hDC));
    EXPECT_EQ(TRANSPARENT, ::GetBkMode(hDC));
    ::ReleaseDC(Page(), hDC);

    RECT rcClient = {};
    ::GetClientRect(Page(), &rcClient);
    // Control 3 is the Next button on these pages, so Click(3) elsewhere presses Next.
    const RECT rcNext = ClientRectOf(3);
    const RECT rcBack = ClientRectOf(CLoginCreateVDPage::kIdBack);
    EXPECT_EQ(rcClient.right, rcNext.right);
    EXPECT_EQ(rcClient.bottom, rcNext.bottom);
    // With a client width of 560 and a Next button 80 wide, Next spans 480 to 560 and Back ends at
    // 468.
    EXPECT_EQ(rcNext.left - 12, rcBack.right);
    EXPECT_EQ(rcClient.bottom, rcBack.bottom);
    EXPECT_EQ(80, rcNext.right - rcNext.left) << "sized to its picture";
}

// ---- The sync-folder pages ------------------------------------------------------------------------

class BindPathPageTest : public SetupPageTest {
protected:
    // The remembered folder and the login result have to be in place before Open(), since the page
    // makes its proposal when it is first shown.
    void OpenBindPage()
    {
        Start("");
        // The first field is the account id and matches the login below, the second is the folder
        // and the third the binding type that Binding() returns.
        SetRegString(L"HistoryBindPath", L"10001|D:\\Remembered\\|f");
        // Folder and type are left empty here, so whatever Binding() returns later was recorded by
        // the page.
        Model().SetLoginResult(L"", L"", L"demo@example.com", L"10001", L"tok-1", L"key-1", L"", L"", L"", L"", L"");
        CLoginBindPathPage2& page = Open<CLoginBindPathPage2>(LOGINPAGE_BINDPATH);
        // Stands in for the folder dialog. Returning false means cancelled, which also ends the
        // page's loop of asking again, so a test whose answers are all refused still comes to an
        // end.
        page.SetFolderBrowser([this](HWND, CString* pstrFolder) {
            if (m_browsed.empty())
                return false;
            *pstrFolder = m_browsed.front().c_str();
            m_browsed.pop_front();
            ++m_nBrowses;
            return true;
        });
    }
    // Folder and type joined by a bar, for example D:\Remembered\|f. Needs a login result in the
    // model.
    std::string Binding()
    {
        const LoginResult* pResult = Model().GetLoginResult();
        return U(pResult->Result.Login.wszBindPath) + "|" + U(pResult->Result.Login.wszBindType);
    }

    std::deque<std::wstring> m_browsed;  // the folder dialog's answers; cancelled when empty
    int m_nBrowses = 0;
};

// The remembered folder is proposed on the first show; the first choice records it whatever the
// path box shows, the second one what the folder dialog put there.
TEST_F(BindPathPageTest, RecordsTheChosenFolderAndMovesOn)
{
    OpenBindPage();
    EXPECT_EQ("D:\\Remembered\\", WindowText(CLoginBindPathPage2::kIdPath));
    EXPECT_EQ(Formatted(768, L"D:\\Remembered\\"), WindowText(CLoginBindPathPage2::kIdDefaultText));
    EXPECT_TRUE(Checked(CLoginBindPathPage2::kIdDefault));
    EXPECT_FALSE(::IsWindowEnabled(Control(CLoginBindPathPage2::kIdChoose)));
    EXPECT_FALSE(::IsWindowEnabled(Control(CLoginBindPathPage2::kIdPath))) << "filled only by the folder dialog";

    testsupport::TempFolder chosen;
    Click(CLoginBindPathPage2::kIdCustom);
    EXPECT_TRUE(Checked(CLoginBindPathPage2::kIdCustom));
    EXPECT_FALSE(Checked(CLoginBindPathPage2::kIdDefault));
    EXPECT_TRUE(::IsWindowEnabled(Control(CLoginBindPathPage2::kIdChoose)));
    // Queued before the click, because the page asks for the folder while the click is being
    // handled.
    m_browsed = {chosen.Path()};
    Click(CLoginBindPathPage2::kIdChoose);
    // Back to the first choice: Next records the proposal, not the chosen folder.
    Click(CLoginBindPathPage2::kIdDefault);
    Click(3);
    EXPECT_EQ("D:\\Remembered\\|f", Binding());
    EXPECT_EQ(std::vector<int>{LOGINPAGE_SELECTSYNC}, m_frame->pages);

    Click(CLoginBindPathPage2::kIdCustom);
    // IDOK does the same as Next here; this time the second choice is active, so the chosen folder
    // replaces the proposal recorded before.
    Click(IDOK);
    EXPECT_EQ(U(CString(chosen.Path().c_str())) + "|f", Binding());

    // Shown again later, the page keeps what the user chose.
    m_page->Show(SW_HIDE);
    // The proposal belongs to the first show only; made again here, it would overwrite the folder
    // the user picked.
    m_page->Show(SW_SHOW);
    EXPECT_EQ(U(CString(chosen.Path().c_str())), WindowText(CLoginBindPathPage2::kIdPath));

    Click(CLoginBindPathPage2::kIdVirtualDisk);
    // The earlier presses of Next are in the list too, so only the last entry is compared.
    EXPECT_EQ(LOGINPAGE_VDPATH, m_frame->pages.back());
}

TEST_F(BindPathPageTest, SecondChoiceNeedsAFolder)
{
    Start("");
    Model().SetLoginResult(L"", L"", L"demo@example.com", L"10001", L"", L"", L"", L"", L"", L"", L"");
    Open<CLoginBindPathPage2>(LOGINPAGE_BINDPATH);
    BalloonRecorder balloons;
    // The watch has to be set before Next is pressed, as the balloon appears during that click.
    balloons.Watch(Control(CLoginBindPathPage2::kIdPath));
    ::SetWindowTextW(Control(CLoginBindPathPage2::kIdPath), L"");
    // The box was just emptied directly, since a user cannot type in it. With the second choice
    // active, Next now has no folder to record.
    Click(CLoginBindPathPage2::kIdCustom);
    Click(3);
    EXPECT_EQ(std::vector<std::string>{Text(337)}, balloons.shown[CLoginBindPathPage2::kIdPath]);
    EXPECT_TRUE(m_frame->pages.empty());
}

// The folder dialog opens again after each refusal until a folder passes or the user cancels.
TEST_F(BindPathPageTest, FolderDialogRefusesUnsuitableFolders)
{
    // The file is created and closed at once; even with no content it makes the folder count as
    // not empty.
    testsupport::TempFolder empty, full;
    ::CloseHandle(::CreateFileW((full / L"old.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    std::wstring emptyBare = empty.Path();
    // Path() ends in a backslash, which is cut off here. The case using this form expects the page
    // to add it again.
    emptyBare.pop_back();
    const std::wstring share = L"\\\\server\\share\\files";
    struct Case {
        std::deque<std::wstring> browsed;
        std::deque<int> answers;
        std::vector<std::string> boxes;
        std::wstring shown;  // the path box afterwards
    } const cases[] = {
        {{L"D:\\"}, {}, {Formatted(271, L"D:\\")}, L"D:\\Remembered\\"},
        {{share}, {}, {Text(10049)}, L"D:\\Remembered\\"},
        {{full.Path(), full.Path()}, {IDCANCEL, IDOK}, {Text(272), Text(272)}, full.Path()},
        {{emptyBare}, {}, {}, empty.Path()},
        {{empty.Path()}, {}, {}, empty.Path()},
        {{}, {}, {}, L"D:\\Remembered\\"},
    };
    for (const Case& c : cases) {
        // A new page for each case, so the path box starts from the remembered folder again and
        // not from the previous case's result.
        OpenBindPage();
        m_browsed = c.browsed;
        g_answers = c.answers;
        g_boxes.clear();
        Click(CLoginBindPathPage2::kIdCustom);
        Click(CLoginBindPathPage2::kIdChoose);
        const std::string first = c.browsed.empty() ? "cancel" : U(CString(c.browsed.front().c_str()));
        EXPECT_EQ(c.boxes, g_boxes) << first;
        EXPECT_EQ(U(CString(c.shown.c_str())), WindowText(CLoginBindPathPage2::kIdPath)) << first;
        EXPECT_TRUE(m_browsed.empty()) << first << ": the dialog opened again after each refusal";
        ::DestroyWindow(Page());
    }
}

TEST_F(BindPathPageTest, VirtualDriveOnlyForAdministrators)
{
    for (BOOL bAdmin : {TRUE, FALSE}) {
        // Changed before the page is made, so the button's state reflects this answer.
        g_bAdmin = bAdmin;
        OpenBindPage();
        EXPECT_EQ(bAdmin, ::IsWindowEnabled(Control(CLoginBindPathPage2::kIdVirtualDisk)));
        ::DestroyWindow(Page());
    }
}

TEST_F(SetupPageTest, SyncModePageOpensTheSelectiveDialogAndMovesOn)
{
    Start("");
    Model().SetLoginResult(L"D:\\Tessaly\\", L"f", L"demo@example.com", L"10001", L"tok-1", L"key-1", L"", L"", L"", L"",
                           L"");
    CLoginSelectSyncPage& page = Open<CLoginSelectSyncPage>(LOGINPAGE_SELECTSYNC);
    int nRuns = 0;
    // Replaces the real dialog, so the click on Choose returns without a modal loop. The page must
    // pass on the wizard's own model, not a copy.
    page.SetSelectiveRunner([&](HWND, CLoginModel& model) {
        ++nRuns;
        EXPECT_EQ(&Model(), &model);
    });
    EXPECT_TRUE(Checked(CLoginSelectSyncPage::kIdAll));
    EXPECT_FALSE(::IsWindowEnabled(Control(CLoginSelectSyncPage::kIdChoose)));
    // Next with the first choice active. The runner must not be called for it, which the count of
    // 1 further down confirms.
    Click(3);
    Click(CLoginSelectSyncPage::kIdChosen);
    EXPECT_TRUE(Checked(CLoginSelectSyncPage::kIdChosen));
    EXPECT_FALSE(Checked(CLoginSelectSyncPage::kIdAll));
    EXPECT_TRUE(::IsWindowEnabled(Control(CLoginSelectSyncPage::kIdChoose)));
    Click(CLoginSelectSyncPage::kIdChoose);
    EXPECT_EQ(1, nRuns);
    Click(IDOK);
    // One entry for each choice: both lead to the same next page.
    EXPECT_EQ((std::vector<int>{LOGINPAGE_FINISH, LOGINPAGE_FINISH}), m_frame->pages);
}

// The selective-sync dialog opens in login mode over the account's folders, listed with its token
// once the wizard has logged in; the exclusions are those of the account's new sync folder.
TEST_F(SetupPageTest, SyncModePageShowsTheAccountsFoldersInTheSelectiveDialog)
{
    // Entries are written name:id. The top level lists Docs with the id f1, and asking for f1 then
    // yields A, B and C, the three children the test waits for.
    Start(R"("replies": {"GetSubFolders": {"byPath": {"": ["Docs:f1"], "f1": ["A:f11", "B:f12", "C:f13"]}},
                         "GetFolderList": {"list": []}})");
    Model().SetLoginResult(L"D:\\Tessaly\\", L"f", L"demo@example.com", L"10001", L"tok-1", L"key-1", L"", L"", L"",
                           L"", L"");
    // Started after the login result is set, because the folder calls checked below must carry
    // key-1 from it.
    ASSERT_TRUE(Model().StartFolderLoader());
    // No runner is set, so Choose opens the real dialog.
    Open<CLoginSelectSyncPage>(LOGINPAGE_SELECTSYNC);
    Click(CLoginSelectSyncPage::kIdChosen);
    // From a timer inside the dialog's modal loop: once the folder below the top one is listed (or
    // after about 10 s), note its children and cancel.
    int nMostChildren = -1;
    int nPolls = 0;
    g_poll = [&] {
        // #32770 is the window class of system dialogs. The page itself is passed as the window to
        // leave out.
        const HWND hDialog = FindThreadWindow(L"#32770", Page());
        const HWND hTree = hDialog ? FindDescendant(hDialog, L"VeltaColumnTreeChild") : nullptr;
        nMostChildren = hTree ? MostChildren(hTree) : -1;
        // Keeps polling while there is no dialog, or while the tree does not yet show three
        // children and tries remain. Polls are counted only once the dialog exists: 500 of them at
        // 20 ms make the 10 seconds.
        if (!hDialog || (nMostChildren != 3 && ++nPolls < 500))
            return false;
        ::PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
        // The cancel was posted, so the dialog closes after this callback has returned; true makes
        // PollTimer stop its timer.
        return true;
    };
    // Must run before the click below, which does not return until the dialog has closed.
    const UINT_PTR idTimer = ::SetTimer(nullptr, 0, 20, PollTimer);
    Click(CLoginSelectSyncPage::kIdChoose);
    ::KillTimer(nullptr, idTimer);
    // The lambda refers to locals of this test, so it must not stay behind in the global, even if
    // the dialog closed without the poll ever answering true.
    g_poll = nullptr;
    // After a timeout the last count seen is compared, or -1 if the tree was never found.
    EXPECT_EQ(3, nMostChildren) << "a parent with three children shows three";
    for (const Json::Value& call : CallsNamed("GetSubFolders"))
        EXPECT_EQ("key-1", call["args"][5].asString());
    // An assertion that stops the test, since the next line reads the first call.
    ASSERT_FALSE(CallsNamed("GetFilterList").empty());
    EXPECT_EQ("D:\\Tessaly\\", CallsNamed("GetFilterList")[0]["args"][1].asString());
    Click(3);
    EXPECT_EQ(std::vector<int>{LOGINPAGE_FINISH}, m_frame->pages);
}

TEST_F(SetupPageTest, FinishOpensTheSyncFolderAndEndsTheWizard)
{
    testsupport::TempFolder root;
    Start("");
    Model().SetLoginResult(root.Path().c_str(), L"f", L"demo@example.com", L"10001", L"tok-1", L"key-1", L"", L"", L"",
                           L"", L"");
    Open<CLoginFinishPage>(LOGINPAGE_FINISH);
    RECT rcClient = {};
    ::GetClientRect(Page(), &rcClient);
    const RECT rcButton = ClientRectOf(CLoginFinishPage::kIdFinish);
    // Halving whole pixels can lose half a pixel on either side, hence the tolerance of 1.
    EXPECT_NEAR(rcClient.right / 2, (rcButton.left + rcButton.right) / 2, 1) << "centred";
    Click(CLoginFinishPage::kIdFinish);
    EXPECT_EQ(std::vector<int>{1}, m_frame->closes);
    ASSERT_EQ(1u, g_opened.size());
    // The last character of the path, its backslash, is left out of the comparison, so the folder
    // may be opened with or without it. A search is used because the recorded text may hold more
    // than the path.
    EXPECT_NE(std::string::npos, g_opened[0].find(U(CString(root.Path().c_str())).substr(0, root.Path().size() - 1)));
}

// ---- The virtual-disk pages ------------------------------------------------------------------------

class DiskPageTest : public SetupPageTest {
protected:
    void StartDisk(const std::string& members, FakeDrive drive = FakeDrive{})
    {
        Start(members);
        // Assigning the map drops drives left by an earlier case, so D is the only one.
        m_drives.drives = {{L'D', drive}};
        // D gets a temporary folder as its root, so the tests do not depend on a real drive of
        // that letter.
        m_drives.roots[L'D'] = m_driveD.Path();
        Model().SetLoginResult(L"", L"", L"demo@example.com", L"10001", L"", L"", L"", L"", L"", L"", L"");
    }
    // Both password boxes of the password page.
    void TypePasswords(LPCWSTR szPassword, LPCWSTR szRepeat)
    {
        ::SetWindowTextW(Control(CLoginCreateVDPage::kIdPassword), szPassword);
        ::SetWindowTextW(Control(CLoginCreateVDPage::kIdRepeat), szRepeat);
    }
    // The first argument of each SetCurState call, in the order the calls were made.
    std::vector<std::string> StatesSet() const
    {
        std::vector<std::string> states;
        for (const Json::Value& call : CallsNamed("SetCurState"))
            states.push_back(call["args"][0].asString());
        return states;
    }
    testsupport::TempFolder m_driveD;
};

// The proposed size follows the drive's file system and free space; Next takes the leading number
// and refuses sizes outside 1 to the largest the drive allows.
TEST_F(DiskPageTest, LocationPageProposesAndChecksTheSize)
{
    // In these cases NTFS proposes 20, or the whole free gigabytes if there are fewer (3 gives 3,
    // 0.5 gives 0), and FAT32 proposes 4 despite 50 free. The limit is separate from the proposal:
    // 50 is accepted on NTFS with 50 free, though 20 was proposed. An empty box is refused, and a
    // drive with less than one free gigabyte has a message of its own.
    struct Case {
        const wchar_t* fileSystem;
        double freeGB;
        const char* proposed;
        const wchar_t* typed;
        UINT accepted;         // 0: refused
        std::string balloon;   // when refused
    } const cases[] = {
        {L"NTFS", 50, "20", L"50", 50, ""},
        {L"NTFS", 50, "20", L"12abc", 12, ""},
        {L"NTFS", 50, "20", L"", 0, ""},
        {L"FAT32", 50, "4", L"4", 4, ""},
        {L"FAT32", 50, "4", L"5", 0, ""},
        {L"NTFS", 3, "3", L"3", 3, ""},
        {L"NTFS", 10, "10", L"11", 0, ""},
        {L"NTFS", 0.5, "0", L"1", 0, Text(10036)},
    };
    for (const Case& c : cases) {
        FakeDrive drive;
        drive.fileSystem = c.fileSystem;
        drive.freeGB = c.freeGB;
        StartDisk("", drive);
        Open<CLoginVDPathPage>(LOGINPAGE_VDPATH);
        // A drive without room is never proposed: the user picks it.
        const HWND hCombo = Control(CLoginVDPathPage::kIdDrives);
        // CB_SETCURSEL does not notify the parent, so the selection message a user's pick would
        // cause is sent by hand; without it the page would not learn of the drive.
        if (::SendMessageW(hCombo, CB_GETCURSEL, 0, 0) == CB_ERR) {
            ::SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
            ::SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(CLoginVDPathPage::kIdDrives, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(hCombo));
        }
        const std::string label = U(CString(c.fileSystem)) + " " + std::to_string(c.freeGB) + " [" + U(CString(c.typed)) + "]";
        // Checked before the typed text replaces the proposal.
        EXPECT_EQ(c.proposed, WindowText(CLoginVDPathPage::kIdSize)) << label;
        BalloonRecorder balloons;
        balloons.Watch(Control(CLoginVDPathPage::kIdSize));
        ::SetWindowTextW(Control(CLoginVDPathPage::kIdSize), c.typed);
        Click(3);
        if (c.accepted) {
            EXPECT_EQ(std::vector<int>{LOGINPAGE_CREATEVD}, m_frame->pages) << label;
            EXPECT_EQ(c.accepted, Model().GetDriverInfo()->GetImageSize()) << label;
            EXPECT_EQ(0, Model().GetDriverInfo()->GetSelectedDrive()) << label;
        } else {
            CString range;
            // The text takes one more than the largest size allowed: 51 for NTFS with 50 free, 5
            // for FAT32. The file system is compared as a wstring, since comparing two pointers
            // would not compare the letters.
            range.Format(LoadResString(340), (c.fileSystem == std::wstring(L"NTFS") ? static_cast<UINT>(c.freeGB) : 4) + 1);
            const std::string expected = c.balloon.empty() ? U(range) : c.balloon;
            EXPECT_EQ(std::vector<std::string>{expected}, balloons.shown[CLoginVDPathPage::kIdSize]) << label;
            EXPECT_TRUE(m_frame->pages.empty()) << label;
        }
        ::DestroyWindow(Page());
    }
}

TEST_F(DiskPageTest, LocationPageListsTheDrivesOnceAndGoesBack)
{
    StartDisk("");
    // Added before the page opens, so it becomes the second entry. The text expected below names
    // the two sizes in the opposite order to this initializer.
    m_drives.drives[L'E'] = FakeDrive{DRIVE_FIXED, L"FAT32", 30, 40};
    Open<CLoginVDPathPage>(LOGINPAGE_VDPATH);
    const HWND hCombo = Control(CLoginVDPathPage::kIdDrives);
    ASSERT_EQ(2, ::SendMessageW(hCombo, CB_GETCOUNT, 0, 0));
    // CB_GETLBTEXT is not told the buffer's size, so the buffer has to be large enough for the
    // whole entry.
    WCHAR sz[256] = {};
    ::SendMessageW(hCombo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(sz));
    CString expected;
    expected.Format(LoadResString(325), L"E", 40, 30);
    EXPECT_EQ(U(expected), U(CString(sz)));
    ::SendMessageW(hCombo, CB_SETCURSEL, 1, 0);
    ::SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(CLoginVDPathPage::kIdDrives, CBN_SELCHANGE), reinterpret_cast<LPARAM>(hCombo));
    // Picking the FAT32 drive brings its own proposal, 4, in place of the one made for D.
    EXPECT_EQ("4", WindowText(CLoginVDPathPage::kIdSize));
    m_page->Show(SW_HIDE);
    m_page->Show(SW_SHOW);
    // Filling the list on every show would give four entries here.
    EXPECT_EQ(2, ::SendMessageW(hCombo, CB_GETCOUNT, 0, 0)) << "filled once";
    EXPECT_EQ("4", WindowText(CLoginVDPathPage::kIdSize)) << "the typed size kept";
    Click(CLoginVDPathPage::kIdBack);
    EXPECT_EQ(std::vector<int>{LOGINPAGE_BINDPATH}, m_frame->pages);
}

// The drive list, the widest control of the location page, ends inside the page: the drive's text
// and the list's arrow are not cut off at the wizard's edge. Judged where a user's machine puts
// them, in dialog units of 1.5 pixels: this prefix's substitute for the template's font has wider
// Latin letters and so wider units, while the page keeps its pixel size.
TEST_F(DiskPageTest, LocationPageKeepsItsControlsInsideThePage)
{
    StartDisk("");
    Open<CLoginVDPathPage>(LOGINPAGE_VDPATH);
    RECT rcPage = {};
    ::GetClientRect(Page(), &rcPage);
    const auto nUnit1000 = reinterpret_cast<INT_PTR>(::GetPropW(Page(), kLayoutUnitXProp));
    // GetPropW returns null for a missing property. Stopping here also keeps the division below
    // from dividing by zero.
    ASSERT_GT(nUnit1000, 0) << "the page is not laid out by the font scaler";
    for (UINT nId : {CLoginVDPathPage::kIdDrives, CLoginVDPathPage::kIdSize}) {
        const RECT rc = ClientRectOf(nId);
        // The property holds the width of a unit times 1000, so this rescales the edge to units of
        // 1.5 pixels. At a unit of 1.75 pixels, an edge at 560 becomes 560 * 1500 / 1750 = 480.
        EXPECT_LE(rc.right * 1500 / nUnit1000, rcPage.right) << nId;
    }
}

TEST_F(DiskPageTest, PasswordPageChecksThePasswords)
{
    // Two empty boxes are accepted and mean the default password. If just one is filled, the
    // balloon points at the empty one. 12345 is refused even though both boxes agree, and secret1
    // against Secret1 shows that the comparison minds the case; there the repeat box is blamed.
    struct Case {
        const wchar_t* password;
        const wchar_t* repeat;
        UINT box;      // 0: accepted
        UINT message;
    } const cases[] = {
        {L"", L"", 0, 0},
        {L"", L"secret1", CLoginCreateVDPage::kIdPassword, 330},
        {L"secret1", L"", CLoginCreateVDPage::kIdRepeat, 330},
        {L"12345", L"12345", CLoginCreateVDPage::kIdPassword, 330},
        {L"secret1", L"Secret1", CLoginCreateVDPage::kIdRepeat, 331},
        {L"secret1", L"secret1", 0, 0},
    };
    for (const Case& c : cases) {
        // The engine takes only the password expected: the typed one, or the default for none.
        const std::string expected = *c.password ? U(CString(c.password)) : kDelivered;
        // Formatting and mounting must both be given the same password, so a page that passed it
        // to one call only would not reach the next page.
        StartDisk(R"("replies": {"FormatVolume": {"password": ")" + expected +
                  R"("}, "MountVirtualDisk": {"root": "Q:", "password": ")" + expected + R"("}})");
        // Does what the location page would have done before: the disk goes on D with size 5.
        Model().SelectDrive(L"D", 5);
        Open<CLoginCreateVDPage>(LOGINPAGE_CREATEVD);
        BalloonRecorder balloons;
        balloons.Watch(Control(CLoginCreateVDPage::kIdPassword));
        balloons.Watch(Control(CLoginCreateVDPage::kIdRepeat));
        TypePasswords(c.password, c.repeat);
        Click(3);
        const std::string label = U(CString(c.password)) + "/" + U(CString(c.repeat));
        if (c.box) {
            EXPECT_EQ(std::vector<std::string>{Text(c.message)}, balloons.shown[c.box]) << label;
            // The boxes are checked before the engine is asked, so a refused password leaves no
            // disk behind.
            EXPECT_TRUE(CallsNamed("FormatVolume").empty()) << label;
        } else {
            EXPECT_EQ(1u, CallsNamed("FormatVolume").size()) << label;
            EXPECT_EQ(std::vector<int>{LOGINPAGE_SELECTSYNC}, m_frame->pages) << label;
            // The root of the mounted disk becomes the sync folder, with the backslash added to
            // Q:.
            EXPECT_EQ("Q:\\", U(Model().GetLoginResult()->Result.Login.wszBindPath)) << label;
        }
        ::DestroyWindow(Page());
    }
}

// While the engine formats the page keeps answering: Back hidden, Next disabled, closing refused
// with its message, the mounting state shown; afterwards the state imposed is taken back.
TEST_F(DiskPageTest, PasswordPageIsBusyWhileTheDiskIsMade)
{
    // The format call waits for the named event, which keeps the page busy until the test has
    // looked at it. The engine reports ZNST_Idle, the state expected back at the end.
    StartDisk(R"("replies": {"FormatVolume": {"holdEvent": "TessalyTestHoldPageFormat"},
                             "MountVirtualDisk": {"root": "Q:"}},
                 "timeline": [{"type": "ZNST_Idle", "polls": 100}])");
    Model().SelectDrive(L"D", 5);
    CLoginCreateVDPage& page = Open<CLoginCreateVDPage>(LOGINPAGE_CREATEVD);
    TypePasswords(L"secret1", L"secret1");
    // Created before Next is pressed. It is a manual-reset event, so once set it stays set and it
    // does not matter whether the engine is already waiting.
    const HANDLE hHold = ::CreateEventW(nullptr, TRUE, FALSE, L"TessalyTestHoldPageFormat");
    struct Seen {
        bool busy = false, backVisible = true, nextEnabled = true;
        BOOL canClose = TRUE;
        std::string link;
    } seen;
    // The observer. Its message is posted before the click and can be handled only if the page
    // runs a message loop while it formats; otherwise the event would not be set by it.
    MessageWindow window;
    window.onMessage = [&](UINT uMsg, WPARAM, LPARAM) {
        if (uMsg != WM_APP)
            return false;
        seen.busy = page.IsBusy();
        seen.backVisible = ::IsWindowVisible(Control(CLoginCreateVDPage::kIdBack)) != FALSE;
        seen.nextEnabled = ::IsWindowEnabled(Control(3)) != FALSE;
        seen.link = U(m_frame->linkText);
        // The refusal shows a message box, which RecordBox notes and answers at once. The event is
        // set after this last look, so the state cannot change while it is being read.
        seen.canClose = page.CanClose();
        ::SetEvent(hHold);
        return true;
    };
    ::PostMessageW(window.Handle(), WM_APP, 0, 0);
    // Returns once formatting and mounting are over; everything checked below is either what the
    // observer saw or the state afterwards.
    Click(3);
    ::CloseHandle(hHold);
    EXPECT_TRUE(seen.busy);
    EXPECT_FALSE(seen.backVisible);
    EXPECT_FALSE(seen.nextEnabled);
    EXPECT_EQ(Text(343), seen.link);
    EXPECT_FALSE(seen.canClose);
    // Exactly one box, from the refused close. It is compared before CanClose() is called again
    // below.
    EXPECT_EQ(std::vector<std::string>{Text(343)}, g_boxes);
    EXPECT_EQ((std::vector<std::string>{"ZNST_MountingDisk", "ZNST_Idle"}), StatesSet());
    EXPECT_TRUE(page.CanClose());
    EXPECT_TRUE(::IsWindowVisible(Control(CLoginCreateVDPage::kIdBack)));
    EXPECT_TRUE(::IsWindowEnabled(Control(3)));
    EXPECT_EQ("", U(m_frame->linkText));
    EXPECT_EQ(std::vector<int>{LOGINPAGE_SELECTSYNC}, m_frame->pages);
}

// Each failure keeps the page, with Back and Next usable again.
TEST_F(DiskPageTest, PasswordPageReportsCreationAndMountFailures)
{
    // An empty error means that the page puts no text of its own in the wizard. A failed format is
    // reported with its code, E_FAIL appearing as 80004005. Of the mount failures, 0x80046006
    // makes the page ask the engine for a dialog, 0x80046007 leaves the wizard's error text empty,
    // and E_FAIL gets a general text.
    struct Case {
        const char* replies;
        std::string error;
        const char* engineCall;  // asked of the engine for the failure, or ""
    } const cases[] = {
        {R"({"FormatVolume": {"hr": "E_FAIL"}})", U(L"仮想ドライブの作成に失敗しました。（エラーコード：80004005）"), ""},
        {R"({"MountVirtualDisk": {"hr": "0x80046006"}})", "", "ShowCompressedFixDlg"},
        {R"({"MountVirtualDisk": {"hr": "0x80046007"}})", "", ""},
        {R"({"MountVirtualDisk": {"hr": "E_FAIL"}})", Text(776), ""},
    };
    for (const Case& c : cases) {
        StartDisk(std::string(R"("replies": )") + c.replies);
        Model().SelectDrive(L"D", 5);
        Open<CLoginCreateVDPage>(LOGINPAGE_CREATEVD);
        TypePasswords(L"secret1", L"secret1");
        Click(3);
        EXPECT_EQ(c.error, U(m_frame->errorText)) << c.replies;
        if (*c.engineCall) {
            EXPECT_EQ(1u, CallsNamed(c.engineCall).size()) << c.replies;
        }
        // No move to another page, so the user can correct the cause and press Next again.
        EXPECT_TRUE(m_frame->pages.empty()) << c.replies;
        EXPECT_TRUE(::IsWindowVisible(Control(CLoginCreateVDPage::kIdBack))) << c.replies;
        EXPECT_TRUE(::IsWindowEnabled(Control(3))) << c.replies;
        ::DestroyWindow(Page());
    }
}

// After the mount: the wizard ends when the engine only asked for the disk or the account is
// logged in already, else the login goes on through the account's own login page.
TEST_F(DiskPageTest, OpenPageMountsAndGoesOn)
{
    // Kind 4 closes the wizard even without a token. Kind 1 closes it if a token is present;
    // without one, the login type stored for the account decides: QQ leads to its own page, no
    // stored type to the ordinary one.
    struct Case {
        int kind;
        const wchar_t* token;
        const wchar_t* loginType;
        std::vector<int> closes;
        std::vector<int> pages;
    } const cases[] = {
        {4, L"", L"", {1}, {}},
        {1, L"tok-1", L"", {1}, {}},
        {1, L"", L"QQ", {}, {LOGINPAGE_QQLOGIN}},
        {1, L"", L"", {}, {LOGINPAGE_AUTH}},
    };
    for (const Case& c : cases) {
        StartDisk(R"("replies": {"MountVirtualDisk": {"root": "Q:", "password": "disk-pw"}})");
        LoginRequest request = {};
        request.nKind = c.kind;
        Model().SetLoginRequest(&request);
        Model().SetLoginResult(L"", L"", L"demo@example.com", L"10001", c.token, L"", L"", L"", L"", L"", L"");
        // The value starts with the account id used in the login above. It is written even when
        // empty, otherwise QQ from the third case would still be there in the fourth.
        SetRegString(L"LoginType", *c.loginType ? (std::wstring(L"10001|") + c.loginType + L"|x").c_str() : L"");
        Open<CLoginOpenVDPage>(LOGINPAGE_OPENVD);
        // The prompt names the account, so the user knows whose disk password is wanted.
        EXPECT_EQ(Formatted(780, L"demo@example.com"), WindowText(CLoginOpenVDPage::kIdPrompt));
        ::SetWindowTextW(Control(CLoginOpenVDPage::kIdPassword), L"disk-pw");
        Click(3);
        EXPECT_EQ(c.closes, m_frame->closes) << c.kind << U(CString(c.token));
        EXPECT_EQ(c.pages, m_frame->pages) << c.kind << U(CString(c.token));
        ::DestroyWindow(Page());
    }
}

TEST_F(DiskPageTest, OpenPageRefusesAndGoesBack)
{
    // The disk counts as mounted on Q:, which gives Back something to unmount.
    StartDisk(R"("replies": {"MountVirtualDisk": {"password": "disk-pw"},
                             "IsVirtualDiskMounted": {"result": 1, "drive": "Q:"}})");
    LoginRequest request = {};
    request.nKind = 1;
    Model().SetLoginRequest(&request);
    Model().SetLoginResult(L"", L"", L"demo@example.com", L"10001", L"", L"", L"", L"", L"", L"", L"");
    Open<CLoginOpenVDPage>(LOGINPAGE_OPENVD);
    BalloonRecorder balloons;
    balloons.Watch(Control(CLoginOpenVDPage::kIdPassword));
    // Two refusals in a row: first with an empty box, then with a password the engine does not
    // accept. The recorder keeps both texts in this order.
    Click(3);
    ::SetWindowTextW(Control(CLoginOpenVDPage::kIdPassword), L"wrong-pw");
    Click(3);
    EXPECT_EQ((std::vector<std::string>{Text(342), Text(341)}), balloons.shown[CLoginOpenVDPage::kIdPassword]);
    EXPECT_TRUE(m_frame->pages.empty());
    EXPECT_TRUE(m_frame->closes.empty());
    // The password is forgotten when the page shows again.
    m_page->Show(SW_HIDE);
    // Showing goes through the page's Show again, which is where the box is emptied.
    m_page->Show(SW_SHOW);
    EXPECT_EQ("", WindowText(CLoginOpenVDPage::kIdPassword));

    // Going back undoes the account's selection: the disk is unmounted, the user id is cleared
    // from the login result, and the wizard returns to the list of disks.
    Click(CLoginOpenVDPage::kIdBack);
    EXPECT_EQ(std::vector<int>{LOGINPAGE_DISKLIST}, m_frame->pages);
    ASSERT_EQ(1u, CallsNamed("UnmountVirtualDisk").size());
    EXPECT_EQ("Q:", CallsNamed("UnmountVirtualDisk")[0]["args"][0].asString());
    EXPECT_EQ("", U(Model().GetLoginResult()->Result.Login.wszUserID));
}

}  // namespace
