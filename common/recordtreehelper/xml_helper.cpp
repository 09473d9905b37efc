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

void AppendStartTag(const CRecordTree& node, const CString& tag, CString& out)
{
    out += L'<';
    out += tag;
    for (CRecordTree::AttrIterator it = node.AttrBegin(); it != node.AttrEnd(); ++it) {
        out += L' ';
        out += XmlEscape(it->first, false);
        out += L"=\"";
        out += XmlEscape(it->second, true);
        out += L'"';
    }
    out += L'>';
    for (int i = 0; i < node.GetItemCount(); ++i) {
        const RecordItem& item = node.GetItem(i);
        const CString key = XmlEscape(item.Key, false);
        out += L'<';
        out += key;
        out += L'>';
        out += XmlEscape(item.Value, false);
        out += L"</";
        out += key;
        out += L'>';
    }
}

CString ElementTag(const CRecordTree& node)
{
    CString tag = XmlEscape(node.GetName(), false);
    return tag.IsEmpty() ? CString(kUnnamedElement) : tag;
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

CString XmlEscape(const CString& text, bool bEscapeQuotes)
{
    CString out;
    out.Preallocate(text.GetLength());
    const int cch = text.GetLength();
    LPCWSTR p = text.GetString();
    for (int i = 0; i < cch; ++i) {
        switch (p[i]) {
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
            if (bEscapeQuotes) {
                out += L"&quot;";
                break;
            }
            out += p[i];
            break;
        default:
            out += p[i];
            break;
        }
    }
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
    std::vector<Open> open;
    open.push_back(Open{&tree, ElementTag(tree), 0});
    AppendStartTag(tree, open.back().tag, out);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.nextChild < top.node->GetChildCount()) {
            const CRecordTree& child = top.node->GetChild(top.nextChild++);
            open.push_back(Open{&child, ElementTag(child), 0});
            AppendStartTag(child, open.back().tag, out);
        } else {
            out += L"</";
            out += top.tag;
            out += L'>';
            open.pop_back();
        }
    }
    return out;
}
