#include "recordtreehelper/xml_helper.h"

#include "errorcheck/errorcheck.h"
#include "utf8text.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

const wchar_t kXmlDeclaration[] = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
const wchar_t kUnnamedElement[] = L"__JSONROOT__";
// The text handed to TinyXML is always the UTF-8 form of the caller's wide text, whatever its
// declaration says: letting the declaration (or its absence) pick TinyXML's single-byte mode would
// turn a character reference such as &#12354; into one wrong byte.
constexpr TiXmlEncoding kEncoding = TIXML_ENCODING_UTF8;

CString Wide(const std::string& utf8) { return FromUtf8(utf8); }

// ---- measuring the nesting before TinyXML parses ----

// TinyXML's own character rules (protected in its base class), so that the measurement reads every
// byte exactly as the parser will.
class TinyXmlRules : public TiXmlBase {
public:
    using TiXmlBase::IsAlpha;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

enum class NodeKind { None, Declaration, Comment, Cdata, Unknown, Element };

// TiXmlNode::Identify, without making the node.
NodeKind Identify(const char* p, TiXmlEncoding encoding)
{
    p = TinyXmlRules::SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<')
        return NodeKind::None;
    if (TinyXmlRules::StringEqual(p, "<?xml", true, encoding))
        return NodeKind::Declaration;
    if (TinyXmlRules::StringEqual(p, "<!--", false, encoding))
        return NodeKind::Comment;
    if (TinyXmlRules::StringEqual(p, "<![CDATA[", false, encoding))
        return NodeKind::Cdata;
    if (TinyXmlRules::StringEqual(p, "<!", false, encoding))
        return NodeKind::Unknown;
    if (TinyXmlRules::IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')
        return NodeKind::Element;
    return NodeKind::Unknown;
}

// A node that cannot hold elements, parsed by TinyXML's own code for that node.
const char* SkipLeafNode(NodeKind kind, const char* p, TiXmlEncoding encoding)
{
    switch (kind) {
    case NodeKind::Declaration: {
        TiXmlDeclaration declaration;
        return declaration.Parse(p, nullptr, encoding);
    }
    case NodeKind::Comment: {
        TiXmlComment comment;
        return comment.Parse(p, nullptr, encoding);
    }
    case NodeKind::Cdata: {
        TiXmlText text("");
        text.SetCDATA(true);
        return text.Parse(p, nullptr, encoding);
    }
    default: {
        TiXmlUnknown unknown;
        return unknown.Parse(p, nullptr, encoding);
    }
    }
}

// The start tag of TiXmlElement::Parse: name and attributes. Null where TinyXML reports an error.
// (TinyXML also refuses a repeated attribute; going on past one only measures more than it parses.)
const char* SkipStartTag(const char* p, TiXmlEncoding encoding, std::string* pName, bool* pbHasContent,
                         int* pnAttributes)
{
    *pnAttributes = 0;
    p = TinyXmlRules::SkipWhiteSpace(p, encoding);
    if (!p || *p != '<')
        return nullptr;
    p = TinyXmlRules::SkipWhiteSpace(p + 1, encoding);
    p = TinyXmlRules::ReadName(p, pName, encoding);
    while (p && *p) {
        p = TinyXmlRules::SkipWhiteSpace(p, encoding);
        if (!p || !*p)
            return nullptr;
        if (*p == '/') {
            *pbHasContent = false;
            return p[1] == '>' ? p + 2 : nullptr;
        }
        if (*p == '>') {
            *pbHasContent = true;
            return p + 1;
        }
        TiXmlAttribute attribute;
        p = attribute.Parse(p, nullptr, encoding);
        ++*pnAttributes;
    }
    return nullptr;
}

// TiXmlDocument::Parse with TiXmlElement::Parse and ReadValue unrolled into one loop: the stack of
// open element names replaces the parser's recursion.
class XmlMeter {
public:
    XmlMeter(const char* psz, int nLimit) : m_p(psz), m_limit(nLimit) {}

    XmlShape Run()
    {
        if (!m_p || !*m_p)
            return m_shape;
        const char* p = TinyXmlRules::SkipWhiteSpace(m_p, kEncoding);
        while (p && *p && m_shape.nDepth <= m_limit) {
            const NodeKind kind = Identify(p, kEncoding);
            if (kind == NodeKind::None)
                break;
            p = kind == NodeKind::Element ? SkipElement(p) : SkipLeafNode(kind, p, kEncoding);
            p = TinyXmlRules::SkipWhiteSpace(p, kEncoding);
        }
        return m_shape;
    }

private:
    // An element at the top level with everything inside it. Null where TinyXML stops.
    const char* SkipElement(const char* p)
    {
        std::vector<std::string> open;
        for (;;) {
            // p is at the start tag of an element inside the innermost open one (or at the top):
            // TinyXML is now one level deeper.
            const int depth = static_cast<int>(open.size()) + 1;
            if (depth > m_shape.nDepth)
                m_shape.nDepth = depth;
            if (depth > m_limit)
                return nullptr;
            std::string name;
            bool hasContent = false;
            int attributes = 0;
            p = SkipStartTag(p, kEncoding, &name, &hasContent, &attributes);
            if (attributes > m_shape.nMostAttributes)
                m_shape.nMostAttributes = attributes;
            if (!p)
                return nullptr;
            if (hasContent) {
                open.push_back("</" + name);
            } else if (open.empty()) {
                return p;
            }
            // The content of the innermost open element, up to a child element's start tag.
            p = SkipContent(p, open);
            if (!p || open.empty())
                return p;
        }
    }

    // TiXmlElement::ReadValue and the end-tag check after it, for as many levels as end here.
    // Returns at the '<' of a child element (open unchanged), after the end tag that closes the
    // outermost open element (open empty), or null where TinyXML stops.
    const char* SkipContent(const char* p, std::vector<std::string>& open) const
    {
        const char* withWhiteSpace = p;
        p = TinyXmlRules::SkipWhiteSpace(p, kEncoding);
        while (p && *p) {
            if (*p != '<') {
                TiXmlText text("");
                p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, kEncoding);
            } else if (TinyXmlRules::StringEqual(p, "</", false, kEncoding)) {
                const std::string& endTag = open.back();
                if (!TinyXmlRules::StringEqual(p, endTag.c_str(), false, kEncoding))
                    return nullptr;
                p = TinyXmlRules::SkipWhiteSpace(p + endTag.size(), kEncoding);
                if (!p || *p != '>')
                    return nullptr;
                ++p;
                open.pop_back();
                if (open.empty())
                    return p;
            } else {
                const NodeKind kind = Identify(p, kEncoding);
                if (kind == NodeKind::Element)
                    return p;
                p = SkipLeafNode(kind, p, kEncoding);
            }
            withWhiteSpace = p;
            p = TinyXmlRules::SkipWhiteSpace(p, kEncoding);
        }
        return nullptr;
    }

    const char* m_p;
    int m_limit;
    XmlShape m_shape = {0, 0};
};

// ---- writing ----

constexpr UINT kNoCodePoint = 0xFFFFFFFF;  // a surrogate without its other half

// The code point at p[i] and the code units it takes (a pair or one).
UINT CodePointAt(LPCWSTR p, int i, int cch, int* pnUnits)
{
    const UINT c = p[i];
    *pnUnits = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < cch && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
        *pnUnits = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
    }
    return c >= 0xD800 && c <= 0xDFFF ? kNoCodePoint : c;
}

// XML 1.0's Char: tab, line feed, carriage return and everything from the blank on, except the
// surrogates (only pairs stand for characters) and U+FFFE and U+FFFF.
bool IsXmlChar(UINT c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// XML 1.0's NameStartChar and NameChar (fifth edition).
bool IsNameStartChar(UINT c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(UINT c)
{
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A name that XML can carry as an element or attribute name. Not one starting with ':' either:
// under XML namespaces the colon only separates a prefix, and TinyXML reads no such name. Nor one
// starting with U+FEFF: TinyXML skips a byte-order mark wherever it skips white space, so such a
// name would read back without it.
bool IsXmlName(const CString& name)
{
    const int cch = name.GetLength();
    LPCWSTR p = name.GetString();
    for (int i = 0, nUnits = 0; i < cch; i += nUnits) {
        const UINT c = CodePointAt(p, i, cch, &nUnits);
        if (i == 0 ? (c == ':' || c == 0xFEFF || !IsNameStartChar(c)) : !IsNameChar(c))
            return false;
    }
    return cch > 0;
}

// Escapes the text and counts the characters left out.
CString Escaped(const CString& text, bool bAttribute, int& nDropped)
{
    int nHere = 0;
    CString out = XmlEscape(text, bAttribute, &nHere);
    nDropped += nHere;
    return out;
}

HRESULT AppendStartTag(const CRecordTree& node, const CString& tag, CString& out, int& nDropped)
{
    HRESULT hr = S_OK;
    out += L'<';
    out += tag;
    for (CRecordTree::AttrIterator it = node.AttrBegin(); it != node.AttrEnd(); ++it) {
        const CString& strName = it->first;
        ERROR_CHECK_BOOLEX(IsXmlName(strName), E_INVALIDARG);
        out += L' ';
        out += XmlEscape(strName, false);
        out += L"=\"";
        out += Escaped(it->second, true, nDropped);
        out += L'"';
    }
    out += L'>';
    for (int i = 0; i < node.GetItemCount(); ++i) {
        const RecordItem& item = node.GetItem(i);
        ERROR_CHECK_BOOLEX(IsXmlName(item.Key), E_INVALIDARG);
        const CString key = XmlEscape(item.Key, false);
        out += L'<';
        out += key;
        out += L'>';
        out += Escaped(item.Value, false, nDropped);
        out += L"</";
        out += key;
        out += L'>';
    }
Exit0:
    return hr;
}

// The element name of a node; E_INVALIDARG (logged) for a name that XML cannot carry.
HRESULT ElementTag(const CRecordTree& node, CString& tag)
{
    HRESULT hr = S_OK;
    const CString strName = node.GetName();
    ERROR_CHECK_BOOLEX(strName.IsEmpty() || IsXmlName(strName), E_INVALIDARG);
    tag = XmlEscape(strName, false);
    if (tag.IsEmpty())
        tag = kUnnamedElement;
Exit0:
    return hr;
}

HRESULT AppendElementStart(const CRecordTree& node, CString& tag, CString& out, int& nDropped)
{
    HRESULT hr = ElementTag(node, tag);
    return SUCCEEDED(hr) ? AppendStartTag(node, tag, out, nDropped) : hr;
}

}  // namespace

XmlShape MeasureXml(const char* pszUtf8, int nDepthLimit)
{
    return XmlMeter(pszUtf8, nDepthLimit).Run();
}

void WalkXmlElement(const TiXmlElement* pElement, CRecordTree& node)
{
    node.SetName(Wide(pElement->ValueStr()));
    for (const TiXmlAttribute* attr = pElement->FirstAttribute(); attr; attr = attr->Next())
        node.SetAttr(Wide(attr->NameTStr()), Wide(attr->ValueStr()));
    for (const TiXmlElement* child = pElement->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const TiXmlNode* first = child->FirstChild();
        const TiXmlText* text = first ? first->ToText() : nullptr;
        if (text)
            node.AddItem(Wide(child->ValueStr()), Wide(text->ValueStr()));
        else
            WalkXmlElement(child, node.AddChild(CString()));
    }
}

HRESULT RecordTreeFromXml(CRecordTree& tree, LPCWSTR szXml)
{
    HRESULT hr = E_FAIL;
    bool bRet = false;
    const TiXmlElement* pXml = nullptr;
    TiXmlDocument document;
    std::string utf8;
    try {
        utf8 = ToUtf8(szXml, szXml ? static_cast<int>(wcslen(szXml)) : 0);
        // TinyXML has no limits of its own: a deeper text would overflow the stack instead of
        // failing, and thousands of attributes would keep the caller waiting for minutes.
        const XmlShape shape = MeasureXml(utf8.c_str(), CRecordTree::kMaxConvertDepth);
        bRet = shape.nDepth <= CRecordTree::kMaxConvertDepth && shape.nMostAttributes <= kMaxXmlAttributes;
        if (bRet) {
            document.Parse(utf8.c_str(), nullptr, kEncoding);
            bRet = !document.Error();
        }
    } catch (const std::exception&) {  // a text too large for memory
        bRet = false;
    }
    ERROR_CHECK_BOOLEX(bRet, E_FAIL);
    pXml = document.RootElement();
    ERROR_CHECK_BOOLEX(pXml, E_FAIL);
    try {
        WalkXmlElement(pXml, tree);
    } catch (const std::exception&) {  // out of memory: the tree may be partly filled
        ERROR_CHECK_BOOLEX(!L"RecordTreeFromXml: out of memory", E_FAIL);
    }
    hr = S_OK;
Exit0:
    return hr;
}

CString XmlEscape(const CString& text, bool bEscapeQuotes, int* pnDropped)
{
    CString out;
    out.Preallocate(text.GetLength());
    const int cch = text.GetLength();
    LPCWSTR p = text.GetString();
    int nDropped = 0;
    for (int i = 0, nUnits = 0; i < cch; i += nUnits) {
        const UINT c = CodePointAt(p, i, cch, &nUnits);
        if (!IsXmlChar(c)) {
            ++nDropped;
            continue;
        }
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += bEscapeQuotes ? L"&quot;" : L"\"";
            break;
        // An attribute value's tab, line feed and carriage return become blanks when a parser
        // reads them raw: as character references they survive.
        case L'\t':
            out += bEscapeQuotes ? L"&#9;" : L"\t";
            break;
        case L'\n':
            out += bEscapeQuotes ? L"&#10;" : L"\n";
            break;
        case L'\r':
            out += bEscapeQuotes ? L"&#13;" : L"\r";
            break;
        default:
            out.Append(p + i, nUnits);
            break;
        }
    }
    if (pnDropped)
        *pnDropped = nDropped;
    return out;
}

// Depth-first with a stack of open elements, so that no tree is too deep to write.
CString RecordTreeToXml(const CRecordTree& tree)
{
    struct Open {
        const CRecordTree* node;
        CString tag;
        int nextChild;
    };
    CString out(kXmlDeclaration);
    int nDropped = 0;
    std::vector<Open> open;
    open.push_back(Open{&tree, CString(), 0});
    if (FAILED(AppendElementStart(tree, open.back().tag, out, nDropped)))
        return CString();
    while (!open.empty()) {
        Open& top = open.back();
        if (top.nextChild < top.node->GetChildCount()) {
            const CRecordTree& child = top.node->GetChild(top.nextChild++);
            open.push_back(Open{&child, CString(), 0});
            if (FAILED(AppendElementStart(child, open.back().tag, out, nDropped)))
                return CString();
        } else {
            out += L"</";
            out += top.tag;
            out += L'>';
            open.pop_back();
        }
    }
    if (nDropped > 0) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"RecordTreeToXml: %d characters that XML does not allow left out",
                  nDropped);
    }
    return out;
}
