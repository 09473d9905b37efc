// Helpers of the ATL/WTL layer's tests: readable failure output for the layer's strings, and a
// memory bitmap whose pixels can be read.
#pragma once

#include <atlgdi.h>
#include <atlstr.h>

#include <ostream>
#include <string>

namespace ATL {

// gtest prints values through PrintTo, found by argument-dependent lookup.
inline void PrintTo(const CStringW& s, std::ostream* os)
{
    const int cb = ::WideCharToMultiByte(CP_UTF8, 0, s.GetString(), s.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(cb > 0 ? cb : 0), '\0');
    if (cb > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, s.GetString(), s.GetLength(), utf8.data(), cb, nullptr, nullptr);
    *os << "L\"" << utf8 << "\" (" << s.GetLength() << " chars)";
}

inline void PrintTo(const CStringA& s, std::ostream* os)
{
    static const char kHex[] = "0123456789abcdef";
    *os << '"';
    for (int i = 0; i < s.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f) {
            *os << static_cast<char>(c);
        } else {
            *os << "\\x" << kHex[c >> 4] << kHex[c & 15];
        }
    }
    *os << "\" (" << s.GetLength() << " bytes)";
}

}  // namespace ATL

namespace atltest {

// A 32-bit top-down DIB section selected into a memory DC, its pixels readable in place.
class PixelCanvas {
public:
    PixelCanvas(int width, int height, COLORREF fill) : m_width(width), m_height(height)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
        bmi.bmiHeader.biWidth = width;
        bmi.bmiHeader.biHeight = -height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        m_dc.CreateCompatibleDC();
        m_bitmap.CreateDIBSection(m_dc, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits));
        m_old = m_dc.SelectBitmap(m_bitmap);
        m_dc.FillSolidRect(0, 0, width, height, fill);
    }
    ~PixelCanvas() { m_dc.SelectBitmap(m_old); }

    HDC Dc() const { return m_dc; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        const DWORD px = m_bits[y * m_width + x];
        return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    }
    // How many pixels have exactly this colour.
    int Count(COLORREF color) const
    {
        int n = 0;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x)
                n += At(x, y) == color ? 1 : 0;
        }
        return n;
    }

private:
    int m_width;
    int m_height;
    WTL::CDC m_dc;
    WTL::CBitmap m_bitmap;
    HBITMAP m_old = NULL;
    DWORD* m_bits = nullptr;
};

// A plain top-level window to own or parent the windows of a test; hidden unless shown.
class TopWindow {
public:
    explicit TopWindow(int width = 400, int height = 300)
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_CLIPCHILDREN, 0, 0, width, height, NULL,
                                   NULL, NULL, NULL);
    }
    ~TopWindow() { ::DestroyWindow(m_hWnd); }
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;
    operator HWND() const { return m_hWnd; }

    HWND m_hWnd;
};

}  // namespace atltest
