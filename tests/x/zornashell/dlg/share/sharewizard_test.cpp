// The share wizard's frame and welcome page: a short initialisation text refused, the welcome
// counter across wizards, navigation (Esc, Enter, the close box, an unknown page) and the two tips.
// Pages 1 and 2 are small recording pages of the test; the model runs on an unbound gateway.
#include "dlg/share/sharewizard.h"

#include "logtestsupport.h"
#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"
#include "support/testsupport.h"
#include "support/uitest.h"
#include "zorna/zorna_hlp.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// A page that records the commands it receives.
class CRecordingPage : public ATL::CWindowImpl<CRecordingPage>, public CShareNavigatorPage {
public:
    DECLARE_WND_CLASS(L"ShareWizardTestPage")
    HWND GetHWND() override { return m_hWnd; }
    // Created without WS_VISIBLE, so a page that Shown reports as visible was shown by the wizard.
    HWND CreatePage(HWND hParent) override
    {
        RECT rc = {0, 0, 10, 10};
        return Create(hParent, rc, L"", WS_CHILD);
    }
    BEGIN_MSG_MAP(CRecordingPage)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // The low word of wParam is the command's id; the high word, the notification code, is
        // left out so that the records compare with plain ids.
        m_commands.push_back(LOWORD(wParam));
        return 0;
    }
    std::vector<int> m_commands;
};

// Reads the window's own style bit. IsWindowVisible would also demand that all its parents are
// visible, which the test's owner window need not be.
bool Shown(HWND hWnd) { return (::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }

class ShareWizardTest : public ::testing::Test {
protected:
    // A wizard whose pages 1 and 2 are recording pages (page 0 the real welcome page).
    std::unique_ptr<CShareWizard> Open(LPCWSTR szInit)
    {
        std::unique_ptr<CShareWizard> pWizard(new CShareWizard(m_gateway, m_pool));
        // These pointers go to pages owned by the wizard made last; with a new wizard the old
        // entries would point to deleted pages.
        m_recording.clear();
        m_nMade = 0;
        // Has to be set before Create, because Create already makes and opens the first page.
        pWizard->SetPageFactory([this](int nPage) {
            ++m_nMade;
            std::unique_ptr<CShareNavigatorPage> pPage;
            if (nPage == CShareNavigatorPage::PAGE_WELCOME) {
                pPage.reset(new CShareWelcomePage);
            } else {
                CRecordingPage* pRecording = new CRecordingPage;
                // A plain pointer for looking at the page; the ownership passes to the wizard with
                // the returned unique_ptr, so it is valid as long as that wizard.
                m_recording[nPage] = pRecording;
                pPage.reset(pRecording);
            }
            return pPage;
        });
        // EXPECT and not ASSERT, since ASSERT needs a function that returns nothing. The window is
        // created for a refused text too; the refusal shows in GetEndResult.
        EXPECT_TRUE(pWizard->Create(m_owner, szInit) != NULL);
        return pWizard;
    }
    // 99 is the default for a value that is missing, which tells "not written yet" from a real
    // count such as 0 or 3.
    DWORD Counter() { return GetRegDword(kShowShareWelcome, 99, FALSE); }

    // Declared first, so it is in place before the other members are built and is taken back after
    // they are gone.
    testsupport::UserKeyOverride m_userKey;
    CGdiPlusStartup m_gdiplus;
    atltest::TopWindow m_owner;
    CZornahelper m_gateway;  // unbound: the friends file is not found
    CThreadManage m_pool;
    std::map<int, CRecordingPage*> m_recording;
    int m_nMade = 0;
};

TEST_F(ShareWizardTest, AShortInitialisationTextIsRefused)
{
    logtest::CapturedLog log;
    std::unique_ptr<CShareWizard> pWizard = Open(L"fid-1|token");
    // The text has two parts between its bars where three are needed: id, token and account. The
    // result is the same 2 that the close box gives.
    EXPECT_EQ(2, pWizard->GetEndResult());
    EXPECT_EQ(0, m_nMade) << "no pages";
    EXPECT_TRUE(log.Contains("*ASSERT*: vecParams.size() == 3"));
    EXPECT_EQ(-1, pWizard->GetCurrentPage());
    pWizard->DestroyWindow();
    EXPECT_EQ(99u, Counter()) << "no welcome page, no count";
}

TEST_F(ShareWizardTest, TheWelcomePageShowsThreeTimesOrUntilTicked)
{
    std::vector<int> pages;
    // No count is stored at the start, and that allows three showings: the openings lead to pages
    // 0, 0, 0 and then 1, and the count stops at 0.
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<CShareWizard> pWizard = Open(L"fid-1|token|me@example.com");
        pages.push_back(pWizard->GetCurrentPage());
        if (i == 0) {
            CString strTitle;
            pWizard->GetWindowText(strTitle);
            // The account in the title is the third part of the initialisation text.
            EXPECT_EQ(CString(L"共有の設定(me@example.com)"), strTitle);
        }
        pWizard->DestroyWindow();
    }
    EXPECT_EQ(std::vector<int>({0, 0, 0, 1}), pages);
    EXPECT_EQ(0u, Counter());

    // Set back to 3 so that the tick's effect stands out: an ordinary showing would leave 2, the
    // tick has to leave 0.
    SetRegDword(kShowShareWelcome, 3);
    {
        std::unique_ptr<CShareWizard> pWizard = Open(L"fid-1|token|me@example.com");
        ASSERT_EQ(0, pWizard->GetCurrentPage());
        // Tick "do not show again" on the welcome page.
        for (HWND hChild = ::GetWindow(pWizard->m_hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
            if (::GetDlgItem(hChild, CShareWelcomePage::IDC_NOT_AGAIN))
                ::SendDlgItemMessageW(hChild, CShareWelcomePage::IDC_NOT_AGAIN, BM_SETCHECK, BST_CHECKED, 0);
        pWizard->DestroyWindow();
    }
    EXPECT_EQ(0u, Counter()) << "ticked at the first opening";
}

// The box as the user meets it: a click ticks it and draws the tick, a second click unticks it;
// unticked, the wizard only counts down.
TEST_F(ShareWizardTest, TheNotAgainBoxTicksAndUnticksByClicks)
{
    SetRegDword(kShowShareWelcome, 3);
    std::unique_ptr<CShareWizard> pWizard = Open(L"fid-1|token|me@example.com");
    ASSERT_EQ(0, pWizard->GetCurrentPage());
    // The wizard does not hand out the welcome page's window, so the box is searched for by its id
    // in each child window.
    HWND hBox = nullptr;
    for (HWND hChild = ::GetWindow(pWizard->m_hWnd, GW_CHILD); hChild && !hBox; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        hBox = ::GetDlgItem(hChild, CShareWelcomePage::IDC_NOT_AGAIN);
    ASSERT_TRUE(hBox);
    RECT rcBox = {};
    ::GetClientRect(hBox, &rcBox);
    // The glyph's box at the left: what is drawn there besides white (the box's face) and the
    // background the picture starts with; the tick adds to its frame.
    const RECT rcGlyph = {0, 0, 16, rcBox.bottom};
    // A colour the box is not expected to use, so that pixels nobody painted can be told from
    // drawn ones.
    const COLORREF crUnpainted = RGB(1, 2, 3);
    // Counts the pixels left after taking away the unpainted and the white ones. In a box 20
    // pixels high the area has 16 * 20 = 320; with 200 unpainted and 60 white, 60 count as drawn.
    auto tickPixels = [&] {
        uitest::ClientPicture picture(hBox, crUnpainted, WM_PAINT);
        return 16 * rcBox.bottom - picture.Count(crUnpainted, rcGlyph) - picture.Count(RGB(255, 255, 255), rcGlyph);
    };
    // Press and release at x = 5 and half the height, inside the 16 pixels of the glyph.
    auto click = [&] {
        ::SendMessageW(hBox, WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(5, rcBox.bottom / 2));
        ::SendMessageW(hBox, WM_LBUTTONUP, 0, uitest::PointParam(5, rcBox.bottom / 2));
    };
    const int nUnticked = tickPixels();
    EXPECT_EQ(BST_UNCHECKED, ::SendMessageW(hBox, BM_GETCHECK, 0, 0));
    click();
    EXPECT_EQ(BST_CHECKED, ::SendMessageW(hBox, BM_GETCHECK, 0, 0));
    EXPECT_GT(nUnticked, 0) << "a box is drawn";
    // The margin of four keeps a stray pixel or two from passing for a tick.
    EXPECT_GT(tickPixels(), nUnticked + 4) << "a tick is drawn";
    click();
    EXPECT_EQ(BST_UNCHECKED, ::SendMessageW(hBox, BM_GETCHECK, 0, 0));
    EXPECT_EQ(nUnticked, tickPixels());
    pWizard->DestroyWindow();
    // The count goes from 3 to 2, as at any showing; having been ticked for a while leaves nothing
    // behind.
    EXPECT_EQ(2u, Counter()) << "unticked again: one showing less";
}

TEST_F(ShareWizardTest, EscIsIgnoredEnterGoesToThePageAndTheCloseBoxEndsWithTwo)
{
    // One showing is left, so the wizard still opens on the welcome page, where Enter has a
    // meaning of its own.
    SetRegDword(kShowShareWelcome, 1);
    logtest::CapturedLog log;
    std::unique_ptr<CShareWizard> pWizard = Open(L"fid-1|token|me@example.com");
    ASSERT_EQ(0, pWizard->GetCurrentPage());
    pWizard->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    // -1 means that no result has been set, so Esc did not end the wizard.
    EXPECT_EQ(-1, pWizard->GetEndResult());
    pWizard->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    EXPECT_EQ(1, pWizard->GetCurrentPage()) << "Enter on the welcome page starts sharing";
    EXPECT_TRUE(Shown(m_recording[1]->m_hWnd));
    pWizard->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    // The same key no longer navigates here: away from the welcome page the command is handed to
    // the current page, which recorded it.
    EXPECT_EQ(std::vector<int>({IDOK}), m_recording[1]->m_commands);

    pWizard->GoTo(7);
    EXPECT_TRUE(log.Contains("*ASSERT*: 0"));
    // An unknown page number is reported by the assertion and otherwise ignored; the current page
    // stays.
    EXPECT_EQ(1, pWizard->GetCurrentPage());

    pWizard->SendMessage(WM_CLOSE);
    EXPECT_EQ(2, pWizard->GetEndResult());
    pWizard->DestroyWindow();
}

TEST_F(ShareWizardTest, OneTipAtATimeAtTheBottomRightFollowingTheWizard)
{
    std::unique_ptr<CShareWizard> pWizard = Open(L"fid-1|token|me@example.com");
    WTL::Blend::CMsgTipCtrl& error = pWizard->GetErrorTip();
    WTL::Blend::CMsgTipCtrl& link = pWizard->GetLinkTip();
    // The tip's right edge is 10 pixels from the client area's right edge and its bottom 55 from
    // the lower one, in screen coordinates. With the client's right edge at 800 and a tip 200
    // wide, its left edge is at 590.
    auto expectPlaced = [&](HWND hTip) {
        RECT rcClient = {}, rcTip = {};
        pWizard->GetClientRect(&rcClient);
        pWizard->ClientToScreen(&rcClient);
        ::GetWindowRect(hTip, &rcTip);
        EXPECT_EQ(rcClient.right - (rcTip.right - rcTip.left) - 10, rcTip.left);
        EXPECT_EQ(rcClient.bottom - (rcTip.bottom - rcTip.top) - 55, rcTip.top);
    };

    pWizard->SetStatusText(L"エラー");
    EXPECT_TRUE(Shown(error));
    expectPlaced(error);
    // Setting one tip's text hides the other, so the error tip must go as the link tip appears.
    pWizard->SetLinkText(L"データをロードしています...");
    EXPECT_FALSE(Shown(error));
    EXPECT_TRUE(Shown(link));
    // The link tip wraps the text in an anchor itself; callers pass it plain.
    EXPECT_EQ(CStringW(L"<a>データをロードしています...</a>"), link.m_strText);
    expectPlaced(link);

    // Moves the wizard without resizing it. The tips are placed in screen coordinates and have to
    // be placed again.
    pWizard->SetWindowPos(nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    expectPlaced(link);
    pWizard->SetStatusText(L"x");
    EXPECT_FALSE(Shown(link));
    // An empty text hides the tip instead of showing an empty one.
    pWizard->SetStatusText(L"");
    EXPECT_FALSE(Shown(error));

    // A page's error goes to the wizard's tip.
    CRecordingPage* pPage = m_recording[1];
    // The wizard is still on the welcome page. Page 1 has been made already and its errors reach
    // the wizard although it is not the current page.
    pPage->OnError(static_cast<HRESULT>(0x80044001));
    EXPECT_EQ(CStringW(L"アクセスがタイムアウトしました。ネットワーク環境をご確認ください。"), error.m_strText);
    // The timeout code above has a text of its own; E_FAIL gets the general one.
    pPage->OnError(E_FAIL);
    EXPECT_EQ(CStringW(L"ネットワークエラーが発生しました。操作が失敗しました。"), error.m_strText);
    pWizard->DestroyWindow();
}

}  // namespace
