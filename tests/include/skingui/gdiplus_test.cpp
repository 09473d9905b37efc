// GDI+ in the skin library: the module's start-up, bitmaps decoded from resources, and the
// rounded-rectangle outline.
#include "skingui/gdiplusbitmap.h"
#include "skingui/gdiplushlp.h"
#include "skingui/gdiplusstartup.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const UINT kPicture = 200;      // 40 x 24 in the test program, 12 x 7 in the test DLL
const UINT kSmallPicture = 201; // 16 x 16
const UINT kNoPicture = 300;    // bytes that are no image
const UINT kMissing = 999;

TEST(GdiPlusStartup, RunsWhileAnyHolderOfTheModuleLives)
{
    auto first = std::make_unique<CGdiPlusStartup>();
    EXPECT_TRUE(first->IsStarted());
    {
        CGdiPlusStartup second;
        EXPECT_TRUE(second.IsStarted());
        first.reset();
        EXPECT_TRUE(second.IsStarted()) << "shut down while another holder lives";
        CGdiPlusBitmapResource picture;
        EXPECT_TRUE(picture.Load(kPicture, RT_RCDATA));
    }
    // A new holder starts it again.
    CGdiPlusStartup third;
    EXPECT_TRUE(third.IsStarted());
    CGdiPlusBitmapResource picture;
    EXPECT_TRUE(picture.Load(kPicture, RT_RCDATA));
}

class GdiPlusBitmapResource : public testing::Test {
protected:
    CGdiPlusStartup m_gdiplus;
};

TEST_F(GdiPlusBitmapResource, DecodesAPngWithItsAlpha)
{
    CGdiPlusBitmapResource picture;
    EXPECT_EQ(nullptr, picture.GetBitmap());
    ASSERT_TRUE(picture.Load(kPicture, RT_RCDATA));
    Gdiplus::Bitmap* bitmap = picture.GetBitmap();
    ASSERT_NE(nullptr, bitmap);
    EXPECT_NE(nullptr, picture.m_hBuffer);
    EXPECT_EQ(40u, bitmap->GetWidth());
    EXPECT_EQ(24u, bitmap->GetHeight());
    Gdiplus::Color corner, middle;
    bitmap->GetPixel(0, 0, &corner);
    bitmap->GetPixel(20, 12, &middle);
    EXPECT_EQ(0, corner.GetA());  // the art's rounded corner
    EXPECT_EQ(255, middle.GetA());

    // The constructor that loads, and loading by a numeric name.
    CGdiPlusBitmapResource loaded(kSmallPicture, RT_RCDATA);
    ASSERT_NE(nullptr, loaded.GetBitmap());
    EXPECT_EQ(16u, loaded.GetBitmap()->GetWidth());
    CGdiPlusBitmapResource byName;
    EXPECT_TRUE(byName.LoadByName(MAKEINTRESOURCEW(kSmallPicture), RT_RCDATA));
    EXPECT_EQ(16u, byName.GetBitmap()->GetHeight());
}

TEST_F(GdiPlusBitmapResource, AFailedLoadLeavesTheObjectEmptyAndReleasesTheOldPicture)
{
    const struct {
        const char* what;
        UINT id;
        LPCWSTR type;
    } cases[] = {
        {"no such resource", kMissing, RT_RCDATA},
        {"resource of another type", kPicture, RT_BITMAP},
        {"bytes that are no image", kNoPicture, RT_RCDATA},
    };
    for (const auto& c : cases) {
        CGdiPlusBitmapResource picture;
        ASSERT_TRUE(picture.Load(kPicture, RT_RCDATA));
        const HGLOBAL oldBlock = picture.m_hBuffer;
        EXPECT_FALSE(picture.Load(c.id, c.type)) << c.what;
        EXPECT_EQ(nullptr, picture.GetBitmap()) << c.what;
        EXPECT_EQ(nullptr, picture.m_hBuffer) << c.what;
        if (c.id == kMissing) {  // nothing was allocated since: the old block must be gone
            EXPECT_EQ(0u, GlobalSize(oldBlock)) << "the old picture's memory was kept";
        }
    }
}

TEST_F(GdiPlusBitmapResource, ReloadingHoldsTheNewPictureAlone)
{
    CGdiPlusBitmapResource picture;
    ASSERT_TRUE(picture.Load(kPicture, RT_RCDATA));
    ASSERT_TRUE(picture.Load(kSmallPicture, RT_RCDATA));
    EXPECT_EQ(16u, picture.GetBitmap()->GetWidth());
    const HGLOBAL block = picture.m_hBuffer;
    EXPECT_EQ(GlobalSize(block), static_cast<SIZE_T>(SizeofResource(nullptr, FindResourceW(nullptr,
        MAKEINTRESOURCEW(kSmallPicture), RT_RCDATA))));
    picture.Empty();
    EXPECT_EQ(nullptr, picture.GetBitmap());
    EXPECT_EQ(nullptr, picture.m_hBuffer);
    EXPECT_EQ(0u, GlobalSize(block));
    picture.Empty();  // empty again: nothing happens
}

TEST_F(GdiPlusBitmapResource, LoadsFromTheBinaryTheCodeIsLinkedInto)
{
    // The program's own picture without a module, the DLL's when the module is named...
    CGdiPlusBitmapResource picture;
    ASSERT_TRUE(picture.Load(kPicture, RT_RCDATA));
    EXPECT_EQ(40u, picture.GetBitmap()->GetWidth());
    HMODULE dll = LoadLibraryW((testsupport::BinDir() + L"skingui_picturedll.dll").c_str());
    ASSERT_NE(nullptr, dll);
    ASSERT_TRUE(picture.Load(kPicture, RT_RCDATA, dll));
    EXPECT_EQ(12u, picture.GetBitmap()->GetWidth());
    picture.Empty();

    // ...and code inside the DLL finds the DLL's picture without naming a module.
    using OwnPictureWidth = UINT (*)();
    auto ownPictureWidth =
        reinterpret_cast<OwnPictureWidth>(reinterpret_cast<void*>(GetProcAddress(dll, "OwnPictureWidth")));
    ASSERT_NE(nullptr, ownPictureWidth);
    EXPECT_EQ(12u, ownPictureWidth());
    FreeLibrary(dll);
}

// The path's points as (x, y) pairs.
std::vector<Gdiplus::PointF> PointsOf(const Gdiplus::GraphicsPath& path)
{
    std::vector<Gdiplus::PointF> points(static_cast<size_t>(path.GetPointCount()));
    path.GetPathPoints(points.data(), static_cast<INT>(points.size()));
    return points;
}

TEST(RoundRect, OutlineStartsOnTheTopEdgeAndStaysOpen)
{
    CGdiPlusStartup gdiplus;
    Gdiplus::GraphicsPath path;
    AddRoundRectToPath(path, 10.0f, 20.0f, 100.0f, 50.0f, 8.0f);

    const std::vector<Gdiplus::PointF> points = PointsOf(path);
    ASSERT_GE(points.size(), 8u);
    // The top edge as given: (x + r, y) to (x + width - 2r, y).
    EXPECT_FLOAT_EQ(18.0f, points[0].X);
    EXPECT_FLOAT_EQ(20.0f, points[0].Y);
    EXPECT_FLOAT_EQ(94.0f, points[1].X);
    EXPECT_FLOAT_EQ(20.0f, points[1].Y);
    // The last arc ends where the outline began, and nothing closes the figure.
    EXPECT_NEAR(18.0f, points.back().X, 0.01);
    EXPECT_NEAR(20.0f, points.back().Y, 0.01);
    std::vector<BYTE> types(points.size());
    path.GetPathTypes(types.data(), static_cast<INT>(types.size()));
    EXPECT_EQ(0, types.back() & Gdiplus::PathPointTypeCloseSubpath);

    Gdiplus::RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_NEAR(10.0f, bounds.X, 0.01);
    EXPECT_NEAR(20.0f, bounds.Y, 0.01);
    EXPECT_NEAR(100.0f, bounds.Width, 0.01);
    EXPECT_NEAR(50.0f, bounds.Height, 0.01);
    // Rounded: the corner itself lies outside the outline, the middle of each edge on it.
    EXPECT_FALSE(path.IsVisible(10.5f, 20.5f));
    EXPECT_TRUE(path.IsVisible(60.0f, 45.0f));

    // The integer form gives the same outline.
    Gdiplus::GraphicsPath fromRect;
    AddRoundRectToPath(fromRect, RECT{10, 20, 110, 70}, 8.0f);
    const std::vector<Gdiplus::PointF> rectPoints = PointsOf(fromRect);
    ASSERT_EQ(points.size(), rectPoints.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_FLOAT_EQ(points[i].X, rectPoints[i].X) << i;
        EXPECT_FLOAT_EQ(points[i].Y, rectPoints[i].Y) << i;
    }
}

}  // namespace
