// The list's set-up and settings: palette, fonts and row height, styles, tool tip, options.
#include "listtest.h"

using namespace listtest;

namespace {

// Returns the font's description, or one filled with zeros if the handle is no font. The check
// inside is not fatal because a fatal one cannot be used in a function that returns a value.
LOGFONTW LogFontOf(HFONT hFont)
{
    LOGFONTW lf = {};
    EXPECT_EQ(static_cast<int>(sizeof(lf)), ::GetObjectW(hFont, sizeof(lf), &lf));
    return lf;
}

TEST(ListSettings, ThePaletteHoldsTheSystemAndFixedColours)
{
    ListFixture f;
    const CListPalette& p = f.list.GetPalette();
    // The name is there for the failure message. System colours are asked for at run time, so they
    // follow the desktop's scheme, while the others are fixed values that hold under every scheme.
    const struct {
        const char* name;
        COLORREF actual;
        COLORREF expected;
    } cases[] = {
        {"background", p.background, ::GetSysColor(COLOR_WINDOW)},
        {"face", p.face, ::GetSysColor(COLOR_BTNFACE)},
        {"light edge", p.lightEdge, ::GetSysColor(COLOR_BTNHIGHLIGHT)},
        {"shadow edge", p.shadowEdge, ::GetSysColor(COLOR_BTNSHADOW)},
        {"header text", p.headerText, ::GetSysColor(COLOR_WINDOWTEXT)},
        {"pressed header", p.pressedHeader, RGB(130, 140, 180)},
        {"highlight", p.highlight, ::GetSysColor(COLOR_HIGHLIGHT)},
        {"highlight text", p.highlightText, ::GetSysColor(COLOR_HIGHLIGHTTEXT)},
        {"text", p.text, ::GetSysColor(COLOR_WINDOWTEXT)},
        {"selection outer", p.selectionOuter, RGB(170, 200, 245)},
        {"selection inner", p.selectionInner, RGB(230, 250, 250)},
        {"selection top", p.selectionTop, RGB(210, 240, 250)},
        {"selection bottom", p.selectionBottom, RGB(185, 215, 250)},
        {"idle selection top", p.idleSelectionTop, RGB(250, 250, 250)},
        {"idle selection bottom", p.idleSelectionBottom, RGB(235, 235, 235)},
        {"idle selection outer", p.idleSelectionOuter, RGB(220, 220, 220)},
        {"idle selection inner", p.idleSelectionInner, RGB(245, 245, 245)},
        {"focus cell top", p.focusCellTop, RGB(235, 245, 245)},
        {"focus cell bottom", p.focusCellBottom, RGB(225, 235, 245)},
        {"progress top", p.progressTop, RGB(170, 240, 170)},
        {"progress bottom", p.progressBottom, RGB(45, 210, 50)},
        {"classic focus", p.classicFocus, RGB(180, 190, 210)},
        {"link text", p.linkText, RGB(0, 0, 200)},
        {"alternate row", p.alternateRow, RGB(225, 240, 248)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.actual) << c.name;
}

TEST(ListSettings, TheRowHeightIsTheMeasuredFontHeightPlusSix)
{
    ListFixture f;
    NONCLIENTMETRICSW ncm = {};
    // The size is given twice, in the structure and as an argument of the call below, and both
    // have to say the same.
    ncm.cbSize = 500;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &ncm, 0));
    // The list is expected to use the system's message font, so the face and the height are
    // compared with it.
    const LOGFONTW lf = LogFontOf(f.list.GetListFont());
    EXPECT_STREQ(ncm.lfMessageFont.lfFaceName, lf.lfFaceName);
    EXPECT_EQ(ncm.lfMessageFont.lfHeight, lf.lfHeight);

    // Measures the font as it comes out on the list's own window, since the height in the font
    // description is not the height of a text line.
    HDC hDC = ::GetDC(f.list);
    HGDIOBJ hOld = ::SelectObject(hDC, f.list.GetListFont());
    SIZE size = {};
    ::GetTextExtentPoint32W(hDC, L"Height", 6, &size);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(f.list, hDC);
    // If the text measures 12 pixels, for example, a row is 18 high. The header takes the same
    // height.
    EXPECT_EQ(size.cy + 6, f.list.GetItemHeight());
    EXPECT_EQ(f.list.GetItemHeight(), f.list.GetHeaderHeight());

    // The list should start with the user's wheel setting, and not with a number of its own.
    UINT nLines = 0;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &nLines, 0);
    EXPECT_EQ(nLines, f.list.WheelLines());
}

TEST(ListSettings, SettingsAreReplacedNotAccumulated)
{
    ListFixture f;
    // Only the handle is kept. It belongs to the list and may not be used for drawing after the
    // reload.
    const HFONT hOldFont = f.list.GetListFont();
    f.list.ReloadSettings();
    EXPECT_NE(hOldFont, f.list.GetListFont());
    // GetObjectType returns 0 for a handle that is no longer valid. This shows that the list frees
    // its old font and does not gather one more with each reload.
    EXPECT_EQ(0u, ::GetObjectType(hOldFont));  // the old font is gone
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), ::GetObjectType(f.list.GetListFont()));
}

TEST(ListSettings, AColourChangeKeepsTheListTypesColours)
{
    // A list type that sets colours of its own in LoadSettings keeps them after the system's
    // settings, colours, fonts or theme change.
    for (UINT message : {WM_SETTINGCHANGE, WM_SYSCOLORCHANGE, WM_FONTCHANGE, WM_THEMECHANGED}) {
        CTestParent parent;
        CTestList list;
        // Has to be set before Create, because the palette is expected to show it as soon as the
        // window exists.
        list.crOwnBackground = RGB(237, 247, 252);
        ASSERT_NE(nullptr, list.Create(parent, CRect(0, 0, 100, 100), NULL, 0, 0, 1));
        EXPECT_EQ(RGB(237, 247, 252), list.GetPalette().background);
        list.Palette().alternateRow = RGB(1, 1, 1);  // gone after the reload
        list.SendMessage(message, 0, 0);
        EXPECT_EQ(RGB(237, 247, 252), list.GetPalette().background) << "message 0x" << std::hex << message;
        // This is what proves that a reload took place. Without it the background check would also
        // pass for a list that ignored the message.
        EXPECT_EQ(RGB(225, 240, 248), list.GetPalette().alternateRow) << "message 0x" << std::hex << message;
    }
}

TEST(ListSettings, InitialiseSetsStylesImagesAndToolTip)
{
    CTestParent parent;
    CTestList list;
    // The border and the client edge are asked for on purpose: the set-up must remove both and put
    // a static edge in their place.
    ASSERT_NE(nullptr, list.Create(parent, CRect(0, 0, 100, 100), NULL, WS_CHILD | WS_VISIBLE | WS_BORDER,
                                   WS_EX_CLIENTEDGE, 1));
    EXPECT_EQ(0u, list.GetStyle() & WS_BORDER);
    EXPECT_NE(0u, list.GetStyle() & WS_CLIPCHILDREN);
    EXPECT_EQ(0u, list.GetExStyle() & WS_EX_CLIENTEDGE);
    EXPECT_NE(0u, list.GetExStyle() & WS_EX_STATICEDGE);

    int cx = 0, cy = 0;
    ASSERT_TRUE(::ImageList_GetIconSize(list.GetStateImages(), &cx, &cy));
    EXPECT_EQ(16, cx);
    EXPECT_EQ(16, cy);
    // The other tests draw from this list by index, for sort marks and check boxes, so the order
    // and number of the images matter.
    EXPECT_EQ(10, ::ImageList_GetImageCount(list.GetStateImages()));

    // The handle is kept in a variable because it is tested again after the list's window is gone.
    const HWND hToolTip = list.ToolTip();
    ASSERT_TRUE(::IsWindow(hToolTip));
    // With a maximum width set, a tool tip accepts line breaks in its text; the value is large
    // enough that long lines are not wrapped.
    EXPECT_EQ(32767, ::SendMessageW(hToolTip, TTM_GETMAXTIPWIDTH, 0, 0));

    list.DestroyWindow();
    // The tool tip has to go together with the list, or it would be left behind as a stray window.
    EXPECT_FALSE(::IsWindow(hToolTip));
}

TEST(ListSettings, OptionsRecomputeTheScrollBars)
{
    // 30 rows of 18 pixels and the header need 558 pixels, far more than the 200 there are.
    ListFixture f({100}, 30);
    f.list.SetRowHeight(18);
    ASSERT_TRUE(f.list.VerticalBarShown());

    f.list.ShowScrollBar(2, FALSE);  // no such bar: neither changes
    EXPECT_TRUE(f.list.VerticalBarShown());
    f.list.ShowScrollBar(SB_VERT, FALSE);
    // Two rows would fit without a bar, so a list that still updated it would hide it here.
    f.SetRows(2);  // the bar is no longer updated: it keeps what it had
    EXPECT_TRUE(f.list.VerticalBarShown());
    f.list.ShowScrollBar(SB_VERT, TRUE);
    // Switching the bar on again computes it at once from the present rows: 18 + 2 * 18 = 54
    // pixels fit, so it disappears.
    EXPECT_FALSE(f.list.VerticalBarShown());

    f.SetRows(10);  // 10 rows of 18 and the header fit into 200 pixels (198)
    EXPECT_FALSE(f.list.VerticalBarShown());
    // One row more makes 18 + 11 * 18 = 216 pixels, which no longer fit.
    f.SetRows(11);
    EXPECT_TRUE(f.list.VerticalBarShown());
    f.list.ShowHeader(FALSE);  // 198 without the header
    EXPECT_FALSE(f.list.VerticalBarShown());
}

}  // namespace
