// The owner-drawn buttons on real windows: clicks, drags out, keys, check states and radio groups
// at a recording parent; state pictures, colours and sizes read back through WM_PRINTCLIENT.
#include "ctrl/blendctrl.h"
#include "ctrl/cmdbutton.h"
#include "ctrl/imagebuttons.h"

#include "controlstest.h"
#include "logtestsupport.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

namespace {

using controlstest::kPicture16;
using controlstest::kPicture24x20;
using controlstest::ParentWindow;

// Adds nothing to the template, so the tests exercise the shared base itself. It has to be a named
// class because the template takes its derived type as the argument.
class CTestImageButton : public WTL::Blend::CImageButtonT<CTestImageButton> {};

class ButtonsTest : public ::testing::Test {
protected:
    // Makes a standard BUTTON child of 60 by 30 pixels, which a test then subclasses or leaves
    // plain. The x values 10, 80, 150 and 220 keep neighbours from overlapping. For a child window
    // the menu argument carries the id.
    HWND MakeButton(int nId, DWORD dwStyle = BS_PUSHBUTTON, int x = 10, LPCWSTR szText = L"")
    {
        return ::CreateWindowExW(0, L"BUTTON", szText, WS_CHILD | WS_VISIBLE | dwStyle, x, 10, 60, 30, m_parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)), nullptr, nullptr);
    }
    // Sends the messages straight to the window, so no real mouse is involved. The press is at (5,
    // 5); an xUp of 200 releases beyond the 60-pixel width.
    void Click(HWND hWnd, int xUp = 5, int yUp = 5)
    {
        ::SendMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(5, 5));
        ::SendMessageW(hWnd, WM_LBUTTONUP, 0, uitest::PointParam(xUp, yUp));
    }
    // Collects the command words the buttons send. They pile up through a test, so the sizes
    // checked are running totals.
    ParentWindow m_parent;
};

TEST_F(ButtonsTest, ClickInvertsTheCheckAndSendsOneCommand)
{
    CTestImageButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(7)));
    // The button type sits in the low four bits of the style. Subclassing replaces it with
    // BS_OWNERDRAW, so the style no longer tells a radio button from a push button.
    EXPECT_EQ(button.GetStyle() & 0xF, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_NE(button.m_hCursor, nullptr);

    Click(button);
    EXPECT_EQ(m_parent.Commands(), (std::vector<WPARAM>{MAKEWPARAM(7, BN_CLICKED)}));
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_CHECKED);
    Click(button);
    EXPECT_EQ(m_parent.Commands().size(), 2u);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_UNCHECKED);

    Click(button, 200, 5);  // dragged out
    EXPECT_EQ(m_parent.Commands().size(), 2u);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(button.GetState() & BST_PUSHED, 0u);

    button.SendMessage(WM_LBUTTONUP, 0, uitest::PointParam(5, 5));  // no press before
    EXPECT_EQ(m_parent.Commands().size(), 2u);

    for (WPARAM ch : {WPARAM(VK_RETURN), WPARAM(VK_SPACE), WPARAM('a')})
        EXPECT_EQ(button.SendMessage(WM_CHAR, ch), 0);
    // Two of the three characters act as clicks, so the total goes from 2 to 4 and two inversions
    // leave the check as it was.
    EXPECT_EQ(m_parent.Commands().size(), 4u);  // Enter and Space only
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_UNCHECKED);
}

TEST_F(ButtonsTest, RadioCheckClearsTheRestOfItsGroup)
{
    CTestImageButton first, second;
    const HWND hFirst = MakeButton(1, BS_RADIOBUTTON | WS_GROUP, 10);
    const HWND hSecond = MakeButton(2, BS_RADIOBUTTON, 80);
    const HWND hPlain = MakeButton(3, BS_AUTORADIOBUTTON, 150);  // not a custom button
    const HWND hOther = MakeButton(4, BS_AUTORADIOBUTTON | WS_GROUP, 220);  // the next group
    ASSERT_TRUE(first.SubclassWindow(hFirst));
    ASSERT_TRUE(second.SubclassWindow(hSecond));
    ::SendMessageW(hPlain, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(hOther, BM_SETCHECK, BST_CHECKED, 0);
    second.SendMessage(BM_SETCHECK, BST_CHECKED);

    // Has to clear both the subclassed button and the plain one, and stop before hOther, whose
    // WS_GROUP begins a new group.
    first.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(first.SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(second.SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(::SendMessageW(hPlain, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(::SendMessageW(hOther, BM_GETCHECK, 0, 0), BST_CHECKED);

    // A group whose other members are all skipped (disabled) ends the walk too.
    ::EnableWindow(hSecond, FALSE);
    ::EnableWindow(hPlain, FALSE);
    second.SendMessage(BM_SETCHECK, BST_CHECKED);
    // With the other members disabled the walk meets no different button to stop at, so an endless
    // loop would show as a hanging test here.
    first.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(first.SendMessage(BM_GETCHECK), BST_CHECKED);
}

TEST_F(ButtonsTest, RadioWithoutParentLogs)
{
    logtest::CapturedLog log;
    CTestImageButton button;
    // A popup without an owner has no parent, which leaves nothing to walk the group through. For
    // the same reason the test destroys it by hand.
    const HWND hPopup = ::CreateWindowExW(0, L"BUTTON", L"", WS_POPUP | BS_RADIOBUTTON, 0, 0, 20, 20, nullptr, nullptr,
                                          nullptr, nullptr);
    ASSERT_TRUE(button.SubclassWindow(hPopup));
    button.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_TRUE(log.Contains("*ASSERT*: hwndParent"));
    ::DestroyWindow(hPopup);
}

TEST_F(ButtonsTest, ImageButtonStatesAndSize)
{
    CTestImageButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(5)));
    EXPECT_EQ(button.AddImage(kPicture16, RT_RCDATA), 0);
    RECT rc = {};
    button.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 16);  // the first picture sizes the button
    EXPECT_EQ(rc.bottom, 16);
    EXPECT_EQ(button.AddImage(kPicture24x20, RT_RCDATA), 1);
    button.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 16);
    EXPECT_EQ(button.AddImage(99999, RT_RCDATA), 0);  // missing: nothing added
    // The result 0 stands both for the first index and for a missing picture, so the count is what
    // tells them apart.
    EXPECT_EQ(button.m_ImageList.GetImageCount(), 2);

    // An index of -1 means no picture. A state without one falls back to the normal picture, and
    // focus alone uses the hot one. Disabled outranks pressed: the fifth row is both and has
    // pressed picture 1, yet gives 0 because it has no disabled picture. The last row has no
    // normal picture and gives -1 although the others are set.
    struct Row {
        int normal, pressed, hot, disabled;
        BOOL bHot, bFocus, bPressed, bDisabled;
        int expected;
    } rows[] = {
        {0, 1, 1, 1, FALSE, FALSE, FALSE, FALSE, 0}, {0, 1, -1, -1, FALSE, FALSE, TRUE, FALSE, 1},
        {0, 1, -1, -1, TRUE, FALSE, FALSE, FALSE, 0}, {0, 1, 1, -1, FALSE, TRUE, FALSE, FALSE, 1},
        {0, 1, 1, -1, FALSE, FALSE, TRUE, TRUE, 0},   {-1, 1, 1, 1, FALSE, FALSE, FALSE, FALSE, -1},
    };
    for (const Row& row : rows) {
        CTestImageButton probe;
        probe.m_nNormal = row.normal;
        probe.m_nPressed = row.pressed;
        probe.m_nHot = row.hot;
        probe.m_nDisabled = row.disabled;
        EXPECT_EQ(probe.GetStateImageIndex(row.bHot, row.bFocus, row.bPressed, row.bDisabled), row.expected);
    }

    button.m_nPressed = 1;
    // Passing -1 leaves an index as it was, so the pressed picture set by hand survives.
    button.SetImages(0, -1, -1, -1);
    EXPECT_EQ(button.m_nNormal, 0);
    EXPECT_EQ(button.m_nPressed, 1);

    // Opaque with nothing to draw: the background is white.
    CTestImageButton empty;
    ASSERT_TRUE(empty.SubclassWindow(MakeButton(6, BS_PUSHBUTTON, 100)));
    uitest::ClientPicture picture(empty);
    EXPECT_EQ(picture.Count(RGB(255, 255, 255)), picture.Width() * picture.Height());

    button.SendMessage(WM_NCDESTROY);  // images go with the window
}

TEST_F(ButtonsTest, CommandButtonPaintsItsStateEntries)
{
    constexpr COLORREF kBk = RGB(247, 247, 247);
    // The two fill constants repeat the ARGB values given to AddFillColor and must change with
    // them. The byte order differs: RGB(10, 200, 30) is 0x001EC80A, while the same opaque ARGB
    // colour is 0xFF0AC81E.
    constexpr COLORREF kFill = RGB(10, 200, 30);
    constexpr COLORREF kHotFill = RGB(200, 20, 30);
    CCmdButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(9, BS_PUSHBUTTON, 10, L"ログイン")));
    EXPECT_EQ(logtest::Utf8(button.strCaption), logtest::Utf8(L"ログイン"));
    button.SetBkColor(kBk);
    button.SetCornerRadius(0);
    button.AddFillColor(Gdiplus::Color::MakeARGB(255, 10, 200, 30));
    button.AddFillColor(Gdiplus::Color::MakeARGB(255, 200, 20, 30));
    // The order is normal, pressed, hot, disabled, each an index into the colours added above; -1
    // gives a state no colour of its own.
    button.SetFillColorIndexes(0, -1, 1, -1);
    button.AddBorderColor(Gdiplus::Color::MakeARGB(255, 0, 0, 0));
    button.SetBorderColorIndexes(0, -1, -1, -1);
    button.AddTextColor(Gdiplus::Color::MakeARGB(255, 0, 0, 255));
    button.SetTextColorIndexes(0, -1, -1, -1);

    uitest::ClientPicture normal(button);
    EXPECT_EQ(normal.At(30, 2), kFill);
    EXPECT_NE(normal.At(59, 15), kBk);  // radius 0: the frame runs over the last column
    // Smoothed glyph edges are blends, so only pixels wholly in the text colour count.
    EXPECT_GT(normal.Count(RGB(0, 0, 255)), 0);

    button.SendMessage(WM_MOUSEMOVE, 0, uitest::PointParam(3, 3));
    EXPECT_EQ(uitest::ClientPicture(button).At(30, 2), kHotFill);
    button.EnableWindow(FALSE);
    EXPECT_EQ(uitest::ClientPicture(button).At(30, 2), kFill);  // disabled falls back to normal
    button.EnableWindow(TRUE);

    // Transparent: no background, fill or frame, whatever the colours.
    button.SetTransparent(TRUE);
    uitest::ClientPicture transparent(button);
    // Counts cannot be negative, so a sum of 0 means each of these colours is absent. The blue
    // caption is left out of the sum.
    EXPECT_EQ(transparent.Count(kFill) + transparent.Count(kHotFill) + transparent.Count(kBk) +
                  transparent.Count(RGB(0, 0, 0)),
              0);
}

TEST_F(ButtonsTest, CommandButtonIdealSizeAndCaptionPlace)
{
    CCmdButton button;
    ASSERT_TRUE(button.SubclassWindow(MakeButton(9, BS_PUSHBUTTON, 10, L"")));
    EXPECT_TRUE(button.strCaption.IsEmpty());
    button.SetCaption(L"Caption");
    EXPECT_EQ(button.AddImage(kPicture16, RT_RCDATA), 0);
    button.SetImageMargin(2);
    button.SetTextGap(4);
    const HFONT hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    button.SetFont(hFont);
    HDC hDC = ::GetDC(button);
    const HGDIOBJ hOld = ::SelectObject(hDC, hFont);
    SIZE text = {};
    ::GetTextExtentPoint32W(hDC, L"Caption", 7, &text);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(button, hDC);
    const SIZE ideal = button.GetIdealSize();
    // The margin is added once, and only to the width. A text 40 wide and 13 high would give 40 +
    // 2 + 4 + 16 = 62 by 16.
    EXPECT_EQ(ideal.cx, text.cx + 2 + 4 + 16);
    EXPECT_EQ(ideal.cy, text.cy > 16 ? text.cy : 16);

    logtest::CapturedLog log;
    CCmdButton windowless;
    windowless.GetIdealSize();
    EXPECT_TRUE(log.Contains("*ASSERT*: IsWindow()"));
}

TEST_F(ButtonsTest, ConcreteImageButtonsSetThemselvesUp)
{
    CImageSlideBtn slide;
    ASSERT_TRUE(slide.SubclassWindow(MakeButton(11)));
    // The test sets no picture or index itself; for these four controls SubclassWindow alone has
    // to do it.
    EXPECT_EQ(slide.m_ImageList.GetImageCount(), 4);
    EXPECT_EQ(slide.m_nNormal, 1);
    EXPECT_EQ(slide.m_nPressed, 2);
    EXPECT_EQ(slide.m_nHot, 3);
    EXPECT_GT(slide.m_sizeThumb.cx, 0);

    CImageCheckBox check;
    ASSERT_TRUE(check.SubclassWindow(MakeButton(12, BS_PUSHBUTTON, 80)));
    EXPECT_EQ(check.m_ImageList.GetImageCount(), 7);
    EXPECT_EQ(check.GetCheck(), 1);
    EXPECT_EQ(check.m_sizeKnob.cx, 83);  // the size of the "on" knob picture
    // The knob pictures and place follow the state: left while on, right while off.
    const RECT rcSwitch = {0, 0, 120, 20};
    EXPECT_EQ(check.KnobRect(rcSwitch).left, 0);
    check.SetCheck(0);
    // Switching off moves the state indexes to pictures 4 to 6 of the seven, and disabled shares
    // picture 4 with normal.
    EXPECT_EQ(check.m_nNormal, 4);
    EXPECT_EQ(check.m_nPressed, 5);
    EXPECT_EQ(check.m_nHot, 6);
    EXPECT_EQ(check.m_nDisabled, 4);
    // The knob keeps its width of 83 and moves to the right edge of the 120-pixel switch, so its
    // left side is at 37.
    EXPECT_EQ(check.KnobRect(rcSwitch).left, 120 - 83);
    EXPECT_EQ(check.KnobRect(rcSwitch).right, 120);

    CSplitterButton2 splitter;
    ASSERT_TRUE(splitter.SubclassWindow(MakeButton(13, BS_PUSHBUTTON, 150)));
    EXPECT_EQ(splitter.m_ImageList.GetImageCount(), 6);
    EXPECT_EQ(splitter.m_crBk, RGB(241, 249, 255));
    EXPECT_TRUE(splitter.m_ToolTip.IsWindow());
    splitter.SetCollapsed(1);
    EXPECT_EQ(splitter.m_nNormal, 3);
    EXPECT_EQ(splitter.m_nHot, 5);

    CUserInfoButton user;
    ASSERT_TRUE(user.SubclassWindow(MakeButton(14, BS_PUSHBUTTON, 220)));
    EXPECT_EQ(user.m_ImageList.GetImageCount(), 3);
    // Hot comes before pressed in this control, the reverse of the slide button, so the index
    // orders are not interchangeable.
    EXPECT_EQ(user.m_nPressed, 2);
    EXPECT_EQ(user.m_nHot, 1);
}

}  // namespace
