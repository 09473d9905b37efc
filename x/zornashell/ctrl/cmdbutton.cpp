/*
 * Paints and measures a command button from the look data it holds. Paint goes from back to front:
 * background, rounded fill and frame, picture, then caption, each part taking its own list entry
 * for the current state. IdealSize uses the same font choice, margin and gap as Paint, so a change
 * to the layout in one must be repeated in the other. Reset empties the lists and their indexes.
 */
#include "ctrl/cmdbutton.h"

#include "skingui/gdiplushlp.h"
#include "skingui/paintdc.h"

#include <atlgdi.h>

namespace {

// The entry of the list that the index selects, or NULL.
template <class TList>
const typename TList::value_type* Entry(const TList& list, int nIndex)
{
    // The sign test comes first, so -1 yields NULL. The pointer refers into the list and is good
    // only until the list changes.
    return nIndex >= 0 && nIndex < static_cast<int>(list.size()) ? &list[nIndex] : nullptr;
}

HFONT CaptionFont(HWND hWnd, HFONT hFont)
{
    return hFont != nullptr ? hFont : reinterpret_cast<HFONT>(::SendMessageW(hWnd, WM_GETFONT, 0, 0));
}

}  // namespace

int CCmdButtonLook::ImageWidth() const
{
    // Picture 0 stands for all states, so the caption does not shift when another state's picture
    // has a different width.
    const CGdiPlusBitmapResource* pImage = images.GetImage(0);
    return pImage != nullptr && pImage->GetBitmap() != nullptr ? static_cast<int>(pImage->GetBitmap()->GetWidth()) : 0;
}

int CCmdButtonLook::ImageHeight() const
{
    const CGdiPlusBitmapResource* pImage = images.GetImage(0);
    return pImage != nullptr && pImage->GetBitmap() != nullptr ? static_cast<int>(pImage->GetBitmap()->GetHeight()) : 0;
}

void CCmdButtonLook::Paint(HWND hWnd, HDC hDC, BOOL bTransparent, BOOL bHot, BOOL bPressed, BOOL bDisabled)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    const int nHeight = rc.bottom - rc.top;
    Gdiplus::Graphics graphics(hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    if (!bTransparent) {
        // The whole rectangle is filled first because the rounded shape leaves the corners
        // uncovered.
        WTL::CBrush brush(::CreateSolidBrush(crBk));
        ::FillRect(hDC, &rc, brush);
        const Gdiplus::ARGB* pFill = Entry(vecFillColors, fillIndexes.Choose(bHot, bPressed, bDisabled));
        const Gdiplus::ARGB* pBorder = Entry(vecBorderColors, borderIndexes.Choose(bHot, bPressed, bDisabled));
        if (pFill != nullptr || pBorder != nullptr) {
            Gdiplus::GraphicsPath path;
            AddInnerRoundRectToPath(path, static_cast<Gdiplus::REAL>(rc.left), static_cast<Gdiplus::REAL>(rc.top),
                                    static_cast<Gdiplus::REAL>(rc.right - rc.left), static_cast<Gdiplus::REAL>(nHeight),
                                    fRadius);
            if (pFill != nullptr) {
                Gdiplus::SolidBrush fill{Gdiplus::Color(*pFill)};
                graphics.FillPath(&fill, &path);
            }
            if (pBorder != nullptr) {
                Gdiplus::Pen pen(Gdiplus::Color(*pBorder), 1.0f);
                graphics.DrawPath(&pen, &path);
            }
        }
    }
    const CGdiPlusBitmapResource* pImage = images.GetImage(imageIndexes.Choose(bHot, bPressed, bDisabled));
    if (pImage != nullptr && pImage->GetBitmap() != nullptr) {
        Gdiplus::Bitmap* pBitmap = pImage->GetBitmap();
        const int cx = static_cast<int>(pBitmap->GetWidth());
        const int cy = static_cast<int>(pBitmap->GetHeight());
        // Passing the pixel size keeps GDI+ from scaling the picture by its stored resolution.
        // With a height of 40 and a picture 16 high, the top is (40 - 16) / 2 = 12.
        graphics.DrawImage(pBitmap, nImageMargin, (nHeight - cy) / 2, cx, cy);
    }

    ::SetBkMode(hDC, TRANSPARENT);
    SKINGUI::CSelectedFont font(hDC, CaptionFont(hWnd, hFont));
    SIZE size = {};
    ::GetTextExtentPoint32W(hDC, strCaption, strCaption.GetLength(), &size);
    const Gdiplus::ARGB* pText = Entry(vecTextColors, textIndexes.Choose(bHot, bPressed, bDisabled));
    if (pText == nullptr)
        return;
    ::SetTextColor(hDC, Gdiplus::Color(*pText).ToCOLORREF());
    // Margin and gap count even without a picture: by default the caption then starts at 0 + 10 +
    // 10 = 20, and at 36 with a picture 16 wide.
    const int nLeft = ImageWidth() + nImageMargin + nTextGap;
    const int nTop = (nHeight - size.cy) / 2;
    RECT rcText = {nLeft, nTop, nLeft + size.cx, nTop + size.cy};
    ::DrawTextW(hDC, strCaption, strCaption.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER);
}

SIZE CCmdButtonLook::IdealSize(HWND hWnd)
{
    WTL::CClientDC dc(hWnd);
    SKINGUI::CSelectedFont font(dc, CaptionFont(hWnd, hFont));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, strCaption, strCaption.GetLength(), &size);
    // With the default spacing, a caption of 50 x 16 and a picture of 24 x 24 give 50 + 10 + 10 +
    // 24 = 94 by 24.
    return SIZE{size.cx + nImageMargin + nTextGap + ImageWidth(), size.cy > ImageHeight() ? size.cy : ImageHeight()};
}

void CCmdButtonLook::Reset()
{
    images.RemoveAll();
    vecBorderColors.clear();
    vecFillColors.clear();
    vecTextColors.clear();
    // Back to -1 in every state, as old indexes would otherwise apply to newly added entries.
    // Caption, font, spacing and radius stay.
    imageIndexes = borderIndexes = fillIndexes = textIndexes = CStateIndexes();
}
