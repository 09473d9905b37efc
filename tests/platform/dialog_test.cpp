// Dialogs of the ATL/WTL layer from real templates (dialog_test.rc): modal runs closed by posted
// messages, the owner of a modal dialog, modeless dialogs and how a dialog procedure answers.
#include <atlwin.h>

#include "dialog_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Numbers from WM_APP up are left to applications, so these do not collide with messages of the
// system or its controls.
constexpr UINT kMsgEnd = WM_APP + 1;     // ends the dialog with wParam
constexpr UINT kMsgAnswer = WM_APP + 2;  // answered with kAnswer
// Neither 0 nor 1, so it cannot be confused with the plain TRUE or FALSE of a dialog procedure.
constexpr LRESULT kAnswer = 1234;

// What a dialog saw during its life.
struct Seen {
    // The start values differ from what the tests expect, so a WM_INITDIALOG that never arrived
    // shows up as -1 here and TRUE in ownerEnabled.
    LPARAM initParam = -1;
    HWND owner = NULL;
    BOOL ownerEnabled = TRUE;
    std::wstring editText;
    HWND finalWindow = NULL;
    int finals = 0;
};

// T is the final dialog class, from which CDialogImpl takes the IDD of the template. Calls to
// inherited methods need this-> because the base class depends on T. What the handlers see goes
// into a Seen outside the dialog, where it can be read after the window is gone.
template <class T>
class RecordingDialog : public ATL::CDialogImpl<T> {
public:
    // Keeps a reference to seen, which must therefore outlive the dialog object. A postMsg of 0
    // means that nothing is posted and the dialog stays open.
    RecordingDialog(Seen& seen, UINT postMsg, WPARAM postWParam) : m_seen(seen), m_postMsg(postMsg), m_postWParam(postWParam)
    {
    }

    BEGIN_MSG_MAP(RecordingDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(kMsgEnd, OnEnd)
        MESSAGE_HANDLER(kMsgAnswer, OnAnswer)
        MESSAGE_HANDLER(WM_CTLCOLORDLG, OnCtlColorDlg)
        COMMAND_ID_HANDLER(IDOK, OnOk)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        m_seen.initParam = lParam;
        m_seen.owner = this->GetWindow(GW_OWNER);
        m_seen.ownerEnabled = m_seen.owner != NULL ? ::IsWindowEnabled(m_seen.owner) : TRUE;
        this->SetDlgItemText(IDC_TEST_EDIT, L"初期値");
        // Posted and not sent, so the message waits in the queue until initialisation is over and
        // the dialog's message loop picks it up.
        if (m_postMsg != 0)
            this->PostMessage(m_postMsg, m_postWParam);
        // TRUE lets the system set the focus to the first control.
        return TRUE;
    }
    LRESULT OnEnd(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // The text is read while the edit control still exists, before the dialog is told to end.
        wchar_t text[32] = {};
        this->GetDlgItemText(IDC_TEST_EDIT, text, 32);
        m_seen.editText = text;
        this->EndDialog(static_cast<int>(wParam));
        return 0;
    }
    LRESULT OnAnswer(UINT, WPARAM, LPARAM, BOOL&) { return kAnswer; }
    LRESULT OnCtlColorDlg(UINT, WPARAM, LPARAM, BOOL&)
    {
        // A stock brush belongs to the system, so nobody has to delete it.
        return reinterpret_cast<LRESULT>(::GetStockObject(GRAY_BRUSH));
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&)
    {
        this->EndDialog(IDOK);
        return 0;
    }
    void OnFinalMessage(HWND hWnd) override
    {
        // The handle is kept just for comparison; by the time a test looks at it the window no
        // longer exists.
        m_seen.finalWindow = hWnd;
        ++m_seen.finals;
    }

private:
    Seen& m_seen;
    UINT m_postMsg;
    WPARAM m_postWParam;
};

class TestDialog : public RecordingDialog<TestDialog> {
public:
    enum { IDD = IDD_TEST_DIALOG };
    explicit TestDialog(Seen& seen, UINT postMsg = 0, WPARAM postWParam = 0) : RecordingDialog(seen, postMsg, postWParam) {}
};

class TestPage : public RecordingDialog<TestPage> {
public:
    enum { IDD = IDD_TEST_PAGE };
    explicit TestPage(Seen& seen) : RecordingDialog(seen, 0, 0) {}
};

class MissingDialog : public RecordingDialog<MissingDialog> {
public:
    enum { IDD = 999 };  // no such template
    explicit MissingDialog(Seen& seen) : RecordingDialog(seen, 0, 0) {}
};

// An owner for dialogs: a plain top-level window, never shown.
class Owner {
public:
    Owner()
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, NULL, NULL, NULL, NULL);
    }
    // Destroying a window also destroys its children and the windows it owns. The tests declare
    // the owner first, so it goes after the dialog object.
    ~Owner() { ::DestroyWindow(m_hWnd); }
    // A copy would destroy the same window a second time.
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    HWND m_hWnd;
};

TEST(ModalDialog, EndsOnAPostedMessageWithItsResult)
{
    // Both ways of ending a dialog: the command handler ends it with IDOK, and OnEnd passes its
    // wParam on as the result.
    const struct {
        const char* what;
        UINT message;
        WPARAM wParam;
        INT_PTR expected;
    } cases[] = {
        {"the OK command", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), IDOK},
        {"a private message ending it with 42", kMsgEnd, 42, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        TestDialog dialog(seen, c.message, c.wParam);
        EXPECT_EQ(dialog.DoModal(NULL, 7), c.expected);
        EXPECT_EQ(seen.initParam, 7);
        EXPECT_EQ(seen.finals, 1);
        EXPECT_NE(seen.finalWindow, nullptr);
        EXPECT_FALSE(::IsWindow(seen.finalWindow));
        // The object lets go of the handle once the window is gone.
        EXPECT_EQ(dialog.m_hWnd, nullptr);
    }
}

TEST(ModalDialog, DisablesItsOwnerUntilItEnds)
{
    Owner owner;
    ASSERT_TRUE(::IsWindowEnabled(owner.m_hWnd));
    Seen seen;
    TestDialog dialog(seen, kMsgEnd, 5);
    EXPECT_EQ(dialog.DoModal(owner.m_hWnd), 5);
    EXPECT_EQ(seen.owner, owner.m_hWnd);
    // Recorded in OnInitDialog, so the owner is already disabled by the time the dialog
    // initialises.
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
    EXPECT_EQ(seen.editText, L"初期値");

    // The same object runs again.
    Seen again;
    TestDialog second(again, kMsgEnd, 6);
    EXPECT_EQ(second.DoModal(owner.m_hWnd), 6);
    EXPECT_EQ(again.finals, 1);
}

TEST(ModelessDialog, AnswersThroughTheDialogResultRules)
{
    Owner owner;
    Seen seen;
    // No message to post, so the dialog stays open until the test destroys it.
    TestDialog dialog(seen);
    HWND hWnd = dialog.Create(owner.m_hWnd, 9);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(dialog.m_hWnd, hWnd);
    EXPECT_EQ(seen.initParam, 9);
    EXPECT_EQ(dialog.Create(owner.m_hWnd), nullptr) << "one window per object";

    // A handled message's result travels in DWLP_MSGRESULT; a colour brush comes back directly.
    EXPECT_EQ(::SendMessageW(hWnd, kMsgAnswer, 0, 0), kAnswer);
    // WM_CTLCOLORDLG carries a device context in wParam, so the test passes a real one and gives
    // it back afterwards.
    HDC hdc = ::GetDC(hWnd);
    EXPECT_EQ(::SendMessageW(hWnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hWnd)),
              reinterpret_cast<LRESULT>(::GetStockObject(GRAY_BRUSH)));
    ::ReleaseDC(hWnd, hdc);
    EXPECT_EQ(::SendMessageW(hWnd, WM_APP + 99, 0, 0), 0) << "nobody handles it";

    // A modeless dialog is closed with DestroyWindow; EndDialog is for modal ones.
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(seen.finals, 1);
    EXPECT_EQ(seen.finalWindow, hWnd);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST(ModelessDialog, ChildPageTakesItsRectangleAndCentresOnItsParent)
{
    Owner owner;
    Seen seen;
    TestPage page(seen);
    // The rectangle gives edges, not sizes: 110 - 10 is a width of 100 and 70 - 20 a height of 50.
    ASSERT_NE(page.Create(owner.m_hWnd, RECT{10, 20, 110, 70}), nullptr);
    EXPECT_TRUE(page.GetStyle() & WS_CHILD);
    RECT rcPage;
    // Returns screen coordinates. Mapping the two corner points turns them into the owner's client
    // coordinates, in which the page was placed.
    page.GetWindowRect(&rcPage);
    ::MapWindowPoints(NULL, owner.m_hWnd, reinterpret_cast<LPPOINT>(&rcPage), 2);
    EXPECT_EQ(rcPage.left, 10);
    EXPECT_EQ(rcPage.top, 20);
    EXPECT_EQ(rcPage.right - rcPage.left, 100);
    EXPECT_EQ(rcPage.bottom - rcPage.top, 50);

    ASSERT_TRUE(page.CenterWindow());
    RECT rcParent;
    ::GetClientRect(owner.m_hWnd, &rcParent);
    page.GetWindowRect(&rcPage);
    ::MapWindowPoints(NULL, owner.m_hWnd, reinterpret_cast<LPPOINT>(&rcPage), 2);
    // Halving odd sums drops a fraction, so the centres may differ by one pixel.
    EXPECT_NEAR((rcPage.left + rcPage.right) / 2, (rcParent.left + rcParent.right) / 2, 1);
    EXPECT_NEAR((rcPage.top + rcPage.bottom) / 2, (rcParent.top + rcParent.bottom) / 2, 1);
    page.DestroyWindow();
}

TEST(ModelessDialog, DialogOutlivingItsObjectIsNeverCalledBack)
{
    Owner owner;
    Seen seen;
    auto dialog = std::make_unique<TestDialog>(seen);
    HWND hWnd = dialog->Create(owner.m_hWnd);
    ASSERT_NE(hWnd, nullptr);
    // Deletes the object while its window lives on. From here the window must not reach the freed
    // object: the message gets 0 instead of kAnswer, and the final message is not counted.
    dialog.reset();
    EXPECT_EQ(::SendMessageW(hWnd, kMsgAnswer, 0, 0), 0);
    EXPECT_TRUE(::DestroyWindow(hWnd));
    EXPECT_EQ(seen.finals, 0);
}

TEST(DialogFailure, MissingTemplateFailsAndLeavesNothingPending)
{
    Seen seen;
    MissingDialog missing(seen);
    // DoModal reports a failed creation as -1, Create as a null handle.
    EXPECT_EQ(missing.DoModal(NULL), -1);
    EXPECT_EQ(missing.Create(NULL), nullptr);
    EXPECT_EQ(missing.m_hWnd, nullptr);
    EXPECT_EQ(seen.finals, 0);

    Seen next;
    // A dialog that works straight afterwards shows that the failed attempts left no state for the
    // next window to pick up.
    TestDialog dialog(next, kMsgEnd, 3);
    EXPECT_EQ(dialog.DoModal(NULL), 3);
    EXPECT_EQ(next.finals, 1);
}

}  // namespace
