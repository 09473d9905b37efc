/*
 * Turns marked-up text into positioned runs of uniformly styled text, and uses those for
 * measuring, painting and link handling. Both MeasureMarkup and DrawMarkup go through Lay, which
 * parses the text, resolves the styles and places each run on its line, so the two agree on size
 * and position. Both also store the link rectangles in m_links; DrawMarkup alone records the
 * origin in m_ptOrigin. HitTestLink reads these two, and OpenLinkAt builds on it, so a text must
 * be laid out before its links can be found. The hover index is read during layout and shows at
 * the next drawing.
 */
#include "PPHtmlDrawer.h"

#include "skingui/layoutdpi.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {

const COLORREF kDefaultLinkColor = RGB(0, 0, 255);

std::wstring Lower(std::wstring text)
{
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return text;
}

// Strips the characters of szBlanks from both ends; a text made only of them gives an empty
// string. Callers pass their own set to take off braces or quotes as well.
std::wstring Trim(const std::wstring& text, const wchar_t* szBlanks = L" \t\r\n")
{
    const size_t first = text.find_first_not_of(szBlanks);
    if (first == std::wstring::npos)
        return std::wstring();
    const size_t last = text.find_last_not_of(szBlanks);
    return text.substr(first, last - first + 1);
}

// "#rgb", "#rrggbb" or "0xRRGGBB"; false for anything else.
bool ParseColor(const std::wstring& value, COLORREF& color)
{
    std::wstring digits;
    if (!value.empty() && value[0] == L'#')
        digits = value.substr(1);
    else if (value.size() > 2 && value[0] == L'0' && (value[1] == L'x' || value[1] == L'X'))
        digits = value.substr(2);
    else
        return false;
    if (digits.empty() || digits.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
        return false;
    // The short form doubles each digit: "#f80" becomes ff8800, which is red 255, green 136, blue
    // 0.
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6)
        return false;
    const unsigned long rgb = std::wcstoul(digits.c_str(), nullptr, 16);
    // The text has red in the high byte, but COLORREF keeps red in the low byte, so the parts are
    // taken out and put together again with RGB.
    color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return true;
}

// The text of code point cp (none for 0, a surrogate, or past U+10FFFF).
std::wstring CodePoint(unsigned long cp)
{
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return std::wstring();
    if (cp < 0x10000)
        return std::wstring(1, static_cast<wchar_t>(cp));
    // Above U+FFFF a UTF-16 surrogate pair is needed, ten bits in each half: U+1F600 less 0x10000
    // is 0xF600, which gives 0xD83D and 0xDE00.
    cp -= 0x10000;
    return {static_cast<wchar_t>(0xD800 + (cp >> 10)), static_cast<wchar_t>(0xDC00 + (cp & 0x3FF))};
}

// The character(s) of an entity name ("lt", "#60", "#x3c"); empty for an unknown one.
std::wstring Entity(const std::wstring& name)
{
    static const struct {
        const wchar_t* name;
        const wchar_t* text;
    } kNamed[] = {{L"lt", L"<"}, {L"gt", L">"}, {L"amp", L"&"}, {L"quot", L"\""}, {L"apos", L"'"}, {L"nbsp", L"\u00a0"}};
    for (const auto& entity : kNamed) {
        // Entity names are compared exactly, so "&LT;" is not recognised and stays in the text as
        // written.
        if (name == entity.name)
            return entity.text;
    }
    if (name.size() < 2 || name[0] != L'#')
        return std::wstring();
    const bool bHex = name[1] == L'x' || name[1] == L'X';
    const std::wstring digits = name.substr(bHex ? 2 : 1);
    // Seven digits at most keep the number within 32 bits even in hexadecimal, so wcstoul cannot
    // overflow; CodePoint then turns away values that are no character.
    if (digits.empty() || digits.size() > 7 ||
        digits.find_first_not_of(bHex ? L"0123456789abcdefABCDEF" : L"0123456789") != std::wstring::npos)
        return std::wstring();
    return CodePoint(std::wcstoul(digits.c_str(), nullptr, bHex ? 16 : 10));
}

// A tag taken apart: its name in lower case, whether it closes, and its attributes.
struct Tag {
    std::wstring name;
    bool bClosing = false;
    std::map<std::wstring, std::wstring> attributes;  // names in lower case
};

// Takes the text between '<' and '>' and walks it once with the index i. A missing or odd part
// never fails: it leaves an empty name, an empty value or fewer attributes.
Tag ParseTag(const std::wstring& content)
{
    Tag tag;
    size_t i = 0;
    const size_t n = content.size();
    auto skipBlanks = [&] {
        while (i < n && std::iswspace(content[i]))
            ++i;
    };
    skipBlanks();
    if (i < n && content[i] == L'/') {
        tag.bClosing = true;
        ++i;
    }
    const size_t nameStart = i;
    while (i < n && (std::iswalnum(content[i])))
        ++i;
    tag.name = Lower(content.substr(nameStart, i - nameStart));
    for (;;) {
        skipBlanks();
        const size_t attrStart = i;
        while (i < n && content[i] != L'=' && content[i] != L'/' && !std::iswspace(content[i]))
            ++i;
        // No name was read, so i stands either at the end or on a '/' or '='. Stepping over that
        // one character keeps the loop moving; without it the loop would never end.
        if (i == attrStart) {
            if (i < n) {
                ++i;  // a stray '/' or '='
                continue;
            }
            break;
        }
        const std::wstring attrName = Lower(content.substr(attrStart, i - attrStart));
        skipBlanks();
        std::wstring value;
        if (i < n && content[i] == L'=') {
            ++i;
            skipBlanks();
            if (i < n && (content[i] == L'"' || content[i] == L'\'')) {
                const wchar_t quote = content[i++];
                const size_t close = content.find(quote, i);
                value = content.substr(i, close == std::wstring::npos ? std::wstring::npos : close - i);
                // A quoted value with no closing quote takes the rest of the tag, and i moves to
                // the end.
                i = close == std::wstring::npos ? n : close + 1;
            } else {
                const size_t valueStart = i;
                while (i < n && !std::iswspace(content[i]))
                    ++i;
                value = content.substr(valueStart, i - valueStart);
            }
        }
        // An attribute without '=' is stored with an empty value, so count() still finds it. When
        // a name is repeated, the last value wins.
        tag.attributes[attrName] = value;
    }
    return tag;
}

}  // namespace

// How a run of text looks.
struct CPPHtmlDrawer::Style {
    // A Style is copied whole for each open tag and each run, so a change made inside a tag never
    // reaches text already collected.
    std::wstring face;
    LONG nHeight = 0;  // as LOGFONT's lfHeight
    LONG nWeight = FW_NORMAL;
    bool bItalic = false;
    bool bUnderline = false;
    bool bStrike = false;
    COLORREF crText = 0;

    // Applies "{property: value; ...}" (braces optional); sizes in points at the given resolution.
    void Apply(const std::wstring& css, int nDpi)
    {
        const std::wstring body = Trim(css, L" \t\r\n{}");
        size_t pos = 0;
        while (pos < body.size()) {
            size_t end = body.find(L';', pos);
            if (end == std::wstring::npos)
                end = body.size();
            const std::wstring declaration = body.substr(pos, end - pos);
            // For the last declaration this goes past the end of body, which ends the loop. A part
            // without a colon is skipped and the ones after it still count.
            pos = end + 1;
            const size_t colon = declaration.find(L':');
            if (colon == std::wstring::npos)
                continue;
            Set(Lower(Trim(declaration.substr(0, colon))), Trim(declaration.substr(colon + 1)), nDpi);
        }
    }

    // Also serves the attributes of <font>, whose names size and face stand beside the style
    // names. The property must already be in lower case. A size, colour, family or weight that
    // can't be used leaves the earlier value in place.
    void Set(const std::wstring& property, const std::wstring& value, int nDpi)
    {
        const std::wstring lower = Lower(value);
        if (property == L"font-size" || property == L"size") {
            const long n = std::wcstol(lower.c_str(), nullptr, 10);
            if (n <= 0 || n > 500)
                return;
            // A negative lfHeight asks for the height of the characters without internal leading,
            // which is what a point size means. At 96 dpi "10pt" gives -13, and "12px" gives -12
            // at any resolution; a number without a unit counts as points.
            nHeight = lower.find(L"px") != std::wstring::npos ? -n : -::MulDiv(n, nDpi, 72);
        } else if (property == L"color") {
            ParseColor(lower, crText);
        } else if (property == L"font-family" || property == L"face") {
            // Only the first family of a comma-separated list is used. The name must leave room
            // for the terminating zero in lfFaceName, so 31 characters are the most.
            std::wstring family = Trim(value.substr(0, value.find(L',')), L" \t\"'");
            if (!family.empty() && family.size() < LF_FACESIZE)
                face = family;
        } else if (property == L"font-weight") {
            if (lower == L"bold")
                nWeight = FW_BOLD;
            else if (lower == L"normal")
                nWeight = FW_NORMAL;
            else if (const long n = std::wcstol(lower.c_str(), nullptr, 10); n >= 100 && n <= 900)
                nWeight = n;
        } else if (property == L"font-style") {
            bItalic = lower == L"italic" || lower == L"oblique";
        } else if (property == L"text-decoration") {
            // Both flags are set anew from the value, so "none" clears the underline a link starts
            // with.
            bUnderline = lower.find(L"underline") != std::wstring::npos;
            bStrike = lower.find(L"line-through") != std::wstring::npos;
        }
    }

    // The caller owns the font and must delete it, after selecting another one into the DC. The
    // zeroed LOGFONT keeps the face name terminated, as at most LF_FACESIZE - 1 characters are
    // copied.
    HFONT CreateFont() const
    {
        LOGFONTW lf = {};
        lf.lfHeight = nHeight;
        lf.lfWeight = nWeight;
        lf.lfItalic = bItalic;
        lf.lfUnderline = bUnderline;
        lf.lfStrikeOut = bStrike;
        lf.lfCharSet = DEFAULT_CHARSET;
        ::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        return ::CreateFontIndirectW(&lf);
    }
};

// One piece of text in one style on one line, where the layout put it.
struct CPPHtmlDrawer::Run {
    // Lay fills the first four members by position when it adds a run, so their order must stay as
    // it is. The others are set later, when the runs are measured and placed.
    std::wstring text;
    Style style;
    int nLink = -1;
    int nLine = 0;
    int x = 0;
    int y = 0;  // top of the text cell
    SIZE size = {};
    int nAscent = 0;
};

// The result of one Lay call. Positions are relative to the text's top-left corner, and a run's
// nLink is an index into links.
struct CPPHtmlDrawer::Layout {
    std::vector<Run> runs;
    std::vector<Link> links;
    SIZE size = {};
};

// The hand is a shared system cursor, so the destructor has nothing to destroy.
CPPHtmlDrawer::CPPHtmlDrawer() : m_hLinkCursor(::LoadCursorW(nullptr, IDC_HAND)) {}

CPPHtmlDrawer::~CPPHtmlDrawer() = default;

void CPPHtmlDrawer::SetSelectorStyle(LPCWSTR szSelector, LPCWSTR szStyle)
{
    if (szSelector == nullptr)
        return;
    // The key is trimmed and lowered because Lay looks selectors up in lower case. A null style is
    // kept as an empty one, which changes nothing when applied. The style text is parsed at each
    // layout, so a new one takes effect at the next measuring or drawing.
    m_mapStyles[Lower(Trim(szSelector))] = szStyle != nullptr ? szStyle : L"";
}

void CPPHtmlDrawer::SetCallbackHyperlink(HWND hWnd, UINT uMsg, LPARAM lParam)
{
    m_hCallbackWnd = hWnd;
    m_uCallbackMsg = uMsg;
    m_lCallbackParam = lParam;
}

// Works in two passes: the first cuts the mark-up into runs with style, link and line number, the
// second measures them and sets their places. It reads the styles and the hover index but changes
// no member; the callers store the links.
CPPHtmlDrawer::Layout CPPHtmlDrawer::Lay(HDC hDC, LPCWSTR szMarkup)
{
    Layout layout;
    const std::wstring text = szMarkup != nullptr ? szMarkup : L"";
    // The texts stand in windows laid out at the layout's resolution, whatever the screen's: sizes in
    // points are made at that resolution, and the system's font is brought back to it.
    const int nDpi = SKINGUI::kLayoutDpi;
    auto styleOf = [this](const wchar_t* szSelector) {
        auto it = m_mapStyles.find(szSelector);
        return it != m_mapStyles.end() ? it->second : std::wstring();
    };

    Style body;
    LOGFONTW lf = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    body.face = lf.lfFaceName;
    // Scales the system font from the DC's resolution to the layout's: a height of -15 at 120 dpi
    // becomes -12 at 96.
    body.nHeight = ::MulDiv(lf.lfHeight, nDpi, ::GetDeviceCaps(hDC, LOGPIXELSY));
    body.nWeight = lf.lfWeight != 0 ? lf.lfWeight : FW_NORMAL;
    body.crText = ::GetSysColor(COLOR_WINDOWTEXT);
    body.Apply(styleOf(L"body"), nDpi);

    // Open tags: the tag, and the style and link that were current before it.
    struct Frame {
        std::wstring tag;
        Style style;
        int nLink;
    };
    std::vector<Frame> open;
    Style style = body;
    int nLink = -1;
    int nLine = 0;
    std::wstring pending;
    // Ends the current run with the style, link and line in force. It has to be called before any
    // of these change, or the text collected so far would take on the new values.
    auto flush = [&] {
        if (!pending.empty())
            layout.runs.push_back({pending, style, nLink, nLine});
        pending.clear();
    };

    for (size_t i = 0; i < text.size();) {
        const wchar_t ch = text[i];
        if (ch == L'<') {
            const size_t end = text.find(L'>', i);
            if (end == std::wstring::npos) {
                pending += text.substr(i);  // no tag: the rest is text
                break;
            }
            const Tag tag = ParseTag(text.substr(i + 1, end - i - 1));
            i = end + 1;
            if (tag.name == L"br") {
                flush();
                ++nLine;
                continue;
            }
            static const wchar_t* const kKnown[] = {L"b", L"strong", L"i", L"em", L"u", L"s", L"font", L"a"};
            // An unknown tag is dropped without ending the run, so the text before and after it is
            // drawn as one piece.
            if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const wchar_t* k) { return tag.name == k; }))
                continue;
            flush();
            if (tag.bClosing) {
                // Back to before the innermost open tag of that name (others inside it close too).
                for (size_t k = open.size(); k-- > 0;) {
                    if (open[k].tag != tag.name)
                        continue;
                    // In "<b>x<i>y</b>z" the </b> restores the style from before <b> and drops the
                    // <i> frame too, so z is plain; a later </i> finds no frame and does nothing.
                    style = open[k].style;
                    nLink = open[k].nLink;
                    open.resize(k);
                    break;
                }
                continue;
            }
            // Saved before the style changes below, so that the closing tag can bring back exactly
            // this state.
            open.push_back({tag.name, style, nLink});
            auto attribute = [&](const wchar_t* name) {
                auto it = tag.attributes.find(name);
                return it != tag.attributes.end() ? it->second : std::wstring();
            };
            if (tag.name == L"b" || tag.name == L"strong") {
                style.nWeight = FW_BOLD;
            } else if (tag.name == L"i" || tag.name == L"em") {
                style.bItalic = true;
            } else if (tag.name == L"u") {
                style.bUnderline = true;
            } else if (tag.name == L"s") {
                style.bStrike = true;
            } else if (tag.name == L"font") {
                for (const wchar_t* property : {L"color", L"size", L"face"}) {
                    if (tag.attributes.count(property))
                        style.Set(property, attribute(property), nDpi);
                }
            } else {  // a
                Link link;
                link.strHref = Trim(attribute(L"href"));
                // The presence of msg counts, not its value: an empty msg still makes a callback
                // link.
                link.bHasMsg = tag.attributes.count(L"msg") != 0;
                link.strMsg = attribute(L"msg");
                // Links are numbered in the order they open in the text. HitTestLink returns the
                // same number and m_nHoverLink is compared with it.
                nLink = static_cast<int>(layout.links.size());
                layout.links.push_back(link);
                style.crText = kDefaultLinkColor;
                style.bUnderline = true;
                // Later styles override earlier ones: built-in blue and underline, then "a",
                // "a:link" and, for the link under the pointer, "a:hover". What they don't mention
                // stays as the surrounding text had it.
                style.Apply(styleOf(L"a"), nDpi);
                style.Apply(styleOf(L"a:link"), nDpi);
                if (nLink == m_nHoverLink)
                    style.Apply(styleOf(L"a:hover"), nDpi);
            }
            continue;
        }
        if (ch == L'&') {
            const size_t semi = text.find(L';', i);
            // The limit of 10 leaves nine characters for the name, enough for "#x" and seven
            // digits. An ampersand that starts no known entity falls through and is shown as plain
            // text.
            if (semi != std::wstring::npos && semi - i <= 10) {
                const std::wstring entity = Entity(text.substr(i + 1, semi - i - 1));
                if (!entity.empty()) {
                    pending += entity;
                    i = semi + 1;
                    continue;
                }
            }
        }
        // Carriage returns are dropped, so a CR LF pair gives one new line, not two.
        if (ch == L'\n') {
            flush();
            ++nLine;
        } else if (ch != L'\r') {
            pending += ch;
        }
        ++i;
    }
    flush();

    // Measure: each line as high as its tallest ascent plus its deepest descent, runs on a common
    // base line; a line with no text as high as the body font.
    if (text.empty())
        return layout;
    TEXTMETRICW tmBody = {};
    {
        HFONT hFont = body.CreateFont();
        HGDIOBJ hOld = ::SelectObject(hDC, hFont);
        ::GetTextMetricsW(hDC, &tmBody);
        ::SelectObject(hDC, hOld);
        ::DeleteObject(hFont);
    }
    // Line numbers start at 0, so there is one line more than there were breaks: "a<br>" has two,
    // the second empty.
    std::vector<int> ascent(static_cast<size_t>(nLine) + 1, 0), descent(static_cast<size_t>(nLine) + 1, 0);
    std::vector<int> width(static_cast<size_t>(nLine) + 1, 0);
    for (Run& run : layout.runs) {
        HFONT hFont = run.style.CreateFont();
        HGDIOBJ hOld = ::SelectObject(hDC, hFont);
        TEXTMETRICW tm = {};
        ::GetTextMetricsW(hDC, &tm);
        ::GetTextExtentPoint32W(hDC, run.text.c_str(), static_cast<int>(run.text.size()), &run.size);
        ::SelectObject(hDC, hOld);
        ::DeleteObject(hFont);
        const size_t line = static_cast<size_t>(run.nLine);
        run.nAscent = tm.tmAscent;
        // The run starts where the earlier ones on its line end; width holds the sum so far.
        run.x = width[line];
        width[line] += run.size.cx;
        ascent[line] = std::max(ascent[line], static_cast<int>(tm.tmAscent));
        descent[line] = std::max(descent[line], static_cast<int>(tm.tmDescent));
    }
    std::vector<int> top(width.size(), 0);
    int y = 0;
    for (size_t line = 0; line < width.size(); ++line) {
        // Runs are never empty, so both values are zero for a line that got no run. It takes the
        // body font's height, which keeps blank lines visible.
        if (ascent[line] == 0 && descent[line] == 0) {
            ascent[line] = tmBody.tmAscent;
            descent[line] = tmBody.tmDescent;
        }
        top[line] = y;
        y += ascent[line] + descent[line];
        layout.size.cx = std::max(layout.size.cx, static_cast<LONG>(width[line]));
    }
    layout.size.cy = y;
    for (Run& run : layout.runs) {
        const size_t line = static_cast<size_t>(run.nLine);
        // Shifts smaller text down to the common base line: with a line ascent of 20, a run whose
        // ascent is 12 starts 8 below the top of the line.
        run.y = top[line] + ascent[line] - run.nAscent;
        if (run.nLink >= 0) {
            // The rectangle spans the whole line height, so a small link beside larger text can be
            // hit anywhere between the line's top and bottom. A link gets one rectangle per run,
            // and one without text gets none.
            const RECT rc = {run.x, top[line], run.x + run.size.cx, top[line] + ascent[line] + descent[line]};
            layout.links[static_cast<size_t>(run.nLink)].rects.push_back(rc);
        }
    }
    return layout;
}

SIZE CPPHtmlDrawer::MeasureMarkup(HDC hDC, LPCWSTR szMarkup)
{
    Layout layout = Lay(hDC, szMarkup);
    // Replaces the link places but leaves m_ptOrigin at the point of the last drawing, or 0,0
    // before the first.
    m_links = std::move(layout.links);
    return layout.size;
}

void CPPHtmlDrawer::DrawMarkup(HDC hDC, LPCWSTR szMarkup, POINT pt)
{
    Layout layout = Lay(hDC, szMarkup);
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    const COLORREF crOld = ::GetTextColor(hDC);
    for (const Run& run : layout.runs) {
        HFONT hFont = run.style.CreateFont();
        HGDIOBJ hOld = ::SelectObject(hDC, hFont);
        ::SetTextColor(hDC, run.style.crText);
        ::TextOutW(hDC, pt.x + run.x, pt.y + run.y, run.text.c_str(), static_cast<int>(run.text.size()));
        ::SelectObject(hDC, hOld);
        ::DeleteObject(hFont);
    }
    ::SetTextColor(hDC, crOld);
    ::SetBkMode(hDC, nOldMode);
    m_links = std::move(layout.links);
    m_ptOrigin = pt;
}

int CPPHtmlDrawer::HitTestLink(POINT pt) const
{
    // The rectangles are relative to the text's corner, so the point is moved by the origin first.
    // PtInRect leaves out the right and bottom edges, so runs that touch don't both claim a point.
    const POINT ptText = {pt.x - m_ptOrigin.x, pt.y - m_ptOrigin.y};
    for (size_t i = 0; i < m_links.size(); ++i) {
        for (const RECT& rc : m_links[i].rects) {
            if (::PtInRect(&rc, ptText))
                return static_cast<int>(i);
        }
    }
    return -1;
}

BOOL CPPHtmlDrawer::SetHoverLink(int nLink)
{
    // Every negative value becomes -1, so a result of HitTestLink can be passed straight in and
    // "none" always compares equal.
    if (nLink < 0)
        nLink = -1;
    if (nLink == m_nHoverLink)
        return FALSE;
    m_nHoverLink = nLink;
    return TRUE;
}

BOOL CPPHtmlDrawer::IsOpenableUrl(LPCWSTR szUrl)
{
    if (szUrl == nullptr)
        return FALSE;
    for (const wchar_t* scheme : {L"http://", L"https://", L"mailto:"}) {
        if (::_wcsnicmp(szUrl, scheme, std::wcslen(scheme)) == 0 && szUrl[std::wcslen(scheme)] != L'\0')
            return TRUE;
    }
    return FALSE;
}

BOOL CPPHtmlDrawer::OpenLinkAt(POINT pt)
{
    const int nLink = HitTestLink(pt);
    if (nLink < 0)
        return FALSE;
    const Link& link = m_links[static_cast<size_t>(nLink)];
    // msg goes before href: a link with both only sends the message, and without a callback window
    // nothing is opened instead.
    if (link.bHasMsg) {
        if (m_hCallbackWnd == nullptr)
            return FALSE;
        // Copies: the window may change or destroy this drawer while it handles the message.
        const std::wstring strMsg = link.strMsg;
        const HWND hWnd = m_hCallbackWnd;
        ::SendMessageW(hWnd, m_uCallbackMsg, reinterpret_cast<WPARAM>(strMsg.c_str()), m_lCallbackParam);
        // No member may be used after the message returns, since the handler may have destroyed
        // the drawer.
        return TRUE;
    }
    // Only web and mail addresses: a text must not start programs or open files.
    if (!IsOpenableUrl(link.strHref.c_str()))
        return FALSE;
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", link.strHref.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute reports success with a value above 32; smaller ones are error codes.
    return result > 32;
}
