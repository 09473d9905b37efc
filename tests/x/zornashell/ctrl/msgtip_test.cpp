// The message tip: its size is the measured mark-up plus the margins, its links answer the pointer
// and clicks, and it paints its tinted box.
#include "ctrl/blendctrl.h"

#include "logtestsupport.h"
#include "platform/atltest.h"
#include "skingui/gdiplusstartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using WTL::Blend::CMsgTipCtrl;

namespace {

// Owner's message map and the SetCallbackHyperlink call below must use the same value, or a click
// on a link would not reach OnLink.
const UINT kLinkMessage = WM_USER + 33;

// The owner of the tip; records the link messages it gets.
class Owner : public ATL::CWindowImpl<Owner, ATL::CWindow, ATL::CWinTraits<WS_POPUP>> {
public:
    std::vector<std::wstring> links;
    BEGIN_MSG_MAP(Owner)
        MESSAGE_HANDLER(kLinkMessage, OnLink)
    END_MSG_MAP()
    LRESULT OnLink(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // wParam is a pointer to the link's text. It is copied into a string at once, so the
        // record does not depend on how long the sender keeps the buffer.
        links.push_back(reinterpret_cast<LPCWSTR>(wParam));
        return 0;
    }
};

class MsgTip : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, m_owner.Create(nullptr, RECT{0, 0, 100, 100})); }
    void TearDown() override
    {
        // A test may never create the tip, as the negative margin test does, so its window is
        // checked first. It goes before the owner, because destroying an owner also destroys the
        // windows it owns.
        if (m_tip.IsWindow())
            m_tip.DestroyWindow();
        m_owner.DestroyWindow();
    }

    // The text's size as a drawer with the same styles measures it on the tip's DC.
    SIZE Measured(const wchar_t* markup, const wchar_t* bodyStyle = nullptr)
    {
        // This drawer shares nothing with the tip's own, so a test that styles the tip has to pass
        // the same body style here or the sizes would differ.
        CPPHtmlDrawer drawer;
        if (bodyStyle != nullptr)
            drawer.SetSelectorStyle(L"body", bodyStyle);
        // Call this only after the tip has been created: GetDC with a null handle gives the
        // screen's DC instead.
        HDC dc = ::GetDC(m_tip);
        const SIZE size = drawer.MeasureMarkup(dc, markup);
        ::ReleaseDC(m_tip, dc);
        return size;
    }
    SIZE WindowSize() const
    {
        RECT rc = {};
        m_tip.GetWindowRect(&rc);
        return {rc.right - rc.left, rc.bottom - rc.top};
    }

    // Declared first, so it is constructed before the tip and destroyed after it.
    CGdiPlusStartup m_gdiplus;
    Owner m_owner;
    CMsgTipCtrl m_tip;
};

TEST_F(MsgTip, IsAnOwnedToolPopupSizedToItsTextAndMargins)
{
    const wchar_t* const text = L"ログインに<b>失敗</b>しました<br>もう一度";
    m_tip.m_strText = text;  // set before the window: sized when it is made
    ASSERT_NE(nullptr, m_tip.Create(m_owner));
    EXPECT_EQ(m_owner.m_hWnd, ::GetWindow(m_tip, GW_OWNER));
    EXPECT_TRUE(m_tip.GetStyle() & WS_POPUP);
    EXPECT_TRUE(m_tip.GetExStyle() & WS_EX_TOOLWINDOW);
    SIZE measured = Measured(text);
    ASSERT_GT(measured.cx, 0);
    // No margin has been set yet, so 16 is the default margin of 8 on both sides.
    EXPECT_EQ(measured.cx + 16, WindowSize().cx);
    EXPECT_EQ(measured.cy + 16, WindowSize().cy);

    // The cases run in turn on one window, so each has to replace the size left by the one before.
    // Margin 0 gives exactly the measured size, and an empty text still keeps 2 * 8 = 16 pixels
    // around its measured size.
    const struct {
        int margin;
        const wchar_t* text;
    } cases[] = {{5, L"短い"}, {0, L"余白なし"}, {8, L""}};
    m_tip.SetStyle(L"body", L"{font-size: 10pt; color:#ff6666; font-family:Verdana }");
    for (const auto& c : cases) {
        EXPECT_EQ(0, m_tip.SetMargin(c.margin));
        EXPECT_TRUE(m_tip.SetText(c.text));
        measured = Measured(c.text, L"{font-size: 10pt; color:#ff6666; font-family:Verdana }");
        EXPECT_EQ(measured.cx + 2 * c.margin, WindowSize().cx) << "margin " << c.margin;
        EXPECT_EQ(measured.cy + 2 * c.margin, WindowSize().cy) << "margin " << c.margin;
    }
}

TEST_F(MsgTip, ANegativeMarginIsReportedAndKept)
{
    logtest::CapturedLog log;
    // The return value is 0 for a negative margin just as for a valid one, so only the log tells
    // them apart.
    EXPECT_EQ(0, m_tip.SetMargin(-2));
    EXPECT_EQ(-2, m_tip.m_nMargin);
    EXPECT_EQ((std::vector<std::string>{"*ASSERT*: margin>=0"}), log.Texts());
    EXPECT_FALSE(m_tip.SetText(L"no window yet"));
}

TEST_F(MsgTip, PaintsItsBoxAndTextInsideTheMargins)
{
    ASSERT_NE(nullptr, m_tip.Create(m_owner));
    m_tip.SetBkColor(Gdiplus::Color(255, 200, 220, 240));
    m_tip.SetFrameColor(Gdiplus::Color(255, 10, 20, 30));
    m_tip.SetStyle(L"body", L"{color:#ff0000}");
    m_tip.SetText(L"\u25a0\u25a0");
    const SIZE size = WindowSize();
    atltest::PixelCanvas canvas(size.cx, size.cy, RGB(255, 255, 255));
    // The canvas DC travels in wParam, so the tip draws into the canvas and its pixels can be read
    // back.
    m_tip.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(canvas.Dc()));
    EXPECT_EQ(RGB(10, 20, 30), canvas.At(0, 0)) << "frame";
    EXPECT_EQ(RGB(10, 20, 30), canvas.At(size.cx - 1, size.cy - 1));
    EXPECT_EQ(RGB(200, 220, 240), canvas.At(1, 1)) << "background";
    // With the default margin of 8, pixel 0 is the frame and pixel 7 is the last one before the
    // text area starts at 8.
    EXPECT_EQ(RGB(200, 220, 240), canvas.At(7, 7)) << "margin";
    // Only pure red counts, so blended edge pixels are ignored; the two filled squares leave
    // plenty of solid ones.
    EXPECT_GT(canvas.Count(RGB(255, 0, 0)), 5) << "text";
    EXPECT_EQ(1, m_tip.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc())));
}

TEST_F(MsgTip, LinksShowTheLinkCursorAndReportTheirClick)
{
    ASSERT_NE(nullptr, m_tip.Create(m_owner));
    m_tip.SetMargin(5);
    m_tip.SetCallbackHyperlink(m_owner, kLinkMessage, 0);
    m_tip.SetText(L"<a msg=1>ここをクリック</a>してください");
    atltest::PixelCanvas canvas(WindowSize().cx, WindowSize().cy, RGB(255, 255, 255));
    m_tip.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(canvas.Dc()));  // places the links

    const LPARAM onLink = MAKELPARAM(5 + 3, 5 + 3);
    // Three pixels from the right edge lies within the margin of 5, where no text can be.
    const LPARAM offLink = MAKELPARAM(WindowSize().cx - 3, 5 + 3);
    m_tip.SendMessage(WM_MOUSEMOVE, 0, onLink);
    EXPECT_EQ(m_tip.m_drawer.GetLinkCursor(), ::GetCursor());
    // The hover link is a zero-based index, and -1 means that the pointer is on no link.
    EXPECT_EQ(0, m_tip.m_drawer.GetHoverLink());
    m_tip.SendMessage(WM_MOUSEMOVE, 0, offLink);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
    EXPECT_EQ(-1, m_tip.m_drawer.GetHoverLink());

    EXPECT_EQ(0, m_tip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, offLink));
    EXPECT_TRUE(m_owner.links.empty());
    EXPECT_EQ(0, m_tip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, onLink));
    ASSERT_EQ(1u, m_owner.links.size());
    // The owner receives the value of the link's msg attribute as text, not as a number.
    EXPECT_EQ(L"1", m_owner.links[0]);
}

}  // namespace
