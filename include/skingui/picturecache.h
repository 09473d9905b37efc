// Pictures shared while they are in use, and a window's background kept as a bitmap.
//
// SharePicture hands out one decoded picture to every holder on the same thread: the pages of a
// window that show the same background decode it once. Only the holders keep it: once the last
// one lets go (its window closed), the picture is freed, so nothing is kept for closed windows.
// A GDI+ bitmap must not be drawn on two threads at once, so each thread has its own copy.
//
// CPaintCache keeps what a window draws under its controls (a picture through GDI+, lines) as one
// bitmap of the window's size, drawn on the first paint and copied on every later one.
#pragma once

#include "skingui/gdiplusbitmap.h"

#include <windows.h>

#include <functional>
#include <memory>

// The picture nId of type pszType from hModule (NULL: as CGdiPlusBitmapResource::Load), decoded
// once for all its holders on this thread. Never NULL; GetBitmap() is NULL when it did not load.
std::shared_ptr<CGdiPlusBitmapResource> SharePicture(UINT nId, LPCWSTR pszType, HMODULE hModule = nullptr);

class CPaintCache {
public:
    CPaintCache() = default;
    ~CPaintCache() { Reset(); }
    CPaintCache(const CPaintCache&) = delete;
    CPaintCache& operator=(const CPaintCache&) = delete;

    // Copies to hDC at (0, 0) the cx x cy drawing that render makes on a DC of that size; render
    // runs only when no drawing of that size is kept (the first paint, or after a size change).
    void Paint(HDC hDC, int cx, int cy, const std::function<void(HDC)>& render);
    // Forgets the kept drawing: the next paint renders again.
    void Reset();

private:
    HBITMAP m_hBitmap = nullptr;
    SIZE m_size = {};
};

// Draws the picture through GDI+ at (x, y), cx x cy, and counts it (PictureDrawCount).
void DrawPicture(HDC hDC, Gdiplus::Bitmap* pBitmap, int x, int y, int cx, int cy);
// How many pictures this process has drawn through GDI+ with DrawPicture.
LONG PictureDrawCount();
