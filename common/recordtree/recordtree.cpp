#include "recordtree/recordtree.h"

#include "errorcheck/errorcheck.h"

#include <cwchar>
#include <utility>

namespace {

inline wchar_t FoldAsciiLetter(wchar_t ch)
{
    return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
}

// Equal when only the 26 ASCII letters differ in case; every other code unit must match.
bool EqualsFoldingAscii(const CString& text, LPCWSTR szOther, int cchOther)
{
    if (text.GetLength() != cchOther)
        return false;
    LPCWSTR p = text.GetString();
    for (int i = 0; i < cchOther; ++i) {
        if (FoldAsciiLetter(p[i]) != FoldAsciiLetter(szOther[i]))
            return false;
    }
    return true;
}

int Length(LPCWSTR sz) { return sz ? static_cast<int>(std::wcslen(sz)) : 0; }

// What a wrong index reads and writes instead of memory that is not there. One per thread, blanked
// on every use.
RecordItem& ScratchItem()
{
    static thread_local RecordItem s_item;
    s_item = RecordItem();
    return s_item;
}

CRecordTree& ScratchNode()
{
    static thread_local CRecordTree s_node(L"");
    s_node.Clear();
    return s_node;
}

template <typename T>
T& ElementAt(std::vector<T>& list, int index, T& (*scratch)())
{
    if (index < 0 || index >= static_cast<int>(list.size())) {
        ASSERT(index >= 0 && index < static_cast<int>(list.size()));
        return scratch();
    }
    return list[static_cast<size_t>(index)];
}

}  // namespace

bool CRecordTree::AttrNameLess::operator()(const CString& a, const CString& b) const
{
    const int cchA = a.GetLength();
    const int cchB = b.GetLength();
    const int cch = cchA < cchB ? cchA : cchB;
    // wchar_t is an unsigned 16-bit unit here, so this is code-unit order.
    const int order = std::wmemcmp(a.GetString(), b.GetString(), static_cast<size_t>(cch));
    return order < 0 || (order == 0 && cchA < cchB);
}

CRecordTree::CRecordTree(CString name) : m_name(std::move(name)) {}

CRecordTree::CRecordTree(const CRecordTree& other, NoChildren)
    : m_name(other.m_name), m_attrs(other.m_attrs), m_items(other.m_items)
{
}

CRecordTree::CRecordTree(const CRecordTree& other) : CRecordTree(other, NoChildren())
{
    CopyChildrenOf(other);
}

CRecordTree& CRecordTree::operator=(const CRecordTree& other)
{
    // Copy first: other may be a node inside this tree.
    CRecordTree copy(other);
    *this = std::move(copy);
    return *this;
}

CRecordTree& CRecordTree::operator=(CRecordTree&& other) noexcept
{
    if (this != &other) {
        m_name = std::move(other.m_name);
        m_attrs = std::move(other.m_attrs);
        m_items = std::move(other.m_items);
        std::vector<CRecordTree> old;
        old.swap(m_children);
        m_children = std::move(other.m_children);
        ReleaseChildren(old);
    }
    return *this;
}

CRecordTree::~CRecordTree()
{
    ReleaseChildren(m_children);
}

// One level at a time from a work list, so that the depth of the source never becomes depth of
// the stack.
void CRecordTree::CopyChildrenOf(const CRecordTree& source)
{
    std::vector<std::pair<const CRecordTree*, CRecordTree*>> pending;
    pending.emplace_back(&source, this);
    while (!pending.empty()) {
        const CRecordTree* from = pending.back().first;
        CRecordTree* to = pending.back().second;
        pending.pop_back();
        // Reserved in full, so the addresses handed to the work list stay put.
        to->m_children.reserve(from->m_children.size());
        for (const CRecordTree& child : from->m_children) {
            to->m_children.push_back(CRecordTree(child, NoChildren()));
            pending.emplace_back(&child, &to->m_children.back());
        }
    }
}

// Frees a subtree without recursion: each node's children are moved to a work list before the
// node goes, so every destructor that runs meets a node without children.
void CRecordTree::ReleaseChildren(std::vector<CRecordTree>& children)
{
    if (children.empty())
        return;
    std::vector<CRecordTree> pending;
    pending.swap(children);
    while (!pending.empty()) {
        std::vector<CRecordTree> grandchildren;
        grandchildren.swap(pending.back().m_children);
        pending.pop_back();
        for (CRecordTree& child : grandchildren)
            pending.push_back(std::move(child));
    }
}

void CRecordTree::Clear()
{
    m_name.Empty();
    m_attrs.clear();
    m_items.clear();
    ReleaseChildren(m_children);
}

bool CRecordTree::IsEmpty() const
{
    return m_name.IsEmpty() && m_attrs.empty() && m_items.empty() && m_children.empty();
}

void CRecordTree::SetAttr(CString name, CString value)
{
    m_attrs.insert_or_assign(std::move(name), std::move(value));
}

CString CRecordTree::GetAttr(LPCWSTR szName) const
{
    const AttrIterator found = m_attrs.find(CString(szName));
    return found != m_attrs.end() ? found->second : CString();
}

void CRecordTree::GetAttrs(std::vector<RecordItem>& vtAttrs) const
{
    ASSERT(vtAttrs.empty());
    for (const auto& attr : m_attrs)
        vtAttrs.push_back(RecordItem{attr.first, attr.second});
}

void CRecordTree::AddItem(CString key, CString value)
{
    m_items.push_back(RecordItem{std::move(key), std::move(value)});
}

RecordItem& CRecordTree::GetItem(int index)
{
    return ElementAt(m_items, index, ScratchItem);
}

const RecordItem& CRecordTree::GetItem(int index) const
{
    return const_cast<CRecordTree*>(this)->GetItem(index);
}

CString CRecordTree::GetValue(LPCWSTR szKey) const
{
    const int cchKey = Length(szKey);
    for (const RecordItem& item : m_items) {
        if (EqualsFoldingAscii(item.Key, szKey, cchKey))
            return item.Value;
    }
    return CString();
}

CRecordTree& CRecordTree::AddChild(CString name)
{
    m_children.push_back(CRecordTree(std::move(name)));
    return m_children.back();
}

CRecordTree& CRecordTree::GetChild(int index)
{
    return ElementAt(m_children, index, ScratchNode);
}

const CRecordTree& CRecordTree::GetChild(int index) const
{
    return const_cast<CRecordTree*>(this)->GetChild(index);
}

CRecordTree* CRecordTree::FindChild(LPCWSTR szName)
{
    const int cchName = Length(szName);
    for (CRecordTree& child : m_children) {
        if (EqualsFoldingAscii(child.m_name, szName, cchName))
            return &child;
    }
    return nullptr;
}

const CRecordTree* CRecordTree::FindChild(LPCWSTR szName) const
{
    return const_cast<CRecordTree*>(this)->FindChild(szName);
}
