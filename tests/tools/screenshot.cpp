// Saves the whole screen as a PNG file: screenshot.exe <file.png>
// Used by scripts/run when the program runs on a private display.
#include "pngencoder.h"

#include <windows.h>
#include <gdiplus.h>

namespace {

// Returns the process's exit code: 0 once the PNG is saved, 1 when there is no encoder or the save
// fails. GDI+ must already be started.
int Capture(const wchar_t* path)
{
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The virtual screen's origin can be negative: with a 1920-pixel-wide monitor left of the
    // primary one, copying starts at x = -1920.
    BitBlt(memory, 0, 0, width, height, screen, GetSystemMetrics(SM_XVIRTUALSCREEN),
           GetSystemMetrics(SM_YVIRTUALSCREEN), SRCCOPY);
    // GDI+ must not be given a bitmap that is still selected into a device context.
    SelectObject(memory, old);

    int result = 1;
    CLSID png;
    if (PngEncoder(&png)) {
        Gdiplus::Bitmap image(bitmap, nullptr);
        if (image.Save(path, &png, nullptr) == Gdiplus::Ok)
            result = 0;
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return 1;
    int result = Capture(argv[1]);
    // Capture's GDI+ image is already destroyed here, as it must be before shutdown.
    Gdiplus::GdiplusShutdown(token);
    return result;
}
