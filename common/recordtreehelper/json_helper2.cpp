#include "recordtreehelper/json_helper2.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "utf8text.h"

#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <utility>
#include <vector>

namespace {

const wchar_t kJsonRootName[] = L"__JSONROOT__";
const wchar_t kMergedMemberName[] = L"__data__";
const wchar_t kTrueText[] = L"TRUE";
const wchar_t kFalseText[] = L"FALSE";

// Json::Reader, Json::FastWriter and Json::StyledWriter are marked deprecated in JsonCpp 1.9 in
// favour of the builder classes; they are the ones whose output the program's peers know (the
// trailing line feed, the indented layout), so they stay.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

std::string PrintJson(const Json::Value& value, BOOL bStyled)
{
    if (bStyled) {
        Json::StyledWriter writer;
        return writer.write(value);
    }
    Json::FastWriter writer;
    return writer.write(value);
}

// A parse failure of any kind is false: JsonCpp throws for text nested deeper than its limit, and
// a text too large for memory throws as well.
bool ParseJson(LPCWSTR szText, Json::Value& root)
{
    try {
        const std::string utf8 = ToUtf8(szText, szText ? static_cast<int>(std::wcslen(szText)) : 0);
        Json::Reader reader;
        return reader.parse(utf8.data(), utf8.data() + utf8.size(), root, true);
    } catch (const std::exception&) {
        return false;
    }
}

#pragma GCC diagnostic pop

// ---- writing ----

int TreeDepth(const CRecordTree& tree)
{
    int deepest = 0;
    std::vector<std::pair<const CRecordTree*, int>> pending{{&tree, 1}};
    while (!pending.empty()) {
        const CRecordTree* node = pending.back().first;
        const int depth = pending.back().second;
        pending.pop_back();
        if (depth > deepest)
            deepest = depth;
        for (int i = 0; i < node->GetChildCount(); ++i)
            pending.emplace_back(&node->GetChild(i), depth + 1);
    }
    return deepest;
}

// RecordTreeToJsonValue and RecordTreeMembersToJsonValue. For the indented form every member is an
// array, as the layout of the text depends on it. The compact form puts a member's only element in
// place of a one-element array, which prints exactly the text that unwrapping that array gives,
// without the cost of the arrays.
class JsonValueBuilder {
public:
    explicit JsonValueBuilder(bool bArrayForEveryMember) : m_arrays(bArrayForEveryMember) {}

    void Node(const CRecordTree& node, Json::Value& value)
    {
        const CString name = node.GetName();
        if (name.IsEmpty()) {
            Members(node, value);
            return;
        }
        Json::Value content;
        Members(node, content);
        Add(value, name, std::move(content));
    }

private:
    void Members(const CRecordTree& node, Json::Value& value)
    {
        for (int i = 0; i < node.GetItemCount(); ++i) {
            const RecordItem& item = node.GetItem(i);
            Add(value, item.Key, String(item.Value));
        }
        for (CRecordTree::AttrIterator it = node.AttrBegin(); it != node.AttrEnd(); ++it)
            Add(value, it->first, String(it->second));
        for (int i = 0; i < node.GetChildCount(); ++i)
            Node(node.GetChild(i), value);
    }

    Json::Value String(const CString& text)
    {
        ToUtf8(text.GetString(), text.GetLength(), m_scratch);
        return Json::Value(m_scratch.data(), m_scratch.data() + m_scratch.size());
    }

    // Elements are strings, objects or null, never arrays: an array member is one of several.
    void Add(Json::Value& value, const CString& name, Json::Value&& element)
    {
        ToUtf8(name.GetString(), name.GetLength(), m_scratch);
        if (m_arrays) {
            value[m_scratch].append(std::move(element));
            return;
        }
        // One look-up: a member that demand() adds grows the object.
        const Json::ArrayIndex before = value.isObject() ? value.size() : 0;
        Json::Value* slot = value.demand(m_scratch.data(), m_scratch.data() + m_scratch.size());
        if (value.size() != before) {
            *slot = std::move(element);
            return;
        }
        if (!slot->isArray()) {
            Json::Value several(Json::arrayValue);
            several.append(std::move(*slot));
            *slot = std::move(several);
        }
        slot->append(std::move(element));
    }

    bool m_arrays;
    std::string m_scratch;
};

int HexDigitValue(unsigned ch)
{
    if (ch >= '0' && ch <= '9')
        return static_cast<int>(ch - '0');
    if (ch >= 'a' && ch <= 'f')
        return static_cast<int>(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'F')
        return static_cast<int>(ch - 'A' + 10);
    return -1;
}

// The printer writes every character outside ASCII as a \uXXXX escape (a pair of them beyond the
// basic plane). Each such escape inside a string becomes its UTF-16 unit again; the escapes below
// U+0080 (control characters) and every other escape stay as printed. out may be in itself.
template <typename Ch>
int RestoreCharacters(const Ch* in, int cch, wchar_t* out)
{
    int written = 0;
    bool inString = false;
    for (int i = 0; i < cch;) {
        const unsigned ch = static_cast<unsigned>(in[i]);
        if (!inString || ch != '\\' || i + 1 >= cch) {
            if (ch == '"')
                inString = !inString;
            out[written++] = static_cast<wchar_t>(in[i++]);
            continue;
        }
        unsigned unit = 0;
        bool hex = in[i + 1] == 'u' && i + 5 < cch;
        for (int k = 2; hex && k < 6; ++k) {
            const int digit = HexDigitValue(static_cast<unsigned>(in[i + k]));
            hex = digit >= 0;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        if (hex && unit >= 0x80) {
            out[written++] = static_cast<wchar_t>(unit);
            i += 6;
        } else {
            out[written++] = static_cast<wchar_t>(in[i++]);  // the backslash and the character it escapes
            out[written++] = static_cast<wchar_t>(in[i++]);
        }
    }
    return written;
}

// The printed text, wide, with its characters restored. The printer's text is ASCII throughout;
// anything else goes through the system's converter first.
CString WidenAndRestoreCharacters(const std::string& text)
{
    const int cb = static_cast<int>(text.size());
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            CString wide = FromUtf8(text);
            const int cch = wide.GetLength();
            wchar_t* p = wide.GetBuffer();
            wide.ReleaseBufferSetLength(RestoreCharacters(p, cch, p));
            return wide;
        }
    }
    CString wide;
    wchar_t* p = wide.GetBuffer(cb);
    wide.ReleaseBufferSetLength(RestoreCharacters(text.data(), cb, p));
    return wide;
}

// ---- reading ----

CString RealText(double value)
{
    // Whole number, halves away from zero; printed as an integral value, so no rounding mode of
    // the formatter can change it.
    const double whole = std::round(value);
    if (whole == 0)
        return std::signbit(whole) ? CString(L"-0") : CString(L"0");
    char text[400];  // the largest double has 309 digits
    std::snprintf(text, sizeof text, "%.0f", whole);
    return CString(text);
}

// The name is taken by value and handed on: each member's name is converted once and, unless an
// array repeats it, moved into the item or child it names.
void JsonObjectToRecordTree(CRecordTree& node, const Json::Value& root, CString name);
void JsonArrayToRecordTree(CRecordTree& node, const Json::Value& root, const CString& name);
void JsonScalarToRecordItem(CRecordTree& node, const Json::Value& root, CString name);

void JsonValueToRecordTree(CRecordTree& node, const Json::Value& value, CString name)
{
    if (value.isObject())
        JsonObjectToRecordTree(node, value, std::move(name));
    else if (value.isArray())
        JsonArrayToRecordTree(node, value, name);
    else
        JsonScalarToRecordItem(node, value, std::move(name));
}

void JsonObjectToRecordTree(CRecordTree& node, const Json::Value& root, CString name)
{
    ASSERT(root.type() == Json::objectValue);
    CRecordTree& target = name == kMergedMemberName ? node : node.AddChild(std::move(name));
    for (Json::Value::const_iterator it = root.begin(); it != root.end(); ++it) {
        const char* end = nullptr;
        const char* begin = it.memberName(&end);
        JsonValueToRecordTree(target, *it, FromUtf8(begin, static_cast<size_t>(end - begin)));
    }
}

void JsonArrayToRecordTree(CRecordTree& node, const Json::Value& root, const CString& name)
{
    ASSERT(root.type() == Json::arrayValue);
    for (Json::Value::const_iterator it = root.begin(); it != root.end(); ++it)
        JsonValueToRecordTree(node, *it, name);
}

void JsonScalarToRecordItem(CRecordTree& node, const Json::Value& root, CString name)
{
    ASSERT(root.type() == Json::intValue || root.type() == Json::uintValue || root.type() == Json::realValue ||
           root.type() == Json::booleanValue || root.type() == Json::stringValue || root.type() == Json::nullValue);
    CString text;
    switch (root.type()) {
    case Json::intValue:
        text.Format(L"%I64d", static_cast<long long>(root.asLargestInt()));
        break;
    case Json::uintValue:
        text.Format(L"%I64u", static_cast<unsigned long long>(root.asLargestUInt()));
        break;
    case Json::realValue:
        text = RealText(root.asDouble());
        break;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        if (root.getString(&begin, &end))
            text = FromUtf8(begin, static_cast<size_t>(end - begin));
        break;
    }
    case Json::booleanValue:
        text = root.asBool() ? kTrueText : kFalseText;
        break;
    default:
        break;
    }
    node.AddItem(std::move(name), std::move(text));
}

HRESULT RecordTreeFromJsonValue(CRecordTree& tree, const Json::Value& root)
{
    try {
        JsonValueToRecordTree(tree, root, kJsonRootName);
        if (tree.GetName().IsEmpty() && tree.GetItemCount() == 0 && tree.GetChildCount() == 1) {
            CRecordTree only = std::move(tree.GetChild(0));
            tree = std::move(only);
        }
        if (tree.GetName().IsEmpty())
            tree.SetName(kJsonRootName);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

bool UnwrapSingleElementArrays(std::string& text)
{
    struct Open {
        char ch;
        size_t pos;
    };
    std::vector<Open> opened{{'\0', 0}};  // the sentinel
    std::vector<size_t> commas;
    std::vector<bool> removed(text.size(), false);
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (ch == '\\')
                ++i;  // the escaped character is text
            else if (ch == '"')
                inString = false;
            continue;
        }
        switch (ch) {
        case '"':
            inString = true;
            break;
        case ',':
            commas.push_back(i);
            break;
        case '[':
        case '{':
            opened.push_back(Open{ch, i});
            break;
        case '}':
        case ']': {
            const Open top = opened.back();
            if (top.ch != (ch == '}' ? '{' : '['))
                break;  // a closer that does not match is passed over
            const bool oneElement = commas.empty() || commas.back() < top.pos;
            while (!commas.empty() && commas.back() > top.pos)
                commas.pop_back();
            if (ch == ']' && oneElement) {
                removed[top.pos] = true;
                removed[i] = true;
            }
            opened.pop_back();
            break;
        }
        default:
            break;
        }
    }
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!removed[i])
            text[out++] = text[i];
    }
    text.resize(out);
    return opened.size() == 1;
}

CString RecordTreeToJson(CRecordTree& tree, BOOL bStyled)
{
    tree.SetName(CString());
    const int depth = TreeDepth(tree);
    if (depth > CRecordTree::kMaxConvertDepth) {
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"RecordTreeToJson: tree nested %d deep, at most %d printed",
                  depth, CRecordTree::kMaxConvertDepth);
        return CString();
    }
    try {
        std::string text;
        {
            Json::Value value;
            JsonValueBuilder(bStyled != FALSE).Node(tree, value);
            text = PrintJson(value, bStyled);
        }
        // The compact text holds no one-element arrays to unwrap.
        if (bStyled && !UnwrapSingleElementArrays(text))
            text.clear();
        return WidenAndRestoreCharacters(text);
    } catch (const std::exception&) {
        ASSERT(!L"RecordTreeToJson: out of memory");
        return CString();
    }
}

HRESULT RecordTreeFromJson(CRecordTree& tree, LPCWSTR strSrc)
{
    HRESULT hr = E_FAIL;
    bool bRet = false;
    Json::Value root;
    ASSERT(!IsStrEmpty(strSrc));
    bRet = ParseJson(strSrc, root);
    ERROR_CHECK_BOOLEX(bRet, E_FAIL);
    hr = RecordTreeFromJsonValue(tree, root);
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}
