// CTransparentImpl: the mix-in that makes an owner-painted window look as if it had no background.
//
// Every paint makes the window's parent paint itself into an off-screen picture, cuts out the piece
// under the window and fills the window's off-screen buffer with it; T then paints its content on
// top (DoPaint) and the finished buffer reaches the target in one copy, without flicker. Nothing is
// cached: a window that moved, or a parent that changed its look, shows so at the next paint.
//
// T derives from its window base (a CWindowImpl over a control class, or a CDialogImpl) and from
// CTransparentImpl<T>, and chains this map after its own entries (CHAIN_MSG_MAP). T must have a
// parent (a dialog T: an owner); without one the background is the dialog face colour.
// With the transparent flag off no background goes into the buffer: DoPaint must cover every pixel.
// User-interface thread only.
#pragma once

#include <atlgdi.h>
#include <atlwin.h>

#include <windows.h>

namespace transparentimpl {

// A memory DC compatible with hdcLike holding a bitmap of cx x cy compatible with hdcBitmapLike;
// the bitmap is deselected before both are freed. IsNull() when the DC could not be made.
class CBufferDC {
public:
    CBufferDC(HDC hdcLike, HDC hdcBitmapLike, int cx, int cy)
    {
        m_dc.CreateCompatibleDC(hdcLike);
        if (m_dc.IsNull())
            return;
        m_bitmap.CreateCompatibleBitmap(hdcBitmapLike, cx, cy);
        m_hOldBitmap = m_dc.SelectBitmap(m_bitmap);
    }
    ~CBufferDC()
    {
        if (!m_dc.IsNull())
            m_dc.SelectBitmap(m_hOldBitmap);
    }
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    bool IsNull() const { return m_dc.IsNull(); }
    HDC GetDC() const { return m_dc; }
    HBITMAP GetBitmap() const { return m_bitmap; }

private:
    WTL::CDC m_dc;
    WTL::CBitmap m_bitmap;  // deleted after the DC has let go of it (members go in reverse order)
    HBITMAP m_hOldBitmap = nullptr;
};

}  // namespace transparentimpl

template <class T>
class CTransparentImpl {
public:
    CTransparentImpl() = default;
    virtual ~CTransparentImpl() = default;

    // T's content, in T's client coordinates. T declares its own DoPaint (taking a DC handle);
    // the mix-in calls T's.
    virtual void DoPaint(HDC /*hDC*/) {}

    // The rectangle being painted (client coordinates): the update rectangle of a WM_PAINT without
    // a DC, else the client rectangle. Kept after the paint.
    void GetPaintRect(RECT* pRect) const { *pRect = m_rcPaint; }
    void GetPaintRect(RECT& rect) const { rect = m_rcPaint; }

    // Takes effect at the next paint.
    CTransparentImpl& SetTransparent(BOOL bTransparent)
    {
        m_bTransparent = bTransparent;
        return *this;
    }
    BOOL IsTransparent() const { return m_bTransparent; }

    BEGIN_MSG_MAP(CTransparentImpl)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    END_MSG_MAP()

    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    // WM_PAINT (wParam: a DC or 0) and WM_PRINTCLIENT (wParam: the target DC).
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        RECT rcClient = {};
        pT->GetClientRect(&rcClient);
        WTL::CBrush brushBk;
        if (m_bTransparent)
            brushBk.Attach(CreateBkBrush());
        m_rcPaint = rcClient;

        PAINTSTRUCT ps = {};
        HDC hdcTarget = reinterpret_cast<HDC>(wParam);
        RECT rcBuffer = rcClient;
        if (hdcTarget == nullptr) {
            hdcTarget = pT->BeginPaint(&ps);
            m_rcPaint = ps.rcPaint;
            rcBuffer = {0, 0, ps.rcPaint.right, ps.rcPaint.bottom};
        }
        if (hdcTarget != nullptr && rcBuffer.right > 0 && rcBuffer.bottom > 0) {
            transparentimpl::CBufferDC buffer(hdcTarget, hdcTarget, rcBuffer.right, rcBuffer.bottom);
            // Without a buffer the drawing goes straight to the target.
            const HDC hdcDraw = buffer.IsNull() ? hdcTarget : buffer.GetDC();
            if (!brushBk.IsNull())
                ::FillRect(hdcDraw, &rcClient, brushBk);
            pT->DoPaint(hdcDraw);
            if (!buffer.IsNull())
                ::BitBlt(hdcTarget, 0, 0, rcBuffer.right, rcBuffer.bottom, hdcDraw, 0, 0, SRCCOPY);
        }
        if (wParam == 0)
            pT->EndPaint(&ps);
        return 0;
    }

    // A new pattern brush holding the parent's picture under the window; the caller deletes it.
    HBRUSH CreateBkBrush()
    {
        T* pT = static_cast<T*>(this);
        const HWND hParent = ::GetParent(pT->m_hWnd);
        if (hParent == nullptr)
            return ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));

        WTL::CClientDC dc(pT->m_hWnd);
        RECT rcParent = {};
        ::GetWindowRect(hParent, &rcParent);
        transparentimpl::CBufferDC parentPicture(dc, dc, rcParent.right - rcParent.left,
                                                 rcParent.bottom - rcParent.top);
        if (parentPicture.IsNull())
            return nullptr;
        const HDC hdcParent = parentPicture.GetDC();
        ::SendMessage(hParent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdcParent), 0);
        ::SendMessage(hParent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdcParent),
                      PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);

        RECT rcWindow = {};
        pT->GetWindowRect(&rcWindow);
        const int cx = rcWindow.right - rcWindow.left;
        const int cy = rcWindow.bottom - rcWindow.top;
        transparentimpl::CBufferDC piece(nullptr, hdcParent, cx, cy);
        if (piece.IsNull())
            return nullptr;
        ::MapWindowPoints(HWND_DESKTOP, hParent, reinterpret_cast<POINT*>(&rcWindow), 2);
        ::BitBlt(piece.GetDC(), 0, 0, cx, cy, hdcParent, rcWindow.left, rcWindow.top, SRCCOPY);
        return ::CreatePatternBrush(piece.GetBitmap());
    }

private:
    RECT m_rcPaint = {};
    BOOL m_bTransparent = TRUE;
};
