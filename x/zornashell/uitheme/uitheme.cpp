/*
 * Builds a table of fonts and one of colours and answers lookups by id. The constructor runs Init,
 * which sets the face name, makes the fonts through CreateFont and fills in the colours; GetFont
 * and GetColor then only read the maps. The destructor deletes the fonts, so a handle from GetFont
 * must not be used after its theme is gone.
 */
#include "uitheme/uitheme.h"

#include "common/versionhlper.h"
#include "errorcheck/errorcheck.h"

namespace {

const wchar_t kFaceName[] = L"MS UI Gothic";
// The font quality the theme's fonts are made with.
const BYTE kFontQuality = 7;

struct FontSpec {
    int nId;
    int nHeight;
    int nWeight;
};

}  // namespace

CUITheme& CUITheme::Instance()
{
    static CUITheme theme;
    return theme;
}

// This call reaches CUITheme::Init even while a derived theme is being built; an override does not
// run here.
CUITheme::CUITheme() { Init(); }

CUITheme::~CUITheme()
{
    // An entry may be the stock font that CreateFont fell back to; deleting a stock object has no
    // effect.
    for (auto& entry : m_mapFonts)
        ::DeleteObject(entry.second);
    m_mapFonts.clear();
    m_mapColors.clear();
}

CString CUITheme::GetFaceName() const { return m_strFaceName; }

int CUITheme::GetCharSet() const { return DEFAULT_CHARSET; }

void CUITheme::Init()
{
    // Vista and 7 draw this small text a size smaller.
    const int nSmallHeight = (IsWindows7() || IsWindowsVista()) ? 9 : 12;
    // Must come before the loop: CreateFont gets its face from here through GetFaceName.
    m_strFaceName = kFaceName;

    const FontSpec fonts[] = {
        {0, 12, FW_NORMAL}, {1, 12, FW_BOLD}, {4, 12, FW_NORMAL}, {5, nSmallHeight, FW_NORMAL}, {6, 20, FW_BOLD},
    };
    for (const FontSpec& spec : fonts) {
        HFONT hFont = CreateFont(spec.nHeight, spec.nWeight, 0, 0);
        ASSERT(hFont);
        m_mapFonts[spec.nId] = hFont;
    }

    const COLORREF crWindow = ::GetSysColor(COLOR_WINDOW);
    // COLORREF has red in its low byte, ARGB has blue there, so the channels are passed one by
    // one: 0x00112233 becomes 0xFF332211.
    m_mapColors[0] = Gdiplus::Color::MakeARGB(255, GetRValue(crWindow), GetGValue(crWindow), GetBValue(crWindow));
    m_mapColors[1] = Gdiplus::Color::MakeARGB(255, 54, 54, 70);
    m_mapColors[2] = Gdiplus::Color::MakeARGB(255, 4, 126, 203);
}

HFONT CUITheme::CreateFont(int nHeight, int nWeight, int nItalic, int nUnderline, LPCWSTR pszFace)
{
    const CString strFace = pszFace != nullptr ? CString(pszFace) : GetFaceName();
    HFONT hFont = ::CreateFontW(nHeight, 0, 0, 0, nWeight, static_cast<DWORD>(nItalic), static_cast<DWORD>(nUnderline),
                                0, static_cast<DWORD>(GetCharSet()), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                kFontQuality, FF_SWISS | DEFAULT_PITCH, strFace);
    if (hFont == nullptr)
        hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    return hFont;
}

WTL::CFontHandle CUITheme::GetFont(int nId) const
{
    // Id 3, for example, is not in the table and gets font 0.
    auto it = m_mapFonts.find(nId);
    if (it == m_mapFonts.end())
        it = m_mapFonts.find(0);
    ASSERT(it != m_mapFonts.end());
    return WTL::CFontHandle(it != m_mapFonts.end() ? it->second : nullptr);
}

Gdiplus::Color CUITheme::GetColor(int nId) const
{
    auto it = m_mapColors.find(nId);
    if (it == m_mapColors.end())
        it = m_mapColors.find(0);
    ASSERT(it != m_mapColors.end());
    // Without an entry 0 the result is ARGB 0, fully transparent.
    return Gdiplus::Color(it != m_mapColors.end() ? it->second : 0);
}
