// The highlight static on a real dialog-like parent: states by mouse and owner, the command of a
// click, messages of the controls lying on it, and its fill read back as pixels.
#include "ctrl/hilightstatic.h"

#include "controlstest.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

namespace {

using controlstest::ParentWindow;

// Each test gets a fresh parent window and a highlight panel subclassed from a plain STATIC child,
// and drives the panel with messages sent directly, so no message loop runs. Results are read from
// GetState, from the pixel that Centre picks out of a picture of the panel, and from the commands
// the parent recorded. The real cursor position counts too: what WM_MOUSELEAVE does depends on it,
// so it is set before that message is sent.
class HilightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made with WS_DISABLED and WS_GROUP and without SS_NOTIFY, so that the style test can see
        // subclassing change all three.
        const HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_GROUP, 20,
                                            20, 200, 80, m_parent, reinterpret_cast<HMENU>(1300), nullptr, nullptr);
        ASSERT_TRUE(m_panel.SubclassWindow(hWnd));
    }
    COLORREF Centre() { return uitest::ClientPicture(m_panel, RGB(1, 2, 3)).At(100, 40); }

    // Declared before m_panel and so destroyed after it; the panel's window is its child.
    ParentWindow m_parent;
    CHilightStatic m_panel;
};

TEST_F(HilightTest, SubclassingEnablesAndNotifies)
{
    const DWORD dwStyle = m_panel.GetStyle();
    EXPECT_FALSE(dwStyle & WS_DISABLED);
    EXPECT_FALSE(dwStyle & WS_GROUP);
    EXPECT_TRUE(dwStyle & SS_NOTIFY);
}

TEST_F(HilightTest, StatesFollowMouseAndOwner)
{
    m_panel.SetTransparent(FALSE);
    m_panel.SetHotColor(Gdiplus::Color::MakeARGB(255, 250, 0, 0));
    m_panel.SetSelectedColor(Gdiplus::Color::MakeARGB(255, 0, 0, 250));
    // Taken before any state is set, as the baseline that a leave and kNone must both restore.
    const COLORREF crNone = Centre();
    ::SetCursorPos(0, 0);  // the cursor is far from the panel when it leaves

    m_panel.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(10, 10));
    EXPECT_EQ(m_panel.GetState(), CHilightStatic::kHot);
    EXPECT_EQ(Centre(), RGB(250, 0, 0));
    m_panel.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(m_panel.GetState(), CHilightStatic::kNone);
    EXPECT_EQ(Centre(), crNone);

    // A state set by the owner outranks the mouse: a move and a leave must not turn kSelected into
    // kHot or kNone.
    m_panel.SetState(CHilightStatic::kSelected);
    m_panel.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(10, 10));
    m_panel.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(m_panel.GetState(), CHilightStatic::kSelected);
    EXPECT_EQ(Centre(), RGB(0, 0, 250));
    m_panel.SetState(CHilightStatic::kNone);
    EXPECT_EQ(Centre(), crNone);
}

TEST_F(HilightTest, LeaveOntoAControlOnThePanelKeepsItLit)
{
    m_panel.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(10, 10));
    RECT rc = {};
    // The point (50, 40) lies inside the 200 by 80 panel, so the leave message arrives with the
    // cursor still above it.
    m_panel.GetWindowRect(&rc);
    ::SetCursorPos(rc.left + 50, rc.top + 40);
    m_panel.SendMessage(WM_MOUSELEAVE);
    POINT pt = {};
    ::GetCursorPos(&pt);
    if (pt.x == rc.left + 50 && pt.y == rc.top + 40) {  // the display let the cursor move there
        EXPECT_EQ(m_panel.GetState(), CHilightStatic::kHot);
    }
    ::SetCursorPos(0, 0);
}

TEST_F(HilightTest, ClickSendsTheCommandAndOthersArePassedOn)
{
    m_panel.SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(5, 5));
    EXPECT_TRUE(m_parent.Commands().empty());  // id -1: nothing
    m_panel.SetCommandId(1301);
    m_panel.SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(5, 5));
    EXPECT_EQ(m_parent.Commands(), (std::vector<WPARAM>{MAKEWPARAM(1301, 0)}));
    EXPECT_EQ(m_panel.GetState(), CHilightStatic::kNone);

    // A radio button lying on the panel.
    const HWND hRadio = ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 5, 5, 20,
                                          20, m_panel, reinterpret_cast<HMENU>(77), nullptr, nullptr);
    // Only a recognisable answer: the same handle coming back through the panel shows that the
    // parent's reply was used.
    const HBRUSH hBrush = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    m_parent.OnMessage = [&](UINT uMsg, WPARAM, LPARAM, LRESULT* plResult) {
        if (uMsg != WM_CTLCOLORSTATIC)
            return FALSE;
        *plResult = reinterpret_cast<LRESULT>(hBrush);
        return TRUE;
    };
    // Sent to the panel because it is the button's parent; back() is checked because command 1301
    // is already in the list.
    m_panel.SendMessage(WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), reinterpret_cast<LPARAM>(hRadio));
    EXPECT_EQ(m_parent.Commands().back(), MAKEWPARAM(77, BN_CLICKED));
    HDC hDC = ::GetDC(hRadio);
    EXPECT_EQ(m_panel.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hDC), reinterpret_cast<LPARAM>(hRadio)),
              reinterpret_cast<LRESULT>(hBrush));
    ::ReleaseDC(hRadio, hDC);
}

}  // namespace

