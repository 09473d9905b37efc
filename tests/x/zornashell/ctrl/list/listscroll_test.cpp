// Scrolling: the bars' ranges, the scroll messages, the wheel and the slide animation.
#include "listtest.h"

using namespace listtest;

namespace {

// The defaults give a 400 x 200 client area with 18-pixel rows, so below the header 182 pixels are
// left for rows. Most numbers in these tests come from that.
struct ScrollFixture : ListFixture {
    ScrollFixture(std::vector<int> widths, int nRows, int nWidth = 400, int nHeight = 200, int nRowHeight = 18)
        : ListFixture(widths, nRows, nWidth, nHeight)
    {
        list.SetRowHeight(nRowHeight);
    }
    // Reads the position back from the window's scroll bar, so a list that moved without updating
    // its bar would be noticed.
    int VPos() { return ScrollInfo(list, SB_VERT).nPos; }
    int HPos() { return ScrollInfo(list, SB_HORZ).nPos; }
    // Sends the code with 0 in the high word, where a thumb message would carry its position.
    void VScroll(int code) { list.SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0); }
    void HScroll(int code) { list.SendMessage(WM_HSCROLL, MAKEWPARAM(code, 0), 0); }
};

TEST(ListScrollBars, RangesFollowRowsHeaderAndColumns)
{
    ScrollFixture f({100}, 20);
    SCROLLINFO si = ScrollInfo(f.list, SB_VERT);
    EXPECT_EQ(0, si.nMin);
    // 18 for the header plus 20 * 18 for the rows is 378. The page is 200 - 18 = 182.
    EXPECT_EQ(378, si.nMax);
    EXPECT_EQ(182u, si.nPage);
    EXPECT_TRUE(f.list.VerticalBarShown());
    // The position asked for is too large on purpose. Windows allows nMax - nPage + 1, here 378 -
    // 182 + 1 = 197.
    f.list.ResetScrollBars(SB_VERT, 1000, FALSE);
    EXPECT_EQ(197, f.VPos());  // the largest position: the last row ends 19 pixels above the bottom
    CRect rcRow;
    ASSERT_TRUE(f.list.GetRowRect(19, rcRow));
    // The rows end at 378 unscrolled, and 378 - 197 = 181.
    EXPECT_EQ(181, rcRow.bottom);

    f.SetRows(10);  // 198 pixels fit into 200
    si = ScrollInfo(f.list, SB_VERT);
    // When everything fits the range collapses to zero, which hides the bar and takes the position
    // back to the top.
    EXPECT_EQ(0, si.nMax);
    EXPECT_FALSE(f.list.VerticalBarShown());
    EXPECT_EQ(0, f.VPos());

    ScrollFixture h({100, 50, 80}, 2, 150, 100);
    si = ScrollInfo(h.list, SB_HORZ);
    // The columns are 230 pixels wide together, so the last position is 229. The furthest scroll
    // is 229 - 150 + 1 = 80.
    EXPECT_EQ(229, si.nMax);
    EXPECT_EQ(150u, si.nPage);
    EXPECT_TRUE(h.list.HorizontalBarShown());
    h.HScroll(SB_RIGHT);
    EXPECT_EQ(80, h.HPos());  // the last column ends at the client's right edge
    // Changing a width has to update the range at once: 100 + 50 + 40 = 190, so nMax becomes 189.
    h.list.SetColumnWidth(2, 40);
    EXPECT_EQ(189, ScrollInfo(h.list, SB_HORZ).nMax);
}

TEST(ListScrollBars, HorizontalMessages)
{
    ScrollFixture f({100, 50, 80}, 2, 150, 100);
    // A line is 5 pixels and a page the client width of 150, both held between 0 and 80: from 78 a
    // line right stops at 80, and from 60 a page left stops at 0. The thumb codes and the end code
    // leave the position alone here.
    const struct {
        int from;
        int code;
        int to;
    } cases[] = {
        {3, SB_LINELEFT, 0},   {10, SB_LINELEFT, 5},   {10, SB_LINERIGHT, 15}, {78, SB_LINERIGHT, 80},
        {60, SB_PAGELEFT, 0},  {0, SB_PAGERIGHT, 80},  {40, SB_LEFT, 0},       {0, SB_RIGHT, 80},
        {40, SB_THUMBTRACK, 40}, {40, SB_THUMBPOSITION, 40}, {40, SB_ENDSCROLL, 40},
    };
    for (const auto& c : cases) {
        f.list.ResetScrollBars(SB_HORZ, c.from, FALSE);
        ASSERT_EQ(c.from, f.HPos());
        f.HScroll(c.code);
        EXPECT_EQ(c.to, f.HPos()) << "code " << c.code << " from " << c.from;
    }
}

TEST(ListScrollBars, VerticalMessagesAndWhichOfThemSlide)
{
    ScrollFixture f({100}, 40);  // positions 0 to 18 + 720 - 182 + 1 = 557
    // A line is one row of 18 pixels and a page is 182: 400 - 182 = 218, while 500 + 182 is cut to
    // 557. Line and page moves slide; jumps to either end and thumb moves do not.
    const struct {
        int from;
        int code;
        int to;
        BOOL slides;
    } cases[] = {
        {40, SB_LINEUP, 22, TRUE},    {10, SB_LINEUP, 0, TRUE},     {40, SB_LINEDOWN, 58, TRUE},
        {400, SB_PAGEUP, 218, TRUE},  {100, SB_PAGEUP, 0, TRUE},    {40, SB_PAGEDOWN, 222, TRUE},
        {500, SB_PAGEDOWN, 557, TRUE}, {40, SB_TOP, 0, FALSE},      {40, SB_BOTTOM, 557, FALSE},
        {40, SB_THUMBTRACK, 40, FALSE}, {0, SB_LINEUP, 0, FALSE},   // no move: nothing to slide
    };
    for (const auto& c : cases) {
        f.list.ResetScrollBars(SB_VERT, c.from, FALSE);
        // Ends the scroll bar action of the case before. Otherwise the next code would count as a
        // held button and jump instead of sliding.
        f.VScroll(SB_ENDSCROLL);
        f.VScroll(c.code);
        EXPECT_EQ(c.to, f.VPos()) << "code " << c.code << " from " << c.from;
        EXPECT_EQ(c.slides, f.list.IsAnimating()) << "code " << c.code << " from " << c.from;
        EXPECT_EQ(c.slides, f.list.HasAnimationPicture()) << "code " << c.code << " from " << c.from;
        // Stops the slide so that the next case starts from a list at rest.
        f.list.EndScrollAnimation();
    }
}

TEST(ListScrollBars, OnlyTheFirstMoveOfAScrollBarActionSlides)
{
    ScrollFixture f({100}, 40);
    f.VScroll(SB_LINEDOWN);
    EXPECT_TRUE(f.list.HasAnimationPicture());
    f.VScroll(SB_LINEDOWN);  // the button is held: jumps, and the slide is cut short
    // Two lines of 18 pixels: cutting the slide short does not lose the first move.
    EXPECT_EQ(36, f.VPos());
    EXPECT_FALSE(f.list.HasAnimationPicture());
    // The two states differ here: the picture belongs to the slide, while IsAnimating stays true
    // for the scroll bar action until SB_ENDSCROLL arrives.
    EXPECT_TRUE(f.list.IsAnimating());
    f.VScroll(SB_ENDSCROLL);
    EXPECT_FALSE(f.list.IsAnimating());
    f.VScroll(SB_LINEDOWN);
    EXPECT_TRUE(f.list.HasAnimationPicture());
    f.list.EndScrollAnimation();
}

TEST(ListScrollBars, AClickAKeyOrAResizeEndsASlideAtOnce)
{
    ScrollFixture f({100}, 40);
    // The last action scrolls sideways although the 100-pixel column fits into the window: the
    // message ends the slide even when it has nothing to move.
    const std::function<void()> actions[] = {
        [&] { f.list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 40)); },
        [&] { f.list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 40)); },
        [&] { f.list.SendMessage(WM_KEYDOWN, VK_DOWN, 0); },
        [&] { SetClientSize(f.list, 390, 180); },
        [&] { f.HScroll(SB_LINERIGHT); },
    };
    for (const auto& action : actions) {
        // Makes the page move below the first of a new action, so that it slides.
        f.VScroll(SB_ENDSCROLL);
        f.VScroll(SB_PAGEDOWN);
        // Without a running slide the check after the action would pass for no reason.
        ASSERT_TRUE(f.list.HasAnimationPicture());
        action();
        EXPECT_FALSE(f.list.HasAnimationPicture());
        f.list.ValidateRect(NULL);
        // Back to the top, so that the next page move has room and really slides.
        f.list.ResetScrollBars(SB_VERT, 0, FALSE);
    }
}

TEST(ListScrollBars, TheWheelScrollsWholeRowsWithoutSliding)
{
    ScrollFixture f({100}, 40);
    f.list.SetWheelLines(3);
    // One notch of 120 moves three rows, 54 pixels: 40 + 54 = 94. Parts of a notch are cut to
    // whole rows: 60 gives 1.5 rows and so one, 30 gives 0.75 and so no move at all.
    const struct {
        int from;
        short delta;
        int to;
    } cases[] = {
        {40, 120, 0}, {40, -120, 94}, {100, 120, 46}, {540, -120, 557}, {40, 60, 22}, {40, -240, 148}, {40, 30, 40},
    };
    for (const auto& c : cases) {
        f.list.ResetScrollBars(SB_VERT, c.from, FALSE);
        // The cast keeps the bits of a negative delta in the high word without spilling into the
        // rest. The result of 1 is checked even for the delta that moves nothing.
        EXPECT_EQ(1, f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), 0));
        EXPECT_EQ(c.to, f.VPos()) << "delta " << c.delta << " from " << c.from;
        EXPECT_FALSE(f.list.HasAnimationPicture());
    }

    // The system's "one screen per notch": a page in the wheel's direction.
    f.list.SetWheelLines(WHEEL_PAGESCROLL);
    const int page = static_cast<int>(ScrollInfo(f.list, SB_VERT).nPage);
    // The page is 182 pixels here, and half a notch scrolls half of it, 91. Unlike the line
    // setting, this is not cut to whole rows.
    const struct {
        int from;
        short delta;
        int to;
    } pages[] = {{0, -120, page}, {2 * page, 120, page}, {page, 120, 0}, {0, -60, page / 2}};
    for (const auto& c : pages) {
        f.list.ResetScrollBars(SB_VERT, c.from, FALSE);
        f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), 0);
        EXPECT_EQ(c.to, f.VPos()) << "a page per notch, delta " << c.delta << " from " << c.from;
    }
}

// Runs a slide to its end without a timer and returns the position of each frame. The first is
// read before AnimateScroll is called, so it is what StartScrollAnimation has set. A refused start
// gives an empty list.
std::vector<int> Frames(ScrollFixture& f, int nFrom, int nTo)
{
    std::vector<int> frames;
    if (!f.list.StartScrollAnimation(nFrom, nTo))
        return frames;
    frames.push_back(f.list.AnimationPosition());
    while (f.list.AnimateScroll())
        frames.push_back(f.list.AnimationPosition());
    f.list.EndScrollAnimation();
    return frames;
}

TEST(ListScrollAnimation, FramesSlowDownToOnePixel)
{
    ScrollFixture f20({100}, 60, 400, 200, 20);
    // The values are the distance still to go: 100 starts at 81 and falls by 19 per frame to 5,
    // then by single pixels to 0.
    EXPECT_EQ((std::vector<int>{81, 62, 43, 24, 5, 4, 3, 2, 1, 0}), Frames(f20, 0, 100));
    // The distance has no sign, so sliding up gives the same frames as sliding down.
    EXPECT_EQ((std::vector<int>{81, 62, 43, 24, 5, 4, 3, 2, 1, 0}), Frames(f20, 100, 0));
    ScrollFixture f18({100}, 60);
    // A single row goes by 4 pixels down to 6, then by 2 to 4, then by single pixels.
    EXPECT_EQ((std::vector<int>{14, 10, 6, 4, 3, 2, 1, 0}), Frames(f18, 0, 18));
    EXPECT_EQ((std::vector<int>{4, 3, 2, 1, 0}), Frames(f18, 0, 5));
    EXPECT_EQ(std::vector<int>{}, Frames(f18, 40, 40));  // nothing to slide
    // A long move never shows more than 17 frames.
    EXPECT_LE(Frames(f18, 0, 900).size(), 17u);
}

TEST(ListScrollAnimation, ThePictureHoldsOnlyTheRowsItShows)
{
    ScrollFixture f({100}, 60);
    // Drops what earlier painting has recorded, so the list holds just the rows drawn for the
    // slide's picture.
    f.list.drawnItems.clear();
    ASSERT_TRUE(f.list.StartScrollAnimation(108, 90));
    // The slide is not advanced at all: the rows were recorded while it was being started.
    f.list.EndScrollAnimation();
    // From row 5 (at 90) one page (11 rows) and the 18-pixel distance: rows 5 to 16.
    std::vector<int> expected;
    // Twelve rows: the eleven that a 182-pixel page can touch and one more for the 18 pixels of
    // movement.
    for (int i = 5; i <= 16; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, f.list.drawnItems);
}

}  // namespace
