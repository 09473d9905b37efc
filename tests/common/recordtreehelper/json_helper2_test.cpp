/*
 * Pins down how a CRecordTree becomes JSON text and how JSON text becomes a tree. The writing
 * tests build a tree, pass it to RecordTreeToJson and compare the whole text; the reading tests
 * pass text to RecordTreeFromJson and look at the items and children it leaves. Some go both ways,
 * and UnwrapSingleElementArrays, which works on plain text, is also called on its own. The
 * fixture's captured log lets a test check the message that goes with a failure. The deep nesting
 * tests convert on a thread with little stack, where too much recursion would end the program.
 */
#include "recordtreehelper/json_helper2.h"

#include "common/recordtree/recordtreetest.h"
#include "logtestsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using recordtest::Items;

namespace {

// googletest builds a new fixture for each test, so m_log is a new object every time and lives as
// long as the test body.
class JsonHelperTest : public ::testing::Test {
protected:
    bool Logged(const std::string& text) const { return m_log.Contains(text); }
    logtest::CapturedLog m_log;
};

// ---- writing ----

struct WriteCase {
    const char* what;
    std::function<void(CRecordTree&)> build;
    // Compared as a whole, including the newline that ends the text.
    const wchar_t* json;
};

TEST_F(JsonHelperTest, WritesTheVectors)
{
    const WriteCase cases[] = {
        {"items in byte order of their keys",
         [](CRecordTree& t) {
             // "user" is added first but "mode" is written first: members are ordered by key, not
             // by the order of the calls.
             t.AddItem(L"user", L"a");
             t.AddItem(L"mode", L"b");
         },
         L"{\"mode\":\"b\",\"user\":\"a\"}\n"},
        {"two items of one key",
         [](CRecordTree& t) {
             t.AddItem(L"k", L"1");
             t.AddItem(L"k", L"2");
         },
         L"{\"k\":[\"1\",\"2\"]}\n"},
        {"item before attribute of the same name",
         [](CRecordTree& t) {
             // The attribute is set before the item, yet the item comes first in the array. Under
             // one name the order is items, then attribute, then children, as the case with all
             // three shows.
             t.SetAttr(L"n", L"attr");
             t.AddItem(L"n", L"item");
         },
         L"{\"n\":[\"item\",\"attr\"]}\n"},
        {"one child is unwrapped",
         [](CRecordTree& t) {
             CRecordTree& file = t.AddChild(L"file");
             file.AddItem(L"b", L"2");
             file.AddItem(L"a", L"1");
         },
         L"{\"file\":{\"a\":\"1\",\"b\":\"2\"}}\n"},
        {"two children of one name",
         [](CRecordTree& t) {
             t.AddChild(L"file").AddItem(L"a", L"1");
             t.AddChild(L"file").AddItem(L"a", L"2");
         },
         L"{\"file\":[{\"a\":\"1\"},{\"a\":\"2\"}]}\n"},
        {"items, attribute and child under one name",
         [](CRecordTree& t) {
             // Added in the reverse of the expected order, so the result cannot come from the
             // order of the calls.
             t.AddChild(L"n").AddItem(L"c", L"3");
             t.SetAttr(L"n", L"2");
             t.AddItem(L"n", L"1");
         },
         L"{\"n\":[\"1\",\"2\",{\"c\":\"3\"}]}\n"},
        {"a named child without content", [](CRecordTree& t) { t.AddChild(L"file"); }, L"{\"file\":null}\n"},
        {"an unnamed child merges into its parent",
         [](CRecordTree& t) {
             t.AddItem(L"b", L"2");
             // The child has no name to be a member under, so its items join those of the parent:
             // b=2 and b=3 become one array, with the parent's value first.
             CRecordTree& merged = t.AddChild(L"");
             merged.AddItem(L"a", L"1");
             merged.AddItem(L"b", L"3");
         },
         L"{\"a\":\"1\",\"b\":[\"2\",\"3\"]}\n"},
        {"nothing at all", [](CRecordTree&) {}, L"null\n"},
        {"quotes, brackets, commas and a trailing backslash stay intact",
         [](CRecordTree& t) {
             // The values hold the same characters that delimit JSON arrays and strings. Removing
             // the brackets of one-element arrays must skip string contents, or "[x,]{" would lose
             // its bracket.
             t.AddItem(L"q", L"say \"hi\"");
             t.AddItem(L"s", L"[x,]{");
             t.AddItem(L"t", L"end\\");
             t.AddItem(L"u", L"1");
             t.AddItem(L"u", L"2");
             t.AddChild(L"w").AddItem(L"v", L"],\"");
         },
         L"{\"q\":\"say \\\"hi\\\"\",\"s\":\"[x,]{\",\"t\":\"end\\\\\",\"u\":[\"1\",\"2\"],\"w\":{\"v\":\"],\\\"\"}}\n"},
        {"characters outside ASCII stand as themselves, control characters stay escaped",
         [](CRecordTree& t) {
             t.AddChild(L"\u540c\u671f").AddItem(L"\u30d5\u30a9\u30eb\u30c0", L"\u5024 \U0002000b \u00e9");
             t.AddItem(L"c", L"a\x01\tb");
             // This value is a backslash followed by u3042, not the character. Its backslash has
             // to be written doubled; turning escapes back into characters without minding that
             // would change the value.
             t.AddItem(L"e", L"\\u3042");
         },
         L"{\"c\":\"a\\u0001\\tb\",\"e\":\"\\\\u3042\",\"\u540c\u671f\":{\"\u30d5\u30a9\u30eb\u30c0\":\"\u5024 \U0002000b "
         L"\u00e9\"}}\n"},
    };
    for (const WriteCase& c : cases) {
        // The name x appears nowhere in the expected texts, and after the call the tree's name is
        // empty: writing changes the tree it is given.
        CRecordTree tree(L"x");
        c.build(tree);
        EXPECT_EQ(CString(c.json), RecordTreeToJson(tree, FALSE)) << c.what;
        EXPECT_EQ(CString(), tree.GetName()) << c.what;
    }
}

TEST_F(JsonHelperTest, IndentedFormKeepsTheWriterLayoutInsideUnwrappedArrays)
{
    CRecordTree tree(L"");
    tree.AddItem(L"a", L"x");
    tree.AddItem(L"b", L"1");
    tree.AddItem(L"b", L"2");
    // The writer's layout for a one-element array is [ "x" ], with blanks inside the brackets.
    // Taking out just the two brackets leaves both blanks, hence two spaces before "x" and one
    // before the comma. The array of b has two elements and keeps its brackets.
    EXPECT_EQ(CString(L"{\n   \"a\" :  \"x\" ,\n   \"b\" : [ \"1\", \"2\" ]\n}\n"), RecordTreeToJson(tree, TRUE));
}

TEST(UnwrapSingleElementArrays, RemovesOnlyTheBracketsOfOneElementArrays)
{
    // The result tells whether each opener found its closer. An unclosed object gives false, yet
    // the complete array inside it is still unwrapped. In [["a","b"]] the outer array has one
    // element, the inner array, so one pair of brackets goes and the inner pair stays.
    const struct {
        const char* in;
        const char* out;
        bool balanced;
    } cases[] = {
        {"{\"a\":[\"x\"],\"b\":[\"1\",\"2\"],\"c\":[{\"d\":[\"5\"],\"e\":[\"6\"]}]}",
         "{\"a\":\"x\",\"b\":[\"1\",\"2\"],\"c\":{\"d\":\"5\",\"e\":\"6\"}}", true},
        {"[[\"a\",\"b\"]]", "[\"a\",\"b\"]", true},
        {"{\"a\":[\"[\\\"],\"]}", "{\"a\":\"[\\\"],\"}", true},  // structure inside strings is text
        {"{\"a\":[\"x\"]", "{\"a\":\"x\"", false},
        {"[\"x\"]]}", "\"x\"]}", true},  // closers without their opener are passed over
    };
    for (const auto& c : cases) {
        // A copy, because the function edits the string in place.
        std::string text = c.in;
        EXPECT_EQ(c.balanced, UnwrapSingleElementArrays(text)) << c.in;
        EXPECT_EQ(c.out, text) << c.in;
    }
}

// ---- reading ----

TEST_F(JsonHelperTest, ReadsScalarsAsTextInMemberOrder)
{
    CRecordTree tree(L"");
    ASSERT_EQ(S_OK, RecordTreeFromJson(tree, L"{\"state\":1,\"ok\":true,\"price\":2.5,\"msg\":null}"));
    EXPECT_EQ(CString(L"__JSONROOT__"), tree.GetName());
    // The members come back sorted by name, not in the order of the text, where state stands
    // first. Values turn into text: null is empty, true is TRUE, and 2.5 is rounded to 3.
    EXPECT_EQ((std::vector<std::wstring>{L"msg=", L"ok=TRUE", L"price=3", L"state=1"}), Items(tree));
    EXPECT_EQ(0, tree.GetChildCount());

    // Fractions are rounded to whole numbers with halves going away from zero: 2.5 gives 3 and
    // -2.5 gives -3, while -0.4 keeps its sign as -0. The ends of the 64-bit ranges must come
    // through digit by digit, which a detour through double would not allow.
    const struct {
        const wchar_t* json;
        const wchar_t* text;
    } scalars[] = {
        {L"false", L"FALSE"},
        {L"0.4", L"0"},
        {L"-0.4", L"-0"},
        {L"-2.5", L"-3"},
        {L"1.5e3", L"1500"},
        {L"1e20", L"100000000000000000000"},
        {L"-9223372036854775808", L"-9223372036854775808"},
        {L"18446744073709551615", L"18446744073709551615"},
        {L"\"\\u3042\\ud840\\udc0b\"", L"\u3042\U0002000b"},
    };
    for (const auto& s : scalars) {
        CRecordTree scalar(L"");
        ASSERT_EQ(S_OK, RecordTreeFromJson(scalar, s.json)) << logtest::Utf8(s.json);
        ASSERT_EQ(1, scalar.GetItemCount());
        // A scalar at the top has no member name, so it is stored as an item under the root's own
        // name.
        EXPECT_EQ(CString(L"__JSONROOT__"), scalar.GetItem(0).Key);
        EXPECT_EQ(std::wstring(s.text), std::wstring(scalar.GetItem(0).Value.GetString())) << logtest::Utf8(s.json);
    }
    CRecordTree withZero(L"");
    ASSERT_EQ(S_OK, RecordTreeFromJson(withZero, L"[\"a\\u0000b\"]"));
    // The zero character counts as part of the value: a, zero and b make 3. Treating the text as
    // zero-terminated would give 1.
    EXPECT_EQ(3, withZero.GetItem(0).Value.GetLength());
    EXPECT_FALSE(Logged("*ASSERT*"));
}

TEST_F(JsonHelperTest, ReadsArraysObjectsAndMergedMembers)
{
    CRecordTree two(L"");
    ASSERT_EQ(S_OK, RecordTreeFromJson(two, L"[{\"a\":\"1\"},{\"a\":\"2\"}]"));
    EXPECT_EQ(CString(L"__JSONROOT__"), two.GetName());
    // Two objects in the top array become two children that carry the root's name. With a single
    // object there is no child at all; its members go straight into the root, as the first case
    // below shows.
    ASSERT_EQ(2, two.GetChildCount());
    EXPECT_EQ(CString(L"__JSONROOT__"), two.GetChild(1).GetName());
    EXPECT_EQ(CString(L"2"), two.GetChild(1).GetValue(L"a"));

    // Some shapes lose their structure: nested arrays are flattened into items of one key, and
    // __data__ disappears when it holds an object but stays an ordinary key when it holds a
    // string. An empty array leaves nothing behind, an empty object leaves an empty child.
    const struct {
        const wchar_t* json;
        std::vector<std::wstring> items;
        int children;
    } cases[] = {
        {L"[{\"a\":\"1\"}]", {L"a=1"}, 0},
        {L"\"text\"", {L"__JSONROOT__=text"}, 0},
        {L"{\"__data__\":{\"a\":\"1\"}}", {L"a=1"}, 0},
        {L"{\"__data__\":\"x\"}", {L"__data__=x"}, 0},
        {L"{\"list\":[1,[2,3]]}", {L"list=1", L"list=2", L"list=3"}, 0},
        {L"{\"a\":[]}", {}, 0},
        {L"{\"o\":{}}", {}, 1},
        {L"/* comments are allowed */ {\"a\":\"1\" // here too\n}", {L"a=1"}, 0},
    };
    for (const auto& c : cases) {
        CRecordTree tree(L"");
        ASSERT_EQ(S_OK, RecordTreeFromJson(tree, c.json)) << logtest::Utf8(c.json);
        EXPECT_EQ(CString(L"__JSONROOT__"), tree.GetName()) << logtest::Utf8(c.json);
        EXPECT_EQ(c.items, Items(tree)) << logtest::Utf8(c.json);
        EXPECT_EQ(c.children, tree.GetChildCount()) << logtest::Utf8(c.json);
    }

    CRecordTree nested(L"");
    ASSERT_EQ(S_OK, RecordTreeFromJson(nested, L"{\"user\":{\"name\":\"\u540c\u671f\",\"files\":[{\"n\":1},{\"n\":2}]}}"));
    const CRecordTree* user = nested.FindChild(L"user");
    ASSERT_NE(nullptr, user);
    EXPECT_EQ(CString(L"\u540c\u671f"), user->GetValue(L"name"));
    // The array files has no node of its own. Its two objects are children of user, both named
    // files.
    ASSERT_EQ(2, user->GetChildCount());
    EXPECT_EQ(CString(L"files"), user->GetChild(1).GetName());
    EXPECT_EQ(CString(L"2"), user->GetChild(1).GetValue(L"n"));
}

TEST_F(JsonHelperTest, WrittenItemsReadBackOrderedByKey)
{
    CRecordTree tree(L"x");
    tree.AddItem(L"\u540d\u524d", L"\u5024");
    tree.AddItem(L"b", L"2");
    tree.AddItem(L"a", L"1");
    tree.AddItem(L"b", L"3");
    tree.AddItem(L"q", L"\"quoted\" [and] {braced}, \\");
    CRecordTree back(L"");
    ASSERT_EQ(S_OK, RecordTreeFromJson(back, RecordTreeToJson(tree, FALSE)));
    EXPECT_EQ(CString(L"__JSONROOT__"), back.GetName());
    // The two values of b keep their order, 2 before 3, although the keys are sorted. The Japanese
    // key comes after the ASCII ones.
    EXPECT_EQ((std::vector<std::wstring>{L"a=1", L"b=2", L"b=3", L"q=\"quoted\" [and] {braced}, \\", L"\u540d\u524d=\u5024"}),
              Items(back));
}

TEST_F(JsonHelperTest, EmptyTextIsAssertedAndFails)
{
    CRecordTree tree(L"keep");
    // A null pointer and an empty string are treated alike: asserted, logged and refused, with the
    // name left as it was.
    EXPECT_EQ(E_FAIL, RecordTreeFromJson(tree, nullptr));
    EXPECT_EQ(E_FAIL, RecordTreeFromJson(tree, L""));
    EXPECT_TRUE(Logged("*ASSERT*: !IsStrEmpty(strSrc)"));
    EXPECT_TRUE(Logged("ERROR_CHECK_BOOLEX:bRet"));
    EXPECT_EQ(CString(L"keep"), tree.GetName());
}

// Bad text fails without touching the tree; nothing crashes, whatever the text.
TEST_F(JsonHelperTest, MalformedAndHostileTextFailsAndLeavesTheTree)
{
    const std::wstring deepArrays = std::wstring(100000, L'[') + std::wstring(100000, L']');
    // One array more than the 1000 levels the reader accepts. Apart from its depth the text is
    // valid, as is deepArrays.
    const std::wstring tooDeep = std::wstring(1001, L'[') + std::wstring(1001, L']');
    const std::wstring hugeOpen = std::wstring(10 * 1024 * 1024, L'{');
    const std::wstring hugeUnclosed = L"{\"a\":\"" + std::wstring(10 * 1024 * 1024, L'x');
    recordtest::ExpectRefusedUntouched(RecordTreeFromJson, {
        L"{\"a\":",  L"{\"a\":1",         L"[1,2",        L"{\"a\" 1}",   L"tru",   L"{\"a\":\"\\ud800\"}",
        L"\"x",      L"{'a':1}",          L"\u3042",      deepArrays,     tooDeep,  hugeOpen,
        hugeUnclosed,
    });
    EXPECT_TRUE(Logged("ERROR_CHECK_BOOLEX:bRet"));
}

TEST_F(JsonHelperTest, BrokenUtf16AndEscapesBecomeReplacementCharacters)
{
    // A high surrogate followed by b instead of a low one. It is replaced by a single U+FFFD and
    // its neighbours stay.
    const wchar_t loneHigh[] = {L'[', L'"', L'a', 0xD800, L'b', L'"', L']', 0};
    CRecordTree tree(L"");
    ASSERT_EQ(S_OK, RecordTreeFromJson(tree, loneHigh));
    EXPECT_EQ(CString(L"a\ufffdb"), tree.GetItem(0).Value);

    CRecordTree escaped(L"");
    // A lone low surrogate written as an escape is accepted, unlike the lone high one in the
    // malformed texts above. The checks leave open what stands between a and b, as long as it is
    // not the surrogate itself.
    ASSERT_EQ(S_OK, RecordTreeFromJson(escaped, L"[\"a\\udc00b\"]"));
    ASSERT_EQ(1, escaped.GetItemCount());
    EXPECT_EQ(L'a', escaped.GetItem(0).Value[0]);
    EXPECT_EQ(L'b', escaped.GetItem(0).Value[escaped.GetItem(0).Value.GetLength() - 1]);
    EXPECT_EQ(-1, escaped.GetItem(0).Value.Find(L'\xdc00'));
}

TEST_F(JsonHelperTest, TenMegabyteValuesTravelWhole)
{
    std::wstring big;
    // Six of seven pieces hold a quote and a backslash, so the written text is full of escapes,
    // which must all be undone for the values to match.
    for (int i = 0; big.size() < 10 * 1024 * 1024; ++i)
        big += (i % 7) ? L"\u540c\u671f\"\\," : L"abc";
    CRecordTree tree(L"");
    tree.AddItem(L"big", big.c_str());
    CRecordTree back(L"");
    ASSERT_EQ(S_OK, RecordTreeFromJson(back, RecordTreeToJson(tree, FALSE)));
    ASSERT_EQ(1, back.GetItemCount());
    // Compared inside EXPECT_TRUE, so a mismatch does not print millions of characters.
    EXPECT_TRUE(std::wstring(back.GetItem(0).Value.GetString()) == big);
}

// JsonCpp's reader stops at 1000 levels and JsonCpp recurses once per level both ways: the
// deepest text that is read, and the deepest tree that is written, fit in half of the 1 MiB stack
// that a thread gets by default.
TEST_F(JsonHelperTest, DeepestNestingFitsInHalfAThreadStack)
{
    constexpr SIZE_T kBudget = 512 * 1024;
    constexpr int kMax = CRecordTree::kMaxConvertDepth;
    // kMax - 1 objects around a number: kMax levels of values.
    std::wstring deepest;
    for (int i = 1; i < kMax; ++i)
        deepest += L"{\"n\":";
    deepest += L"1" + std::wstring(kMax - 1, L'}');
    std::wstring tooDeep = L"{\"n\":" + deepest + L"}";
    // A chain of kMax nodes, written as nested objects.
    std::wstring expected = L"{";
    // Nodes 2 to kMax - 1 open an object each and the last one is null for want of content. For a
    // kMax of 3 the text would be {"n":{"n":null}} and a newline.
    for (int i = 2; i < kMax; ++i)
        expected += L"\"n\":{";
    expected += L"\"n\":null" + std::wstring(kMax - 1, L'}') + L"\n";

    // Values that no check below accepts for hr and hrTooDeep: if the thread could not be started,
    // the lambda would not run and the test would fail.
    HRESULT hr = E_UNEXPECTED, hrTooDeep = E_UNEXPECTED;
    int depth = 0;
    CString compact, styled;
    recordtest::RunWithStack(kBudget, [&] {
        // The trees are built and destroyed inside the lambda too, so their destructors must also
        // manage with the small stack.
        CRecordTree tree(L"");
        hr = RecordTreeFromJson(tree, deepest.c_str());
        depth = recordtest::ChainDepth(tree);
        CRecordTree refused(L"");
        hrTooDeep = RecordTreeFromJson(refused, tooDeep.c_str());
        CRecordTree chain = recordtest::Chain(kMax, L"n");
        styled = RecordTreeToJson(chain, TRUE);
        compact = RecordTreeToJson(chain, FALSE);
    });
    EXPECT_EQ(S_OK, hr);
    // The outermost object is the tree's root and the number is an item, not a node, which leaves
    // kMax - 1 nodes for kMax levels of values.
    EXPECT_EQ(kMax - 1, depth);
    EXPECT_EQ(E_FAIL, hrTooDeep);
    EXPECT_TRUE(compact == expected.c_str());
    EXPECT_FALSE(styled.IsEmpty());
}

TEST_F(JsonHelperTest, TreesTooDeepToPrintGiveEmptyText)
{
    // Not empty at the start, so the check for empty text below also proves that the lambda ran.
    CString written = L"unset";
    recordtest::RunWithStack(64 * 1024, [&] {
        // Building, measuring and destroying this chain must all work without a call per level:
        // 100000 nested calls would not fit in the stack that is left.
        CRecordTree tree = recordtest::Chain(100000, L"n");
        written = RecordTreeToJson(tree, FALSE);
    });
    EXPECT_EQ(CString(), written);
    EXPECT_TRUE(Logged("RecordTreeToJson: tree nested 100000 deep, at most 1000 printed"));
}

}  // namespace
