// A page file's text and its calls on window.external (pagetext.h).
#include "pagetext.h"

#include <windows.h>

#include <cwctype>

namespace webstandin {

namespace {

// Decodes bytes as UTF-8 if they are valid as such, otherwise in the system's ANSI code page. The
// empty case returns early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring Widen(const std::string& bytes)
{
    std::string body = bytes;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
    if (body.empty()) return std::wstring();
    UINT cp = CP_UTF8;
    // MB_ERR_INVALID_CHARS makes the sizing call fail on bad UTF-8 instead of replacing
    // characters, and that failure selects the fallback. A lone byte 0xE9 at the end of the text,
    // for instance, leads to CP_ACP.
    int n = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, body.data(), static_cast<int>(body.size()), nullptr, 0);
    if (n <= 0) {
        cp = CP_ACP;
        n = ::MultiByteToWideChar(cp, 0, body.data(), static_cast<int>(body.size()), nullptr, 0);
    }
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(cp, 0, body.data(), static_cast<int>(body.size()), &out[0], n);
    return out;
}

std::wstring Lower(std::wstring str)
{
    for (wchar_t& c : str) c = static_cast<wchar_t>(std::towlower(c));
    return str;
}

// Only the text is lowered, so szWhat must already be lower case or its letters never match.
bool StartsWithAt(const std::wstring& text, size_t pos, const wchar_t* szWhat)
{
    for (size_t i = 0; szWhat[i]; ++i) {
        if (pos + i >= text.size() || std::towlower(text[pos + i]) != szWhat[i]) return false;
    }
    return true;
}

// A character reference at pos ("&...;"): the character, and pos moved past it. 0 when it is none.
wchar_t ReadReference(const std::wstring& text, size_t& pos)
{
    // Expects text[pos] to be the ampersand. The distance limit keeps a stray one from pairing
    // with a distant semicolon: in "&nbsp;" the distance is 5.
    const size_t end = text.find(L';', pos);
    if (end == std::wstring::npos || end - pos > 10) return 0;
    const std::wstring name = text.substr(pos + 1, end - pos - 1);
    wchar_t c = 0;
    if (name.size() > 1 && name[0] == L'#') {
        const bool bHex = name[1] == L'x' || name[1] == L'X';
        const unsigned long code = std::wcstoul(name.c_str() + (bHex ? 2 : 1), nullptr, bHex ? 16 : 10);
        // A wchar_t has 16 bits on Windows, so a larger code becomes a question mark: "&#x1F600;"
        // gives '?', while "&#65;" gives 'A'.
        c = code > 0 && code < 0xFFFF ? static_cast<wchar_t>(code) : L'?';
    } else {
        static const struct {
            const wchar_t* szName;
            wchar_t c;
        } kNamed[] = {{L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''},
                      {L"nbsp", L' '}, {L"copy", 0xA9}, {L"yen", 0xA5}};
        for (const auto& named : kNamed)
            if (name == named.szName) c = named.c;
    }
    // pos stays put on failure, which lets the caller take the ampersand as ordinary text.
    if (c) pos = end + 1;
    return c;
}

// Tags that end a block of text (and start the next).
bool IsBlockTag(const std::wstring& name)
{
    static const wchar_t* const kBlocks[] = {L"p",  L"div", L"br", L"li", L"tr", L"table", L"ul", L"ol", L"dt", L"dd",
                                             L"hr", L"h1",  L"h2", L"h3", L"h4", L"h5",    L"h6", L"section",
                                             L"header", L"footer", L"form", L"blockquote", L"body"};
    for (const wchar_t* sz : kBlocks)
        if (name == sz) return true;
    return false;
}

bool IsHeadingTag(const std::wstring& name)
{
    return name.size() == 2 && name[0] == L'h' && name[1] >= L'1' && name[1] <= L'6';
}

// Collects text into blocks: white space collapsed, empty blocks dropped.
class CBlockWriter {
public:
    explicit CBlockWriter(std::vector<PageText::Block>& blocks) : m_blocks(blocks) {}
    void Add(wchar_t c)
    {
        // A space is only remembered here and written before the next visible character. Leading
        // and trailing white space thus disappears: "  a \n b " becomes "a b".
        if (std::iswspace(c)) {
            m_bSpace = !m_text.empty();
            return;
        }
        if (m_bSpace) m_text += L' ';
        m_bSpace = false;
        m_text += c;
    }
    // The flag describes the text that follows, not the block being closed. For "<h1>A</h1>b" the
    // opening tag calls End(true), and the closing tag stores A as a heading and resets the flag
    // for b.
    void End(bool bNextIsHeading)
    {
        if (!m_text.empty()) m_blocks.push_back({m_text, m_bHeading});
        m_text.clear();
        m_bSpace = false;
        m_bHeading = bNextIsHeading;
    }
    // Hands over the pending text without storing a block, which is how the title stays out of the
    // block list.
    std::wstring Take()
    {
        std::wstring text;
        text.swap(m_text);
        m_bSpace = false;
        return text;
    }

private:
    std::vector<PageText::Block>& m_blocks;
    std::wstring m_text;
    bool m_bSpace = false;
    bool m_bHeading = false;
};

// A script literal ('...' or "...") at pos; false when there is none.
bool ReadLiteral(const std::wstring& text, size_t& pos, std::wstring& value)
{
    if (pos >= text.size() || (text[pos] != L'"' && text[pos] != L'\'')) return false;
    const wchar_t quote = text[pos++];
    value.clear();
    while (pos < text.size() && text[pos] != quote) {
        wchar_t c = text[pos++];
        // The character after a backslash is taken as it is, except n and t, so an escaped quote
        // does not end the literal.
        if (c == L'\\' && pos < text.size()) {
            c = text[pos++];
            if (c == L'n') c = L'\n';
            else if (c == L't') c = L'\t';
        }
        value += c;
    }
    if (pos >= text.size()) return false;
    ++pos;
    return true;
}

void SkipSpace(const std::wstring& text, size_t& pos)
{
    while (pos < text.size() && std::iswspace(text[pos])) ++pos;
}

// The calls window.external.<name>(<literal>, ...) of a script, in order; other forms are left.
void ReadExternalCalls(const std::wstring& script, std::vector<PageText::ExternalCall>& calls)
{
    static const wchar_t kPrefix[] = L"window.external.";
    // The search resumes one character after the last match, so a form that was given up does not
    // hide a later call.
    for (size_t at = script.find(kPrefix); at != std::wstring::npos; at = script.find(kPrefix, at + 1)) {
        size_t pos = at + wcslen(kPrefix);
        PageText::ExternalCall call;
        while (pos < script.size() && (std::iswalnum(script[pos]) || script[pos] == L'_')) call.method += script[pos++];
        SkipSpace(script, pos);
        if (call.method.empty() || pos >= script.size() || script[pos++] != L'(') continue;
        bool bWhole = false;
        for (;;) {
            SkipSpace(script, pos);
            // A closing bracket is accepted here only before the first argument. After a comma a
            // literal must follow, so f("a",) is not recorded.
            if (pos < script.size() && script[pos] == L')' && call.args.empty()) {
                bWhole = true;
                break;
            }
            std::wstring value;
            if (!ReadLiteral(script, pos, value)) break;
            call.args.push_back(value);
            SkipSpace(script, pos);
            if (pos < script.size() && script[pos] == L',') {
                ++pos;
                continue;
            }
            bWhole = pos < script.size() && script[pos] == L')';
            break;
        }
        // A call with an argument that is no literal, such as f("a", x), is dropped whole rather
        // than recorded with part of its arguments.
        if (bWhole) calls.push_back(call);
    }
}

}  // namespace

// Walks the text once and builds no tree: block tags cut the text, other tags just vanish, so
// "a<b>c</b>" gives "ac". Each branch moves pos forward or leaves the loop, which guarantees an
// end.
PageText ReadPageText(const std::string& bytes)
{
    const std::wstring text = Widen(bytes);
    PageText page;
    CBlockWriter writer(page.blocks);
    size_t pos = 0;
    while (pos < text.size()) {
        const wchar_t c = text[pos];
        if (c == L'&') {
            const wchar_t ref = ReadReference(text, pos);
            writer.Add(ref ? ref : text[pos++]);
            continue;
        }
        if (c != L'<') {
            writer.Add(c);
            ++pos;
            continue;
        }
        if (StartsWithAt(text, pos, L"<!--")) {
            const size_t end = text.find(L"-->", pos + 4);
            pos = end == std::wstring::npos ? text.size() : end + 3;
            continue;
        }
        const size_t end = text.find(L'>', pos);
        // An unclosed tag stops the reading, but the text gathered so far is still stored by the
        // last End call.
        if (end == std::wstring::npos) break;
        size_t nameAt = pos + 1;
        const bool bClosing = nameAt < end && text[nameAt] == L'/';
        if (bClosing) ++nameAt;
        size_t nameEnd = nameAt;
        while (nameEnd < end && (std::iswalnum(text[nameEnd]))) ++nameEnd;
        const std::wstring name = Lower(text.substr(nameAt, nameEnd - nameAt));
        pos = end + 1;
        if (bClosing) {
            if (IsBlockTag(name)) writer.End(false);
            continue;
        }
        // The content of these elements is skipped as a whole so that a '<' inside a script is not
        // read as a tag. Without a closing tag the content runs to the end of the text.
        if (name == L"script" || name == L"style" || name == L"title") {
            const std::wstring closing = L"</" + name;
            size_t close = pos;
            while (close < text.size() && !StartsWithAt(text, close, closing.c_str())) ++close;
            const std::wstring inner = text.substr(pos, close - pos);
            if (name == L"script") ReadExternalCalls(inner, page.calls);
            if (name == L"title") {
                // The title gets its own writer, so its white space is collapsed without touching
                // the block in progress.
                std::vector<PageText::Block> titleBlocks;
                CBlockWriter title(titleBlocks);
                for (size_t i = 0; i < inner.size();) {
                    const wchar_t ref = inner[i] == L'&' ? ReadReference(inner, i) : 0;
                    title.Add(ref ? ref : inner[i++]);
                }
                page.title = title.Take();
            }
            const size_t closeEnd = text.find(L'>', close);
            pos = closeEnd == std::wstring::npos ? text.size() : closeEnd + 1;
            continue;
        }
        if (IsBlockTag(name)) writer.End(IsHeadingTag(name));
    }
    // Stores text that no block tag has closed.
    writer.End(false);
    return page;
}

}  // namespace webstandin
