#include "skingui/drawer/vformatdrawer.h"

#include "errorcheck/errorcheck.h"

#include <cwchar>
#include <cwctype>

namespace SKINGUI {

namespace {

const size_t npos = std::wstring::npos;
const COLORREF kLinkColor = 0xFF0000;  // a COLORREF: pure blue

// U+0082..U+0087 stand for the characters that mark-up itself uses.
std::wstring Unescape(std::wstring text)
{
    static const wchar_t kPlain[] = L"<>/'=\\";
    for (wchar_t& ch : text) {
        if (ch >= 0x82 && ch <= 0x87)
            ch = kPlain[ch - 0x82];
    }
    return text;
}

// A number of the mark-up: with "0x" anywhere, hexadecimal RRGGBB from its start, turned into a
// COLORREF (red and blue exchanged, 24 bits); otherwise the leading decimal digits (0 for none).
int ParseNumber(const std::wstring& value)
{
    if (value.find(L"0x") != npos) {
        const unsigned long rgb = std::wcstoul(value.c_str(), nullptr, 16);
        return static_cast<int>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    }
    return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
}

bool IsName(const std::wstring& name, const wchar_t* szExpected) { return ::_wcsicmp(name.c_str(), szExpected) == 0; }

// Reads the attributes name='value' of a tag's attribute text in order. Each attribute gives its
// name and its value, or no value when its "=" or either quote is missing; the caller decides
// whether to go on.
class AttributeReader {
public:
    explicit AttributeReader(std::wstring text) : m_text(std::move(text)) {}

    // false at the end of the text.
    bool Next(std::wstring& name, std::wstring& value, bool& bHasValue)
    {
        if (m_pos >= m_text.size())
            return false;
        const size_t eq = m_text.find(L'=', m_pos);
        name = m_text.substr(m_pos, eq == npos ? npos : eq - m_pos);
        value.clear();
        bHasValue = false;
        const size_t open = eq == npos ? npos : m_text.find(L'\'', eq + 1);
        const size_t close = open == npos ? npos : m_text.find(L'\'', open + 1);
        if (close == npos) {
            m_pos = m_text.size();
            return true;
        }
        value = m_text.substr(open + 1, close - open - 1);
        bHasValue = true;
        m_pos = close + 1;
        while (m_pos < m_text.size() && m_text[m_pos] == L' ')
            ++m_pos;
        return true;
    }

private:
    std::wstring m_text;
    size_t m_pos = 0;
};

// The attribute text of a tag starting at p: from after the first blank after p up to (not
// including) the end mark found from p, or empty when the blank lies beyond it.
std::wstring AttributeText(const std::wstring& text, size_t p, size_t nEnd)
{
    const size_t blank = text.find(L' ', p);
    return blank < nEnd ? text.substr(blank + 1, nEnd - blank - 1) : std::wstring();
}

}  // namespace

template <class TPage>
VSimpleHTMLPolicy<TPage>::VSimpleHTMLPolicy() : m_hHandCursor(::LoadCursorW(nullptr, IDC_HAND))
{
}

template <class TPage>
void VSimpleHTMLPolicy<TPage>::ClearStyles()
{
    m_mapStyles.clear();
    m_nUnderlined = -1;
}

template <class TPage>
HWND VSimpleHTMLPolicy<TPage>::SetNotifyWindow(HWND hWnd)
{
    HWND hOld = m_hWndNotify;
    m_hWndNotify = hWnd;
    return hOld;
}

template <class TPage>
void VSimpleHTMLPolicy<TPage>::Parse(LPCWSTR szText)
{
    const std::wstring text(szText != nullptr ? szText : L"");
    for (size_t p = 0; p < text.size(); ++p) {
        if (text[p] != L'<') {
            // A plain run up to the next "<".
            const size_t lt = text.find(L'<', p);
            const size_t nEnd = lt == npos ? text.size() : lt;
            m_pPage->AddText(Unescape(text.substr(p, nEnd - p)).c_str());
            p = nEnd - 1;
            continue;
        }
        const size_t blank = text.find(L' ', p);
        const std::wstring name = blank == npos ? std::wstring() : text.substr(p + 1, blank - p - 1);
        size_t next = p;  // anything else: only the "<" is dropped
        if (IsName(name, L"font"))
            next = ReadFont(text, p, false);
        else if (IsName(name, L"a"))
            next = ReadFont(text, p, true);
        else if (IsName(name, L"img"))
            next = ReadImage(text, p);
        if (next == npos)
            return;  // a tag that cannot be completed ends the text
        p = next;
    }
}

// <font ...>text<...> and <a ...>text<...>; the position of the ">" that ends the tag after the
// text, npos when the tag cannot be completed.
template <class TPage>
size_t VSimpleHTMLPolicy<TPage>::ReadFont(const std::wstring& text, size_t p, bool bLink)
{
    const size_t gt = text.find(L'>', p);
    if (gt == npos)
        return npos;

    std::wstring strName;
    int nColor = VSP_NOTSET, nSize = VSP_NOTSET, nBold = VSP_NOTSET, nItalic = VSP_NOTSET, nUnderline = VSP_NOTSET;
    AttributeReader attributes(AttributeText(text, p, gt));
    std::wstring name, value;
    bool bHasValue = false;
    while (attributes.Next(name, value, bHasValue)) {
        int* pnNumber = nullptr;
        if (IsName(name, L"name")) {
            strName = Unescape(value);
        } else if (bLink) {
            break;
        } else if (IsName(name, L"color")) {
            pnNumber = &nColor;
        } else if (IsName(name, L"size")) {
            pnNumber = &nSize;
        } else if (IsName(name, L"bold")) {
            pnNumber = &nBold;
        } else if (IsName(name, L"italic")) {
            pnNumber = &nItalic;
        } else if (IsName(name, L"underline")) {
            pnNumber = &nUnderline;
        } else {
            break;
        }
        if (pnNumber != nullptr)
            *pnNumber = bHasValue ? ParseNumber(value) : -1;
        if (!bHasValue)
            break;
    }

    // The text reaches the next "<"; without one the text is shown and the tag cannot be completed.
    const size_t lt = text.find(L'<', gt + 1);
    const std::wstring spanText = Unescape(text.substr(gt + 1, lt == npos ? npos : lt - gt - 1));
    int nSpan = -1;
    if (bLink) {
        nSpan = m_pPage->AddText(spanText.c_str(), kLinkColor);
        m_mapStyles[nSpan] = {VSTYLE_LINK, strName.c_str()};
    } else {
        nSpan = m_pPage->AddText(spanText.c_str(), static_cast<COLORREF>(nColor), nSize, nBold, nItalic, nUnderline);
        if (!strName.empty())
            m_mapStyles[nSpan] = {0, strName.c_str()};
    }
    return lt == npos ? npos : text.find(L'>', lt);
}

// <img .../>; the position of the ">" of "/>", npos when there is none.
template <class TPage>
size_t VSimpleHTMLPolicy<TPage>::ReadImage(const std::wstring& text, size_t p)
{
    const size_t end = text.find(L"/>", p);
    if (end == npos)
        return npos;

    std::wstring strName, strSource;
    int nImageListIndex = -1;
    AttributeReader attributes(AttributeText(text, p, end));
    std::wstring name, value;
    bool bHasValue = false;
    while (attributes.Next(name, value, bHasValue)) {
        if (IsName(name, L"name"))
            strName = Unescape(value);
        else if (IsName(name, L"srcid"))
            strSource = value;
        else if (IsName(name, L"index"))
            nImageListIndex = bHasValue ? ParseNumber(value) : -1;
        else
            break;
        if (!bHasValue)
            break;
    }

    const ATL::CStringW strImage(strSource.c_str());
    ASSERT(!strImage.IsEmpty());
    if (nImageListIndex == -1)
        VImageListContainer::Instance().GetBitmap(strSource.c_str(), strSource, nImageListIndex);
    if (nImageListIndex == -1) {
        ASSERT(nImageListIndex != -1);
        return end + 1;
    }
    const int nSpan = m_pPage->AddImage(strSource.c_str(), nImageListIndex);
    if (!strName.empty())
        m_mapStyles[nSpan] = {0, strName.c_str()};
    return end + 1;
}

template <class TPage>
int VSimpleHTMLPolicy<TPage>::LinkHitTest(POINT pt, int* pnSpan, ATL::CStringW* pstrName) const
{
    int nSpan = -1;
    RECT rcItem = {};
    const int nType = m_pPage->HitTest(pt.x, pt.y, &nSpan, &rcItem);
    if (nType == 0)
        return 0;
    if (pnSpan != nullptr)
        *pnSpan = nSpan;
    auto it = m_mapStyles.find(nSpan);
    if (it == m_mapStyles.end())
        return nType;
    if (pstrName != nullptr)
        *pstrName = it->second.strName;
    return it->second.nFlags == VSTYLE_LINK ? VSTYLE_LINK : nType;
}

template <class TPage>
void VSimpleHTMLPolicy<TPage>::Underline(int nSpan, int bUnderline)
{
    m_pPage->ModifyTextSpan(nSpan, nullptr, VSP_NOTSET, VSP_NOTSET, VSP_NOTSET, VSP_NOTSET, bUnderline);
}

template <class TPage>
LRESULT VSimpleHTMLPolicy<TPage>::OnMouseMove(POINT pt, WPARAM)
{
    int nSpan = -1;
    if (LinkHitTest(pt, &nSpan) == VSTYLE_LINK) {
        HCURSOR hReplaced = ::SetCursor(m_hHandCursor);
        if (m_hSavedCursor == nullptr && hReplaced != m_hHandCursor)
            m_hSavedCursor = hReplaced;
        // Straight from one link onto another: the first one loses its underline.
        if (m_nUnderlined != -1 && m_nUnderlined != nSpan)
            Underline(m_nUnderlined, 0);
        Underline(nSpan, 1);
        m_nUnderlined = nSpan;
        return 3;
    }
    if (m_hSavedCursor == nullptr && m_nUnderlined == -1)
        return 0;
    if (m_hSavedCursor != nullptr)
        ::SetCursor(m_hSavedCursor);
    m_hSavedCursor = nullptr;
    if (m_nUnderlined != -1) {
        Underline(m_nUnderlined, 0);
        m_nUnderlined = -1;
    }
    return 3;
}

template <class TPage>
LRESULT VSimpleHTMLPolicy<TPage>::OnLButtonDown(POINT, WPARAM)
{
    return m_hWndNotify != nullptr ? 1 : 0;
}

template <class TPage>
LRESULT VSimpleHTMLPolicy<TPage>::OnLButtonUp(POINT pt, WPARAM wParam)
{
    if (m_hWndNotify == nullptr)
        return 0;
    // A copy: the window may set a new text while it handles the click.
    ATL::CStringW strName;
    if (LinkHitTest(pt, nullptr, &strName) != VSTYLE_LINK)
        return 0;
    ::SendMessageW(m_hWndNotify, VFM_LINKCLICKED, wParam, reinterpret_cast<LPARAM>(strName.GetString()));
    return 1;
}

template class VSimpleHTMLPolicy<VStreamPage<0>>;
template class VSimpleHTMLPolicy<VStreamPage<1>>;

}  // namespace SKINGUI
