// GDI wrappers: device contexts and the pens, brushes, fonts, bitmaps and regions drawn with them.
//
// Each class has a managed form that deletes its object (`CDC`, `CFont`, `CBrush`, `CPen`,
// `CBitmap`, `CRgn`) and a handle form that never does (`CDCHandle`, `CFontHandle`, ...); see
// atlhandle.h. The Select* members return the object they replace: select it back before the
// selected object is deleted, since GDI does not delete an object that is still selected.
#pragma once

#include "atldef.h"
#include "atlhandle.h"

namespace WTL {
namespace detail {

// clang-format off
template <> struct HandleSlot<HDC> { HDC m_hDC = NULL; HDC& Ref() { return m_hDC; }
    static BOOL Free(HDC h) { return ::DeleteDC(h); } };
template <> struct HandleSlot<HFONT> { HFONT m_hFont = NULL; HFONT& Ref() { return m_hFont; }
    static BOOL Free(HFONT h) { return ::DeleteObject(h); } };
template <> struct HandleSlot<HBRUSH> { HBRUSH m_hBrush = NULL; HBRUSH& Ref() { return m_hBrush; }
    static BOOL Free(HBRUSH h) { return ::DeleteObject(h); } };
template <> struct HandleSlot<HPEN> { HPEN m_hPen = NULL; HPEN& Ref() { return m_hPen; }
    static BOOL Free(HPEN h) { return ::DeleteObject(h); } };
template <> struct HandleSlot<HBITMAP> { HBITMAP m_hBitmap = NULL; HBITMAP& Ref() { return m_hBitmap; }
    static BOOL Free(HBITMAP h) { return ::DeleteObject(h); } };
template <> struct HandleSlot<HRGN> { HRGN m_hRgn = NULL; HRGN& Ref() { return m_hRgn; }
    static BOOL Free(HRGN h) { return ::DeleteObject(h); } };
// clang-format on

// What the pen, brush, font, bitmap and region wrappers share.
template <class H, bool t_bManaged>
class CGdiObjectT : public CHandleT<H, t_bManaged> {
    using Base = CHandleT<H, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    BOOL DeleteObject() { return this->FreeHandle(); }

protected:
    int GetObjectInfo(int cbBuffer, void* pBuffer) const
    {
        ATLASSERT(!this->IsNull());
        return ::GetObjectW(static_cast<H>(*this), cbBuffer, pBuffer);
    }
};

} // namespace detail

///////////////////////////////////////////////////////////////////////////////////////////////////
// Pens, brushes, fonts, bitmaps, regions

template <bool t_bManaged>
class CPenT : public detail::CGdiObjectT<HPEN, t_bManaged> {
    using Base = detail::CGdiObjectT<HPEN, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    HPEN CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
    {
        return this->Hold(::CreatePen(nPenStyle, nWidth, crColor));
    }
    int GetLogPen(LOGPEN* pLogPen) const { return this->GetObjectInfo(sizeof(LOGPEN), pLogPen); }
};
typedef CPenT<false> CPenHandle;
typedef CPenT<true> CPen;

template <bool t_bManaged>
class CBrushT : public detail::CGdiObjectT<HBRUSH, t_bManaged> {
    using Base = detail::CGdiObjectT<HBRUSH, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    HBRUSH CreateSolidBrush(COLORREF crColor) { return this->Hold(::CreateSolidBrush(crColor)); }
    // The brush keeps no reference to the bitmap: the caller may delete the bitmap afterwards.
    HBRUSH CreatePatternBrush(HBITMAP hBitmap) { return this->Hold(::CreatePatternBrush(hBitmap)); }
    int GetLogBrush(LOGBRUSH* pLogBrush) const
    {
        return this->GetObjectInfo(sizeof(LOGBRUSH), pLogBrush);
    }
};
typedef CBrushT<false> CBrushHandle;
typedef CBrushT<true> CBrush;

template <bool t_bManaged>
class CFontT : public detail::CGdiObjectT<HFONT, t_bManaged> {
    using Base = detail::CGdiObjectT<HFONT, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    HFONT CreateFontIndirect(const LOGFONTW* pLogFont)
    {
        return this->Hold(::CreateFontIndirectW(pLogFont));
    }
    HFONT CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                     BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                     BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                     BYTE nPitchAndFamily, LPCWSTR lpszFacename)
    {
        return this->Hold(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight,
                                        bItalic, bUnderline, cStrikeOut, nCharSet, nOutPrecision,
                                        nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
    }
    int GetLogFont(LOGFONTW* pLogFont) const
    {
        return this->GetObjectInfo(sizeof(LOGFONTW), pLogFont);
    }
    bool GetLogFont(LOGFONTW& logFont) const
    {
        return GetLogFont(&logFont) == static_cast<int>(sizeof(LOGFONTW));
    }
};
typedef CFontT<false> CFontHandle;
typedef CFontT<true> CFont;

template <bool t_bManaged>
class CBitmapT : public detail::CGdiObjectT<HBITMAP, t_bManaged> {
    using Base = detail::CGdiObjectT<HBITMAP, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    // From the resource module (ATL::_AtlBaseModule).
    HBITMAP LoadBitmap(LPCWSTR bitmap)
    {
        return this->Hold(::LoadBitmapW(ATL::_AtlBaseModule.GetResourceInstance(), bitmap));
    }
    HBITMAP LoadBitmap(UINT nID) { return LoadBitmap(MAKEINTRESOURCEW(nID)); }

    HBITMAP CreateCompatibleBitmap(HDC hDC, int nWidth, int nHeight)
    {
        return this->Hold(::CreateCompatibleBitmap(hDC, nWidth, nHeight));
    }
    HBITMAP CreateDIBSection(HDC hDC, const BITMAPINFO* lpbmi, UINT uColorUse, VOID** ppvBits,
                             HANDLE hSection = NULL, DWORD dwOffset = 0)
    {
        return this->Hold(::CreateDIBSection(hDC, lpbmi, uColorUse, ppvBits, hSection, dwOffset));
    }

    int GetBitmap(BITMAP* pBitMap) const { return this->GetObjectInfo(sizeof(BITMAP), pBitMap); }
    bool GetSize(SIZE& size) const
    {
        BITMAP bm = {};
        if (!GetBitmap(&bm))
            return false;
        size.cx = bm.bmWidth;
        size.cy = bm.bmHeight;
        return true;
    }
};
typedef CBitmapT<false> CBitmapHandle;
typedef CBitmapT<true> CBitmap;

template <bool t_bManaged>
class CRgnT : public detail::CGdiObjectT<HRGN, t_bManaged> {
    using Base = detail::CGdiObjectT<HRGN, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
    {
        return this->Hold(::CreateRectRgn(x1, y1, x2, y2));
    }
    HRGN CreateRectRgnIndirect(LPCRECT lpRect) { return this->Hold(::CreateRectRgnIndirect(lpRect)); }
    HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3)
    {
        return this->Hold(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
    }
    HRGN CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode)
    {
        return this->Hold(::CreatePolygonRgn(lpPoints, nCount, nMode));
    }

    // This region becomes the combination of the two (it must exist already; any region will do).
    int CombineRgn(HRGN hRgnSrc1, HRGN hRgnSrc2, int nCombineMode)
    {
        return ::CombineRgn(this->m_hRgn, hRgnSrc1, hRgnSrc2, nCombineMode);
    }
    // This region combined with another, in place.
    int CombineRgn(HRGN hRgnSrc, int nCombineMode)
    {
        return ::CombineRgn(this->m_hRgn, this->m_hRgn, hRgnSrc, nCombineMode);
    }
    int CopyRgn(HRGN hRgnSrc) { return ::CombineRgn(this->m_hRgn, hRgnSrc, NULL, RGN_COPY); }
    int OffsetRgn(int x, int y) { return ::OffsetRgn(this->m_hRgn, x, y); }
    int OffsetRgn(POINT point) { return ::OffsetRgn(this->m_hRgn, point.x, point.y); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(this->m_hRgn, lpRect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(this->m_hRgn, x, y); }
    BOOL PtInRegion(POINT point) const { return ::PtInRegion(this->m_hRgn, point.x, point.y); }
};
typedef CRgnT<false> CRgnHandle;
typedef CRgnT<true> CRgn;

///////////////////////////////////////////////////////////////////////////////////////////////////
// Device contexts

template <bool t_bManaged>
class CDCT : public detail::CHandleT<HDC, t_bManaged> {
    using Base = detail::CHandleT<HDC, t_bManaged>;

public:
    using Base::Base;
    using Base::operator=;

    // A memory DC compatible with hDC (with the screen for NULL), owned by the managed form.
    HDC CreateCompatibleDC(HDC hDC = NULL) { return this->Hold(::CreateCompatibleDC(hDC)); }
    BOOL DeleteDC() { return this->FreeHandle(); }

    int SaveDC() { return ::SaveDC(this->m_hDC); }
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(this->m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(this->m_hDC, nIndex); }

    // Selection: each returns the object it replaced.
    HPEN SelectPen(HPEN hPen) { return static_cast<HPEN>(::SelectObject(this->m_hDC, hPen)); }
    HBRUSH SelectBrush(HBRUSH hBrush)
    {
        return static_cast<HBRUSH>(::SelectObject(this->m_hDC, hBrush));
    }
    HFONT SelectFont(HFONT hFont) { return static_cast<HFONT>(::SelectObject(this->m_hDC, hFont)); }
    HBITMAP SelectBitmap(HBITMAP hBitmap)
    {
        return static_cast<HBITMAP>(::SelectObject(this->m_hDC, hBitmap));
    }
    HPEN SelectStockPen(int nPen) { return SelectPen(static_cast<HPEN>(::GetStockObject(nPen))); }
    HBRUSH SelectStockBrush(int nBrush)
    {
        return SelectBrush(static_cast<HBRUSH>(::GetStockObject(nBrush)));
    }
    HFONT SelectStockFont(int nFont)
    {
        return SelectFont(static_cast<HFONT>(::GetStockObject(nFont)));
    }
    CFontHandle GetCurrentFont() const
    {
        return CFontHandle(static_cast<HFONT>(::GetCurrentObject(this->m_hDC, OBJ_FONT)));
    }

    // Colours and modes.
    COLORREF GetTextColor() const { return ::GetTextColor(this->m_hDC); }
    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(this->m_hDC, crColor); }
    COLORREF GetBkColor() const { return ::GetBkColor(this->m_hDC); }
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(this->m_hDC, crColor); }
    int GetBkMode() const { return ::GetBkMode(this->m_hDC); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(this->m_hDC, nBkMode); }

    // Origins.
    BOOL SetBrushOrg(int x, int y, LPPOINT lpPoint = NULL)
    {
        return ::SetBrushOrgEx(this->m_hDC, x, y, lpPoint);
    }
    BOOL GetViewportOrg(LPPOINT lpPoint) const { return ::GetViewportOrgEx(this->m_hDC, lpPoint); }
    BOOL SetViewportOrg(int x, int y, LPPOINT lpPoint = NULL)
    {
        return ::SetViewportOrgEx(this->m_hDC, x, y, lpPoint);
    }
    BOOL SetViewportOrg(POINT point, LPPOINT lpPoint = NULL)
    {
        return SetViewportOrg(point.x, point.y, lpPoint);
    }
    BOOL OffsetViewportOrg(int nWidth, int nHeight, LPPOINT lpPoint = NULL)
    {
        return ::OffsetViewportOrgEx(this->m_hDC, nWidth, nHeight, lpPoint);
    }

    // Clipping.
    int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(this->m_hDC, lpRect); }
    int SelectClipRgn(HRGN hRgn) { return ::SelectClipRgn(this->m_hDC, hRgn); }
    int SelectClipRgn(HRGN hRgn, int nMode) { return ::ExtSelectClipRgn(this->m_hDC, hRgn, nMode); }
    int ExcludeClipRect(int x1, int y1, int x2, int y2)
    {
        return ::ExcludeClipRect(this->m_hDC, x1, y1, x2, y2);
    }
    int ExcludeClipRect(LPCRECT lpRect)
    {
        return ExcludeClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    int IntersectClipRect(int x1, int y1, int x2, int y2)
    {
        return ::IntersectClipRect(this->m_hDC, x1, y1, x2, y2);
    }
    int IntersectClipRect(LPCRECT lpRect)
    {
        return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }

    // Lines and shapes (outlined with the selected pen, filled with the selected brush).
    BOOL MoveTo(int x, int y, LPPOINT lpPoint = NULL) { return ::MoveToEx(this->m_hDC, x, y, lpPoint); }
    BOOL MoveTo(POINT point, LPPOINT lpPoint = NULL) { return MoveTo(point.x, point.y, lpPoint); }
    BOOL LineTo(int x, int y) { return ::LineTo(this->m_hDC, x, y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(this->m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT lpRect)
    {
        return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
    {
        return ::RoundRect(this->m_hDC, x1, y1, x2, y2, x3, y3);
    }
    BOOL RoundRect(LPCRECT lpRect, POINT point)
    {
        return RoundRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y);
    }

    // Fills.
    int FillRect(LPCRECT lpRect, HBRUSH hBrush) { return ::FillRect(this->m_hDC, lpRect, hBrush); }
    // With a system colour index (COLOR_WINDOW, ...) in place of a brush.
    int FillRect(LPCRECT lpRect, int nColorIndex)
    {
        return ::FillRect(this->m_hDC, lpRect, ::GetSysColorBrush(nColorIndex));
    }
    int FrameRect(LPCRECT lpRect, HBRUSH hBrush) { return ::FrameRect(this->m_hDC, lpRect, hBrush); }
    // The dotted focus frame; drawn by XOR, so a second call removes it.
    BOOL DrawFocusRect(LPCRECT lpRect) { return ::DrawFocusRect(this->m_hDC, lpRect); }
    // Fills with a colour and no brush: an opaque output of no text over the rectangle. The DC's
    // background colour is restored afterwards.
    BOOL FillSolidRect(LPCRECT lpRect, COLORREF crColor)
    {
        COLORREF crOld = ::SetBkColor(this->m_hDC, crColor);
        BOOL bRet = ::ExtTextOutW(this->m_hDC, 0, 0, ETO_OPAQUE, lpRect, L"", 0, NULL);
        ::SetBkColor(this->m_hDC, crOld);
        return bRet;
    }
    BOOL FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor)
    {
        RECT rect = {x, y, x + cx, y + cy};
        return FillSolidRect(&rect, crColor);
    }
    // A one-pixel frame along the rectangle's inner edges: the top and left in one colour, the
    // bottom and right (the last column and row inside the rectangle) in the other.
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF crTopLeft, COLORREF crBottomRight)
    {
        FillSolidRect(x, y, cx - 1, 1, crTopLeft);
        FillSolidRect(x, y, 1, cy - 1, crTopLeft);
        FillSolidRect(x + cx - 1, y, 1, cy, crBottomRight);
        FillSolidRect(x, y + cy - 1, cx, 1, crBottomRight);
    }
    void Draw3dRect(LPCRECT lpRect, COLORREF crTopLeft, COLORREF crBottomRight)
    {
        Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                   lpRect->bottom - lpRect->top, crTopLeft, crBottomRight);
    }

    // Text, in the selected font, text colour and background mode.
    BOOL TextOut(int x, int y, LPCWSTR lpszString, int nCount = -1)
    {
        if (nCount == -1)
            nCount = lstrlenW(lpszString);
        return ::TextOutW(this->m_hDC, x, y, lpszString, nCount);
    }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCWSTR lpszString, UINT nCount,
                    const INT* lpDxWidths = NULL)
    {
        return ::ExtTextOutW(this->m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
    }
    // cchText -1: a zero-terminated text. With DT_CALCRECT the rectangle receives the text's extent.
    int DrawText(LPCWSTR lpstrText, int cchText, LPRECT lpRect, UINT uFormat)
    {
        return ::DrawTextW(this->m_hDC, lpstrText, cchText, lpRect, uFormat);
    }
    BOOL GetTextExtent(LPCWSTR lpszString, int nCount, LPSIZE lpSize) const
    {
        if (nCount == -1)
            nCount = lstrlenW(lpszString);
        return ::GetTextExtentPoint32W(this->m_hDC, lpszString, nCount, lpSize);
    }
    // How many characters fit into nMaxExtent (in *lpnFit), and their partial extents.
    BOOL GetTextExtentExPoint(LPCWSTR lpszString, int cchString, LPSIZE lpSize, int nMaxExtent,
                              LPINT lpnFit = NULL, LPINT alpDx = NULL) const
    {
        return ::GetTextExtentExPointW(this->m_hDC, lpszString, cchString, nMaxExtent, lpnFit, alpDx,
                                       lpSize);
    }
    BOOL GetTextMetrics(LPTEXTMETRICW lpMetrics) const
    {
        return ::GetTextMetricsW(this->m_hDC, lpMetrics);
    }

    // Block transfers.
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, HDC hSrcDC, int xSrc, int ySrc, DWORD dwRop)
    {
        return ::BitBlt(this->m_hDC, x, y, nWidth, nHeight, hSrcDC, xSrc, ySrc, dwRop);
    }
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, HDC hSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, DWORD dwRop)
    {
        return ::StretchBlt(this->m_hDC, x, y, nWidth, nHeight, hSrcDC, xSrc, ySrc, nSrcWidth,
                            nSrcHeight, dwRop);
    }
    // GDI's own entry points: the msimg32 functions of the same names forward to them.
    BOOL AlphaBlend(int x, int y, int nWidth, int nHeight, HDC hSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, BLENDFUNCTION bf)
    {
        return ::GdiAlphaBlend(this->m_hDC, x, y, nWidth, nHeight, hSrcDC, xSrc, ySrc, nSrcWidth,
                               nSrcHeight, bf);
    }
    BOOL GradientFill(TRIVERTEX* pVertices, DWORD nVertices, void* pMeshElements,
                      DWORD nMeshElements, DWORD dwMode)
    {
        return ::GdiGradientFill(this->m_hDC, pVertices, nVertices, pMeshElements, nMeshElements,
                                 dwMode);
    }

    // Icons and frame controls.
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(this->m_hDC, x, y, hIcon); }
    BOOL DrawIconEx(int x, int y, HICON hIcon, int cxWidth, int cyWidth, UINT uStepIfAniCur = 0,
                    HBRUSH hbrFlickerFreeDraw = NULL, UINT uFlags = DI_NORMAL)
    {
        return ::DrawIconEx(this->m_hDC, x, y, hIcon, cxWidth, cyWidth, uStepIfAniCur,
                            hbrFlickerFreeDraw, uFlags);
    }
    BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState)
    {
        return ::DrawFrameControl(this->m_hDC, lpRect, nType, nState);
    }
};
typedef CDCT<false> CDCHandle;
typedef CDCT<true> CDC;

// The DC of a WM_PAINT: BeginPaint at construction, EndPaint when it goes.
class CPaintDC : public CDC {
public:
    HWND m_hWnd;
    PAINTSTRUCT m_ps;

    explicit CPaintDC(HWND hWnd) : m_hWnd(hWnd), m_ps()
    {
        ATLASSERT(::IsWindow(hWnd));
        Attach(::BeginPaint(hWnd, &m_ps));
    }
    ~CPaintDC()
    {
        ::EndPaint(m_hWnd, &m_ps);
        Detach();
    }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
};

namespace detail {

// A window's DC as t_pfnGetDC gives it, released when the object goes.
template <HDC(WINAPI* t_pfnGetDC)(HWND)>
class CReleasedDC : public CDC {
public:
    HWND m_hWnd;

    explicit CReleasedDC(HWND hWnd) : m_hWnd(hWnd) { Attach(t_pfnGetDC(hWnd)); }
    ~CReleasedDC() { ::ReleaseDC(m_hWnd, Detach()); }
    CReleasedDC(const CReleasedDC&) = delete;
    CReleasedDC& operator=(const CReleasedDC&) = delete;
};

} // namespace detail

// The DC of a window's client area (hWnd NULL: of the screen).
class CClientDC : public detail::CReleasedDC<::GetDC> {
public:
    using CReleasedDC::CReleasedDC;
};

// The DC of a whole window, frame included (origin at the window's top-left corner).
class CWindowDC : public detail::CReleasedDC<::GetWindowDC> {
public:
    using CReleasedDC::CReleasedDC;
};

// An off-screen buffer over a rectangle of another DC. Drawing uses the other DC's coordinates
// (the buffer's viewport origin is moved to the rectangle's top-left corner); when the object goes,
// the rectangle is copied back to the other DC in one block. When the buffer cannot be made (no
// memory DC or no bitmap of that size), it draws straight on the other DC instead, so the picture
// still appears, unbuffered.
class CMemoryDC : public CDC {
public:
    HDC m_hDCOriginal;
    RECT m_rcPaint;
    CBitmap m_bmp;
    HBITMAP m_hBmpOld;

    CMemoryDC(HDC hDC, const RECT& rcPaint);
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;
};

} // namespace WTL
