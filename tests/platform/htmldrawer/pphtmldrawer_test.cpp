// The HTML-subset drawer: sizes from fonts measured here, pixels drawn into memory bitmaps, and
// links hit, hovered and opened.
#include "PPHtmlDrawer.h"

#include "platform/atltest.h"
#include "skingui/layoutdpi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

// The drawer's default font: the dialog font, changed as asked.
HFONT DefaultFont(LONG weight = 0, LONG height = 0, const wchar_t* face = nullptr)
{
    LOGFONTW lf = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    if (weight != 0)
        lf.lfWeight = weight;
    if (height != 0)
        lf.lfHeight = height;
    if (face != nullptr)
        ::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfCharSet = DEFAULT_CHARSET;
    // The caller owns the new font; here it goes straight to Measure, which deletes it.
    return ::CreateFontIndirectW(&lf);
}

struct Metrics {
    SIZE extent;
    TEXTMETRICW tm;
};

// Selects the font, measures the text and its line metrics, then puts the old font back before
// deleting the one passed in, since a font must not be deleted while a DC holds it. The font is
// used up by this, so each call needs a fresh one from DefaultFont.
Metrics Measure(HDC hDC, HFONT font, const wchar_t* text)
{
    Metrics m = {};
    HGDIOBJ old = ::SelectObject(hDC, font);
    ::GetTextExtentPoint32W(hDC, text, static_cast<int>(wcslen(text)), &m.extent);
    ::GetTextMetricsW(hDC, &m.tm);
    ::SelectObject(hDC, old);
    ::DeleteObject(font);
    return m;
}

TEST(HtmlDrawer, MeasuresRunsSideBySideAndLinesBelowEachOther)
{
    atltest::PixelCanvas canvas(10, 10, kWhite);
    const HDC dc = canvas.Dc();
    const Metrics normal = Measure(dc, DefaultFont(), L"ab");
    const Metrics bold = Measure(dc, DefaultFont(FW_BOLD), L"cd");
    const Metrics second = Measure(dc, DefaultFont(), L"<x>&");
    // Runs on one line share a baseline, so the line needs the largest ascent plus the largest
    // descent, which can exceed either font's own height. With ascents 11 and 12 and descents 3
    // and 2 the line is 12 + 3 = 15 high, though each font alone is 14.
    const LONG lineHeight = std::max(normal.tm.tmAscent, bold.tm.tmAscent) +
                            std::max(normal.tm.tmDescent, bold.tm.tmDescent);

    CPPHtmlDrawer drawer;
    SIZE size = drawer.MeasureMarkup(dc, L"ab<b>cd</b><br>&lt;x&gt;&amp;");
    EXPECT_EQ(std::max(normal.extent.cx + bold.extent.cx, second.extent.cx), size.cx);
    EXPECT_EQ(lineHeight + normal.tm.tmHeight, size.cy);

    size = drawer.MeasureMarkup(dc, L"ab\ncd<unknown attr=1>");  // a line feed breaks; unknown tags vanish
    const Metrics cd = Measure(dc, DefaultFont(), L"cd");
    EXPECT_EQ(std::max(normal.extent.cx, cd.extent.cx), size.cx);
    EXPECT_EQ(2 * normal.tm.tmHeight, size.cy);

    // Empty markup takes no room, not even the height of one empty line.
    size = drawer.MeasureMarkup(dc, L"");
    EXPECT_EQ(0, size.cx);
    EXPECT_EQ(0, size.cy);
}

TEST(HtmlDrawer, BodyStyleSetsFontAndColour)
{
    atltest::PixelCanvas canvas(200, 60, kWhite);
    const HDC dc = canvas.Dc();
    CPPHtmlDrawer drawer;
    drawer.SetSelectorStyle(L"body", L"{font-size: 20pt; color:#ff6666; font-family:Verdana; font-weight:bold;}");
    // A negative height asks for a character height without the internal leading, which is what a
    // point size means. 20 points are 20 * 96 / 72, about 26.7 pixels before rounding.
    const int height = -SKINGUI::LayoutPixelsFromPoints(20);  // points at the layout's 96 dots per inch
    const Metrics expected = Measure(dc, DefaultFont(FW_BOLD, height, L"Verdana"), L"\u25a0\u25a0");

    const SIZE size = drawer.MeasureMarkup(dc, L"\u25a0\u25a0");
    EXPECT_EQ(expected.extent.cx, size.cx);
    EXPECT_EQ(expected.tm.tmHeight, size.cy);

    // The filled square glyph has inner pixels in the exact text colour even when its edges are
    // smoothed, so they can be counted by equality.
    drawer.DrawMarkup(dc, L"\u25a0\u25a0", {10, 5});
    EXPECT_GT(canvas.Count(RGB(0xff, 0x66, 0x66)), 20) << "the body colour";
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            // The box is half open: with the origin at 10 and a width of 50, columns 10 to 59
            // belong to it and column 60 must be white.
            const bool inside = x >= 10 && x < 10 + size.cx && y >= 5 && y < 5 + size.cy;
            if (!inside) {
                ASSERT_EQ(kWhite, canvas.At(x, y)) << "drawn outside its measured size at " << x << "," << y;
            }
        }
    }
}

TEST(HtmlDrawer, FontTagsAndColoursInEveryNotation)
{
    const struct {
        const wchar_t* markup;
        // Markup gives red first, while a COLORREF keeps red in its lowest byte, so 0x138AE6 has
        // to come out as RGB(0x13, 0x8A, 0xE6), which is 0x00E68A13. The short form doubles each
        // digit: #00f becomes 0, 0, 255.
        COLORREF color;
    } cases[] = {
        {L"<font color=\"#00ff00\">\u25a0</font>", RGB(0, 255, 0)},
        {L"<font color='#00f'>\u25a0</font>", RGB(0, 0, 255)},
        {L"<FONT COLOR=0x138AE6>\u25a0</FONT>", RGB(0x13, 0x8A, 0xE6)},
    };
    for (const auto& c : cases) {
        atltest::PixelCanvas canvas(40, 40, kWhite);
        CPPHtmlDrawer drawer;
        drawer.DrawMarkup(canvas.Dc(), c.markup, {0, 0});
        EXPECT_GT(canvas.Count(c.color), 5) << "colour " << std::hex << c.color;
    }
}

class HtmlDrawerLinks : public testing::Test {
protected:
    // Records the callback messages it receives with their msg values.
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        if (uMsg == kCallback) {
            // Copied into a std::wstring here, so the record does not depend on how long the
            // sender keeps its string.
            s_received.push_back({reinterpret_cast<LPCWSTR>(wParam), lParam});
            return 0;
        }
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    void SetUp() override
    {
        // The window procedure is static and has no fixture object, so the records are shared by
        // the class and must be emptied before each test.
        s_received.clear();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = L"HtmlDrawerLinksTest";
        ::RegisterClassW(&wc);
        m_hWnd = ::CreateWindowExW(0, L"HtmlDrawerLinksTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
    }
    void TearDown() override { ::DestroyWindow(m_hWnd); }

    static const UINT kCallback = WM_USER + 33;
    struct Received {
        std::wstring msg;
        LPARAM lParam;
    };
    static inline std::vector<Received> s_received;
    HWND m_hWnd = nullptr;
};

TEST_F(HtmlDrawerLinks, AMsgLinkSendsItsValueToTheCallbackWindow)
{
    atltest::PixelCanvas canvas(300, 40, kWhite);
    const HDC dc = canvas.Dc();
    CPPHtmlDrawer drawer;
    drawer.SetCallbackHyperlink(m_hWnd, kCallback, 77);
    const wchar_t* const markup = L"text <a msg=\"1\">here</a> and <a msg='2'>there</a>";
    drawer.DrawMarkup(dc, markup, {20, 10});

    const Metrics before = Measure(dc, DefaultFont(), L"text ");
    const Metrics link = Measure(dc, DefaultFont(), L"here");
    const POINT onFirst = {20 + before.extent.cx + link.extent.cx / 2, 10 + before.tm.tmHeight / 2};
    // Links count from 0 in markup order; a negative result means no link.
    EXPECT_EQ(0, drawer.HitTestLink(onFirst));
    EXPECT_LT(drawer.HitTestLink({20 + 2, 10 + 2}), 0) << "over plain text";
    // Shifting left by the drawing's 20 pixel offset gives the spot that would hit if the offset
    // were ignored.
    EXPECT_LT(drawer.HitTestLink({onFirst.x - 20, onFirst.y}), 0) << "the drawing's place counts";
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_HAND), drawer.GetLinkCursor());

    EXPECT_TRUE(drawer.OpenLinkAt(onFirst));
    // No message loop runs here, so the callback must have been sent and not posted for it to be
    // recorded by now.
    ASSERT_EQ(1u, s_received.size());
    EXPECT_EQ(L"1", s_received[0].msg);
    EXPECT_EQ(77, s_received[0].lParam);
    EXPECT_FALSE(drawer.OpenLinkAt({20 + 2, 10 + 2}));
    EXPECT_EQ(1u, s_received.size()) << "over no link nothing happens";

    // Links are blue and underlined until styled; the hover style goes to the hovered link only.
    drawer.SetSelectorStyle(L"a:link", L"{text-decoration:none; color:#047ecb }");
    drawer.SetSelectorStyle(L"a:hover", L"{text-decoration:underline; color:#ff0000 }");
    EXPECT_TRUE(drawer.SetHoverLink(1));
    EXPECT_FALSE(drawer.SetHoverLink(1));
    atltest::PixelCanvas styled(300, 40, kWhite);
    // The hovered index outlives the markup it was set over: link 1 of this new text is drawn red,
    // link 0 in #047ecb, which is RGB(4, 126, 203), and neither in the default blue.
    drawer.DrawMarkup(styled.Dc(), L"<a msg='1'>\u25a0</a><a msg='2'>\u25a0</a>", {0, 0});
    EXPECT_GT(styled.Count(RGB(4, 126, 203)), 5);
    EXPECT_GT(styled.Count(RGB(255, 0, 0)), 5);
    EXPECT_EQ(0, styled.Count(RGB(0, 0, 255)));
}

TEST(HtmlDrawer, OnlyWebAndMailAddressesOpen)
{
    const struct {
        const wchar_t* url;
        // Compared by value with TRUE, so the function has to return exactly 1, not just nonzero.
        BOOL openable;
    } cases[] = {
        {L"http://www.tessaly.example/", TRUE},  {L"HTTPS://x.example/a?b=1", TRUE},
        {L"mailto:help@tessaly.example", TRUE},  {L"http://", FALSE},
        {L"file:///C:/Windows/notepad.exe", FALSE}, {L"C:\\Windows\\notepad.exe", FALSE},
        {L"javascript:alert(1)", FALSE},         {L"notepad", FALSE},
        {L"", FALSE},                            {nullptr, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.openable, CPPHtmlDrawer::IsOpenableUrl(c.url)) << (c.url ? c.url[0] : 0);

    // A link to something else is not opened.
    atltest::PixelCanvas canvas(200, 40, kWhite);
    CPPHtmlDrawer drawer;
    drawer.DrawMarkup(canvas.Dc(), L"<a href=\"notepad.exe\">run</a>", {0, 0});
    // The link is still found; the refusal comes when it is opened.
    EXPECT_EQ(0, drawer.HitTestLink({2, 2}));
    EXPECT_FALSE(drawer.OpenLinkAt({2, 2}));
}

}  // namespace
