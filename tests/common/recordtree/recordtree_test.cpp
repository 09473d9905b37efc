/*
 * Checks the record tree through its public calls: a named node with attributes, ordered items and
 * child nodes. Items and children are looked up with ASCII case folding and give the first match,
 * while attributes match exactly and come back sorted. Later tests cover copying, assignment from
 * inside the same tree, very deep chains and wrong indexes. Misuse is observed through the
 * captured log, where a failed check leaves an "*ASSERT*" line while the call still returns
 * something usable.
 */
#include "recordtree/recordtree.h"

#include "common/recordtree/recordtreetest.h"
#include "logtestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using recordtest::Items;

namespace {

// The test framework builds a new fixture for each test, so Logged sees only lines captured during
// the current one.
class RecordTreeTest : public ::testing::Test {
protected:
    bool Logged(const std::string& text) const { return m_log.Contains(text); }
    logtest::CapturedLog m_log;
};

TEST_F(RecordTreeTest, MissingAttributesAndItemsReadAsEmpty)
{
    CRecordTree tree(L"r");
    tree.AddItem(L"blank", L"");
    EXPECT_EQ(CString(), tree.GetAttr(L"a"));
    EXPECT_EQ(CString(), tree.GetValue(L"missing"));
    EXPECT_EQ(CString(), tree[L"blank"]);
    EXPECT_EQ(CString(), tree.GetValue(nullptr));
    // Still one item: looking up a missing key must not insert it.
    EXPECT_EQ(1, tree.GetItemCount());
}

TEST_F(RecordTreeTest, ItemLookupFoldsOnlyAsciiLettersAndTakesTheFirstMatch)
{
    CRecordTree tree(L"r");
    tree.AddItem(L"id", L"1");
    tree.AddItem(L"ID", L"2");
    tree.AddItem(L"\u00c9t\u00e9", L"summer");  // Été
    tree.AddItem(L"a_b", L"3");
    // É (0xC9) and é (0xE9) differ by 0x20, just as ASCII capitals and small letters do, so
    // folding without a range check would wrongly join them. For the key ÉTÉ, the first É matches
    // and T folds to t, but the last É differs from the stored é, so the result is empty. The key
    // "i" shows that a prefix of "id" is no match.
    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"Id", L"1"},        {L"iD", L"1"},      {L"\u00c9T\u00c9", L""},  // É is not folded to é, nor é to É
        {L"\u00c9t\u00e9", L"summer"}, {L"A_B", L"3"}, {L"a-b", L""}, {L"i", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.value), tree.GetValue(c.key)) << logtest::Utf8(c.key);
        EXPECT_EQ(CString(c.value), tree[c.key]) << logtest::Utf8(c.key);
    }
    // Folding applies to the comparison only; the stored keys keep their spelling.
    EXPECT_EQ((std::vector<std::wstring>{L"id=1", L"ID=2", L"\u00c9t\u00e9=summer", L"a_b=3"}), Items(tree));
}

TEST_F(RecordTreeTest, ItemsKeepOrderDuplicatesAndEmptyKeysAndAreWritableByIndex)
{
    CRecordTree tree(L"r");
    tree.AddItem(L"k", L"1");
    tree.AddItem(L"", L"empty key");
    tree.AddItem(L"k", L"2");
    // The index operator and GetItem return references to the stored item, so both writes show up
    // in the list below.
    tree[2].Value = L"changed";
    tree.GetItem(0).Key = L"first";
    EXPECT_EQ((std::vector<std::wstring>{L"first=1", L"=empty key", L"k=changed"}), Items(tree));
    EXPECT_EQ(CString(L"empty key"), tree.GetValue(L""));
}

TEST_F(RecordTreeTest, AttributesAreExactAndKeptInCodeUnitOrder)
{
    CRecordTree tree(L"r");
    tree.SetAttr(L"a", L"1");
    tree.SetAttr(L"b", L"x");
    tree.SetAttr(L"A", L"upper");
    // Setting an existing name replaces its value, so four calls leave three attributes. "A"
    // (0x41) sorts before "a" (0x61) and "b" (0x62), whatever the order of insertion.
    tree.SetAttr(L"a", L"2");
    std::vector<RecordItem> attrs;
    tree.GetAttrs(attrs);
    ASSERT_EQ(3u, attrs.size());
    EXPECT_EQ(CString(L"A"), attrs[0].Key);
    EXPECT_EQ(CString(L"upper"), attrs[0].Value);
    EXPECT_EQ(CString(L"a"), attrs[1].Key);
    EXPECT_EQ(CString(L"2"), attrs[1].Value);
    EXPECT_EQ(CString(L"b"), attrs[2].Key);
    EXPECT_EQ(CString(L"2"), tree.GetAttr(L"a"));
    EXPECT_EQ(CString(), tree.GetAttr(L"B"));
    EXPECT_FALSE(Logged("*ASSERT*"));

    // The same order through the iterators.
    std::wstring names;
    for (CRecordTree::AttrIterator it = tree.AttrBegin(); it != tree.AttrEnd(); ++it)
        names += std::wstring(it->first) + L",";
    EXPECT_EQ(L"A,a,b,", names);
}

// The filled list is reported but not cleared: the old entry stays first and the attribute follows
// it.
TEST_F(RecordTreeTest, GetAttrsIntoAFilledListLogsAndAppends)
{
    CRecordTree tree(L"r");
    tree.SetAttr(L"a", L"1");
    std::vector<RecordItem> attrs{RecordItem{L"old", L"0"}};
    tree.GetAttrs(attrs);
    ASSERT_EQ(2u, attrs.size());
    EXPECT_EQ(CString(L"old"), attrs[0].Key);
    EXPECT_EQ(CString(L"a"), attrs[1].Key);
    EXPECT_TRUE(Logged("*ASSERT*: vtAttrs.empty()"));
}

TEST_F(RecordTreeTest, ChildrenAreFoundByFoldedNameFirstMatchFirst)
{
    CRecordTree tree(L"r");
    tree.AddChild(L"file").AddItem(L"n", L"1");
    tree.AddChild(L"File").AddItem(L"n", L"2");
    CRecordTree& last = tree.AddChild(L"other");
    last.SetAttr(L"x", L"y");
    // Comparing addresses shows that AddChild returns the stored node itself, not a copy.
    EXPECT_EQ(&tree.GetChild(2), &last);
    ASSERT_NE(nullptr, tree.FindChild(L"FILE"));
    EXPECT_EQ(CString(L"1"), tree.FindChild(L"FILE")->GetValue(L"n"));
    EXPECT_EQ(nullptr, tree.FindChild(L"missing"));
    const CRecordTree& constTree = tree;
    EXPECT_EQ(&constTree.GetChild(2), constTree.FindChild(L"OTHER"));
    EXPECT_EQ(3, tree.GetChildCount());
}

TEST_F(RecordTreeTest, EmptinessAndClear)
{
    EXPECT_TRUE(CRecordTree(L"").IsEmpty());
    EXPECT_FALSE(CRecordTree(L"named").IsEmpty());
    // Each tree gets one entry made of empty text or an empty name, since it is the presence of an
    // entry that counts, not its content.
    CRecordTree withAttr(L""), withItem(L""), withChild(L"");
    withAttr.SetAttr(L"a", L"");
    withItem.AddItem(L"", L"");
    withChild.AddChild(L"");
    for (CRecordTree* tree : {&withAttr, &withItem, &withChild}) {
        EXPECT_FALSE(tree->IsEmpty());
        // The name alone would make the tree non-empty, so Clear has to reset it too.
        tree->SetName(L"n");
        tree->Clear();
        EXPECT_TRUE(tree->IsEmpty());
        EXPECT_EQ(CString(), tree->GetName());
    }
}

TEST_F(RecordTreeTest, CopiesAreDeepAndIndependentAtEveryDepth)
{
    CRecordTree original(L"root");
    original.SetAttr(L"v", L"1");
    CRecordTree& child = original.AddChild(L"child");
    child.AddItem(L"k", L"before");
    child.AddChild(L"grandchild").AddItem(L"g", L"before");

    CRecordTree copy(original);
    CRecordTree assigned(L"other");
    // This child must be gone after the assignment, which the child count of 1 below confirms.
    assigned.AddChild(L"dropped");
    assigned = original;

    // The original is changed at the root, the child and the grandchild, so a copy sharing nodes
    // at one of these levels would show "2", "after" or an extra child.
    original.SetAttr(L"v", L"2");
    original.GetChild(0).GetItem(0).Value = L"after";
    original.GetChild(0).GetChild(0).GetItem(0).Value = L"after";
    original.GetChild(0).GetChild(0).AddChild(L"new");

    for (const CRecordTree* tree : {&copy, &assigned}) {
        EXPECT_EQ(CString(L"root"), tree->GetName());
        EXPECT_EQ(CString(L"1"), tree->GetAttr(L"v"));
        ASSERT_EQ(1, tree->GetChildCount());
        EXPECT_EQ(CString(L"before"), tree->GetChild(0).GetValue(L"k"));
        ASSERT_EQ(1, tree->GetChild(0).GetChildCount());
        EXPECT_EQ(CString(L"before"), tree->GetChild(0).GetChild(0).GetValue(L"g"));
        EXPECT_EQ(0, tree->GetChild(0).GetChild(0).GetChildCount());
    }
}

TEST_F(RecordTreeTest, AssigningAPartOfTheTreeToItself)
{
    CRecordTree tree(L"root");
    CRecordTree& child = tree.AddChild(L"child");
    child.AddItem(L"k", L"v");
    child.AddChild(L"grandchild");
    // The source is owned by the target. Releasing the target's old children before the source's
    // content is secured would destroy what is being assigned.
    tree = tree.GetChild(0);
    EXPECT_EQ(CString(L"child"), tree.GetName());
    EXPECT_EQ(CString(L"v"), tree.GetValue(L"k"));
    ASSERT_EQ(1, tree.GetChildCount());
    EXPECT_EQ(CString(L"grandchild"), tree.GetChild(0).GetName());

    // The same overlap with a move: the root takes over its own child, which has no children, so
    // the count drops to 0.
    tree = std::move(tree.GetChild(0));
    EXPECT_EQ(CString(L"grandchild"), tree.GetName());
    EXPECT_EQ(0, tree.GetChildCount());
}

// Copying, assigning and freeing walk the tree without recursion: a chain far deeper than any
// stack could hold frames for works with 64 KiB of stack.
TEST_F(RecordTreeTest, DeepTreesAreCopiedAndFreedWithASmallStack)
{
    // 64 KiB is 65,536 bytes, less than one byte for each of the 300,000 levels, so even the
    // smallest frame per level would overflow.
    constexpr int kDepth = 300000;
    bool done = false;
    recordtest::RunWithStack(64 * 1024, [&] {
        CRecordTree tree = recordtest::Chain(kDepth, L"n");
        CRecordTree copy(tree);
        // Clearing the source first proves that the copy owns its whole chain. The trees are local
        // to the lambda, so their destructors run on the small stack too.
        tree.Clear();
        CRecordTree assigned(L"");
        assigned = copy;
        done = recordtest::ChainDepth(assigned) == kDepth;
    });
    EXPECT_TRUE(done);
}

TEST_F(RecordTreeTest, AWrongIndexIsLoggedAndReadsBlank)
{
    CRecordTree tree(L"r");
    tree.AddItem(L"k", L"v");
    tree.AddChild(L"c");
    RecordItem& item = tree.GetItem(5);
    EXPECT_EQ(CString(), item.Key);
    // The write lands in a placeholder outside the tree. The next wrong index must read blank
    // again, so the text may not linger there, and the item list stays "k=v".
    item.Value = L"scribble";
    EXPECT_EQ(CString(), tree.GetItem(-1).Value);
    EXPECT_TRUE(tree.GetChild(1).IsEmpty());
    EXPECT_EQ((std::vector<std::wstring>{L"k=v"}), Items(tree));
    EXPECT_EQ(1, tree.GetChildCount());
    EXPECT_TRUE(Logged("*ASSERT*: index >= 0 && index < static_cast<int>(list.size())"));
}

}  // namespace
