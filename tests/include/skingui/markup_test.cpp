// The mark-up page and parser: layouts computed from character widths measured with the same font,
// and parse results as tables.
#include "skingui/drawer/VStreamPage.h"
#include "skingui/drawer/vformatdrawer.h"
#include "skingui/layoutdpi.h"

#include "logtestsupport.h"
#include "platform/atltest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SKINGUI;

namespace {

// A memory DC with the font the pages measure with (the controls' usual 12-pixel face).
class MeasureDc {
public:
    // The white background lets the drawing test count pure red pixels as the span's own.
    MeasureDc() : m_canvas(400, 200, RGB(255, 255, 255))
    {
        // A negative height asks for the character height, not the cell height, so the cy that
        // Extent reports need not be 12.
        m_font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS UI Gothic");
        m_old = ::SelectObject(m_canvas.Dc(), m_font);
    }
    // The old font goes back first because a font must not be deleted while a DC holds it. The
    // canvas is a member, so it is destroyed after this body and its DC is still valid here.
    ~MeasureDc()
    {
        ::SelectObject(m_canvas.Dc(), m_old);
        ::DeleteObject(m_font);
    }
    HDC Dc() const { return m_canvas.Dc(); }
    const atltest::PixelCanvas& Canvas() const { return m_canvas; }
    // Measures with whatever font the DC holds at the moment, not necessarily m_font.
    // SpansThatFitSitSideBySideAndAlignAsOneLine relies on this when it selects a larger font.
    SIZE Extent(const std::wstring& text) const
    {
        SIZE size = {};
        ::GetTextExtentPoint32W(Dc(), text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }
    // How many characters of text fit, one at a time, into `available` pixels with at least one
    // pixel to spare after each.
    int Fit(const std::wstring& text, int available) const
    {
        // With characters 12 pixels wide, 100 pixels take 8 of them and leave 4. 96 pixels take 7,
        // because the eighth would leave 0 and one pixel must remain.
        int n = 0;
        for (wchar_t ch : text) {
            const int cx = Extent(std::wstring(1, ch)).cx;
            if (available - cx < 1)
                break;
            available -= cx;
            ++n;
        }
        return n;
    }

private:
    atltest::PixelCanvas m_canvas;
    HFONT m_font;
    HGDIOBJ m_old;
};

std::string Rect(const RECT& rc)
{
    return "(" + std::to_string(rc.left) + "," + std::to_string(rc.top) + ")-(" + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom) + ")";
}

TEST(StreamPage, OneLinePageCutsTheTextThatDoesNotFit)
{
    MeasureDc dc;
    const std::wstring text(40, L'W');
    // Guards the premise: the text has to be clearly wider than the 100-pixel page, or nothing
    // would be cut and the checks below would prove nothing.
    ASSERT_GT(dc.Extent(text).cx, 140);
    VStreamPage<1> page;
    page.SetPageSize(100, 20);
    page.SetAlign(VSP_ALIGN_LEFT | VSP_ALIGN_TOP);
    page.AddText(text.c_str());
    // Must not appear in the layout: once the first span is cut, the single line is used up.
    page.AddText(L"later");
    page.Layout(dc.Dc());

    ASSERT_EQ(1u, page.GetLines().size());
    const auto& items = page.GetLines()[0].items;
    ASSERT_EQ(1u, items.size()) << "a later span was laid out";
    EXPECT_EQ(dc.Fit(text, 100), items[0].nCount);
    EXPECT_EQ(0, items[0].rc.left);
    EXPECT_EQ(100, items[0].rc.right) << "the item spans the whole remaining width";
    EXPECT_EQ(100, page.GetLines()[0].nWidth);
}

TEST(StreamPage, OneLinePageCentresItsItemVertically)
{
    MeasureDc dc;
    VStreamPage<1> page;
    page.SetPageSize(200, 20);
    page.SetAlign(VSP_ALIGN_LEFT | VSP_ALIGN_VCENTER);
    page.AddText(L"abc");
    page.Layout(dc.Dc());
    const int height = dc.Extent(L"abc").cy;
    // Integer division, as in the layout: a text 12 pixels high gets (20 - 12) / 2 = 4 pixels
    // above it.
    EXPECT_EQ((20 - height) / 2, page.GetLines()[0].items[0].rc.top);
}

TEST(StreamPage, SpansThatFitSitSideBySideAndAlignAsOneLine)
{
    MeasureDc dc;
    VStreamPage<0> page;
    page.SetPageSize(200, 100);
    page.SetAlign(VSP_ALIGN_CENTER | VSP_ALIGN_TOP);
    page.AddText(L"abc");
    page.AddText(L"Big", VSP_NOTSET, 20);
    page.Layout(dc.Dc());

    // Measured while the DC still holds the 12-pixel font, so it has to come before the large font
    // is selected.
    const SIZE first = dc.Extent(L"abc");
    // A span's size is a cell height (a positive font height), in points at the layout's 96 dots
    // per inch.
    HFONT big = ::CreateFontW(LayoutPixelsFromPoints(20), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                              DEFAULT_CHARSET, 0, 0, 0, 0, L"MS UI Gothic");
    ::SelectObject(dc.Dc(), big);
    // The same helper now measures with the large font. The DC is then given a stock font so that
    // the large one can be deleted.
    const SIZE second = dc.Extent(L"Big");
    ::SelectObject(dc.Dc(), ::GetStockObject(SYSTEM_FONT));
    ::DeleteObject(big);

    ASSERT_EQ(1u, page.GetLines().size());
    const VLine& line = page.GetLines()[0];
    ASSERT_EQ(2u, line.items.size());
    EXPECT_EQ(first.cx + second.cx, line.nWidth);
    EXPECT_EQ(std::max(first.cy, second.cy), line.nHeight);
    const int offset = (200 - line.nWidth) / 2;
    EXPECT_EQ(offset, line.items[0].rc.left);
    EXPECT_EQ(line.items[0].rc.right, line.items[1].rc.left) << "adjacent";
    EXPECT_EQ(offset + first.cx + second.cx, line.items[1].rc.right);
}

TEST(StreamPage, WrappingStopsAtThePageBottomWithoutAligning)
{
    MeasureDc dc;
    const std::wstring text(60, L'a');
    const int width = dc.Extent(text).cx * 2 / 5;  // the text takes about two and a half lines
    const int height = dc.Extent(L"a").cy;
    VStreamPage<0> page;
    page.AddText(L"X", VSP_NOTSET, 20);  // makes the first line taller than the text
    page.AddText(text.c_str());
    // No page size is set yet, so both spans share one line and its height is that of the larger
    // span.
    page.Layout(dc.Dc());  // unbounded: how tall the first line is
    const int firstLine = page.GetLines()[0].nHeight;
    // If the line were no taller than the text, aligning to the bottom would move nothing and the
    // check of chunk.rc.top could not fail.
    ASSERT_GT(firstLine, height);

    // Room for two lines and half of a third. With a first line of 27 and a text height of 12 the
    // page is 27 + 12 + 6 = 45 high: the second line ends at 39 and a third would end at 51.
    page.SetPageSize(width, firstLine + height + height / 2);
    page.SetAlign(VSP_ALIGN_LEFT | VSP_ALIGN_BOTTOM);
    page.Layout(dc.Dc());
    const auto& lines = page.GetLines();
    ASSERT_EQ(2u, lines.size()) << "the line crossing the bottom stays";
    ASSERT_EQ(2u, lines[0].items.size());
    const VLineItem& chunk = lines[0].items[1];
    // Bottom alignment would have moved this shorter item down by firstLine - height. A top of 0
    // shows that the step was skipped.
    EXPECT_EQ(0, chunk.rc.top) << "aligned to the bottom of its line although layout stopped";
    // The first line offers the text what is left to the right of the "X".
    EXPECT_EQ(dc.Fit(text, width - lines[0].items[0].rc.right), chunk.nCount);
    ASSERT_EQ(1u, lines[1].items.size());
    // nFirst counts from the start of the span's text, so the second line continues exactly where
    // the first stopped, with no character lost or repeated.
    EXPECT_EQ(chunk.nCount, lines[1].items[0].nFirst);
    // More than a full line of text is still left here, so the page width sets the count, not the
    // end of the text.
    EXPECT_EQ(dc.Fit(text, width), lines[1].items[0].nCount);
    EXPECT_EQ(firstLine, lines[1].items[0].rc.top);
}

TEST(StreamPage, ACharacterWiderThanThePageEndsLayoutWithoutAligning)
{
    MeasureDc dc;
    VStreamPage<0> page;
    page.SetPageSize(60, 200);
    page.SetAlign(VSP_ALIGN_RIGHT | VSP_ALIGN_TOP);
    page.AddText(L"ab");
    // 72 points at 96 dots per inch is a cell height of 96 pixels. The character fits neither
    // beside "ab" nor on a line of its own.
    page.AddText(L"M", VSP_NOTSET, 72);  // far wider than the page
    page.Layout(dc.Dc());

    const auto& lines = page.GetLines();
    ASSERT_GE(lines.size(), 1u);
    ASSERT_EQ(1u, lines[0].items.size());
    // Right alignment would have pushed "ab" away from 0, so a left edge of 0 shows that layout
    // ended before aligning.
    EXPECT_EQ(0, lines[0].items[0].rc.left) << Rect(lines[0].items[0].rc) << ": aligned right";
    EXPECT_EQ(2u, lines.size()) << "the empty line where the character would start stays";
    EXPECT_TRUE(lines.back().items.empty());
    // Ending early still counts as laid out.
    EXPECT_TRUE(page.IsLaidOut());
}

TEST(StreamPage, HitTestsAndChecks)
{
    // Has to exist before the calls that are meant to assert, since their messages are compared
    // below.
    logtest::CapturedLog log;
    MeasureDc dc;
    VStreamPage<0> page;
    page.SetPageSize(100, 50);
    page.SetAlign(VSP_ALIGN_LEFT | VSP_ALIGN_TOP);
    page.AddText(L"ab");
    page.Layout(dc.Dc());

    int span = -1;
    RECT rc = {};
    // The result is the type of the span that was hit, or 0 for none. The span's index comes back
    // through the pointer.
    EXPECT_EQ(ST_TEXT, page.HitTest(1, 1, &span, &rc));
    EXPECT_EQ(0, span);
    EXPECT_EQ(0, page.HitTest(101, 1, &span, &rc)) << "past the page width";
    EXPECT_EQ(0, page.HitTest(dc.Extent(L"ab").cx + 1, 1, &span, &rc)) << "beside the text";

    // A span that is not there, and an image list nobody registered.
    EXPECT_FALSE(page.ModifyTextSpan(1, L"x"));
    EXPECT_EQ(-1, page.AddImage(L"icons", 0));
    EXPECT_EQ(1u, page.GetSpanCount());
    // The first message comes from ModifyTextSpan and the other two from AddImage. Comparing the
    // whole list also shows that the calls before them logged nothing.
    EXPECT_EQ((std::vector<std::string>{"*ASSERT*: nIndex < m_FormatStream.size()",
                                        "*ASSERT*: it != m_Container.end()",
                                        "*ASSERT*: !L\"Must Set ImageList First\""}),
              log.Texts());

    // Attribute changes keep the layout; the next drawing uses them.
    EXPECT_TRUE(page.ModifyTextSpan(0, nullptr, VSP_NOTSET, VSP_NOTSET, VSP_NOTSET, VSP_NOTSET, 1));
    EXPECT_TRUE(page.IsLaidOut());
    // Arguments left at VSP_NOTSET add no bits to the mask.
    EXPECT_EQ(SPAN_UNDERLINE, page.GetSpan(0).nMask);
    // Unlike an attribute, the offset moves the items, so the layout is dropped.
    page.SetLeftOffset(3);
    EXPECT_FALSE(page.IsLaidOut());
}

TEST(StreamPage, DrawsEachItemAtTheTargetsCorner)
{
    MeasureDc dc;
    VStreamPage<0> page;
    page.SetPageSize(100, 50);
    page.SetAlign(VSP_ALIGN_LEFT | VSP_ALIGN_TOP);
    page.AddText(L"\u25a0", RGB(255, 0, 0));
    const RECT target = {30, 20, 130, 70};
    // Layout is not called first: Draw does it, and the lines read below are its result.
    page.Draw(dc.Dc(), target);

    const RECT item = page.GetLines()[0].items[0].rc;
    int inside = 0, outside = 0;
    // Scans the whole canvas, not just the target, so that a stray pixel anywhere is counted as
    // outside.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (dc.Canvas().At(x, y) != RGB(255, 0, 0))
                continue;
            // Item rectangles are relative to the page's corner: canvas pixel (35, 25) is page
            // point (5, 5).
            const POINT pt = {x - target.left, y - target.top};
            (::PtInRect(&item, pt) ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 10) << "the span's colour";
    EXPECT_EQ(0, outside);
    EXPECT_EQ(0u, ::GetTextColor(dc.Dc())) << "the span's colour stays in the span";
}

///////////////////////////////////////////////////////////////////////////////////////////////////
// The parser

struct ExpectedSpan {
    std::wstring text;
    // The attributes the tag named, whatever their values: bold='0' sets SPAN_BOLD here but leaves
    // STYLE_BOLD out of style.
    int mask;
    // Compared when mask has SPAN_COLOR; otherwise the 0 in the table is a filler. COLORREF keeps
    // red in the low byte, so the mark-up's 0xff0000 is 0x0000FF here.
    COLORREF color;
    int style;
};

TEST(MarkupParser, SpansOfTheMarkup)
{
    const struct {
        const wchar_t* markup;
        std::vector<ExpectedSpan> spans;
    } cases[] = {
        {L"plain text", {{L"plain text", 0, 0, 0}}},
        {L"X<font color='0xff0000' bold='1'>Y</font>Z",
         {{L"X", 0, 0, 0}, {L"Y", SPAN_COLOR | SPAN_BOLD, 0x0000FF, STYLE_BOLD}, {L"Z", 0, 0, 0}}},
        {L"<font color='255'>R</font>", {{L"R", SPAN_COLOR, 255, 0}}},
        {L"<FONT COLOR='255' Italic='1'>R</FONT>", {{L"R", SPAN_COLOR | SPAN_ITALIC, 255, STYLE_ITALIC}}},
        {L"<font size='9' bold='0' underline='3'>u</font>",
         {{L"u", SPAN_SIZE | SPAN_BOLD | SPAN_UNDERLINE, 0, STYLE_UNDERLINE}}},
        // No blank after the name: no tag; each "<" goes, the rest is text.
        {L"<font>T</font>", {{L"font>T", 0, 0, 0}, {L"/font>", 0, 0, 0}}},
        // A second tag ends the first; the stray closing tag shows without its "<".
        {L"<font color='255'>A<font color='65280'>B</font>C",
         {{L"A", SPAN_COLOR, 255, 0}, {L"B", 0, 0, 0}, {L"/font>C", 0, 0, 0}}},
        // A misspelt first attribute ends the list: the size after it is not applied.
        {L"<font xize='3' size='20'>S</font>", {{L"S", 0, 0, 0}}},
        // A blank before "=" makes a name that matches none.
        {L"<font size ='20'>S</font>", {{L"S", 0, 0, 0}}},
        // A value without quotes ends the list; a number then counts -1.
        {L"<font size=20>S</font>", {{L"S", SPAN_SIZE, 0, 0}}},
        {L"a\u0082b\u0083\u0084\u0085\u0086\u0087", {{L"a<b>/'=\\", 0, 0, 0}}},
        // A tag that cannot be completed ends the text; what came before stays.
        {L"x<font size='9' abc", {{L"x", 0, 0, 0}}},
        {L"<font size='9'>abc", {{L"abc", SPAN_SIZE, 0, 0}}},
    };
    for (const auto& c : cases) {
        VFormatControl<VStreamPage<0>> control;
        control.SetText(c.markup);
        const VStreamPage<0>& page = control.GetPage();
        const std::string what = logtest::Utf8(c.markup);
        // Stops the test on a mismatch, because the loop below indexes the page's spans by the
        // expected count.
        ASSERT_EQ(c.spans.size(), page.GetSpanCount()) << what;
        for (size_t i = 0; i < c.spans.size(); ++i) {
            const VSpan& span = page.GetSpan(i);
            EXPECT_EQ(ST_TEXT, span.eSpanType) << what;
            EXPECT_EQ(logtest::Utf8(c.spans[i].text.c_str()), logtest::Utf8(span.strText)) << what;
            EXPECT_EQ(c.spans[i].mask, span.nMask) << what << " span " << i;
            if (span.nMask & SPAN_COLOR) {
                EXPECT_EQ(c.spans[i].color, span.crColor) << what;
            }
            EXPECT_EQ(c.spans[i].style, span.nStyle) << what << " span " << i;
        }
        // Tags without a name that are not links leave no entry in the style map.
        EXPECT_TRUE(control.GetPolicy().GetStyles().empty()) << what;
    }
}

TEST(MarkupParser, NumbersFollowTheColourRule)
{
    VFormatControl<VStreamPage<0>> control;
    control.SetText(L"<font size='0x10' color='0x123456'>n</font><font size='12px'>m</font><font size='-3'>k</font>");
    const VStreamPage<0>& page = control.GetPage();
    ASSERT_EQ(3u, page.GetSpanCount());
    // Sizes go through the same conversion as colours: 0x000010 with its first and third bytes
    // exchanged is 0x100000.
    EXPECT_EQ(0x100000, page.GetSpan(0).nSize) << "hexadecimal, bytes exchanged";
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), page.GetSpan(0).crColor);
    EXPECT_EQ(12, page.GetSpan(1).nSize) << "leading digits";
    EXPECT_EQ(-3, page.GetSpan(2).nSize);
}

TEST(MarkupParser, NamesAndLinksGoToTheStyleMap)
{
    VFormatControl<VStreamPage<0>> control;
    control.SetText(L"see <a name='help'>Help</a> or <font name='n\u0084' size='9'>T</font><a >x</a>");
    const VStreamPage<0>& page = control.GetPage();
    // The spans are "see ", "Help", " or ", "T" and "x", with indices 0 to 4.
    ASSERT_EQ(5u, page.GetSpanCount());
    EXPECT_EQ(SPAN_COLOR, page.GetSpan(1).nMask);
    EXPECT_EQ(0xFF0000u, page.GetSpan(1).crColor) << "links are blue";
    const auto& styles = control.GetPolicy().GetStyles();
    // The map is keyed by span index, and the two plain texts, 0 and 2, have no entry.
    ASSERT_EQ(3u, styles.size());
    EXPECT_EQ(VSTYLE_LINK, styles.at(1).nFlags);
    EXPECT_EQ(CStringW(L"help"), styles.at(1).strName);
    EXPECT_EQ(0, styles.at(3).nFlags);
    EXPECT_EQ(CStringW(L"n/"), styles.at(3).strName);
    EXPECT_EQ(VSTYLE_LINK, styles.at(4).nFlags) << "a link without a name";
    EXPECT_EQ(CStringW(), styles.at(4).strName);

    // A new text forgets the old links.
    control.SetText(L"Help");
    EXPECT_TRUE(control.GetPolicy().GetStyles().empty());
}

TEST(MarkupParser, AnImageOfAListNobodyRegisteredAddsNothing)
{
    logtest::CapturedLog log;
    VFormatControl<VStreamPage<0>> control;
    control.SetText(L"a<img name='pic' srcid='icons' index='1'/>b<img srcid='bitmap7'/>c");
    // The three spans are the texts "a", "b" and "c". A failed image still splits the text around
    // it.
    EXPECT_EQ(3u, control.GetPage().GetSpanCount());
    // Two messages for each image, in mark-up order: 'icons' is looked up as an image list,
    // 'bitmap7' in a map of bitmaps.
    EXPECT_EQ((std::vector<std::string>{"*ASSERT*: it != m_Container.end()", "*ASSERT*: !L\"Must Set ImageList First\"",
                                        "*ASSERT*: it != m_mapBitmaps.end()", "*ASSERT*: nImageListIndex != -1"}),
              log.Texts());
}

}  // namespace
