// The GDI wrappers: who deletes what, selection, the off-screen buffer, drawing helpers, regions and
// image lists. Pixels are read from memory bitmaps, never from the screen.
#include "atltest.h"

#include "atlctrls.h"
#include "atlgdi.h"
#include "atltypes.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

using namespace WTL;

namespace {

static_assert(!std::is_copy_constructible_v<CFont> && !std::is_copy_assignable_v<CFont>,
              "an owner copy would delete the font twice");
// A move that cannot throw lets containers such as std::vector move owners when they grow.
static_assert(std::is_nothrow_move_constructible_v<CFont> && std::is_move_assignable_v<CFont>);
static_assert(std::is_copy_constructible_v<CFontHandle> && std::is_copy_assignable_v<CFontHandle>);
static_assert(!std::is_copy_constructible_v<CDC> && std::is_copy_constructible_v<CDCHandle>);
// These two do work when they are destroyed, ending the paint or copying the buffer back, so each
// stays bound to the scope that made it.
static_assert(!std::is_move_constructible_v<CPaintDC> && !std::is_move_constructible_v<CMemoryDC>);
// The naming differs from the GDI classes: here the plain name is the copyable handle form, and
// the owner is the one called Managed.
static_assert(!std::is_copy_constructible_v<CImageListManaged> && std::is_copy_constructible_v<CImageList>);

using atltest::PixelCanvas;

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 255, 0);

///////////////////////////////////////////////////////////////////////////////////////////////////
// Owning and handle forms

template <class TManaged, class THandle, class H>
struct Kind {
    using Managed = TManaged;
    using Handle = THandle;
    using Raw = H;
};
// Each kind joins the owner, handle and raw types of one sort of object with a Make() that creates
// one. The result is a raw handle that belongs to the caller, who has to give it to an owner or
// delete it.
struct PenKind : Kind<CPen, CPenHandle, HPEN> {
    static HPEN Make() { return ::CreatePen(PS_SOLID, 1, kRed); }
};
struct BrushKind : Kind<CBrush, CBrushHandle, HBRUSH> {
    static HBRUSH Make() { return ::CreateSolidBrush(kRed); }
};
struct FontKind : Kind<CFont, CFontHandle, HFONT> {
    static HFONT Make() { return ::CreateFontW(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma"); }
};
struct BitmapKind : Kind<CBitmap, CBitmapHandle, HBITMAP> {
    static HBITMAP Make() { return ::CreateBitmap(4, 4, 1, 1, nullptr); }
};
struct RgnKind : Kind<CRgn, CRgnHandle, HRGN> {
    static HRGN Make() { return ::CreateRectRgn(0, 0, 4, 4); }
};
struct DcKind : Kind<CDC, CDCHandle, HDC> {
    // A DC is freed with DeleteDC, while the other kinds use DeleteObject, so running the same
    // tests on it also checks that the owner picks the right call.
    static HDC Make() { return ::CreateCompatibleDC(NULL); }
};

// GetObjectType gives 0 for a handle that no longer names an object, which lets the tests see a
// deletion from outside the wrapper.
bool Alive(HGDIOBJ h) { return ::GetObjectType(h) != 0; }

template <class T>
class Ownership : public testing::Test {};
using AllKinds = testing::Types<PenKind, BrushKind, FontKind, BitmapKind, RgnKind, DcKind>;
// Each TYPED_TEST below runs once for each kind in the list, with TypeParam naming the kind.
TYPED_TEST_SUITE(Ownership, AllKinds);

TYPED_TEST(Ownership, TheOwnerDeletesTheObjectAndAHandleNever)
{
    using Raw = typename TypeParam::Raw;
    const Raw h = TypeParam::Make();
    ASSERT_TRUE(Alive(h));
    {
        typename TypeParam::Handle view(h);
        // Two handle forms now name the same object. If either deleted it at the end of the scope,
        // the check after the brace would fail.
        typename TypeParam::Handle copy = view;
        EXPECT_EQ(h, static_cast<Raw>(copy));
    }
    EXPECT_TRUE(Alive(h)) << "a handle form deleted the object";
    {
        // The view is declared after the owner and so goes first; it never names a deleted object.
        typename TypeParam::Managed owner(h);
        typename TypeParam::Handle view(owner);
        EXPECT_EQ(h, static_cast<Raw>(view));
    }
    EXPECT_FALSE(Alive(h)) << "the owner left the object behind";
}

TYPED_TEST(Ownership, MovingHandsTheObjectOverAndDetachingKeepsItAlive)
{
    using Raw = typename TypeParam::Raw;
    const Raw h = TypeParam::Make();
    {
        typename TypeParam::Managed first(h);
        typename TypeParam::Managed second(std::move(first));
        EXPECT_TRUE(first.IsNull());
        {
            // Assigned from second and destroyed at the inner brace, while first and second are
            // still in scope. The object must be gone at that point, and the two emptied owners
            // have nothing left to delete.
            typename TypeParam::Managed third;
            third = std::move(second);
            EXPECT_TRUE(second.IsNull());
        }
        EXPECT_FALSE(Alive(h)) << "the last owner did not delete it";
    }

    const Raw kept = TypeParam::Make();
    {
        typename TypeParam::Managed owner(kept);
        EXPECT_EQ(kept, owner.Detach());
        EXPECT_TRUE(owner.IsNull());
    }
    EXPECT_TRUE(Alive(kept));
    // Detach left nobody responsible for the object, so a new owner takes it and deletes it when
    // the test ends.
    typename TypeParam::Managed cleanup(kept);
}

TYPED_TEST(Ownership, AttachingToAnOwnerDeletesWhatItHeldUnlessItIsTheSame)
{
    using Raw = typename TypeParam::Raw;
    const Raw first = TypeParam::Make();
    const Raw second = TypeParam::Make();
    typename TypeParam::Managed owner(first);
    // Attaching what is already held must do nothing: deleting the old object first would leave
    // the owner with a dead handle.
    owner.Attach(first);
    EXPECT_TRUE(Alive(first)) << "re-attaching the held object deleted it";
    // Assigning a raw handle transfers ownership: first is deleted and second now belongs to
    // owner.
    owner = second;
    EXPECT_FALSE(Alive(first));
    EXPECT_TRUE(Alive(second));

    typename TypeParam::Handle view(second);
    // The object made here belongs to nobody until cleanup takes it from the view below; second is
    // still deleted by owner.
    view = TypeParam::Make();  // a handle form never deletes the one it named
    EXPECT_TRUE(Alive(second));
    typename TypeParam::Managed cleanup(view);
}

TEST(GdiObject, DeleteObjectFreesAndForgetsInBothForms)
{
    CPenHandle view(::CreatePen(PS_SOLID, 1, kRed));
    // The raw value is copied out beforehand, because DeleteObject also clears the wrapper and
    // Alive needs the old handle. An explicit DeleteObject does delete in the handle form; only
    // its destructor leaves the object alone.
    const HPEN viewed = view;
    EXPECT_TRUE(view.DeleteObject());
    EXPECT_TRUE(view.IsNull());
    EXPECT_FALSE(Alive(viewed));

    CBrush owner;
    const HBRUSH owned = owner.CreateSolidBrush(kBlue);
    EXPECT_TRUE(owner.DeleteObject());
    EXPECT_TRUE(owner.IsNull());
    EXPECT_FALSE(Alive(owned));
}

TEST(GdiObject, CreatingAgainReplacesTheHeldObject)
{
    CPen pen;
    const HPEN first = pen.CreatePen(PS_SOLID, 1, kRed);
    // The second create runs while the pen still holds the first one, which must be deleted and
    // not leaked.
    const HPEN second = pen.CreatePen(PS_DASH, 1, kBlue);
    EXPECT_FALSE(Alive(first));
    LOGPEN lp = {};
    // The result is the number of bytes written, so a full LOGPEN gives its own size.
    ASSERT_EQ(static_cast<int>(sizeof(lp)), pen.GetLogPen(&lp));
    EXPECT_EQ(static_cast<UINT>(PS_DASH), lp.lopnStyle);
    EXPECT_EQ(kBlue, lp.lopnColor);
    EXPECT_EQ(second, static_cast<HPEN>(pen));
}

TEST(GdiObject, ReadsItsDescription)
{
    CFont font;
    // A negative height asks for the height of the characters without internal leading. The
    // description read back is the request and not the font it was matched to, so the test passes
    // even where Tahoma is not installed.
    ASSERT_NE(nullptr, font.CreateFont(-15, 0, 0, 0, FW_BOLD, TRUE, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                        L"Tahoma"));
    LOGFONTW lf = {};
    ASSERT_TRUE(font.GetLogFont(lf));
    EXPECT_EQ(-15, lf.lfHeight);
    EXPECT_EQ(FW_BOLD, lf.lfWeight);
    EXPECT_EQ(TRUE, lf.lfItalic);
    EXPECT_STREQ(L"Tahoma", lf.lfFaceName);

    CBitmap bitmap;
    // The temporary canvas lives until the end of this statement, long enough for its DC to serve
    // as the model. The bitmap does not depend on that DC afterwards.
    bitmap.CreateCompatibleBitmap(PixelCanvas(1, 1, kWhite).Dc(), 7, 5);
    SIZE size = {};
    ASSERT_TRUE(bitmap.GetSize(size));
    EXPECT_EQ(7, size.cx);
    EXPECT_EQ(5, size.cy);

    CBrush brush;
    brush.CreateSolidBrush(kGreen);
    LOGBRUSH lb = {};
    ASSERT_TRUE(brush.GetLogBrush(&lb));
    EXPECT_EQ(kGreen, lb.lbColor);
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// Device contexts

TEST(Dc, EachSelectReturnsTheObjectItReplacedAndSelectingBackRestoresIt)
{
    PixelCanvas canvas(8, 8, kWhite);
    CDCHandle dc(canvas.Dc());
    CFont font(FontKind::Make());
    CPen pen(PenKind::Make());
    CBrush brush(BrushKind::Make());
    CBitmap bitmap(::CreateCompatibleBitmap(canvas.Dc(), 8, 8));

    // The old object is kept so that it can be selected back. The wrappers declared above delete
    // their objects before the canvas goes, and a GDI object should not be deleted while a DC
    // still has it selected.
    const HFONT oldFont = dc.SelectFont(font);
    EXPECT_EQ(static_cast<HFONT>(font), static_cast<HFONT>(dc.GetCurrentFont()));
    EXPECT_EQ(static_cast<HFONT>(font), dc.SelectFont(oldFont));
    EXPECT_EQ(oldFont, static_cast<HFONT>(dc.GetCurrentFont()));

    const HPEN oldPen = dc.SelectPen(pen);
    EXPECT_EQ(static_cast<HPEN>(pen), ::GetCurrentObject(dc, OBJ_PEN));
    EXPECT_EQ(static_cast<HPEN>(pen), dc.SelectPen(oldPen));

    const HBRUSH oldBrush = dc.SelectBrush(brush);
    EXPECT_EQ(static_cast<HBRUSH>(brush), ::GetCurrentObject(dc, OBJ_BRUSH));
    EXPECT_EQ(static_cast<HBRUSH>(brush), dc.SelectBrush(oldBrush));

    // This swaps the canvas's own surface out of its DC, so it has to go back before anything uses
    // the canvas pixels again.
    const HBITMAP canvasBitmap = dc.SelectBitmap(bitmap);
    EXPECT_EQ(static_cast<HBITMAP>(bitmap), ::GetCurrentObject(dc, OBJ_BITMAP));
    EXPECT_EQ(static_cast<HBITMAP>(bitmap), dc.SelectBitmap(canvasBitmap));

    // Stock objects belong to the system: the NULL_PEN is swapped out again but never deleted.
    EXPECT_EQ(oldPen, dc.SelectStockPen(NULL_PEN));
    EXPECT_EQ(::GetStockObject(NULL_PEN), ::GetCurrentObject(dc, OBJ_PEN));
    dc.SelectPen(oldPen);
}

TEST(Dc, SaveAndRestoreBringBackSelectionAndColours)
{
    PixelCanvas canvas(4, 4, kWhite);
    CDCHandle dc(canvas.Dc());
    CFont font(FontKind::Make());
    const HFONT before = dc.GetCurrentFont();
    const int saved = dc.SaveDC();
    ASSERT_NE(0, saved);
    dc.SelectFont(font);
    dc.SetTextColor(kRed);
    dc.SetBkMode(TRANSPARENT);
    // Also takes the font out of the DC, so it is no longer selected when its owner deletes it.
    // The colour and mode checks compare with what the DC had before: a new DC has black text and
    // an OPAQUE background.
    EXPECT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(before, static_cast<HFONT>(dc.GetCurrentFont()));
    EXPECT_NE(kRed, dc.GetTextColor());
    EXPECT_EQ(OPAQUE, dc.GetBkMode());
}

TEST(Dc, FillSolidRectKeepsTheBackgroundColour)
{
    PixelCanvas canvas(10, 10, kWhite);
    CDCHandle dc(canvas.Dc());
    // A colour different from both the fill and the canvas, so a fill that works by changing the
    // background colour is caught if it does not put the old one back.
    dc.SetBkColor(kGreen);
    EXPECT_TRUE(dc.FillSolidRect(CRect(2, 3, 5, 6), kRed));
    EXPECT_EQ(kGreen, dc.GetBkColor());
    // Right and bottom are exclusive: CRect(2, 3, 5, 6) covers x 2 to 4 and y 3 to 5, so (4, 5) is
    // its last pixel, and (5, 5) and (4, 6) lie just past it.
    EXPECT_EQ(kRed, canvas.At(2, 3));
    EXPECT_EQ(kRed, canvas.At(4, 5));
    EXPECT_EQ(kWhite, canvas.At(5, 5));
    EXPECT_EQ(kWhite, canvas.At(4, 6));
}

TEST(Dc, Draw3dRectFramesTheInnerEdges)
{
    PixelCanvas canvas(16, 16, kWhite);
    // The rectangle covers x 2 to 11 and y 2 to 9. The first colour draws the top and left edges,
    // the second the right and bottom ones, and the corners where they meet, (11, 2) and (2, 9),
    // take the second colour.
    CDCHandle(canvas.Dc()).Draw3dRect(CRect(2, 2, 12, 10), kRed, kBlue);
    const struct {
        int x, y;
        COLORREF expected;
    } pixels[] = {
        {2, 2, kRed},   {10, 2, kRed},  {2, 8, kRed},    // top and left edges
        {11, 2, kBlue}, {11, 9, kBlue}, {2, 9, kBlue},   // the last column and row
        {3, 3, kWhite}, {10, 8, kWhite},                 // inside
        {12, 5, kWhite}, {5, 10, kWhite}, {1, 1, kWhite} // outside
    };
    for (const auto& p : pixels)
        EXPECT_EQ(p.expected, canvas.At(p.x, p.y)) << "at " << p.x << ", " << p.y;
}

TEST(Dc, ClipsToAnExcludedRectangleAndReportsTheClipBox)
{
    PixelCanvas canvas(10, 10, kWhite);
    CDCHandle dc(canvas.Dc());
    dc.IntersectClipRect(CRect(1, 1, 9, 9));
    dc.ExcludeClipRect(CRect(3, 3, 6, 6));
    CRect box;
    // The hole makes the region complex, but the box is only its bounding rectangle, so it still
    // reports the full (1, 1)-(9, 9).
    EXPECT_EQ(COMPLEXREGION, dc.GetClipBox(box));
    EXPECT_TRUE(box == CRect(1, 1, 9, 9)) << box.left << "," << box.top << "," << box.right;
    // Fills the entire canvas and leaves the cutting to the clip region: (2, 2) is inside it, (4,
    // 4) in the hole and (0, 0) outside the box.
    dc.FillRect(CRect(0, 0, 10, 10), static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(2, 2));
    EXPECT_EQ(kWhite, canvas.At(4, 4));
    EXPECT_EQ(kWhite, canvas.At(0, 0));
}

TEST(Dc, BlendsAndFillsGradients)
{
    PixelCanvas target(4, 4, kWhite);
    PixelCanvas source(4, 4, kRed);
    // The third value is the constant alpha. With 128 of 255, green becomes about 0 * 128/255 +
    // 255 * 127/255 = 127, while red is 255 in both pictures and stays so. The check allows 2
    // either way for rounding.
    const BLENDFUNCTION half = {AC_SRC_OVER, 0, 128, 0};
    EXPECT_TRUE(CDCHandle(target.Dc()).AlphaBlend(0, 0, 4, 4, source.Dc(), 0, 0, 4, 4, half));
    const COLORREF blended = target.At(1, 1);
    EXPECT_EQ(255, GetRValue(blended));
    EXPECT_NEAR(127, GetGValue(blended), 2);

    PixelCanvas gradient(2, 11, kWhite);
    // Vertex colours are 16 bits wide with the visible value in the high byte, so 0xFF00 means 255
    // blue. Over 11 rows the last one reaches about 255 * 10/11 = 232 and not the full 255, which
    // is why the limit below is 225.
    TRIVERTEX vertices[2] = {{0, 0, 0, 0, 0, 0}, {2, 11, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT mesh = {0, 1};
    EXPECT_TRUE(CDCHandle(gradient.Dc()).GradientFill(vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V));
    EXPECT_LT(GetBValue(gradient.At(0, 0)), 30);
    EXPECT_GT(GetBValue(gradient.At(0, 10)), 225);
}

TEST(Dc, TheOwnedMemoryDcIsDeletedAndMeasuresText)
{
    // Declared outside the scope, so the handle can still be tested after its owner has gone.
    HDC raw = NULL;
    {
        CDC dc;
        raw = dc.CreateCompatibleDC();
        ASSERT_NE(nullptr, raw);
        EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), ::GetObjectType(raw));
        CFont font(FontKind::Make());
        dc.SelectFont(font);
        SIZE one = {}, two = {};
        // A length of -1 measures up to the terminating null, here two characters; the next call
        // passes 1 and measures only the first.
        EXPECT_TRUE(dc.GetTextExtent(L"MM", -1, &two));
        EXPECT_TRUE(dc.GetTextExtent(L"MM", 1, &one));
        EXPECT_GT(two.cx, one.cx);
        int fit = 0;
        SIZE all = {};
        // The room given is twice the width of one M, so exactly 2 of the 4 characters fit.
        EXPECT_TRUE(dc.GetTextExtentExPoint(L"MMMM", 4, &all, one.cx * 2, &fit));
        EXPECT_EQ(2, fit);
        dc.SelectStockFont(SYSTEM_FONT);  // let the font go before the DC
    }
    EXPECT_EQ(0u, ::GetObjectType(raw));
}

TEST(MemoryDc, PaintsOffScreenAndCopiesTheRectangleBackWhenItGoes)
{
    PixelCanvas target(40, 30, kWhite);
    // Covers x 10 to 29 and y 5 to 19. Its origin is not (0, 0), so a buffer that forgets to shift
    // its coordinates puts the picture in the wrong place.
    const CRect paint(10, 5, 30, 20);
    {
        CMemoryDC buffer(target.Dc(), paint);
        EXPECT_NE(target.Dc(), static_cast<HDC>(buffer));
        // Drawing uses the target's coordinates: the whole target area, clipped to the buffer.
        buffer.FillSolidRect(0, 0, 40, 30, kRed);
        // Marks the first pixel of the rectangle, so a copy that is off by one shows in the corner
        // and not only at the edges.
        buffer.FillSolidRect(paint.left, paint.top, 1, 1, kBlue);
        // Nothing reaches the target until the buffer is destroyed at the closing brace; the
        // pixels below are read after that.
        EXPECT_EQ(kWhite, target.At(15, 10)) << "drawn on the target before the copy";
    }
    const struct {
        int x, y;
        COLORREF expected;
    } pixels[] = {
        {10, 5, kBlue}, {11, 5, kRed}, {29, 19, kRed},                     // inside
        {9, 5, kWhite}, {30, 19, kWhite}, {10, 4, kWhite}, {10, 20, kWhite} // just outside
    };
    for (const auto& p : pixels)
        EXPECT_EQ(p.expected, target.At(p.x, p.y)) << "at " << p.x << ", " << p.y;
}

TEST(MemoryDc, WithoutABufferHandsOutTheTargetItself)
{
    // No compatible DC can be made for a DC that is gone: the buffer then stands for the target
    // (drawing goes straight there) and does not delete it.
    HDC gone = ::CreateCompatibleDC(NULL);
    ::DeleteDC(gone);
    CMemoryDC buffer(gone, CRect(0, 0, 8, 8));
    EXPECT_EQ(gone, static_cast<HDC>(buffer));
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// Window DCs

LRESULT CALLBACK PaintRecorder(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Stores the rectangle of each paint where the window's user data points, so the test has to
    // put the address of a live RECT there before a WM_PAINT is dispatched.
    if (uMsg == WM_PAINT) {
        // Begins the paint here and ends it when the object goes out of scope on return; ending it
        // is what marks the area as valid.
        CPaintDC dc(hWnd);
        *reinterpret_cast<RECT*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA)) = dc.m_ps.rcPaint;
        // Passes a system colour index instead of a brush, so there is nothing to create or free.
        dc.FillRect(&dc.m_ps.rcPaint, COLOR_WINDOW);
        return 0;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

TEST(WindowDc, PaintDcValidatesTheUpdateAndClientDcBelongsToTheWindow)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PaintRecorder;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GdiTestPaintRecorder";
    ::RegisterClassW(&wc);
    HWND hWnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, hWnd);
    // Its address is stored in the window before the first UpdateWindow, which carries out the
    // paint left over from creation. The window is clean after that, and the next paint covers
    // just the rectangle invalidated below.
    RECT painted = {};
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&painted));
    ::UpdateWindow(hWnd);

    const CRect invalid(10, 20, 30, 40);
    ::InvalidateRect(hWnd, invalid, FALSE);
    ::UpdateWindow(hWnd);
    EXPECT_TRUE(CRect(painted) == invalid);
    // FALSE from GetUpdateRect means that no part of the window is waiting to be painted.
    EXPECT_FALSE(::GetUpdateRect(hWnd, nullptr, FALSE)) << "EndPaint did not validate";

    {
        // The inner scope releases both DCs before the window they belong to is destroyed.
        CClientDC client(hWnd);
        EXPECT_EQ(hWnd, ::WindowFromDC(client));
        CWindowDC window(hWnd);
        EXPECT_EQ(hWnd, ::WindowFromDC(window));
    }
    ::DestroyWindow(hWnd);
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// Regions

TEST(Rgn, CombinesMovesAndTestsPoints)
{
    CRgn shape;
    shape.CreateRectRgn(0, 0, 10, 10);
    CRgn other;
    other.CreateRectRgn(20, 0, 30, 10);
    // Two squares with a gap between them cannot be one rectangle, hence COMPLEXREGION; (15, 5)
    // below falls into that gap.
    EXPECT_EQ(COMPLEXREGION, shape.CombineRgn(other, RGN_OR));
    EXPECT_TRUE(shape.PtInRegion(25, 5));
    EXPECT_FALSE(shape.PtInRegion(15, 5));

    // The union spans (0, 0)-(30, 10), so its box moves to (5, 1)-(35, 11). The region in other is
    // not touched: it was combined into shape by value.
    shape.OffsetRgn(5, 1);
    CRect box;
    shape.GetRgnBox(box);
    EXPECT_TRUE(box == CRect(5, 1, 35, 11));

    // Combining into a region of its own: the target only has to exist.
    CRgn overlap;
    overlap.CreateRectRgn(0, 0, 0, 0);
    // The temporary owner deletes its region at the end of the statement, after the result has
    // been stored in overlap. (0, 0)-(25, 5) and (20, 0)-(30, 10) share (20, 0)-(25, 5), a single
    // rectangle.
    EXPECT_EQ(SIMPLEREGION, overlap.CombineRgn(CRgn(::CreateRectRgn(0, 0, 25, 5)), other, RGN_AND));
    overlap.GetRgnBox(box);
    EXPECT_TRUE(box == CRect(20, 0, 25, 5));
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// Image lists

TEST(ImageList, AddsMaskedImagesAndDrawsThemTransparently)
{
    // Two 16 x 16 images: a green square on the mask colour, and blue. A bitmap selected into a DC
    // cannot be added (the list selects it into one of its own), so the strip is copied out first.
    const COLORREF kMagenta = RGB(255, 0, 255);
    CBitmap images;
    {
        PixelCanvas strip(32, 16, kMagenta);
        CDCHandle(strip.Dc()).FillSolidRect(4, 4, 8, 8, kGreen);
        CDCHandle(strip.Dc()).FillSolidRect(16, 0, 16, 16, kBlue);
        images.CreateCompatibleBitmap(strip.Dc(), 32, 16);
        CDC copier;
        copier.CreateCompatibleDC(strip.Dc());
        const HBITMAP old = copier.SelectBitmap(images);
        copier.BitBlt(0, 0, 32, 16, strip.Dc(), 0, 0, SRCCOPY);
        // Frees the bitmap from the copier, so that the list can select it when it is added.
        copier.SelectBitmap(old);
    }

    CImageListManaged owned;
    ASSERT_TRUE(owned.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1));
    // The list cuts the strip by its image width, 32 / 16 = 2 images, and returns the index of the
    // first. Pixels in the mask colour become transparent.
    EXPECT_EQ(0, owned.Add(images, kMagenta));
    EXPECT_EQ(2, owned.GetImageCount());
    SIZE size = {};
    ASSERT_TRUE(owned.GetIconSize(size));
    EXPECT_EQ(16, size.cx);
    EXPECT_EQ(16, size.cy);

    PixelCanvas target(20, 20, kWhite);
    {
        CImageList view(owned);  // a handle: leaves the list alone
        // Drawn at (2, 2), so image pixel (1, 1), which has the mask colour, falls on (3, 3) and
        // leaves it white, while the green square starting at (4, 4) begins at (6, 6).
        EXPECT_TRUE(view.Draw(target.Dc(), 0, 2, 2, ILD_TRANSPARENT));
    }
    EXPECT_EQ(kWhite, target.At(3, 3)) << "the mask colour was drawn";
    EXPECT_EQ(kGreen, target.At(6, 6));

    // Cut at the given size: only the first 3 columns of image 1 land.
    EXPECT_TRUE(owned.DrawEx(1, target.Dc(), CRect(0, 0, 3, 16), CLR_DEFAULT, CLR_DEFAULT, ILD_TRANSPARENT));
    EXPECT_EQ(kBlue, target.At(2, 10));
    EXPECT_EQ(kWhite, target.At(3, 10)) << "drawn past the given width";
    EXPECT_EQ(2, owned.GetImageCount());

    // Detach empties the owner and a handle form does not delete on its own, so the list has to be
    // destroyed explicitly here.
    CImageList handle(owned.Detach());
    EXPECT_TRUE(handle.Destroy());
    EXPECT_TRUE(handle.IsNull());
}

} // namespace
