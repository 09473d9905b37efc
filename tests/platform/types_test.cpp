// CRect, CPoint and CSize arithmetic, and the text form of CTimeSpan.
#include "atltime.h"
#include "atltypes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Prints rectangles in failure messages. It stays outside the unnamed namespace because gtest
// finds it by argument-dependent lookup, which searches the global namespace where RECT is
// declared; CRect is covered through its base.
static std::ostream& operator<<(std::ostream& out, const RECT& rc)
{
    return out << "(" << rc.left << ", " << rc.top << ", " << rc.right << ", " << rc.bottom << ")";
}

namespace {

// 40 wide and 60 high, with four different coordinates, so a mixed-up side shows. kSides likewise
// has a different amount for each side.
const CRect kBase(10, 20, 50, 80);
const RECT kSides = {1, 2, 3, 4};

// One row of the rectangle table: change is applied to a copy of start and the outcome compared
// with expected. It is a plain function pointer, so the lambdas can't capture and reach kBase and
// kSides as namespace-scope constants.
struct RectCase {
    const char* name;
    CRect start;
    void (*change)(CRect&);
    CRect expected;
};

TEST(Rect, ChangesAsTheTableSays)
{
    // Inflating moves left and top down and right and bottom up: by kSides, 10 - 1, 20 - 2, 50 + 3
    // and 80 + 4 give {9, 18, 53, 84}. Adding a point moves the rectangle, while adding a
    // rectangle inflates it. A union skips an operand without area: {0, 0, 0, 100} has no width
    // and leaves kBase alone.
    const RectCase cases[] = {
        {"normalise swapped corners", {50, 80, 10, 20}, [](CRect& r) { r.NormalizeRect(); }, kBase},
        {"normalise keeps a normal one", kBase, [](CRect& r) { r.NormalizeRect(); }, kBase},
        {"normalise only x", {5, 1, 2, 9}, [](CRect& r) { r.NormalizeRect(); }, {2, 1, 5, 9}},
        {"inflate x, y", kBase, [](CRect& r) { r.InflateRect(2, 3); }, {8, 17, 52, 83}},
        {"inflate by sides", kBase, [](CRect& r) { r.InflateRect(&kSides); }, {9, 18, 53, 84}},
        {"deflate x, y", kBase, [](CRect& r) { r.DeflateRect(2, 3); }, {12, 23, 48, 77}},
        {"deflate l, t, r, b", kBase, [](CRect& r) { r.DeflateRect(1, 2, 3, 4); }, {11, 22, 47, 76}},
        {"deflate by size", kBase, [](CRect& r) { r.DeflateRect(CSize(4, 5)); }, {14, 25, 46, 75}},
        {"deflate by sides", kBase, [](CRect& r) { r.DeflateRect(&kSides); }, {11, 22, 47, 76}},
        {"deflate negative inflates", kBase, [](CRect& r) { r.DeflateRect(-1, -1); }, {9, 19, 51, 81}},
        {"offset", kBase, [](CRect& r) { r.OffsetRect(-10, 5); }, {0, 25, 40, 85}},
        {"move to x, y keeps size", kBase, [](CRect& r) { r.MoveToXY(0, 0); }, {0, 0, 40, 60}},
        {"intersect", kBase, [](CRect& r) { r &= CRect(40, 0, 100, 30); }, {40, 20, 50, 30}},
        {"touching edges do not intersect", kBase, [](CRect& r) { r &= CRect(50, 20, 60, 80); },
         {0, 0, 0, 0}},
        {"union", kBase, [](CRect& r) { r |= CRect(0, 0, 5, 5); }, {0, 0, 50, 80}},
        {"union ignores an empty one", kBase, [](CRect& r) { r |= CRect(0, 0, 0, 100); }, kBase},
        {"plus point offsets", kBase, [](CRect& r) { r = r + CPoint(1, 1); }, {11, 21, 51, 81}},
        {"minus size offsets back", kBase, [](CRect& r) { r = r - CSize(10, 20); }, {0, 0, 40, 60}},
        {"plus rectangle inflates", kBase, [](CRect& r) { r = r + &kSides; }, {9, 18, 53, 84}},
        {"minus rectangle deflates", kBase, [](CRect& r) { r = r - &kSides; }, {11, 22, 47, 76}},
        {"and is intersection", kBase, [](CRect& r) { r = r & CRect(0, 0, 20, 30); }, {10, 20, 20, 30}},
        {"point plus rectangle", kBase, [](CRect& r) { r = CPoint(1, 2) + &kSides; }, {2, 4, 4, 6}},
    };
    for (const RectCase& c : cases) {
        // The rows are const, so each change works on a copy.
        CRect actual = c.start;
        c.change(actual);
        EXPECT_TRUE(actual == c.expected) << c.name << ": got " << actual << ", expected " << c.expected;
    }
    // The second argument is a size, not a corner: 3 + 10 and 4 + 20 give the far corner (13, 24).
    EXPECT_TRUE(CRect(CPoint(3, 4), CSize(10, 20)) == CRect(3, 4, 13, 24));
}

TEST(Rect, MeasuresAndTestsPointsWithRightAndBottomExclusive)
{
    EXPECT_EQ(40, kBase.Width());
    EXPECT_EQ(60, kBase.Height());
    EXPECT_TRUE(kBase.Size() == CSize(40, 60));
    // The midpoint of each axis: (10 + 50) / 2 and (20 + 80) / 2.
    EXPECT_TRUE(kBase.CenterPoint() == CPoint(30, 50));
    EXPECT_TRUE(kBase.TopLeft() == CPoint(10, 20));
    EXPECT_TRUE(kBase.BottomRight() == CPoint(50, 80));

    EXPECT_TRUE(kBase.PtInRect(CPoint(10, 20)));
    // The last point inside. Right is 50 and bottom is 80, and a point on either of them is
    // already outside, so rectangles that share an edge never both contain a point.
    EXPECT_TRUE(kBase.PtInRect(CPoint(49, 79)));
    EXPECT_FALSE(kBase.PtInRect(CPoint(50, 50)));
    EXPECT_FALSE(kBase.PtInRect(CPoint(30, 80)));
    EXPECT_FALSE(kBase.PtInRect(CPoint(9, 50)));
}

// Empty means no width or no height, wherever the rectangle lies; null means that all four
// coordinates are 0. Every null rectangle is empty, but {5, 5, 5, 9} is empty without being null.
TEST(Rect, TellsEmptyFromNull)
{
    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_TRUE(CRect().IsRectEmpty());
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    EXPECT_FALSE(CRect(5, 5, 5, 9).IsRectNull());
    EXPECT_TRUE(CRect(9, 0, 5, 9).IsRectEmpty());  // inverted: no area until normalised
    EXPECT_FALSE(kBase.IsRectEmpty());

    // Starts with an area so that the next check can tell a cleared result from an untouched one:
    // without an overlap, IntersectRect returns false and sets all coordinates to 0.
    CRect result(1, 1, 2, 2);
    EXPECT_FALSE(result.IntersectRect(kBase, CRect(0, 0, 5, 5)));
    EXPECT_TRUE(result.IsRectNull());
    // Both operands are empty, the second one without being null, so there is nothing to unite.
    EXPECT_FALSE(result.UnionRect(CRect(), CRect(3, 3, 3, 3)));
}

TEST(PointAndSize, Arithmetic)
{
    CPoint pt(5, 7);
    pt += CSize(1, 2);
    EXPECT_TRUE(pt == CPoint(6, 9));
    // A point can be subtracted in place as if it were an offset, here leaving the origin.
    pt -= CPoint(6, 9);
    EXPECT_TRUE(pt == CPoint(0, 0));
    pt.Offset(-3, 4);
    EXPECT_TRUE(pt == CPoint(-3, 4));
    EXPECT_TRUE(-pt == CPoint(3, -4));

    EXPECT_TRUE(CPoint(10, 20) - CPoint(4, 5) == CSize(6, 15));  // points differ by a size
    EXPECT_TRUE(CPoint(10, 20) + CSize(1, 1) == CPoint(11, 21));
    EXPECT_TRUE(CSize(3, 4) + CPoint(1, 1) == CPoint(4, 5));
    EXPECT_TRUE(CSize(3, 4) - CSize(1, 1) == CSize(2, 3));
    EXPECT_TRUE(-CSize(3, 4) == CSize(-3, -4));
    EXPECT_TRUE(CSize(3, 4) != CSize(3, 5));
}

TEST(Point, FromMouseMessageParameterKeepsNegativeCoordinates)
{
    // A mouse message left of or above a window carries negative 16-bit coordinates.
    const LPARAM lParam = MAKELPARAM(static_cast<WORD>(-12), 300);
    // As a WORD, -12 is 65524. The constructor has to read each half as a signed 16-bit number, or
    // x would come out as 65524.
    const CPoint pt(lParam);
    EXPECT_EQ(-12, pt.x);
    EXPECT_EQ(300, pt.y);
}

// One row of the format table: a span in seconds, the format and the exact text it must give.
struct SpanCase {
    LONGLONG seconds;
    const wchar_t* format;
    const wchar_t* expected;
};

TEST(TimeSpan, FormatsTheCodesOfTheFormat)
{
    // Each code prints one part of the span, not a total: 100 seconds are 1 minute and 40 seconds.
    // Parts are padded to two digits, except %D. A lone % at the end is copied. For a negative
    // span every part carries the sign, so -61 gives -1 and -1.
    const SpanCase cases[] = {
        {100, L"%H:%M:%S", L"00:01:40"},
        {5, L"%H:%M:%S", L"00:00:05"},
        {0, L"%H:%M:%S", L"00:00:00"},
        {86399, L"%H:%M:%S", L"23:59:59"},
        // Hours are those of the current day: a full day's worth wraps round to 00.
        {86400, L"%H:%M:%S", L"00:00:00"},
        {3 * 86400 + 3600 + 5 * 60 + 12, L"days %D, %H:%M:%S", L"days 3, 01:05:12"},
        {45, L"100%% %S%", L"100% 45%"},
        {45, L"%X%S", L"%X45"},  // an unknown code is copied
        {-61, L"%M:%S", L"-1:-1"},
    };
    for (const SpanCase& c : cases) {
        wchar_t text[64] = L"";
        // The buffer form returns the length without the terminator. The form below returns a
        // CString, and both must give the same text.
        const int length = ATL::CTimeSpan(c.seconds).Format(text, 64, c.format);
        EXPECT_EQ(std::wstring(c.expected), text) << c.seconds << " s";
        EXPECT_EQ(static_cast<int>(wcslen(c.expected)), length) << c.seconds << " s";
        const ATL::CString asString = ATL::CTimeSpan(c.seconds).Format(c.format);
        EXPECT_EQ(std::wstring(c.expected), asString.GetString()) << c.seconds << " s";
    }
}

TEST(TimeSpan, CutsTheTextToTheBufferAndReportsItsWholeLength)
{
    const ATL::CTimeSpan span(3723);  // 01:02:03
    // With no buffer the call only measures, so a caller can ask for the length first and then
    // allocate one more for the terminator.
    EXPECT_EQ(8, span.Format(nullptr, 0, L"%H:%M:%S"));

    wchar_t text[6] = L"xxxxx";
    // Six characters hold five of text and the terminator. The return value is still the full 8,
    // so a result not below the buffer size tells the caller that the text was cut.
    EXPECT_EQ(8, span.Format(text, 6, L"%H:%M:%S"));
    EXPECT_EQ(std::wstring(L"01:02"), text);
}

TEST(TimeSpan, SplitsIntoParts)
{
    const ATL::CTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(2, span.GetDays());
    EXPECT_EQ(3, span.GetHours());
    EXPECT_EQ(4, span.GetMinutes());
    EXPECT_EQ(5, span.GetSeconds());
    // Total hours include the days, 2 * 24 + 3, while GetHours gives only the 3 left over within
    // the day.
    EXPECT_EQ(51, span.GetTotalHours());
    // 51 hours are 3060 minutes, plus 4 is 3064, which times 60 plus 5 makes 183845 seconds.
    EXPECT_EQ(((2 * 24 + 3) * 60 + 4) * 60 + 5, span.GetTotalSeconds());
}

} // namespace
