// The wizard frame on two pages of the test's own: the page map and the start page, switching,
// a page that refuses to be left, the caption, and how the frame ends.
#include "dlg/changepasswordwizard/simplewizard.h"

#include "modalrun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <int t_nIDD>
class TestPage : public CSimpleWizardPageImpl<TestPage<t_nIDD>, t_nIDD> {
    typedef CSimpleWizardPageImpl<TestPage<t_nIDD>, t_nIDD> Base;

public:
    explicit TestPage(const wchar_t* szTitle) : m_szTitle(szTitle) {}

    BEGIN_MSG_MAP(TestPage)
        MESSAGE_HANDLER(WM_SWP_SETACTIVE, OnSetActive)
        MESSAGE_HANDLER(WM_SWP_QUERYLEAVE, OnQueryLeave)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

    LRESULT OnSetActive(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++m_nActivated;
        CSimpleWizardWindow(this->GetParent()).SetTitle(m_szTitle);
        return 0;
    }
    LRESULT OnQueryLeave(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        if (m_bStay)
            return 0;
        bHandled = FALSE;  // the template's answer
        return 0;
    }

    const wchar_t* m_szTitle;
    bool m_bStay = false;
    int m_nActivated = 0;
};

class TestWizard : public CSimpleWizardImpl<TestWizard, 9901> {
public:
    BEGIN_MSG_MAP(TestWizard)
        CHAIN_MSG_MAP(CSimpleWizardImpl)
    END_MSG_MAP()

    TestPage<9902> m_first{L"最初のページ"};
    TestPage<9903> m_second{L"次のページ"};
};

std::wstring Caption(HWND hWnd)
{
    wchar_t sz[64] = {};
    ::GetWindowTextW(hWnd, sz, 64);
    return sz;
}

// The dialog loop shows a modal dialog once its queue is empty; the scripts pump the queue
// themselves, so they show it.
void ShowAsTheDialogLoopDoes(HWND hWnd) { ::ShowWindow(hWnd, SW_SHOWNORMAL); }

TEST(SimpleWizard, TheFirstPageAddedStartsAndAnIdIsTakenOnce)
{
    TestWizard wizard;
    TestPage<9902> other(L"other");
    EXPECT_TRUE(wizard.AddPage(9903, &wizard.m_second));
    EXPECT_TRUE(wizard.AddPage(9902, &wizard.m_first));
    EXPECT_FALSE(wizard.AddPage(9903, &other));
    EXPECT_EQ(9903, wizard.GetActivePage());

    TestWizard chosen;
    chosen.SetStartPage(9902);
    chosen.AddPage(9903, &chosen.m_second);
    chosen.AddPage(9902, &chosen.m_first);
    EXPECT_EQ(9902, chosen.GetActivePage());
}

TEST(SimpleWizard, PagesSwitchUnlessThePageInFrontRefusesAndTheCaptionFollows)
{
    TestWizard wizard;
    wizard.AddPage(9902, &wizard.m_first);
    wizard.AddPage(9903, &wizard.m_second);
    bool bStillOpen = false;
    const INT_PTR nResult = modalrun::Run(wizard, [&] {
        ShowAsTheDialogLoopDoes(wizard);
        if (!modalrun::PumpUntil([&] { return wizard.m_first.IsWindow() && wizard.m_first.IsWindowVisible(); })) {
            ADD_FAILURE() << "the first page is not shown " << wizard.m_first.IsWindow();
            ::EndDialog(wizard, 0);
            return;
        }
        EXPECT_FALSE(wizard.m_second.IsWindowVisible());
        EXPECT_EQ(L"最初のページ", Caption(wizard));
        // Both pages are children without a border that Tab reaches into.
        EXPECT_TRUE(::GetWindowLongW(wizard.m_first.m_hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);

        ::SendMessageW(wizard, WM_SW_SETACTIVEPAGE, 9903, 0);
        EXPECT_TRUE(wizard.m_second.IsWindowVisible());
        EXPECT_FALSE(wizard.m_first.IsWindowVisible());
        EXPECT_EQ(L"次のページ", Caption(wizard));
        RECT rcPage = {}, rcClient = {};
        wizard.m_second.GetClientRect(&rcPage);
        wizard.GetClientRect(&rcClient);
        EXPECT_EQ(rcClient.right, rcPage.right);
        EXPECT_EQ(rcClient.bottom, rcPage.bottom);

        // An empty title leaves the caption; an unknown page changes nothing.
        EXPECT_FALSE(::SendMessageW(wizard, WM_SW_SETTITLE, reinterpret_cast<WPARAM>(L""), 0));
        ::SendMessageW(wizard, WM_SW_SETACTIVEPAGE, 4242, 0);
        EXPECT_EQ(L"次のページ", Caption(wizard));
        EXPECT_EQ(9903, wizard.GetActivePage());

        // The page in front refuses: no switch, no close.
        wizard.m_second.m_bStay = true;
        ::SendMessageW(wizard, WM_SW_SETACTIVEPAGE, 9902, 0);
        EXPECT_TRUE(wizard.m_second.IsWindowVisible());
        ::SendMessageW(wizard, WM_CLOSE, 0, 0);
        bStillOpen = wizard.IsWindow() && wizard.IsWindowVisible();
        wizard.m_second.m_bStay = false;
        CSimpleWizardWindow(wizard).Close();
    });
    EXPECT_TRUE(bStillOpen);
    EXPECT_EQ(0, nResult);
    EXPECT_FALSE(wizard.m_first.IsWindow());
    EXPECT_FALSE(wizard.m_second.IsWindow());
}

TEST(SimpleWizard, AStartPageOutsideTheMapClosesAtOnce)
{
    TestWizard wizard;
    wizard.SetStartPage(4242);
    wizard.AddPage(9902, &wizard.m_first);
    const INT_PTR nResult = modalrun::Run(wizard, [&] { ::PostMessageW(wizard, WM_CLOSE, 0, 0); });
    EXPECT_EQ(0, nResult);
    EXPECT_EQ(0, wizard.m_first.m_nActivated);
}

}  // namespace
