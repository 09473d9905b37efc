// Wrappers of the common controls and of the image lists they draw from.
//
// One section per class. The image list comes in the platform's two forms: `CImageList` is only a
// handle (its holder calls Destroy when done), `CImageListManaged` destroys the list when it goes.
#pragma once

#include "atldef.h"
#include "atlhandle.h"

#include <commctrl.h>

namespace WTL {
namespace detail {

// clang-format off
template <> struct HandleSlot<HIMAGELIST> { HIMAGELIST m_hImageList = NULL;
    HIMAGELIST& Ref() { return m_hImageList; }
    static BOOL Free(HIMAGELIST h) { return ::ImageList_Destroy(h); } };
// clang-format on

} // namespace detail

///////////////////////////////////////////////////////////////////////////////////////////////////
// CImageList

template <bool t_bManaged>
class CImageListT : public detail::CHandleT<HIMAGELIST, t_bManaged> {
    using Base = detail::CHandleT<HIMAGELIST, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
    {
        return this->Hold(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow)) != NULL;
    }
    // A bitmap of the resource module cut into images cx pixels wide; crMask is the transparent colour
    // (CLR_NONE: none).
    BOOL Create(LPCWSTR bitmap, int cx, int nGrow, COLORREF crMask)
    {
        return CreateFromImage(bitmap, cx, nGrow, crMask, IMAGE_BITMAP, LR_DEFAULTCOLOR);
    }
    BOOL Create(UINT nID, int cx, int nGrow, COLORREF crMask)
    {
        return Create(MAKEINTRESOURCEW(nID), cx, nGrow, crMask);
    }
    // As Create from a bitmap, with the image type and LoadImage's load flags (LR_CREATEDIBSECTION:
    // kept as a DIB section).
    BOOL CreateFromImage(LPCWSTR image, int cx, int nGrow, COLORREF crMask, UINT uType,
                         UINT uFlags = LR_DEFAULTCOLOR | LR_DEFAULTSIZE)
    {
        return this->Hold(::ImageList_LoadImageW(ATL::_AtlBaseModule.GetResourceInstance(), image, cx,
                                                 nGrow, crMask, uType, uFlags)) != NULL;
    }
    BOOL CreateFromImage(UINT nID, int cx, int nGrow, COLORREF crMask, UINT uType,
                         UINT uFlags = LR_DEFAULTCOLOR | LR_DEFAULTSIZE)
    {
        return CreateFromImage(MAKEINTRESOURCEW(nID), cx, nGrow, crMask, uType, uFlags);
    }
    BOOL Destroy() { return this->FreeHandle(); }

    int GetImageCount() const { return ::ImageList_GetImageCount(this->m_hImageList); }
    BOOL GetIconSize(int& cx, int& cy) const
    {
        return ::ImageList_GetIconSize(this->m_hImageList, &cx, &cy);
    }
    BOOL GetIconSize(SIZE& size) const
    {
        int cx = 0, cy = 0;
        if (!GetIconSize(cx, cy))
            return FALSE;
        size.cx = cx;
        size.cy = cy;
        return TRUE;
    }

    // Each returns the index of the first image added, or -1. The list copies the bitmaps: the
    // caller still owns and deletes them.
    int Add(HBITMAP hBitmap, HBITMAP hBitmapMask = NULL)
    {
        return ::ImageList_Add(this->m_hImageList, hBitmap, hBitmapMask);
    }
    int Add(HBITMAP hBitmap, COLORREF crMask)
    {
        return ::ImageList_AddMasked(this->m_hImageList, hBitmap, crMask);
    }
    int AddIcon(HICON hIcon) { return ::ImageList_AddIcon(this->m_hImageList, hIcon); }

    BOOL Draw(HDC hDC, int nImage, int x, int y, UINT nStyle)
    {
        return ::ImageList_Draw(this->m_hImageList, nImage, hDC, x, y, nStyle);
    }
    BOOL Draw(HDC hDC, int nImage, POINT pt, UINT nStyle) { return Draw(hDC, nImage, pt.x, pt.y, nStyle); }
    // Draws into dx by dy pixels (0: the image's own size; a smaller size cuts the image off).
    BOOL DrawEx(int nImage, HDC hDC, int x, int y, int dx, int dy, COLORREF rgbBk, COLORREF rgbFg,
                UINT fStyle)
    {
        return ::ImageList_DrawEx(this->m_hImageList, nImage, hDC, x, y, dx, dy, rgbBk, rgbFg, fStyle);
    }
    BOOL DrawEx(int nImage, HDC hDC, const RECT& rect, COLORREF rgbBk, COLORREF rgbFg, UINT fStyle)
    {
        return DrawEx(nImage, hDC, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, rgbBk, rgbFg, fStyle);
    }
};
typedef CImageListT<false> CImageList;
typedef CImageListT<true> CImageListManaged;

} // namespace WTL
