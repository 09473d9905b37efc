// Picture box, mark-up static, image player and text block on real windows.
#include "ctrl/blendctrl.h"
#include "ctrl/controls.h"

#include "controlstest.h"
#include "logtestsupport.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

namespace {

using controlstest::kPicture16;
using controlstest::kPicture24x20;
using controlstest::ParentWindow;

// The outer size is taken from the window rectangle, so borders count too; if the call fails, the
// zeroed rectangle gives 0 x 0.
SIZE WindowSize(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// Makes the plain child window that a control under test subclasses. No test has to destroy it: as
// a child it goes with hParent.
HWND MakeStatic(HWND hParent, LPCWSTR szText, int cx = 100, int cy = 50)
{
    return ::CreateWindowExW(0, L"STATIC", szText, WS_CHILD | WS_VISIBLE, 10, 10, cx, cy, hParent, nullptr, nullptr,
                             nullptr);
}

TEST(PictureBox, AutoSizeAndStretch)
{
    ParentWindow parent;
    WTL::Blend::CBlendPictureBox box;
    ASSERT_TRUE(box.SubclassWindow(MakeStatic(parent, L"")));
    EXPECT_TRUE(box.LoadImage(kPicture24x20, RT_RCDATA));
    EXPECT_EQ(WindowSize(box).cx, 100);  // flag clear: size kept, picture stretched
    // Turning the flag on fits the window to the picture already loaded, from 100 x 50 to 24 x 20.
    box.SetAutoSize(TRUE);
    EXPECT_EQ(WindowSize(box).cx, 24);
    EXPECT_EQ(WindowSize(box).cy, 20);
    // The size set by hand makes the repeated call below visible: a fresh fit would bring 50 back
    // to 24.
    box.SetWindowPos(nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
    box.SetAutoSize(TRUE);  // unchanged flag: nothing
    EXPECT_EQ(WindowSize(box).cx, 50);
    EXPECT_TRUE(box.LoadImage(kPicture16, RT_RCDATA));
    EXPECT_EQ(WindowSize(box).cx, 16);
    // A failed load also drops the picture held before, so the 16 x 16 one does not linger.
    EXPECT_FALSE(box.LoadImage(99999, RT_RCDATA));
    EXPECT_EQ(box.m_Picture.GetBitmap(), nullptr);

    // The window is still 16 x 16, so pure fill gives 256 matching pixels; a leftover picture
    // would lower the count.
    box.SetTransparent(FALSE);
    box.m_crFill = RGB(0, 250, 0);
    EXPECT_EQ(uitest::ClientPicture(box).Count(RGB(0, 250, 0)), 16 * 16);  // nothing drawn over the fill
}

TEST(BlendStatic, SizeFollowsTheMarkupPlusMargin)
{
    ParentWindow parent;
    WTL::Blend::CBlendStatic label;
    ASSERT_TRUE(label.SubclassWindow(MakeStatic(parent, L"<b>共有</b>しました")));
    EXPECT_EQ(label.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
    // Measuring with the label's own drawer keeps the expected sizes right whatever font is in
    // use.
    auto measure = [&](LPCWSTR szText) {
        HDC hDC = ::GetDC(label);
        const SIZE size = label.m_Drawer.MeasureMarkup(hDC, szText);
        ::ReleaseDC(label, hDC);
        return size;
    };
    SIZE text = measure(L"<b>共有</b>しました");
    // The default margin adds 12 in total to each dimension; SetMargin(0) below leaves the bare
    // text size.
    EXPECT_EQ(WindowSize(label).cx, text.cx + 12);
    EXPECT_EQ(WindowSize(label).cy, text.cy + 12);

    label.SetWindowText(L"もっと長いテキストです");
    text = measure(L"もっと長いテキストです");
    EXPECT_EQ(WindowSize(label).cx, text.cx + 12);
    label.SetMargin(0);
    EXPECT_EQ(WindowSize(label).cx, text.cx);
    EXPECT_EQ(WindowSize(label).cy, text.cy);

    label.SetAutoSize(FALSE);
    label.SetWindowPos(nullptr, 0, 0, 300, 40, SWP_NOMOVE | SWP_NOZORDER);
    label.SetWindowText(L"短い");
    EXPECT_EQ(WindowSize(label).cx, 300);

    label.SetTransparent(FALSE);
    label.SetFillColor(RGB(250, 0, 0));
    label.m_bBorder = TRUE;
    label.m_crBorder = RGB(0, 0, 250);
    uitest::ClientPicture picture(label);
    // In a 300 x 40 window (150, 20) is the middle, clear of the short text, and (0, 20) lies on
    // the left edge, where the border is.
    EXPECT_EQ(picture.At(150, 20), RGB(250, 0, 0));
    EXPECT_EQ(picture.At(0, 20), RGB(0, 0, 250));
}

TEST(ImagePlayer, FramesLoopAndStopGoesBackToTheFirst)
{
    ParentWindow parent;
    WTL::Blend::CImagePlayer player;
    ASSERT_TRUE(player.SubclassWindow(MakeStatic(parent, L"", 24, 20)));
    for (UINT nId = 9010; nId <= 9013; ++nId)
        EXPECT_TRUE(player.AddImage(nId, RT_RCDATA));
    EXPECT_TRUE(player.AddImage(99999, RT_RCDATA));  // missing: TRUE, nothing added
    EXPECT_EQ(player.m_Frames.GetImageCount(), 4);

    // Sending the timer message by hand steps the player at once, so the test need not wait for
    // the interval given to Play.
    auto tick = [&] { player.SendMessage(WM_TIMER, WTL::Blend::CImagePlayer::kFrameTimer); };
    tick();
    EXPECT_EQ(player.m_nCurrent, 0);  // not playing: nothing
    player.Play(500);
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        tick();
        shown.push_back(player.m_nCurrent);
    }
    // The four frames are numbered 0 to 3, so the fourth tick wraps to 0 and the fifth shows 1.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 0, 1}));
    // A timer with a different id must not step the player; if the id were ignored, frame 2 would
    // show.
    player.SendMessage(WM_TIMER, 7);
    EXPECT_EQ(player.m_nCurrent, 1);

    player.KillFrameTimer();
    EXPECT_FALSE(player.m_bPlaying);
    EXPECT_EQ(player.m_nCurrent, 1);  // the frame shown stays
    player.Play(500);
    // Unlike KillFrameTimer above, which keeps frame 1, Stop also rewinds to frame 0.
    player.Stop();
    EXPECT_EQ(player.m_nCurrent, 0);
    player.Play(500);
    EXPECT_TRUE(player.m_bPlaying);

    // Each frame is a different picture: the painted frame changes with the current one.
    const COLORREF first = uitest::ClientPicture(player).At(12, 15);
    tick();
    EXPECT_NE(uitest::ClientPicture(player).At(12, 15), first);
    player.DestroyWindow();
    EXPECT_FALSE(player.m_bPlaying);
    EXPECT_EQ(player.m_Frames.GetImageCount(), 0);
}

TEST(TextBlock, PlacedSizedAndDrawn)
{
    ParentWindow parent;
    CTextBlock block;
    block.CalcSize(parent);
    EXPECT_TRUE(::IsRectEmpty(&block.m_rect));
    block.m_strText = L"テキスト";
    block.m_hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    block.CalcSize(parent);
    // Moving after CalcSize shifts the rectangle and keeps the size just computed, which is then
    // compared with a separate measurement.
    block.MoveTo(20, 30);
    HDC hDC = ::GetDC(parent);
    SIZE size = {};
    EXPECT_TRUE(block.GetTextExtent(hDC, &size));
    ::ReleaseDC(parent, hDC);
    EXPECT_EQ(block.m_rect.left, 20);
    EXPECT_EQ(block.m_rect.top, 30);
    EXPECT_EQ(block.m_rect.right - block.m_rect.left, size.cx);
    EXPECT_EQ(block.m_rect.bottom - block.m_rect.top, size.cy);

    // The capture must exist before the failing call, or the logged assertion would be missed.
    logtest::CapturedLog log;
    EXPECT_FALSE(block.GetTextExtent(nullptr, nullptr));
    EXPECT_TRUE(log.Contains("*ASSERT*: lpSize"));
}

}  // namespace
