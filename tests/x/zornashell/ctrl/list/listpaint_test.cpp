// Painting, read back by pixels: rows, selection in both looks, cells of every drawn format, the
// rubber band and the header strip. Rows are 18 pixels under an 18-pixel header. The lists draw
// the classic look (the themed-look option off) unless a test asks for the themed one.
#include "listtest.h"

#include <cstdlib>
#include <functional>

using namespace listtest;

namespace {

// The header takes the first kRow pixels, so row n starts at kRow * (n + 1) and ends before kRow *
// (n + 2): row 2 covers y 54 to 71. The tests below work out their rectangles this way.
constexpr int kRow = 18;

// The base is asked for no columns and no rows in a 400 x 200 client area. The constructor then
// adds its own, so that the picture holds no text a test has not put there itself.
struct PaintFixture : ListFixture {
    // Columns of the given widths without header texts, rows of empty texts.
    explicit PaintFixture(std::vector<int> widths = {100, 60}, int nRows = 8) : ListFixture({}, 0, 400, 200)
    {
        // An empty label keeps glyphs out of the header, which is compared pixel by pixel in some
        // tests.
        for (int width : widths)
            list.AddColumn(L"", width, -1, FALSE, LISTFMT_NONE, 0);
        // One empty string per column, so a test can write to rows[item][column] for the columns
        // given here without resizing.
        list.rows.assign(static_cast<size_t>(nRows), std::vector<CString>(widths.size()));
        list.SetRowHeight(kRow);
        // Set explicitly so that the result does not depend on whether the desktop has a visual
        // style.
        list.SetThemedOption(FALSE);
        // The rows were written straight into the container, so the list is told to take them up
        // once the columns and the row height are in place.
        list.RefreshList();
    }
    // The y of a row's centre line while the header is shown and nothing is scrolled: item 0 gives
    // 18 + 0 + 9 = 27, item 3 gives 18 + 54 + 9 = 81.
    int RowMiddle(int nItem) const { return kRow + nItem * kRow + kRow / 2; }
    const CListPalette& P() const { return list.GetPalette(); }
};

// Compares channel by channel, for colours taken from a gradient, where the first and last lines
// need not hit the end colours exactly. The channel values are promoted to int before the
// subtraction, so a negative difference does not wrap.
bool Near(COLORREF a, COLORREF b, int tolerance = 3)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// How many pixels of the rectangle have the colour.
int CountIn(const atltest::PixelCanvas& canvas, const CRect& rc, COLORREF color)
{
    // The right and bottom edges are excluded, as in GDI. The match is exact, so smoothed glyph
    // edges do not count; callers therefore ask for more than a small number of pixels rather than
    // a precise total.
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x)
            n += canvas.At(x, y) == color ? 1 : 0;
    }
    return n;
}

// Whether the block at (x, y) of the picture equals the reference block at (0, 0).
void ExpectSameBlock(const atltest::PixelCanvas& picture, int x, int y, const atltest::PixelCanvas& reference, int cx,
                     int cy, const char* what)
{
    // The differences are summed first, so a mismatch gives one failure with its size and place
    // instead of one per pixel. The check is not fatal and the caller goes on to its next case.
    int differences = 0;
    for (int j = 0; j < cy; ++j) {
        for (int i = 0; i < cx; ++i)
            differences += picture.At(x + i, y + j) != reference.At(i, j) ? 1 : 0;
    }
    EXPECT_EQ(0, differences) << what << " at " << x << "," << y;
}

// Gives the keyboard focus to the window (its top-level window activated first). Other test
// programs share the display and may take the activation for a moment: try again for a while.
void Focus(HWND hWnd)
{
    // Activation works on top-level windows, whereas the focus goes to the child itself, so both
    // handles are needed.
    HWND hTop = ::GetAncestor(hWnd, GA_ROOT);
    // Up to 50 tries with 100 ms before each one but the first, which is just under five seconds
    // of waiting. The loop ends as soon as the window has the focus.
    for (int nTry = 0; nTry < 50 && ::GetFocus() != hWnd; ++nTry) {
        if (nTry > 0)
            ::Sleep(100);
        ::SetForegroundWindow(hTop);
        ::SetActiveWindow(hTop);
        ::SetFocus(hWnd);
        // The activation and focus messages have to be handled before the loop looks at the focus
        // again.
        PumpMessages();
    }
    // A fatal check in a helper leaves only the helper: the calling test goes on and its pixel
    // checks will probably fail as well.
    ASSERT_EQ(hWnd, ::GetFocus());
}

TEST(ListPaint, OddRowsAreTintedUnlessSelected)
{
    // Two columns of 100 and 60 pixels and eight rows: x = 50 is in the first column, x = 300 is
    // to the right of both.
    PaintFixture f;
    f.list.ShowAlternateRows(TRUE);
    // Item 3 is odd, so it would be tinted if the selection did not take precedence.
    f.list.SelectItem(3, 0, 0);
    ListPicture picture(f.list);
    EXPECT_EQ(f.P().background, picture.At(50, f.RowMiddle(0)));
    EXPECT_EQ(f.P().alternateRow, picture.At(50, f.RowMiddle(1)));
    EXPECT_EQ(f.P().background, picture.At(50, f.RowMiddle(2)));
    EXPECT_EQ(f.P().highlight, picture.At(50, f.RowMiddle(3)));  // selected (classic look)
    // A cell is one pixel narrower than its column, so x = 99 belongs to no cell and shows what
    // was painted for the row as a whole.
    EXPECT_EQ(f.P().alternateRow, picture.At(99, f.RowMiddle(5)));  // a seam between cells shows the row
    EXPECT_EQ(f.P().background, picture.At(300, f.RowMiddle(5)));   // past the columns: the background

    // Without the header the rows move up by 18 pixels: y = 27 was the middle of item 0 and is now
    // the middle of item 1, and y = 9 is item 0.
    f.list.ShowHeader(FALSE);  // rows start at the top
    ListPicture noHeader(f.list);
    EXPECT_EQ(f.P().alternateRow, noHeader.At(50, kRow + kRow / 2));
    EXPECT_EQ(f.P().background, noHeader.At(50, kRow / 2));
}

TEST(ListPaint, ClassicSelectionUsesTheHighlightColours)
{
    PaintFixture f({200});
    // Items 2 and 4 get the same wide text, one selected and one not, so that the colours are the
    // only difference between them.
    f.list.rows[2][0] = L"WWWWWWWW";
    f.list.rows[4][0] = L"WWWWWWWW";
    f.list.SelectItem(2, 0, 0);
    ListPicture picture(f.list);
    // Item 2 lies at kRow * 3 because of the header: y 54 to 71. Item 4 follows the same rule at y
    // 90 to 107.
    const CRect rowSelected(0, kRow * 3, 200, kRow * 4);
    const CRect rowPlain(0, kRow * 5, 200, kRow * 6);
    EXPECT_GT(CountIn(picture, rowSelected, f.P().highlightText), 20);
    // The text colour must be replaced, not drawn over: no pixel of the normal text colour may be
    // left in the selected row.
    EXPECT_EQ(0, CountIn(picture, rowSelected, f.P().text));
    EXPECT_GT(CountIn(picture, rowPlain, f.P().text), 20);
    EXPECT_EQ(0, CountIn(picture, rowPlain, f.P().highlight));
}

// The selection is read from the outside in: an outer line, an inner line one pixel further in,
// then a vertical gradient. The same places are checked with the focus on the list and on another
// window.
TEST(ListPaint, ThemedSelectionIsARoundedGradientThatDimsWithoutFocus)
{
    PaintFixture f({200});
    // The parent has to be visible before Focus can activate it.
    f.parent.ShowWindow(SW_SHOW);
    // The fixture has switched the themed option off, so the look is forced through the test
    // list's own flag.
    f.list.bForceThemedLook = TRUE;
    f.list.SelectItem(2, 0, 0);
    // A sibling that can take the focus from the list while the same top-level window stays
    // active.
    ATL::CWindow other;
    other.Create(L"EDIT", f.parent, CRect(0, 300, 100, 320), NULL, WS_CHILD | WS_VISIBLE);

    const struct {
        HWND focus;
        COLORREF outer, inner, top, bottom;
    } looks[] = {
        {f.list, f.P().selectionOuter, f.P().selectionInner, f.P().selectionTop, f.P().selectionBottom},
        {other, f.P().idleSelectionOuter, f.P().idleSelectionInner, f.P().idleSelectionTop, f.P().idleSelectionBottom},
    };
    // Item 2 covers y 54 to 71: the outer line is at 54, the inner one at 55, and the gradient
    // runs from 56 to 69.
    const int top = kRow * 3;
    for (const auto& look : looks) {
        // The focus is moved before the picture is made, because the colours depend on who has it
        // at the time of painting.
        Focus(look.focus);
        ListPicture picture(f.list);
        EXPECT_EQ(look.outer, picture.At(100, top));
        EXPECT_EQ(look.outer, picture.At(0, top + 9));
        EXPECT_EQ(look.inner, picture.At(100, top + 1));
        EXPECT_EQ(look.inner, picture.At(1, top + 9));
        EXPECT_TRUE(Near(look.top, picture.At(100, top + 2), 4)) << std::hex << picture.At(100, top + 2);
        // kRow - 3 is the last gradient line: of the 18 lines, numbers 17 and 16 are the outer and
        // inner edge, which leaves 15.
        EXPECT_TRUE(Near(look.bottom, picture.At(100, top + kRow - 3), 4)) << std::hex << picture.At(100, top + kRow - 3);
        EXPECT_NE(look.outer, picture.At(0, top));  // the corners are rounded
    }
    // A CWindow does not destroy its window when it goes out of scope, so this is done by hand.
    other.DestroyWindow();
}

TEST(ListPaint, ACellWithItsOwnBackgroundCoversTheSelection)
{
    PaintFixture f;
    // The colours come in by reference. For cells other than (1, 1) they are left as they came, so
    // the selection shows through there.
    f.list.itemColours = [](int nItem, int nColumn, COLORREF& bk, COLORREF& text) {
        if (nItem == 1 && nColumn == 1) {
            bk = RGB(10, 200, 30);
            text = RGB(0, 0, 0);
        }
        return TRUE;
    };
    f.list.SelectItem(1, 0, 0);
    ListPicture picture(f.list);
    // x = 130 lies in the second column (100 to 159) and shows the cell's own colour; x = 50 in
    // the same selected row still shows the highlight.
    EXPECT_EQ(RGB(10, 200, 30), picture.At(130, f.RowMiddle(1)));
    EXPECT_EQ(f.P().highlight, picture.At(50, f.RowMiddle(1)));
}

TEST(ListPaint, TheOwnProgressBarFillsItsShare)
{
    // A 106-pixel column: the cell is 105 wide, the bar 99, its fill area 93.
    PaintFixture f({100, 106});
    f.list.itemFormat = [](int, int nIndex) { return nIndex == 1 ? LISTFMT_PROGRESS : LISTFMT_NONE; };
    // The share of 93 pixels is cut to whole pixels: 50 gives 46.5 and so 46, 1 gives 0.93 and so
    // none, 2 gives 1.86 and so 1. Values above 100 fill the bar, and negative or non-numeric text
    // leaves it empty.
    const struct {
        const wchar_t* text;
        int filled;
    } cases[] = {{L"50", 46}, {L"150", 93}, {L"100", 93}, {L"-5", 0}, {L"abc", 0}, {L"0", 0}, {L"1", 0}, {L"2", 1}};
    // The column starts at 100, the bar 3 pixels further in at 103, and the fill area another 3
    // pixels in at 106. It ends before 199, and the bar before 202.
    const int fillLeft = 100 + 3 + 3;
    const int y = f.RowMiddle(0);
    for (const auto& c : cases) {
        f.list.rows[0][1] = c.text;
        ListPicture picture(f.list);
        EXPECT_EQ(f.P().shadowEdge, picture.At(103, y)) << c.text;  // the outline
        // Only one pixel separates this from the outline: the bar's frame is two lines, a dark one
        // at 103 and a face-coloured one at 104.
        EXPECT_EQ(f.P().face, picture.At(104, y)) << c.text;
        int filled = 0;
        for (int x = fillLeft; x < fillLeft + 93; ++x) {
            const COLORREF px = picture.At(x, y);
            // The fill is a green gradient whose exact shade depends on the line, so a pixel
            // counts by being clearly greener than red or blue. A light background fails the test
            // on its red and blue values.
            filled += GetGValue(px) > 150 && GetRValue(px) < 180 && GetBValue(px) < 180 ? 1 : 0;
        }
        EXPECT_EQ(c.filled, filled) << c.text;
        // The pixel right after the fill must be background. For a full bar this is x = 199,
        // between the fill area and the right frame.
        EXPECT_EQ(f.P().background, picture.At(fillLeft + c.filled, y)) << c.text;
    }
}

TEST(ListPaint, CheckBoxesShowTheirStateImages)
{
    PaintFixture f({100, 60});
    // The callback captures this by reference, so assigning a new format in the loop is enough to
    // change the cell for the next picture.
    int format = LISTFMT_CHECKBOX;
    f.list.itemFormat = [&](int, int nIndex) { return nIndex == 1 ? format : LISTFMT_NONE; };
    const struct {
        int format;
        const wchar_t* text;
        // The index in the state images: 2 is the empty box for both formats, 3 the checked
        // two-state box, 4 the checked three-state box and 5 the box for -1. Note that -1 means
        // the third state only with LISTFMT_CHECKBOX3; the plain format shows it as unchecked.
        int image;
    } cases[] = {
        {LISTFMT_CHECKBOX, L"1", 3},   {LISTFMT_CHECKBOX, L"0", 2},  {LISTFMT_CHECKBOX, L"", 2},
        {LISTFMT_CHECKBOX, L"7x", 3},  {LISTFMT_CHECKBOX, L"-1", 2}, {LISTFMT_CHECKBOX3, L"-1", 5},
        {LISTFMT_CHECKBOX3, L"1", 4},  {LISTFMT_CHECKBOX3, L"0", 2}, {LISTFMT_CHECKBOX3, L"x", 2},
    };
    // Cell 100..158; text area 107..154, its centre 131; the box 16 x 16 from (131 - 8 - 1, 27 - 8).
    const int x = 122, y = kRow + kRow / 2 - 8;
    for (const auto& c : cases) {
        format = c.format;
        f.list.rows[0][1] = c.text;
        ListPicture picture(f.list);
        // The canvas starts with the row's background, because the image is drawn transparently
        // and its clear pixels have to match the cell too.
        atltest::PixelCanvas reference(16, 16, f.P().background);
        ::ImageList_Draw(f.list.GetStateImages(), c.image, reference.Dc(), 0, 0, ILD_TRANSPARENT);
        ExpectSameBlock(picture, x, y, reference, 16, 16, "check box");
        EXPECT_EQ(0, CountIn(picture, CRect(100, kRow, 159, 2 * kRow), f.P().text)) << c.text;  // no text
    }
}

TEST(ListPaint, TextAndImagesArePlacedInTheirCells)
{
    PaintFixture f({100, 80});
    // The state images double as item images here, which gives the test known pictures without
    // loading any.
    f.list.SetItemImages(f.list.GetStateImages());
    f.list.rows[0] = {L"Ab", L"Cd"};
    f.list.rows[1] = {L"Ef", L"Gh"};
    // Only cell (1, 1) has an image; -1 means none, and the text then starts at the normal margin.
    f.list.itemImage = [](int nItem, int nIndex) { return nItem == 1 && nIndex == 1 ? 8 : -1; };
    ListPicture picture(f.list);

    // Reference: the same texts drawn where the cells put them (8 pixels into the first column, 7
    // into the others, 4 after an image), clipped to the cell less 4 pixels on the right.
    atltest::PixelCanvas reference(400, 200, f.P().background);
    // The font has to be the list's own, or the glyphs would differ. The previous font is put back
    // after the drawing so that the list's font is not left selected in this DC.
    HGDIOBJ hOld = ::SelectObject(reference.Dc(), f.list.GetListFont());
    ::SetTextColor(reference.Dc(), f.P().text);
    ::SetBkMode(reference.Dc(), TRANSPARENT);
    // These flags have to match the way the list draws its text; a different alignment or ellipsis
    // rule would shift pixels and fail the comparison.
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT;
    // The first cell ends at 99, one pixel before its column, and less 4 on the right the text
    // ends at 95.
    CRect rc(8, kRow, 95, 2 * kRow);
    ::DrawTextW(reference.Dc(), L"Ab", -1, rc, format);
    // The second column starts at 100: 100 + 7 = 107 on the left, 100 + 79 - 4 = 175 on the right.
    rc = CRect(107, kRow, 175, 2 * kRow);
    ::DrawTextW(reference.Dc(), L"Cd", -1, rc, format);
    rc = CRect(8, 2 * kRow, 95, 3 * kRow);
    ::DrawTextW(reference.Dc(), L"Ef", -1, rc, format);
    ::ImageList_Draw(f.list.GetStateImages(), 8, reference.Dc(), 107, 2 * kRow + 1, ILD_TRANSPARENT);
    // The image starts at the text margin, 107, so the text moves to 107 + 16 + 4 = 127. The image
    // itself sits one pixel below the row's top, as (18 - 16) / 2 = 1.
    rc = CRect(107 + 16 + 4, 2 * kRow, 175, 3 * kRow);
    ::DrawTextW(reference.Dc(), L"Gh", -1, rc, format);
    ::SelectObject(reference.Dc(), hOld);
    int differences = 0;
    // Starts below the header, which the reference does not draw, and covers two rows over the
    // full 180 pixels of both columns.
    for (int y = kRow; y < 3 * kRow; ++y) {
        for (int x = 0; x < 180; ++x)
            differences += picture.At(x, y) != reference.At(x, y) ? 1 : 0;
    }
    EXPECT_EQ(0, differences);
}

TEST(ListPaint, DateCellsShowTheUsersFormats)
{
    PaintFixture f({300});
    f.list.itemFormat = [](int, int) { return LISTFMT_DATETIME; };
    int flags = 0;
    f.list.itemFlags = [&](int, int) { return flags; };
    // Year, month, day, hour, minute and second without separators: 15 March 2012, 08:30:00. The
    // structure below holds the same moment, with the seconds left at zero.
    f.list.rows[0][0] = L"20120315083000";
    SYSTEMTIME st = {};
    st.wYear = 2012;
    st.wMonth = 3;
    st.wDay = 15;
    st.wHour = 8;
    st.wMinute = 30;
    WCHAR date[64] = {}, time[64] = {};
    // The expected texts are made with the user's own locale, so the test does not depend on the
    // language of the machine it runs on.
    ASSERT_NE(0, ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 64));
    ASSERT_NE(0, ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 64));
    const struct {
        int flags;
        CString shown;
    } cases[] = {
        {0, CString(date) + L" " + time},
        {LISTFLG_DATE_ONLY, date},
        {LISTFLG_TIME_ONLY, time},
    };
    for (const auto& c : cases) {
        flags = c.flags;
        ListPicture picture(f.list);
        // One row high and starting at y = 0, so the comparison below takes the picture from y =
        // kRow, where item 0 begins.
        atltest::PixelCanvas reference(300, kRow, f.P().background);
        HGDIOBJ hOld = ::SelectObject(reference.Dc(), f.list.GetListFont());
        ::SetTextColor(reference.Dc(), f.P().text);
        ::SetBkMode(reference.Dc(), TRANSPARENT);
        // The right edge is 300 - 1 - 4 = 295: the cell without its last pixel, less the margin.
        CRect rc(8, 0, 295, kRow);
        ::DrawTextW(reference.Dc(), c.shown, -1, rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        ::SelectObject(reference.Dc(), hOld);
        ExpectSameBlock(picture, 0, kRow, reference, 300, kRow, "date cell");
    }
    // An empty value must draw nothing rather than some default date. flags still holds the last
    // case's value here.
    f.list.rows[0][0] = L"";
    ListPicture empty(f.list);
    EXPECT_EQ(0, CountIn(empty, CRect(0, kRow, 300, 2 * kRow), f.P().text));
}

TEST(ListPaint, ALinkLooksLikeALinkOnlyUnderTheMouse)
{
    PaintFixture f({200});
    f.list.rows[0][0] = L"http link";
    f.list.itemFormat = [](int, int) { return LISTFMT_HYPERLINK; };
    int flags = 0;
    f.list.itemFlags = [&](int, int) { return flags; };
    const CRect cell(0, kRow, 200, 2 * kRow);
    // A link is shown when the hot cell is the cell itself and it is not read-only. With no hot
    // cell (-1, -1), or with the mouse on the row below, it looks like plain text.
    const struct {
        int hotItem;
        int hotColumn;
        int flags;
        bool link;
    } cases[] = {{-1, -1, 0, false}, {0, 0, 0, true}, {1, 0, 0, false}, {0, 0, LISTFLG_READONLY, false}};
    for (const auto& c : cases) {
        flags = c.flags;
        // Sets the hot cell directly, so no mouse messages and no real cursor position are
        // involved.
        f.list.SetHotCell(c.hotItem, c.hotColumn);
        ListPicture picture(f.list);
        // The two checks exclude each other: the text is drawn in either the link colour or the
        // normal one, not in both. The limit of 10 leaves room for smoothed glyph edges.
        EXPECT_EQ(c.link, CountIn(picture, cell, f.P().linkText) > 10) << c.hotItem << " flags " << c.flags;
        EXPECT_EQ(!c.link, CountIn(picture, cell, f.P().text) > 10) << c.hotItem << " flags " << c.flags;
    }
}

TEST(ListPaint, TheRubberBandTintsTheRowsAndFramesThem)
{
    PaintFixture f({300}, 5);
    // Client coordinates: x 20 to 119 and y 30 to 69, which starts inside item 0 below the header.
    f.list.SetGroupBand(TRUE, CRect(20, 30, 120, 70));
    ListPicture picture(f.list);
    const COLORREF tint = f.P().classicFocus;
    const COLORREF row = f.P().background;
    // Mixes 180 parts of the row with 75 parts of the tint out of 255. On a white row the tint's
    // red value of 180 gives (255 * 180 + 180 * 75) / 255 = 232.
    auto blend = [](int src, int dst) { return (src * 180 + dst * 75) / 255; };
    const COLORREF expected = RGB(blend(GetRValue(row), GetRValue(tint)), blend(GetGValue(row), GetGValue(tint)),
                                  blend(GetBValue(row), GetBValue(tint)));
    // A point well inside the band, away from its frame. The tolerance of 2 allows for different
    // rounding in the blending.
    EXPECT_TRUE(Near(expected, picture.At(70, 50), 2)) << std::hex << picture.At(70, 50);
    EXPECT_EQ(f.P().text, picture.At(20, 50));   // the frame
    // The bottom edge is excluded, so the frame's lower line is at y = 69 and not at 70.
    EXPECT_EQ(f.P().text, picture.At(70, 69));
    EXPECT_EQ(row, picture.At(70, 80));          // outside
    EXPECT_EQ(row, picture.At(10, 50));
}

TEST(ListPaint, ClassicHeaderHasEtchedDividersAndAFrame)
{
    PaintFixture f({100});
    ListPicture picture(f.list);
    // A divider is two lines: a dark one in the column's last pixel, 99, and a light one beside it
    // at 100. The dark line still shows at y = 13 and has given way to the face at y = 14.
    EXPECT_EQ(f.P().shadowEdge, picture.At(99, 4));
    EXPECT_EQ(f.P().shadowEdge, picture.At(99, kRow - 5));
    EXPECT_EQ(f.P().face, picture.At(99, kRow - 4));
    EXPECT_EQ(f.P().lightEdge, picture.At(100, 8));
    EXPECT_EQ(f.P().face, picture.At(50, 8));
    EXPECT_EQ(f.P().lightEdge, picture.At(50, 0));    // the three-dimensional frame
    EXPECT_EQ(f.P().lightEdge, picture.At(0, 8));
    EXPECT_EQ(f.P().shadowEdge, picture.At(50, kRow - 1));
    EXPECT_EQ(f.P().face, picture.At(300, 8));        // past the last column: the strip's face

    // The first argument is the pressed column, the second the sorted one, and -1 stands for none.
    // Only the first column changes colour; the strip beside it, at x = 150, keeps the face.
    f.list.SetHeaderState(0, -1, TRUE);  // pressed
    ListPicture pressed(f.list);
    EXPECT_EQ(f.P().pressedHeader, pressed.At(50, 8));
    EXPECT_EQ(f.P().face, pressed.At(150, 8));
}

TEST(ListPaint, TheSortMarkShowsTheDirectionOnWideEnoughColumns)
{
    // A mark needs sorting switched on, a column that is not fixed, and enough width: 15 pixels
    // are too few. Image 1 stands for ascending and 0 for descending.
    const struct {
        int width;
        BOOL fixed;
        BOOL sortEnabled;
        BOOL ascending;
        int image;  // -1: no mark
    } cases[] = {
        {100, FALSE, TRUE, TRUE, 1}, {100, FALSE, TRUE, FALSE, 0}, {100, TRUE, TRUE, TRUE, -1},
        {100, FALSE, FALSE, TRUE, -1}, {15, FALSE, TRUE, TRUE, -1},
    };
    for (const auto& c : cases) {
        // The fixture makes its columns with the fixed flag off, so the column is added here by
        // hand.
        PaintFixture f(std::vector<int>{});
        f.list.AddColumn(L"", c.width, -1, c.fixed, LISTFMT_NONE, 0);
        f.list.EnableSort(c.sortEnabled);
        f.list.SetHeaderState(-1, 0, c.ascending);
        ListPicture picture(f.list);
        // The mark: 4 pixels right of the label, which ends 15 + 5 pixels before the column's edge.
        const int x = c.width - 15 - 5 + 4, y = kRow / 2 - 3;
        // Where no mark is expected the canvas stays plain face colour, so the same comparison
        // also proves that nothing was drawn.
        atltest::PixelCanvas reference(16, 16, f.P().face);
        if (c.image != -1)
            ::ImageList_Draw(f.list.GetStateImages(), c.image, reference.Dc(), 0, 0, ILD_TRANSPARENT);
        if (c.width >= 16) {
            // (The column's divider at x + 15 and the strip's frame at the bottom are drawn over it.)
            ExpectSameBlock(picture, x, y, reference, 15, kRow - 1 - y, "sort mark");
        } else {
            // The rectangle leaves out the frame's lines and the divider, whose shadow colour may
            // be the same grey on some desktops.
            EXPECT_EQ(0, CountIn(picture, CRect(0, 1, c.width - 2, kRow - 1), RGB(128, 128, 128)));
        }
    }
}

// Where the system has a visual style (Wine's own, here), the theme draws the header items and
// progress bars; the pressed state wins over the hot one, and the strip past the last column is
// one more normal item.
TEST(ListPaint, TheThemeDrawsHeaderItemsAndProgressBars)
{
    PaintFixture f({100, 106});
    f.list.SetThemedOption(TRUE);
    // Without an open theme there is nothing to compare with, and the skip ends the test at once.
    if (!f.list.IsHeaderThemeOpen() || !f.list.IsProgressThemeOpen())
        GTEST_SKIP() << "no visual style";
    // The first column is made pressed and hot together; the reference below draws it as pressed.
    f.list.SetHeaderState(0, -1, TRUE);
    f.list.SetHotHeaderColumn(0);
    // Keeps a sort mark from being drawn over the themed items.
    f.list.EnableSort(FALSE);
    ListPicture picture(f.list);
    atltest::PixelCanvas reference(400, kRow, f.P().background);
    HTHEME hTheme = ::OpenThemeData(f.list, L"HEADER");
    CRect rc(0, 0, 100, kRow);
    ::DrawThemeBackground(hTheme, reference.Dc(), HP_HEADERITEM, HIS_PRESSED, rc, nullptr);
    rc = CRect(100, 0, 206, kRow);
    ::DrawThemeBackground(hTheme, reference.Dc(), HP_HEADERITEM, HIS_NORMAL, rc, nullptr);
    // The last item runs from the end of the columns to 402, two pixels past the canvas, so its
    // right border falls outside the picture.
    rc = CRect(206, 0, 402, kRow);
    ::DrawThemeBackground(hTheme, reference.Dc(), HP_HEADERITEM, HIS_NORMAL, rc, nullptr);
    ::CloseThemeData(hTheme);
    ExpectSameBlock(picture, 0, 0, reference, 400, kRow, "themed header");

    f.list.itemFormat = [](int, int nIndex) { return nIndex == 1 ? LISTFMT_PROGRESS : LISTFMT_NONE; };
    int flags = 0;
    f.list.itemFlags = [&](int, int) { return flags; };
    f.list.rows[0][1] = L"50";
    ListPicture themed(f.list);
    // x = 103 is where the list's own bar has its dark outline. Another colour there shows that
    // the theme has drawn the bar.
    EXPECT_NE(f.P().shadowEdge, themed.At(103, f.RowMiddle(0)));
    flags = LISTFLG_PROGRESS_SOLID;  // the list's own bar all the same
    ListPicture solid(f.list);
    EXPECT_EQ(f.P().shadowEdge, solid.At(103, f.RowMiddle(0)));
}

// The header is painted from its picture of the last paint while nothing it shows has changed:
// after each change the whole list looks as a list that never painted before with that state.
TEST(ListPaint, TheHeaderFollowsEveryChangeAfterAPaint)
{
    // Some cases write to the columns or the palette directly, without calling a setter. The list
    // gets no notice of those, so the painting itself has to see that its stored header no longer
    // fits.
    const struct {
        const char* what;
        // Takes the fixture as an argument so that the same change can be applied to the painted
        // list and to the fresh one.
        std::function<void(PaintFixture&)> change;
    } cases[] = {
        {"pressed column", [](PaintFixture& f) { f.list.SetHeaderState(1, -1, TRUE); }},
        {"sorted descending", [](PaintFixture& f) { f.list.SetHeaderState(-1, 0, FALSE); }},
        {"sort switched off", [](PaintFixture& f) { f.list.EnableSort(FALSE); }},
        {"themed and hot", [](PaintFixture& f) {
             f.list.SetThemedOption(TRUE);
             f.list.SetHotHeaderColumn(1);
         }},
        {"wider column", [](PaintFixture& f) { f.list.SetColumnWidth(0, 170); }},
        {"new label", [](PaintFixture& f) { f.list.Columns()[1].strText = L"更新日時"; }},
        {"scrolled right", [](PaintFixture& f) { f.list.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0); }},
        {"face colour", [](PaintFixture& f) { f.list.Palette().face = RGB(200, 30, 30); }},
        {"narrower window", [](PaintFixture& f) { SetClientSize(f.list, 300, 200); }},
        {"header hidden", [](PaintFixture& f) { f.list.ShowHeader(FALSE); }},
    };
    auto make = [](PaintFixture& f) {
        f.list.Columns()[0].strText = L"名前";
        f.list.Columns()[1].strText = L"サイズ";
        f.list.EnableSort(TRUE);
        f.list.SetHeaderState(-1, 0, TRUE);
    };
    for (const auto& c : cases) {
        // The columns add up to 470 pixels in a 400-pixel window, which leaves something to scroll
        // sideways.
        PaintFixture painted({250, 220});
        make(painted);
        // Its pixels are not read. Making it is what gives the list a stored header picture that
        // the change can make stale.
        ListPicture before(painted.list);
        c.change(painted);
        ListPicture after(painted.list);

        // Gets the same set-up and the same change before its first painting, so it cannot have an
        // older header to reuse.
        PaintFixture fresh({250, 220});
        make(fresh);
        c.change(fresh);
        ListPicture reference(fresh.list);
        // The sizes must agree before the blocks are compared, since one case makes the window
        // narrower.
        ASSERT_EQ(reference.Width(), after.Width()) << c.what;
        ExpectSameBlock(after, 0, 0, reference, reference.Width(), reference.Height(), c.what);
    }
}

TEST(ListPaint, RowsAreWalkedFromTheFirstVisibleOne)
{
    // So many rows that walking them from the first one would show up clearly in the list of drawn
    // items.
    PaintFixture f({100}, 10000);
    f.list.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    const int top = f.list.GetTopIndex();
    ASSERT_GT(top, 9000);
    // The record is emptied after the scrolling, so it holds just the items drawn for the next
    // picture.
    f.list.drawnItems.clear();
    ListPicture picture(f.list);
    ASSERT_FALSE(f.list.drawnItems.empty());
    // The row before the top one still reaches below the picture's top edge (under the header).
    EXPECT_EQ(top - 1, f.list.drawnItems.front());
    EXPECT_EQ(9999, f.list.drawnItems.back());
    // The number of drawn rows is limited by the page and not by the 10000 rows; the extra one is
    // the row under the header.
    EXPECT_LE(f.list.drawnItems.size(), static_cast<size_t>(f.list.GetCountPerPage(TRUE) + 1));
}

}  // namespace
