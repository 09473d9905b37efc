// The program's pictures as its windows load them from velta.rc (compiled into this test): each
// at the size its window lays out, with the transparency its window draws through.
#include "skingui/gdiplusbitmap.h"
#include "skingui/gdiplusstartup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PictureSize {
    UINT nId;
    int cx;
    int cy;
};

// Sizes that windows rely on: pictures drawn in their own size beside laid-out controls, and
// buttons sized to their pictures.
const PictureSize kSizes[] = {
    {609, 48, 48},   // virtual disk of the remembered bindings, and the account page's picture
    {610, 48, 48},   // folder of the remembered bindings
    {627, 22, 18},   // the bindings' delete button: normal, hot, pressed
    {628, 22, 18},
    {629, 22, 18},
    {642, 48, 48},   // the sync panel's two pictures
    {643, 48, 48},
    {644, 31, 28},   // the panel's warning
    {651, 22, 22},   // pause button
    {653, 28, 28},   // command buttons
    {661, 16, 16},   // settings (a gear)
    {663, 58, 46},   // check-in face
    {668, 510, 438},  // the selective-sync window's background
    {633, 594, 350},  // the share welcome page's animation: the player's whole area
    {636, 594, 350},
    {672, 10, 10},   // list row states
    {696, 16, 16},   // priority upload
    {701, 444, 361},  // the settings sheet's background and page buttons
    {702, 60, 66},
    {711, 60, 66},
    {714, 183, 115},  // the desktop tip's bubble
    {731, 117, 30},  // the keyed "no e-mail" tip
    {732, 209, 493},  // the wizard banner
    {745, 24, 26},   // the missing folder's picture
    {769, 180, 168},  // the arrow to the tray icon
    {782, 16, 16},   // caption buttons
    {789, 10, 10},   // balloon close
    {647, 7, 43},    // splitter
    {682, 88, 23},   // slide switch track and knob
    {683, 44, 23},
    {686, 83, 23},   // the assistant's switch: track and knob, on and off
    {687, 83, 23},
    {690, 83, 23},
};

class Pictures : public ::testing::Test {
protected:
    CGdiPlusStartup m_gdiplus;
};

TEST_F(Pictures, EachHasTheSizeItsWindowLaysOut)
{
    ASSERT_TRUE(m_gdiplus.IsStarted());
    for (const PictureSize& size : kSizes) {
        CGdiPlusBitmapResource picture;
        ASSERT_TRUE(picture.Load(size.nId, RT_RCDATA)) << size.nId;
        EXPECT_EQ(size.cx, static_cast<int>(picture.GetBitmap()->GetWidth())) << size.nId;
        EXPECT_EQ(size.cy, static_cast<int>(picture.GetBitmap()->GetHeight())) << size.nId;
    }
}

// The share welcome page's player stretches each frame over its area on a buffer that is black
// where nothing is drawn: a frame with transparent pixels shows black there.
TEST_F(Pictures, TheWelcomeAnimationFramesAreOpaque)
{
    ASSERT_TRUE(m_gdiplus.IsStarted());
    for (UINT nId = 633; nId <= 636; ++nId) {
        CGdiPlusBitmapResource picture;
        ASSERT_TRUE(picture.Load(nId, RT_RCDATA)) << nId;
        Gdiplus::Bitmap* pBitmap = picture.GetBitmap();
        int nTransparent = 0;
        for (UINT y = 0; y < pBitmap->GetHeight(); y += 2)
            for (UINT x = 0; x < pBitmap->GetWidth(); x += 2) {
                Gdiplus::Color colour;
                pBitmap->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &colour);
                if (colour.GetA() != 255)
                    ++nTransparent;
            }
        EXPECT_EQ(0, nTransparent) << nId;
    }
}

// The alpha of an icon's pixels at 32 x 32, top row first.
std::vector<BYTE> IconAlpha(UINT nId)
{
    HICON hIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nId), IMAGE_ICON, 32, 32, 0));
    if (!hIcon)
        return {};
    ICONINFO info = {};
    GetIconInfo(hIcon, &info);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 32;
    bi.bmiHeader.biHeight = -32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<BYTE> pixels(32 * 32 * 4);
    HDC hdc = GetDC(nullptr);
    GetDIBits(hdc, info.hbmColor, 0, 32, pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, hdc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(hIcon);
    std::vector<BYTE> alpha;
    for (size_t i = 3; i < pixels.size(); i += 4)
        alpha.push_back(pixels[i]);
    return alpha;
}

TEST(ExplorerBadges, PaintOnlyTheLowerLeftQuarterOverTheFilesIcon)
{
    // Explorer draws a badge over the whole icon of a file: whatever the badge paints outside its
    // corner hides the file's own picture.
    for (UINT nId : {245u, 246u, 247u}) {
        const std::vector<BYTE> alpha = IconAlpha(nId);
        ASSERT_EQ(32u * 32u, alpha.size()) << nId;
        int painted = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool corner = x < 16 && y >= 16;
                if (!corner)
                    EXPECT_EQ(0, alpha[y * 32 + x]) << nId << " at " << x << "," << y;
                else
                    painted += alpha[y * 32 + x] != 0;
            }
        }
        EXPECT_GT(painted, 16 * 16 / 3) << nId;
    }
}

}  // namespace
