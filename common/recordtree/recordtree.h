// The record tree: the one in-memory form of structured records (web requests and replies, the
// data handed to embedded pages, small XML files). A node has a name, attributes, an ordered list
// of key/value items and an ordered list of child nodes; every value is text.
//
// - Attribute names are exact: A and a are two attributes, kept in code-unit order (A first).
// - Item keys and child names are looked up with only the ASCII letters folded (É is not é); the
//   first match in list order wins, and a missing key reads as the empty text.
// - Children live by value in a growable list: a reference from AddChild, GetChild or FindChild
//   stays valid only until the next AddChild on the same parent, or until the parent is cleared,
//   assigned or destroyed.
// - Copies are deep and independent. Copying and destroying walk the tree without recursion, so a
//   tree of any depth can be copied and freed on a thread with a small stack.
//
// No locking: a tree is used by one thread at a time.
#pragma once

#include <atlstr.h>

#include <map>
#include <vector>

struct RecordItem {
    CString Key;
    CString Value;
};

class CRecordTree {
public:
    // The deepest nesting the JSON and XML forms read, and the JSON form writes: JsonCpp's reader
    // refuses deeper text, and both libraries recurse once per level. At this depth a conversion
    // takes up to half a MiB of stack, so conversions belong on threads with the default 1 MiB.
    static constexpr int kMaxConvertDepth = 1000;

    // Attribute names in code-unit order (embedded zeros included).
    struct AttrNameLess {
        bool operator()(const CString& a, const CString& b) const;
    };
    typedef std::map<CString, CString, AttrNameLess> AttrMap;
    typedef AttrMap::const_iterator AttrIterator;

    explicit CRecordTree(CString name);
    CRecordTree(const CRecordTree& other);
    CRecordTree(CRecordTree&& other) noexcept = default;
    CRecordTree& operator=(const CRecordTree& other);
    CRecordTree& operator=(CRecordTree&& other) noexcept;
    ~CRecordTree();

    void SetName(CString name) { m_name = std::move(name); }
    CString GetName() const { return m_name; }
    // Name, attributes, items and children all go.
    void Clear();
    // No name, no attributes, no items, no children.
    bool IsEmpty() const;

    // Attributes (exact names).
    void SetAttr(CString name, CString value);
    CString GetAttr(LPCWSTR szName) const;  // empty when absent
    // Appends one item per attribute, in name order. vtAttrs is expected empty; when it is not,
    // that is logged and the attributes go after what is there.
    void GetAttrs(std::vector<RecordItem>& vtAttrs) const;
    AttrIterator AttrBegin() const { return m_attrs.begin(); }
    AttrIterator AttrEnd() const { return m_attrs.end(); }

    // Items (ordered; duplicate and empty keys allowed).
    void AddItem(CString key, CString value);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // index must lie below GetItemCount(); a wrong one is logged and gives a blank scratch item.
    RecordItem& GetItem(int index);
    const RecordItem& GetItem(int index) const;
    RecordItem& operator[](int index) { return GetItem(index); }
    const RecordItem& operator[](int index) const { return GetItem(index); }
    // The value of the first item whose key matches with ASCII letters folded; empty when none.
    CString GetValue(LPCWSTR szKey) const;
    CString operator[](LPCWSTR szKey) const { return GetValue(szKey); }

    // Children (ordered, held by value).
    CRecordTree& AddChild(CString name);
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    // index must lie below GetChildCount(); a wrong one is logged and gives a blank scratch node.
    CRecordTree& GetChild(int index);
    const CRecordTree& GetChild(int index) const;
    // The first child whose name matches with ASCII letters folded; null when none.
    CRecordTree* FindChild(LPCWSTR szName);
    const CRecordTree* FindChild(LPCWSTR szName) const;

private:
    struct NoChildren {};
    CRecordTree(const CRecordTree& other, NoChildren);
    void CopyChildrenOf(const CRecordTree& source);
    static void ReleaseChildren(std::vector<CRecordTree>& children);

    CString m_name;
    AttrMap m_attrs;
    std::vector<RecordItem> m_items;
    std::vector<CRecordTree> m_children;
};
