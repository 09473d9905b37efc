// The theme's fonts and colours, read back from the GDI objects it hands out.
#include "uitheme/uitheme.h"

#include "common/versionhlper.h"
#include "logtestsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

DWORD g_minor = 2;  // the fake system is Windows 6.<g_minor>

// Fills in only the two version numbers; the other fields stay as the caller set them.
BOOL WINAPI FakeVersionQuery(LPOSVERSIONINFOW info)
{
    info->dwMajorVersion = 6;
    info->dwMinorVersion = g_minor;
    return TRUE;
}

LOGFONTW LogFontOf(HFONT font)
{
    LOGFONTW lf = {};
    // GetObjectW returns the number of bytes copied, so a bad handle is reported here and the
    // caller gets a zeroed LOGFONTW.
    EXPECT_EQ(static_cast<int>(sizeof(lf)), GetObjectW(font, sizeof(lf), &lf));
    return lf;
}

// Builds a theme while the system reports Windows 6.<minor>.
std::unique_ptr<CUITheme> ThemeOnWindows6(DWORD minor)
{
    // Must be set before the constructor runs, as the fake query reads it then. The saved query is
    // back before the theme is returned, so what depends on the version has to be settled during
    // construction.
    g_minor = minor;
    PFN_VERSIONQUERY saved = SetVersionQuery(FakeVersionQuery);
    auto theme = std::make_unique<CUITheme>();
    SetVersionQuery(saved);
    return theme;
}

TEST(UITheme, FontTable)
{
    const struct {
        int id;
        LONG height;
        LONG weight;
    } cases[] = {{0, 12, 400}, {1, 12, 700}, {4, 12, 400}, {5, 12, 400}, {6, 20, 700}};
    // On this version font 5 has height 12; on 6.0 and 6.1 it would be 9. Ids 2 and 3 are absent
    // from the table because they fall back to entry 0.
    auto theme = ThemeOnWindows6(2);  // Windows 8
    for (const auto& c : cases) {
        const LOGFONTW lf = LogFontOf(theme->GetFont(c.id));
        EXPECT_EQ(c.height, lf.lfHeight) << "font " << c.id;
        EXPECT_EQ(c.weight, lf.lfWeight) << "font " << c.id;
        EXPECT_STREQ(L"MS UI Gothic", lf.lfFaceName) << "font " << c.id;
        EXPECT_EQ(0, lf.lfItalic);
        EXPECT_EQ(0, lf.lfUnderline);
        EXPECT_EQ(0, lf.lfStrikeOut);
        EXPECT_EQ(DEFAULT_CHARSET, lf.lfCharSet);
        EXPECT_EQ(FF_SWISS | DEFAULT_PITCH, lf.lfPitchAndFamily);
    }
    EXPECT_EQ(CString(L"MS UI Gothic"), theme->GetFaceName());
    EXPECT_EQ(DEFAULT_CHARSET, theme->GetCharSet());
}

TEST(UITheme, TheSmallFontIsSmallerOnVistaAndSevenOnly)
{
    const struct {
        DWORD minor;
        LONG height;
    } cases[] = {{0, 9}, {1, 9}, {2, 12}, {3, 12}};
    // The temporary theme lives until the end of the full expression, so its font is still valid
    // while LogFontOf reads it.
    for (const auto& c : cases)
        EXPECT_EQ(c.height, LogFontOf(ThemeOnWindows6(c.minor)->GetFont(5)).lfHeight) << "Windows 6." << c.minor;
}

TEST(UITheme, UnknownIdsGiveEntryZero)
{
    // Created before the theme, so that messages from its construction are caught as well.
    logtest::CapturedLog log;
    CUITheme theme;
    const HFONT font0 = theme.GetFont(0);
    // Compares handles, not looks: the fallback hands out the very font of entry 0.
    EXPECT_EQ(font0, static_cast<HFONT>(theme.GetFont(2)));
    EXPECT_EQ(font0, static_cast<HFONT>(theme.GetFont(3)));
    EXPECT_EQ(font0, static_cast<HFONT>(theme.GetFont(-1)));
    EXPECT_EQ(theme.GetColor(0).GetValue(), theme.GetColor(7).GetValue());
    EXPECT_TRUE(log.Texts().empty()) << "entry 0 exists: nothing to report";
}

TEST(UITheme, ColourTable)
{
    CUITheme theme;
    // Entry 0 follows the system's window colour, so the expected value is read at run time.
    // COLORREF and ARGB order their channels differently, hence the rebuild channel by channel.
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(Gdiplus::Color::MakeARGB(255, GetRValue(window), GetGValue(window), GetBValue(window)),
              theme.GetColor(0).GetValue());
    EXPECT_EQ(Gdiplus::Color::MakeARGB(255, 54, 54, 70), theme.GetColor(1).GetValue());
    EXPECT_EQ(Gdiplus::Color::MakeARGB(255, 4, 126, 203), theme.GetColor(2).GetValue());
}

TEST(UITheme, OneThemePerProcessHandingOutTheSameFonts)
{
    CUITheme& theme = CUITheme::Instance();
    EXPECT_EQ(&theme, &CUITheme::Instance());
    const HFONT bold = theme.GetFont(1);
    EXPECT_EQ(bold, static_cast<HFONT>(CUITheme::Instance().GetFont(1)));
    // Equal handles could both be stale; this shows that the font is alive.
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(bold));
}

TEST(UITheme, FontsLiveAsLongAsTheTheme)
{
    HFONT font;
    {
        CUITheme theme;
        font = theme.GetFont(6);
        EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(font));
    }
    // GetObjectType gives 0 for a handle that is no longer valid. Create no GDI object before this
    // check, since the handle value might be reused.
    EXPECT_EQ(0u, GetObjectType(font)) << "the theme's font outlived it";
}

}  // namespace
