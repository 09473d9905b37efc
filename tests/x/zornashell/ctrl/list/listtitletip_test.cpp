// The title tip (its two looks, clicks passed on to the list) and the header column drag (drop
// positions with their arrows, the move of a dropped column, the drag data).
#include "listtest.h"

using namespace listtest;

namespace {

constexpr int kRow = 18;

TEST(ListTitleTip, PaintsFlatOrWithTheGradientFrame)
{
    ListFixture f({100}, 3);
    for (BOOL gradient : {FALSE, TRUE}) {
        CTitleTip tip;
        ASSERT_TRUE(tip.Create(f.list, gradient));
        tip.SetWindowPos(NULL, 0, 0, 120, 20, SWP_NOZORDER | SWP_NOACTIVATE);
        tip.SetWindowText(L"");
        atltest::PixelCanvas picture(120, 20, RGB(1, 2, 3));
        tip.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(picture.Dc()));
        if (gradient && CTitleTip::IsThemeLibraryPresent()) {
            EXPECT_EQ(CTitleTip::kOuterFrame, picture.At(0, 10));
            EXPECT_EQ(CTitleTip::kInnerFrame, picture.At(1, 10));
            EXPECT_EQ(CTitleTip::kGradientTop, picture.At(60, 2));
            EXPECT_EQ(CTitleTip::kGradientBottom, picture.At(60, 17));
            EXPECT_EQ(::GetSysColor(COLOR_WINDOWTEXT), tip.GetTextColour());
        } else {
            EXPECT_EQ(::GetSysColor(COLOR_INFOTEXT), picture.At(0, 10));
            EXPECT_EQ(::GetSysColor(COLOR_INFOTEXT), picture.At(60, 19));
            EXPECT_EQ(::GetSysColor(COLOR_INFOBK), picture.At(60, 10));
        }
    }
}

TEST(ListTitleTip, AClickOnTheTipReachesTheListAtTheSamePlace)
{
    ListFixture f({100, 50}, 5);
    f.list.SetRowHeight(kRow);
    CTitleTip& tip = f.list.TitleTip();
    ASSERT_TRUE(tip.IsWindow());
    // The tip over row 2 from x 20 of the list.
    CPoint ptOrigin(20, kRow + 2 * kRow);
    f.list.ClientToScreen(&ptOrigin);
    tip.SetWindowPos(NULL, ptOrigin.x, ptOrigin.y, 60, kRow, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    tip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    tip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PumpMessages();
    EXPECT_EQ(std::vector<int>{2}, Selected(f.list));
    ASSERT_FALSE(f.parent.notifications.empty());
    const Notification& click = f.parent.notifications.back();
    EXPECT_EQ(LISTN_LEFTCLICK, click.code);
    EXPECT_EQ(2, click.iItem);
    EXPECT_FALSE(tip.IsWindowVisible());  // the list's press hid it
}

struct DragFixture : ListFixture {
    DragFixture() : ListFixture({100, 100, 100, 100}, 3, 500, 200) { list.SetRowHeight(kRow); }
    std::vector<int> Order()
    {
        std::vector<int> order;
        for (int i = 0; i < list.GetColumnCount(); ++i)
            order.push_back(list.GetColumnIndex(i));
        return order;
    }
    // A drag over the list with the header-column data of the window.
    DWORD DragOver(HWND hWndSource, CPoint point, UINT cf = 0)
    {
        FORMATETC fe = {static_cast<CLIPFORMAT>(cf != 0 ? cf : list.HeaderClipboardFormat()), NULL, DVASPECT_CONTENT,
                        -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        EXPECT_TRUE(RenderWindowHandle(hWndSource, medium));
        const DWORD dwEffect = list.OnDragOver(fe, medium, 0, point);
        if (dwEffect != DROPEFFECT_NONE) {
            EXPECT_TRUE(list.OnDrop(fe, medium, dwEffect, point));
        }
        ::ReleaseStgMedium(&medium);
        return dwEffect;
    }
};

TEST(ListColumnDrag, DropPositionsAndTheirArrows)
{
    DragFixture f;
    const struct {
        int drag;
        int x, y;
        int position;  // -1: none
    } cases[] = {
        {0, 30, 9, -1},   {0, 70, 9, -1},  {0, 130, 9, -1},  // its own halves, its right neighbour's left half
        {0, 170, 9, 2},   {0, 390, 9, 4},  {3, 110, 9, 1},
        {0, 170, 30, -1}, {0, 450, 9, -1},  // over the rows, right of the last column
    };
    for (const auto& c : cases) {
        f.list.SetDragColumn(c.drag);
        EXPECT_EQ(c.position != -1, f.list.DropColumn(CPoint(c.x, c.y))) << "x " << c.x << " y " << c.y;
        EXPECT_EQ(c.position, f.list.GetDropPosition()) << "x " << c.x;
        CDropArrows& arrows = f.list.DropArrows();
        EXPECT_EQ(c.position != -1, arrows.IsWindowVisible() != FALSE) << "x " << c.x;
        if (c.position != -1) {
            CPoint edge(c.position * 100, kRow / 2);
            f.list.ClientToScreen(&edge);
            CRect rcArrows;
            arrows.GetWindowRect(rcArrows);
            EXPECT_EQ(edge.x - 7, rcArrows.left);
            EXPECT_EQ(edge.y - arrows.GetSpan() / 2, rcArrows.top);
        }
    }
}

TEST(ListColumnDrag, ADropMovesTheColumnWithItsIndexOnlyFromTheListItself)
{
    DragFixture f;
    f.list.SetDragColumn(0);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_MOVE), f.DragOver(f.list, CPoint(270, 9)));  // right half of column 2
    EXPECT_EQ((std::vector<int>{1, 2, 0, 3}), f.Order());
    f.list.SetDragColumn(3);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_MOVE), f.DragOver(f.list, CPoint(110, 9)));  // left half of column 1
    EXPECT_EQ((std::vector<int>{1, 3, 2, 0}), f.Order());
    f.list.SetDragColumn(0);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), f.DragOver(f.parent, CPoint(270, 9)));  // another window's column
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), f.DragOver(f.list, CPoint(270, 9), CF_TEXT));
    EXPECT_EQ((std::vector<int>{1, 3, 2, 0}), f.Order());
}

TEST(ListColumnDrag, TheArrowsAreTwoArrowsSpanningTheHeaderAnd20)
{
    DragFixture f;
    CDropArrows arrows;
    ASSERT_TRUE(arrows.Create(f.list, kRow));
    EXPECT_EQ(kRow + 20, arrows.GetSpan());
    HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, ::GetWindowRgn(arrows, hRgn));
    CRect rcBox;
    ::GetRgnBox(hRgn, rcBox);
    // (The wings' outer corners lie on the polygons' excluded edges.)
    EXPECT_EQ(CRect(1, 0, 11, kRow + 20), rcBox);
    EXPECT_TRUE(::PtInRegion(hRgn, 6, 5));                 // the upper arrow's head
    EXPECT_TRUE(::PtInRegion(hRgn, 6, kRow + 20 - 6));     // the lower one's
    EXPECT_FALSE(::PtInRegion(hRgn, 6, (kRow + 20) / 2));  // nothing between them
    ::DeleteObject(hRgn);
}

}  // namespace
