// Geometry and hit testing: 18-pixel rows under an 18-pixel header, columns 100, 50 and 80.
#include "listtest.h"

using namespace listtest;

namespace {

struct GeometryFixture : ListFixture {
    explicit GeometryFixture(std::vector<int> widths = {100, 50, 80}, int nRows = 30, int nHeight = 200)
        : ListFixture(widths, nRows, 400, nHeight)
    {
        list.SetRowHeight(18);
    }
};

TEST(ListGeometry, PagesAndTopIndex)
{
    GeometryFixture f;
    EXPECT_EQ(10, f.list.GetCountPerPage(FALSE));  // 182 / 18
    EXPECT_EQ(11, f.list.GetCountPerPage(TRUE));   // remainder 2
    f.list.ResetScrollBars(SB_VERT, 40, FALSE);
    EXPECT_EQ(2, f.list.GetTopIndex());
    CRect rc;
    ASSERT_TRUE(f.list.GetRowRect(2, rc));
    EXPECT_EQ(14, rc.top);  // 18 + 36 - 40: under the header strip
    EXPECT_EQ(32, rc.bottom);
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(229, rc.right);  // the total width less one, inside the client area

    SetClientSize(f.list, 400, 10);
    EXPECT_EQ(1, f.list.GetCountPerPage(FALSE));
    EXPECT_EQ(1, f.list.GetCountPerPage(TRUE));
}

TEST(ListGeometry, TotalsOfEmptyLists)
{
    ListFixture f;
    f.list.ShowHeader(FALSE);
    EXPECT_EQ(1, f.list.GetTotalHeight());
    EXPECT_EQ(-1, f.list.GetTotalWidth(TRUE));
    GeometryFixture g;
    EXPECT_EQ(229, g.list.GetTotalWidth(TRUE));
    EXPECT_EQ(18 + 30 * 18, g.list.GetTotalHeight());
}

TEST(ListGeometry, ColumnAndCellRectangles)
{
    GeometryFixture f;
    CRect rc;
    ASSERT_TRUE(f.list.GetColumnRect(1, rc));
    EXPECT_EQ(CRect(100, 0, 150, 18), rc);
    EXPECT_FALSE(f.list.GetColumnRect(3, rc));
    ASSERT_TRUE(f.list.GetItemRect(1, 2, rc));
    EXPECT_EQ(CRect(150, 36, 230, 54), rc);

    f.list.ResetScrollBars(SB_VERT, 40, FALSE);  // rows 2 to 12 on the page (12 partly)
    EXPECT_FALSE(f.list.GetItemRect(1, -1, rc));   // above the first visible row
    EXPECT_TRUE(f.list.GetItemRect(12, -1, rc));
    EXPECT_FALSE(f.list.GetItemRect(13, -1, rc));  // past the partly visible last row
    EXPECT_FALSE(f.list.GetItemRect(5, 3, rc));    // no such column
    EXPECT_FALSE(f.list.InvalidateItem(13));
}

TEST(ListGeometry, HitTestItemUsesStrictColumnEdges)
{
    GeometryFixture f;
    const struct {
        int x, y;
        BOOL hit;
        int item, column;
    } cases[] = {
        // A miss inside the rows ends the column walk past the last column (3).
        {50, 18, TRUE, 0, 0},  {100, 40, FALSE, 1, 3}, {101, 40, TRUE, 1, 1}, {149, 40, TRUE, 1, 1},
        {150, 40, FALSE, 1, 3}, {0, 40, FALSE, 1, 3},  {229, 40, TRUE, 1, 2}, {230, 40, FALSE, 1, 3},
        {50, 17, FALSE, -7, -7}, {50, 18 + 30 * 18, FALSE, 30, -7},
    };
    for (const auto& c : cases) {
        int item = -7, column = -7;
        EXPECT_EQ(c.hit, f.list.HitTestItem(c.x, c.y, item, column)) << c.x << "," << c.y;
        EXPECT_EQ(c.item, item) << c.x << "," << c.y;
        if (c.hit || c.column != -7) {
            EXPECT_EQ(c.column, column) << c.x << "," << c.y;
        }
    }
}

TEST(ListGeometry, HitTestHeaderFindsColumnsAndDividers)
{
    const struct {
        std::vector<int> widths;
        int x, y;
        BOOL hit;
        int column;
        UINT flags;
    } cases[] = {
        {{100, 50, 80}, 97, 5, TRUE, 0, 0x1 | 0x2},
        {{100, 50, 80}, 102, 5, TRUE, 0, 0x1 | 0x4},
        {{100, 50, 80}, 95, 5, TRUE, 0, 0x1 | 0x2},  // 5 pixels left of the edge
        {{100, 50, 80}, 94, 5, TRUE, 0, 0},
        {{100, 50, 80}, 104, 5, TRUE, 0, 0x1 | 0x4},
        {{100, 50, 80}, 105, 5, TRUE, 1, 0},
        {{100, 50, 80}, 150, 5, TRUE, 1, 0x1 | 0x2},  // one of the last two columns
        {{100, 50, 80}, 60, 18, TRUE, 0, 0},          // y equal to the header height still hits
        {{100, 50, 80}, 60, 19, FALSE, -1, 0},
        {{100, 50, 80}, 300, 5, FALSE, -1, 0},
        {{100, 50, 0, 80}, 152, 5, TRUE, 2, 0x1 | 0x4},
    };
    for (const auto& c : cases) {
        GeometryFixture f(c.widths);
        int column = -1;
        UINT flags = 0xFF;
        EXPECT_EQ(c.hit, f.list.HitTestHeader(c.x, c.y, column, flags)) << "x " << c.x << " y " << c.y;
        if (c.hit) {
            EXPECT_EQ(c.column, column) << "x " << c.x;
        }
        EXPECT_EQ(c.flags, flags) << "x " << c.x;
    }
    GeometryFixture hidden;
    hidden.list.ShowHeader(FALSE);
    int column = -1;
    UINT flags = 0;
    EXPECT_FALSE(hidden.list.HitTestHeader(50, 5, column, flags));
    EXPECT_FALSE(hidden.list.HitTestHeader(97, 18, column, flags));
}

TEST(ListGeometry, EnsureItemVisibleScrollsOnlyWhenNeeded)
{
    GeometryFixture f;
    f.parent.ShowWindow(SW_SHOW);  // a hidden window keeps no update region
    f.list.ResetScrollBars(SB_VERT, 90, FALSE);  // rows 5 to 14 wholly visible
    ASSERT_EQ(5, f.list.GetTopIndex());
    f.parent.UpdateWindow();
    PumpMessages();
    f.list.ValidateRect(NULL);
    EXPECT_TRUE(f.list.EnsureItemVisible(7));
    EXPECT_EQ(90, ScrollInfo(f.list, SB_VERT).nPos);
    CRect rcUpdate;
    EXPECT_FALSE(f.list.GetUpdateRect(rcUpdate));  // no repaint

    EXPECT_TRUE(f.list.EnsureItemVisible(20));  // below: the last wholly visible row
    EXPECT_EQ((20 - 9) * 18, ScrollInfo(f.list, SB_VERT).nPos);
    EXPECT_TRUE(f.list.GetUpdateRect(rcUpdate));
    EXPECT_TRUE(f.list.IsItemVisible(20, -1, FALSE));
    EXPECT_FALSE(f.list.IsItemVisible(21, -1, FALSE));

    EXPECT_TRUE(f.list.EnsureItemVisible(3));  // above: the first row
    EXPECT_EQ(3 * 18, ScrollInfo(f.list, SB_VERT).nPos);
}

}  // namespace
