// The program's theme: the fonts and accent colours every window takes, by numeric id.
//
// Fonts (all "MS UI Gothic", positive cell heights in pixels):
//   0  12, normal       1  12, bold       4  12, normal
//   5   9 on Windows Vista and Windows 7, 12 elsewhere, normal
//   6  20, bold
// Colours (GDI+ ARGB): 0 the system's COLOR_WINDOW when the theme was built, 1 (54, 54, 70),
// 2 (4, 126, 203), the link colour.
// An id the table lacks gives entry 0 (windows ask for font 2 for body text and get font 0).
//
// Built on first use and kept until the process ends; the tables never change afterwards, so the
// handles handed out stay valid until then. User-interface thread only.
#pragma once

#include <atlgdi.h>
#include <atlstr.h>

#include <windows.h>

#include <gdiplus.h>

#include <map>

class CUITheme {
public:
    // The process-wide theme, built on the first call.
    static CUITheme& Instance();

    // Builds both tables (Init). Windows use Instance(); tests build their own themes.
    CUITheme();
    virtual ~CUITheme();
    CUITheme(const CUITheme&) = delete;
    CUITheme& operator=(const CUITheme&) = delete;

    // A font of the table; the theme keeps it: the caller must not delete it.
    WTL::CFontHandle GetFont(int nId) const;
    Gdiplus::Color GetColor(int nId) const;

    virtual CString GetFaceName() const;
    // DEFAULT_CHARSET.
    virtual int GetCharSet() const;

protected:
    virtual void Init();
    // One GDI font of the theme's face (pszFace NULL) or another; the stock DEFAULT_GUI_FONT when
    // it cannot be made.
    HFONT CreateFont(int nHeight, int nWeight, int nItalic, int nUnderline, LPCWSTR pszFace = nullptr);

    CString m_strFaceName;
    std::map<int, HFONT> m_mapFonts;
    std::map<int, Gdiplus::ARGB> m_mapColors;
};
