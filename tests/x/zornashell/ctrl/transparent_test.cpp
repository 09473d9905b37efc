// The transparent-background mix-in: a child's picture is its parent's slice under it with the
// child's own drawing on top.
#include "ctrl/transparentimpl.h"

#include "platform/atltest.h"

#include <gtest/gtest.h>

namespace {

// Neither white nor black occurs in the parent's picture, whose blue is 128 in the gradient and 0
// with full red and green in the column. A pixel left unpainted therefore cannot pass for the
// parent's.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// The parent's picture: a vertical gradient, row y in (y, 255 - y, 128), and a column mark at x
// 150 so that horizontal offsets show too.
COLORREF ParentPixel(int x, int y) { return x == 150 ? RGB(255, 255, 0) : RGB(y & 0xFF, 255 - (y & 0xFF), 128); }

// WS_CLIPCHILDREN keeps the parent's ordinary painting out of the child's area, so the child has
// to fetch what lies under it.
class GradientParent : public ATL::CWindowImpl<GradientParent, ATL::CWindow, ATL::CWinTraits<WS_POPUP | WS_CLIPCHILDREN>> {
public:
    // Counts WM_PRINTCLIENT only; ordinary paints of the parent leave it alone.
    int prints = 0;
    BEGIN_MSG_MAP(GradientParent)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnErase)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    END_MSG_MAP()

    LRESULT OnErase(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
    {
        if (uMsg == WM_PRINTCLIENT)
            ++prints;
        PAINTSTRUCT ps = {};
        // A DC in wParam is drawn on directly. Without one this is a real paint, and BeginPaint is
        // needed to clear the update region; EndPaint below is paired with it by the same test.
        HDC hDC = wParam != 0 ? reinterpret_cast<HDC>(wParam) : BeginPaint(&ps);
        RECT rc = {};
        GetClientRect(&rc);
        // An opaque ExtTextOutW without text fills its rectangle with the background colour, one
        // row at a time: row 37 becomes (37, 218, 128).
        for (int y = 0; y < rc.bottom; ++y) {
            RECT row = {0, y, rc.right, y + 1};
            ::SetBkColor(hDC, ParentPixel(0, y));
            ::ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &row, nullptr, 0, nullptr);
        }
        // Drawn after the rows, which would otherwise cover it.
        RECT column = {150, 0, 151, rc.bottom};
        ::SetBkColor(hDC, ParentPixel(150, 0));
        ::ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &column, nullptr, 0, nullptr);
        if (wParam == 0)
            EndPaint(&ps);
        return 0;
    }
};

// Paints a black 4 x 4 square at its corner and records what it was given.
class Sticker : public ATL::CWindowImpl<Sticker>, public CTransparentImpl<Sticker> {
public:
    int paints = 0;
    RECT paintRect = {};
    SIZE buffer = {};

    BEGIN_MSG_MAP(Sticker)
        CHAIN_MSG_MAP(CTransparentImpl<Sticker>)
    END_MSG_MAP()

    void DoPaint(HDC hDC) override
    {
        ++paints;
        GetPaintRect(&paintRect);
        // The size of the bitmap selected into the DC shows which surface the mix-in handed over.
        BITMAP bm = {};
        ::GetObjectW(::GetCurrentObject(hDC, OBJ_BITMAP), sizeof(bm), &bm);
        buffer = {bm.bmWidth, bm.bmHeight};
        RECT square = {0, 0, 4, 4};
        ::SetBkColor(hDC, kBlack);
        ::ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &square, nullptr, 0, nullptr);
    }
};

class TransparentImpl : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, m_parent.Create(nullptr, RECT{0, 0, 300, 300}));
        ASSERT_NE(nullptr, m_sticker.Create(m_parent, RECT{140, 37, 200, 77}));
    }
    // Destroying the parent destroys the sticker's window too.
    void TearDown() override { m_parent.DestroyWindow(); }

    // Every pixel of the sticker's 60 x 40 picture: its square, else the parent at (left + x, top + y).
    void ExpectSlice(const atltest::PixelCanvas& canvas, int left, int top)
    {
        int wrong = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                const COLORREF expected = (x < 4 && y < 4) ? kBlack : ParentPixel(left + x, top + y);
                // wrong goes up only for a mismatch, and only the first three are reported one by
                // one, so a broken picture does not flood the output with 2400 failures.
                if (canvas.At(x, y) != expected && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " of the sticker at " << left << "," << top;
            }
        }
        EXPECT_EQ(0, wrong);
    }

    GradientParent m_parent;
    Sticker m_sticker;
};

TEST_F(TransparentImpl, ThePictureIsTheParentsSliceAndFollowsAMove)
{
    atltest::PixelCanvas canvas(60, 40, kWhite);
    EXPECT_EQ(0, m_sticker.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT));
    // The parent's column at x 150 must appear at x 10 of this slice.
    ExpectSlice(canvas, 140, 37);
    EXPECT_EQ(60, m_sticker.buffer.cx) << "drawn off-screen over the client area";
    EXPECT_EQ(40, m_sticker.buffer.cy);

    // With SWP_NOSIZE the two zeros are ignored and the size stays 60 x 40.
    m_sticker.SetWindowPos(nullptr, 20, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    atltest::PixelCanvas moved(60, 40, kWhite);
    m_sticker.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(moved.Dc()), PRF_CLIENT);
    ExpectSlice(moved, 20, 100);
}

TEST_F(TransparentImpl, ErasingDoesNothingAndAnOpaqueControlNeverAsksItsParent)
{
    atltest::PixelCanvas canvas(60, 40, kWhite);
    EXPECT_EQ(1, m_sticker.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc())));
    EXPECT_EQ(60 * 40, canvas.Count(kWhite));
    EXPECT_EQ(0, m_sticker.paints);

    // Counting starts here, so earlier prints do not matter.
    m_parent.prints = 0;
    // SetTransparent returns the object, which lets calls be chained; setting the same state twice
    // must do no harm.
    m_sticker.SetTransparent(FALSE).SetTransparent(FALSE);
    m_sticker.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    EXPECT_EQ(0, m_parent.prints);
    EXPECT_EQ(1, m_sticker.paints);
    EXPECT_EQ(kBlack, canvas.At(1, 1));
}

TEST_F(TransparentImpl, APaintCoversTheUpdateRectangleFromTheClientOrigin)
{
    m_parent.ShowWindow(SW_SHOWNOACTIVATE);
    m_parent.UpdateWindow();
    // Drops whatever is still waiting to be painted, so the update region is exactly the rectangle
    // set next.
    m_sticker.ValidateRect(nullptr);
    const RECT update = {10, 10, 50, 30};
    m_sticker.InvalidateRect(&update, FALSE);
    m_sticker.paints = 0;
    m_sticker.UpdateWindow();
    ASSERT_EQ(1, m_sticker.paints);
    EXPECT_TRUE(::EqualRect(&update, &m_sticker.paintRect));
    // The buffer is 50 x 30, the right and bottom of the update rectangle, not its size of 40 x
    // 20. It starts at the client origin, so DoPaint can use client coordinates without an offset.
    EXPECT_EQ(50, m_sticker.buffer.cx);
    EXPECT_EQ(30, m_sticker.buffer.cy);
    RECT kept = {};
    m_sticker.GetPaintRect(kept);
    EXPECT_TRUE(::EqualRect(&update, &kept)) << "the paint rectangle stays after the paint";
}

}  // namespace
