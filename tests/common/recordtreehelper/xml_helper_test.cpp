/*
 * Checks the conversion between CRecordTree and XML, and the measurement made of a text's nesting
 * and attributes. Reading is tested with texts whose resulting trees are compared through Dump,
 * writing with exact text, and both together by reading written trees back. A generator of random
 * trees records, while it builds them, what should survive, and TinyXML serves as the independent
 * judge of whether the output parses. TinyXML's own tree is also the yardstick for the depth that
 * MeasureXml reports. Large and deeply nested inputs check that the limits refuse a text without
 * harming the tree or the stack.
 */
#include "recordtreehelper/xml_helper.h"

#include "common/recordtree/recordtreetest.h"
#include "logtestsupport.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using recordtest::Dump;

namespace {

// The exact start of each written text. Its length also enters the length check of the last test.
const wchar_t kDeclaration[] = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

// m_log is a new object for each test, but inside one test it goes on collecting over all rows of
// a table.
class XmlHelperTest : public ::testing::Test {
protected:
    bool Logged(const std::string& text) const { return m_log.Contains(text); }
    logtest::CapturedLog m_log;
};

TEST_F(XmlHelperTest, ReadsElementsAsItemsAndChildren)
{
    // The first thing inside an element decides what it becomes. Text first makes an item, and
    // later elements and the element's attributes are dropped: <i a="1">v</i> gives i=v. An
    // element or a comment first makes a child node, and loose text in it is dropped, so <c><!--
    // first -->5</c> is an empty child. An element without content, or with white space alone, is
    // an empty child as well. Plain text has its white space condensed, CDATA keeps it.
    const struct {
        const wchar_t* xml;
        const wchar_t* tree;
    } cases[] = {
        {L"<r a=\"1\"><x>5</x><y><z>6</z></y></r>", L"r(@a=1 x=5 [y(z=6 )])"},
        {L"<r><x/><y></y><z>   </z></r>", L"r([x()][y()][z()])"},
        {L"<r><m>text<e>1</e>more</m></r>", L"r(m=text )"},
        {L"<r><m><e>1</e>text</m></r>", L"r([m(e=1 )])"},
        {L"<r><i a=\"1\">v</i></r>", L"r(i=v )"},
        {L"<r><k>1</k><c><x>1</x></c><k>2</k><c b='2'/></r>", L"r(k=1 k=2 [c(x=1 )][c(@b=2 )])"},
        {L"<r><c><![CDATA[ <b>&amp;</b> ]]></c></r>", L"r(c= <b>&amp;</b>  )"},
        {L"<r><t>\n  a \t\n  b  </t></r>", L"r(t=a b )"},
        {L"<r><e>&lt;&amp;&gt;&quot;&apos;&#12354;&#x3042;</e></r>", L"r(e=<&>\"'\u3042\u3042 )"},
        {L"<?xml version=\"1.0\"?><!-- c --><r>loose text<?pi x?><!-- c --><i>1</i></r>", L"r(i=1 )"},
        {L"<r><c><!-- first -->5</c></r>", L"r([c()])"},
        {L"<\u540c\u671f \u5c5e=\"\u5024\"><\u540d>\u30d5\u30a9\u30eb\u30c0</\u540d></\u540c\u671f>",
         L"\u540c\u671f(@\u5c5e=\u5024 \u540d=\u30d5\u30a9\u30eb\u30c0 )"},
        {L"\ufeff<r/>", L"r()"},
        // The text is read as the UTF-8 it has become, whatever encoding it declares.
        {L"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><n>\u540d&#12354;</n></r>", L"r(n=\u540d\u3042 )"},
    };
    for (const auto& c : cases) {
        CRecordTree tree(L"");
        ASSERT_EQ(S_OK, RecordTreeFromXml(tree, c.xml)) << logtest::Utf8(c.xml);
        EXPECT_EQ(std::wstring(c.tree), Dump(tree)) << logtest::Utf8(c.xml);
    }
    EXPECT_FALSE(Logged("ERROR_CHECK"));
}

TEST_F(XmlHelperTest, ReadingAddsToWhatTheTreeHolds)
{
    CRecordTree tree(L"old");
    tree.SetAttr(L"a", L"0");
    tree.AddItem(L"k", L"before");
    ASSERT_EQ(S_OK, RecordTreeFromXml(tree, L"<new a=\"1\" b=\"2\"><k>after</k></new>"));
    // The element's name replaces the old one and attribute a is overwritten, but items are
    // appended: k appears twice, the old value first.
    EXPECT_EQ(L"new(@a=1 @b=2 k=before k=after )", Dump(tree));
}

TEST_F(XmlHelperTest, WritesElementsWithoutWhiteSpace)
{
    CRecordTree info(L"info");
    info.SetAttr(L"v", L"1");
    info.AddItem(L"status", L"0");
    info.AddItem(L"reason", L"a<b");
    EXPECT_EQ(CString(kDeclaration) + L"<info v=\"1\"><status>0</status><reason>a&lt;b</reason></info>",
              RecordTreeToXml(info));

    CRecordTree tree(L"");
    tree.SetAttr(L"z", L"say \"hi\" & 'bye'");
    // The same characters appear here and in the attribute, to show the difference: double quotes
    // become &quot; inside an attribute value and stay as they are in element text. Apostrophes
    // stay in both, since attribute values are written in double quotes.
    tree.AddItem(L"q", L"\"quoted\" 'single' <&>");
    CRecordTree& named = tree.AddChild(L"\u540c\u671f");
    // A node without a name is written as __JSONROOT__, at the root and further down alike. An
    // item with an empty value still gets its opening and closing tag.
    named.AddChild(L"").AddItem(L"k", L"");
    EXPECT_EQ(CString(kDeclaration) +
                  L"<__JSONROOT__ z=\"say &quot;hi&quot; &amp; 'bye'\">"
                  L"<q>\"quoted\" 'single' &lt;&amp;&gt;</q>"
                  L"<\u540c\u671f><__JSONROOT__><k></k></__JSONROOT__></\u540c\u671f></__JSONROOT__>",
              RecordTreeToXml(tree));
    // The second argument chooses the rules for attribute values, where the double quote is
    // escaped too.
    EXPECT_EQ(CString(L"&amp;&lt;&gt;\"'"), XmlEscape(L"&<>\"'", false));
    EXPECT_EQ(CString(L"&amp;&lt;&gt;&quot;'"), XmlEscape(L"&<>\"'", true));
}

TEST_F(XmlHelperTest, WhatXmlCannotCarryIsLeftOutOrNotWritten)
{
    const std::wstring kHead = std::wstring(kDeclaration) + L"<r";
    // Characters that XML does not allow are left out of values and counted, but a bad name makes
    // the whole text empty. In the second row x01, x0B, xFFFE and the lone xD800 go from the
    // attribute and x1F, xFFFF and the lone xDC00 from the item, 7 in all, while x7F is allowed.
    // Literals are split after \xFEFF where a or b follows, because these are hex digits and would
    // become part of the escape.
    const struct {
        const char* name;
        const wchar_t* attrName;
        const wchar_t* attrValue;
        // Tabs and line ends in an attribute value are written as character references, since an
        // XML parser may turn raw ones into blanks. In element text they stay raw.
        const wchar_t* itemKey;
        const wchar_t* itemValue;
        const wchar_t* written;  // after the declaration and "<r"; null: nothing written
        int dropped;
    } cases[] = {
        {"white space in an attribute value", L"a", L"1\t2\n3\r\n4 5", L"k", L"1\t2\n3",
         L" a=\"1&#9;2&#10;3&#13;&#10;4 5\"><k>1\t2\n3</k></r>", 0},
        {"controls, non-characters, lone surrogates", L"a", L"x\x01y\x0Bz\xFFFE\xD800", L"k",
         L"\x1F\xFFFF\xDC00v\x7F", L" a=\"xyz\"><k>v\x7F</k></r>", 7},
        {"a pair of surrogates is one character", L"\u540d\xD83D\xDE00", L"\xD83D\xDE00", L"k", L"\u3042",
         L" \u540d\xD83D\xDE00=\"\xD83D\xDE00\"><k>\u3042</k></r>", 0},
        {"attribute name with a blank", L"a b", L"1", L"k", L"v", nullptr, 0},
        {"attribute name starting with a digit", L"1a", L"1", L"k", L"v", nullptr, 0},
        {"attribute name starting with a colon", L":a", L"1", L"k", L"v", nullptr, 0},
        {"attribute name starting with a byte-order mark", L"\xFEFF" L"a", L"1", L"k", L"v", nullptr, 0},
        {"a byte-order mark inside a name", L"a\xFEFF", L"1", L"k\xFEFF" L"b", L"v",
         L" a\xFEFF=\"1\"><k\xFEFF" L"b>v</k\xFEFF" L"b></r>", 0},
        {"empty item key", L"a", L"1", L"", L"v", nullptr, 0},
        {"item key with markup", L"a", L"1", L"k<", L"v", nullptr, 0},
        {"item key with a control character", L"a", L"1", L"k\x01", L"v", nullptr, 0},
        {"item key starting with a byte-order mark", L"a", L"1", L"\xFEFF" L"k", L"v", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps the lines of earlier rows. Remembering its length here lets the row look
        // at its own lines alone; otherwise a message of an earlier row could satisfy a check.
        const size_t nBefore = m_log.Texts().size();
        CRecordTree tree(L"r");
        tree.SetAttr(c.attrName, c.attrValue);
        tree.AddItem(c.itemKey, c.itemValue);
        const CString written = RecordTreeToXml(tree);
        const std::vector<std::string> all = m_log.Texts();
        const std::vector<std::string> lines(all.begin() + nBefore, all.end());
        // Compares whole lines, so the count in the message must match as well.
        const auto logged = [&lines](const std::string& text) {
            return std::find(lines.begin(), lines.end(), text) != lines.end();
        };
        if (c.written) {
            EXPECT_EQ(kHead + c.written, std::wstring(written.GetString()));
        } else {
            EXPECT_TRUE(written.IsEmpty());
            // The bad name is either the attribute's or the item's key, and each has its own check
            // in the writer.
            EXPECT_TRUE(logged("ERROR_CHECK_BOOLEX:IsXmlName(strName)") ||
                        logged("ERROR_CHECK_BOOLEX:IsXmlName(item.Key)"));
        }
        const std::string dropped =
            "RecordTreeToXml: " + std::to_string(c.dropped) + " characters that XML does not allow left out";
        // Works in both directions: with nothing dropped, a line reporting 0 characters would fail
        // the test.
        EXPECT_EQ(c.dropped > 0, logged(dropped));
    }
    CRecordTree badNode(L"r");
    // One bad name deep in the tree is enough to get no text at all.
    badNode.AddChild(L"9lives");
    EXPECT_TRUE(RecordTreeToXml(badNode).IsEmpty());
    CRecordTree markedNode(L"\xFEFF" L"r");
    EXPECT_TRUE(RecordTreeToXml(markedNode).IsEmpty());
    // For nodes an empty name passes this check, because it is written as __JSONROOT__. Item keys
    // and attribute names have no such substitute.
    EXPECT_TRUE(Logged("ERROR_CHECK_BOOLEX:strName.IsEmpty() || IsXmlName(strName)"));
}

// Random trees of names and texts a caller could hand the writer: Japanese, quotes, markup, white
// space, control characters, non-characters, surrogates alone and in pairs, and now and then a
// name XML cannot carry.
class RandomTrees {
public:
    // The two flags speak for the whole tree, rootAttrs for the root node alone.
    struct Tree {
        CRecordTree tree{L""};
        bool bOddName = false;                           // some name XML cannot carry
        bool bDropped = false;                           // some character XML does not allow
        std::map<std::wstring, std::wstring> rootAttrs;  // as they must read back
    };

    // Each call moves the generator on, so a tree depends on all calls before it. To reproduce
    // tree number i, the earlier ones must be drawn too.
    Tree Next()
    {
        Tree t;
        Fill(t, t.tree, 0);
        return t;
    }

private:
    struct Piece {
        const wchar_t* text;
        bool bAllowed;
    };

    // n must be at least 1; with 0 the upper bound n - 1 would wrap round to the largest size_t.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
    bool OneIn(size_t n) { return Pick(n) == 0; }

    std::wstring Name(Tree& t, bool bNode)
    {
        static const wchar_t* const kGood[] = {L"a", L"info", L"x-y.z_1", L"_u", L"ns:tag", L"\u540d\u524d",
                                                L"\u30c7\u30fc\u30bf1", L"\u00e9t\u00e9", L"k\xD83D\xDE00", L"a\xFEFF"};
        static const wchar_t* const kOdd[] = {L"1abc", L"a b", L"a<b", L"q\"", L":x", L"-a", L"a\x01",
                                               L"\xD800x", L"a&b", L"x\xFFFE", L"\u3000a", L"\xFEFF" L"a"};
        // One name in 25 is odd. A tree has many names, so the share of trees that cannot be
        // written is far higher than that.
        if (OneIn(25)) {
            t.bOddName = true;
            return kOdd[Pick(std::size(kOdd))];
        }
        if (bNode && OneIn(5))
            return L"";  // an unnamed node is written as __JSONROOT__
        // An empty name is fine for a node but not for an attribute or item, so here it counts as
        // odd.
        if (!bNode && OneIn(40)) {
            t.bOddName = true;
            return L"";
        }
        return kGood[Pick(std::size(kGood))];
    }

    // The text, and into expected what of it XML carries.
    std::wstring Text(Tree& t, std::wstring* pExpected)
    {
        // bAllowed says whether XML can carry the piece. The piece &amp; is text that already
        // looks escaped: its ampersand must be escaped again, or it would read back as a bare &.
        static const Piece kPieces[] = {
            {L"\u540c\u671f", true}, {L"\u5c71\u7530", true}, {L"\"", true},     {L"'", true},
            {L"&", true},            {L"<", true},            {L">", true},       {L"]]>", true},
            {L"\t", true},           {L"\n", true},           {L"\r", true},      {L"\r\n", true},
            {L" ", true},            {L"a", true},            {L"&amp;", true},   {L"\xD83D\xDE00", true},
            {L"\x7F", true},         {L"\x01", false},        {L"\x0B", false},   {L"\x1F", false},
            {L"\xFFFE", false},      {L"\xFFFF", false},      {L"\xD800", false}, {L"\xDC00", false},
        };
        std::wstring text;
        // Between 0 and 11 pieces, so empty values occur as well.
        for (size_t n = Pick(12); n > 0; --n) {
            const Piece& piece = kPieces[Pick(std::size(kPieces))];
            // A low surrogate right after a lone high one would make a pair: keep them apart.
            if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
                // Added to the expected text too, because this letter is allowed and must come
                // back. It goes in whatever piece follows, not just before a low surrogate.
                text += L'a';
                *pExpected += L'a';
            }
            text += piece.text;
            // A piece that is not allowed is missing from the expected text but stays in the
            // returned one, so the writer has something to drop.
            if (piece.bAllowed)
                *pExpected += piece.text;
            else
                t.bDropped = true;
        }
        return text;
    }

    // Fills node and, recursively, its children. The flags and the attribute map collect in the
    // one t that is passed down through all levels.
    void Fill(Tree& t, CRecordTree& node, int depth)
    {
        node.SetName(Name(t, true).c_str());
        for (size_t n = Pick(4); n > 0; --n) {
            std::wstring expected;
            const std::wstring name = Name(t, false);
            const std::wstring value = Text(t, &expected);
            node.SetAttr(name.c_str(), value.c_str());
            // Reading back is compared for the root's attributes alone. If a name is drawn twice,
            // the later value replaces the earlier one in the map.
            if (depth == 0)
                t.rootAttrs[name] = expected;
        }
        for (size_t n = Pick(4); n > 0; --n) {
            // The expected text of an item is not kept: reading condenses white space in element
            // text, so it would not come back exactly. Text still sets bDropped for it.
            std::wstring ignored;
            const std::wstring key = Name(t, false);
            node.AddItem(key.c_str(), Text(t, &ignored).c_str());
        }
        // Ends the recursion: the root and three levels below it, with at most two children per
        // node, make 15 nodes at most.
        if (depth < 3) {
            for (size_t n = Pick(3); n > 0; --n)
                Fill(t, node.AddChild(L""), depth + 1);
        }
    }

    // The fixed seed makes the sequence repeat from run to run with the same standard library,
    // which also keeps the bounds on the number of written trees from failing at random.
    std::mt19937 m_rng{20121016};
};

// Looks at characters, not markup: true if each one is allowed in XML 1.0. Surrogates lie in the
// gap between xD7FF and xE000, so one without its partner fails the range check.
bool IsWellFormedText(const CString& text)
{
    LPCWSTR p = text.GetString();
    for (int i = 0; i < text.GetLength(); ++i) {
        const UINT c = p[i];
        // A high surrogate with a low one after it is one character, so both units are skipped.
        // The length is checked before p[i + 1] is read, so a high surrogate at the very end
        // counts as alone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.GetLength() && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (!(c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)))
            return false;
    }
    return true;
}

TEST_F(XmlHelperTest, RandomTreesAreWrittenAsWellFormedXmlOrNotAtAll)
{
    RandomTrees trees;
    int nWritten = 0;
    int nDropped = 0;
    for (int i = 0; i < 1000; ++i) {
        // Adds the number of the tree to each failure message.
        SCOPED_TRACE(i);
        RandomTrees::Tree t = trees.Next();
        const CString written = RecordTreeToXml(t.tree);
        // One name that cannot be carried must give an empty text, and such a tree takes part in
        // none of the counts below.
        if (t.bOddName) {
            EXPECT_TRUE(written.IsEmpty()) << Dump(t.tree);
            continue;
        }
        ++nWritten;
        // Counts trees, not characters, because the writer logs one line per tree.
        nDropped += t.bDropped ? 1 : 0;
        ASSERT_FALSE(written.IsEmpty()) << Dump(t.tree);
        EXPECT_TRUE(IsWellFormedText(written));
        // The first call asks for the number of bytes, the second fills the buffer. Passing the
        // length keeps the terminating zero out of both.
        const int cb = WideCharToMultiByte(CP_UTF8, 0, written, written.GetLength(), nullptr, 0, nullptr, nullptr);
        std::string utf8(cb, '\0');
        WideCharToMultiByte(CP_UTF8, 0, written, written.GetLength(), &utf8[0], cb, nullptr, nullptr);
        TiXmlDocument document;
        // TinyXML is used directly here, apart from RecordTreeFromXml, so a mistake shared by the
        // writer and the reader would still show.
        document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
        ASSERT_FALSE(document.Error()) << document.ErrorDesc() << "\n" << utf8;
        // Attribute values come back exactly, white space included.
        CRecordTree back(L"");
        ASSERT_EQ(S_OK, RecordTreeFromXml(back, written));
        // Copied into the same type as rootAttrs, so one comparison finds missing, extra and
        // changed attributes.
        std::map<std::wstring, std::wstring> attrs;
        for (CRecordTree::AttrIterator it = back.AttrBegin(); it != back.AttrEnd(); ++it)
            attrs[it->first.GetString()] = it->second.GetString();
        EXPECT_EQ(t.rootAttrs, attrs);
    }
    // Both ways are taken often, and each tree that lost characters said so once.
    EXPECT_GT(nWritten, 300);
    EXPECT_LT(nWritten, 700);
    int nLines = 0;
    for (const std::string& text : m_log.Texts())
        nLines += text.compare(0, 17, "RecordTreeToXml: ") == 0 ? 1 : 0;
    // The log holds the lines of all 1000 trees, so this also requires that a tree refused for its
    // name reports no dropped characters.
    EXPECT_EQ(nDropped, nLines);
}

TEST_F(XmlHelperTest, WrittenTreesReadBackTheSame)
{
    CRecordTree tree(L"friends");
    tree.SetAttr(L"version", L"2");
    tree.SetAttr(L"Owner", L"\"me\" & <you>");
    tree.AddItem(L"count", L"2");
    // Two children of the same name, so the order of equal siblings is checked along with their
    // contents.
    for (const wchar_t* name : {L"\u5c71\u7530 \u592a\u90ce", L"O'Brien <obrien@example.com>"}) {
        CRecordTree& friendNode = tree.AddChild(L"friend");
        friendNode.SetAttr(L"right", L"write");
        friendNode.AddItem(L"name", name);
        friendNode.AddItem(L"email", L"a&b@example.com");
        friendNode.AddChild(L"groups").AddItem(L"group", L"\u5bb6\u65cf");
    }
    CRecordTree back(L"");
    ASSERT_EQ(S_OK, RecordTreeFromXml(back, RecordTreeToXml(tree)));
    // Child nodes come back unnamed until their element names them: the same names here.
    EXPECT_EQ(Dump(tree), Dump(back));

    // The exceptions: an empty value comes back as an empty child, white space is condensed.
    CRecordTree lossy(L"r");
    lossy.AddItem(L"empty", L"");
    lossy.AddItem(L"spaced", L"  a   b ");
    CRecordTree lossyBack(L"");
    ASSERT_EQ(S_OK, RecordTreeFromXml(lossyBack, RecordTreeToXml(lossy)));
    // The item empty has moved from the items to the children, because an element without content
    // reads as a child node. The text of spaced lost its outer blanks and kept one between the
    // letters.
    EXPECT_EQ(L"r(spaced=a b [empty()])", Dump(lossyBack));
}

TEST_F(XmlHelperTest, TextThatDoesNotParseFailsAndLeavesTheTree)
{
    std::wstring deep = L"<r>";
    while (deep.size() < 10 * 1024 * 1024)
        deep += L"<a>";
    std::wstring manyAttributes = L"<r";
    // The names all differ and the tag is closed, so nothing but the number of attributes is wrong
    // with this text.
    for (int i = 0; manyAttributes.size() < 10 * 1024 * 1024; ++i)
        manyAttributes += L" a" + std::to_wstring(i) + L"=\"\"";
    manyAttributes += L"/>";
    const std::wstring unclosedText = L"<r><t>" + std::wstring(10 * 1024 * 1024, L'x');
    const std::wstring unclosedAttribute = L"<r a=\"" + std::wstring(10 * 1024 * 1024, L'x');
    // Includes a repeated attribute, text without an element, a bad character reference and texts
    // that end in the middle of an element, an attribute value or character data.
    recordtest::ExpectRefusedUntouched(RecordTreeFromXml, {
        L"",        L"<r>",           L"<r></s>",       L"<r a=1 a=2/>",   L"just text", L"<r><x>1</r>",
        L"<r a=\"1></r>", L"<r><x>&#xZZ;</x></r>", L"</r>",   deep,        manyAttributes, unclosedText,
        unclosedAttribute,
    });
    EXPECT_TRUE(Logged("ERROR_CHECK_BOOLEX:bRet"));

    CRecordTree tree(L"keep");
    // This text parses without an error but has no root element, so it fails at a later check with
    // a message of its own. The tree is left alone here too.
    EXPECT_EQ(E_FAIL, RecordTreeFromXml(tree, L"<?xml version=\"1.0\"?><!-- no element -->"));
    EXPECT_TRUE(Logged("ERROR_CHECK_BOOLEX:pXml"));
    EXPECT_EQ(L"keep()", Dump(tree));
}

TEST_F(XmlHelperTest, AttributeCountLimit)
{
    std::wstring xml = L"<r";
    // Exactly as many attributes as allowed, a0 upwards. This must still be read, and one more
    // must be refused.
    for (int i = 0; i < kMaxXmlAttributes; ++i)
        xml += L" a" + std::to_wstring(i) + L"='" + std::to_wstring(i) + L"'";
    CRecordTree tree(L"");
    ASSERT_EQ(S_OK, RecordTreeFromXml(tree, (xml + L"/>").c_str()));
    // The last attribute has arrived, with its value.
    EXPECT_EQ(CString(L"999"), tree.GetAttr(L"a999"));
    CRecordTree refused(L"");
    EXPECT_EQ(E_FAIL, RecordTreeFromXml(refused, (xml + L" one='more'/>").c_str()));
}

// The deepest element of what TinyXML builds, counted without recursion.
int DomDepth(const TiXmlNode* root)
{
    int deepest = 0;
    // Each entry pairs a node with its depth. The document itself has depth 0, so <a><b/></a>
    // gives 2. The order of the visits does not matter, since just the greatest depth is kept.
    std::vector<std::pair<const TiXmlNode*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const TiXmlNode* node = pending.back().first;
        const int depth = pending.back().second;
        pending.pop_back();
        if (depth > deepest)
            deepest = depth;
        // Walks from element to element, so text, comments and declarations add no depth.
        for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
            pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

// The measurement reads the text as TinyXML does: markup inside comments, CDATA, other tags and
// attribute values is not nesting, and where TinyXML stops at an error, so does the count.
TEST(MeasureXml, CountsWhatTinyXmlBuilds)
{
    // No depths are written down here: each is taken from the tree TinyXML builds. The later cases
    // break off or close the wrong element, and there the count must stop where TinyXML does.
    const char* cases[] = {
        "<a><b><c/></b></a>",
        "<a x=\"<b><c>\" y='/>'><b/></a>",
        "<a x=y/><b><c/></b>",
        "<a><!-- <b><c><d> --><b/></a>",
        "<a><![CDATA[<b><c>]]><b/></a>",
        "<a><!DOCTYPE <b>><b/></a>",
        "<a><?pi <b><c> ?><b/></a>",
        "<a><?xml version='1.0'?><b><c/></b></a>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xEF\xBB\xBF<b/></a>",
        "\xEF\xBB\xBF<a \xEF\xBB\xBF><b/></a>",
        "<a>text<b>more<c/>x</b>y</a><d><e><f/></e></d>",
        "<a   ><b\n/><c></c   ></a >",
        "<a>/></a><b>",
        "<a><b><c>",
        "<a><b x=\"></b></a>",
        "<a><!-- <b>",
        "<a></b><c><d/></c>",
        "<a><b></a></b>",
    };
    for (const char* xml : cases) {
        TiXmlDocument document;
        document.Parse(xml, nullptr, TIXML_ENCODING_UTF8);
        // The limit of 1000 is far above these depths, so it plays no part in the comparison.
        EXPECT_EQ(DomDepth(&document), MeasureXml(xml, 1000).nDepth) << xml;
    }
    // TinyXML stops at a repeated attribute; measuring on past it only counts more.
    EXPECT_EQ(2, MeasureXml("<a b='1' b='2'><c/></a>", 1000).nDepth);
    EXPECT_EQ(0, MeasureXml("", 1000).nDepth);
    EXPECT_EQ(0, MeasureXml(nullptr, 1000).nDepth);
    // Five levels with a limit of 2 give 3: the count ends at the first level past the limit,
    // which is enough to know that the text is too deep.
    EXPECT_EQ(3, MeasureXml("<a><a><a><a><a>", 2).nDepth);
    // The largest number in a single tag, not the sum: the tags have 2 and 1, so the answer is 2.
    EXPECT_EQ(2, MeasureXml("<a x='1' y=\"2\"/><b z='3'/>", 10).nMostAttributes);
}

// TinyXML recurses once per level: the deepest text that is read fits in half of the 1 MiB stack
// that a thread gets by default, one level more is refused, and writing has no depth limit.
TEST_F(XmlHelperTest, DeepestNestingFitsInHalfAThreadStack)
{
    // The same limit as for JSON, but here kMax elements are nested around the text.
    constexpr int kMax = CRecordTree::kMaxConvertDepth;
    std::wstring deepest;
    for (int i = 0; i < kMax; ++i)
        deepest += L"<n>";
    deepest += L"1";
    for (int i = 0; i < kMax; ++i)
        deepest += L"</n>";
    const std::wstring tooDeep = L"<n>" + deepest + L"</n>";
    // A hundred thousand opening tags, all inside a comment. The real depth is 1, so a limit that
    // merely counted tags would refuse a valid text.
    std::wstring hiddenInComment = L"<r><!--";
    for (int i = 0; i < 100000; ++i)
        hiddenInComment += L"<n>";
    hiddenInComment += L"--></r>";
    // Start values that fail the checks below if the thread never ran.
    HRESULT hr = E_UNEXPECTED, hrTooDeep = E_UNEXPECTED, hrHidden = E_UNEXPECTED;
    int depth = 0;
    CString written;
    recordtest::RunWithStack(512 * 1024, [&] {
        CRecordTree tree(L"");
        hr = RecordTreeFromXml(tree, deepest.c_str());
        depth = recordtest::ChainDepth(tree);
        CRecordTree refused(L"");
        hrTooDeep = RecordTreeFromXml(refused, tooDeep.c_str());
        CRecordTree hidden(L"");
        hrHidden = RecordTreeFromXml(hidden, hiddenInComment.c_str());
    });
    // The chain is built, written and destroyed within this one expression, so all three must work
    // on the small stack, at a depth far beyond what reading accepts.
    recordtest::RunWithStack(64 * 1024, [&] { written = RecordTreeToXml(recordtest::Chain(200000, L"n")); });
    EXPECT_EQ(S_OK, hr);
    // The innermost element holds text: an item of the deepest node.
    EXPECT_EQ(kMax - 1, depth);
    EXPECT_EQ(E_FAIL, hrTooDeep);
    EXPECT_EQ(S_OK, hrHidden);
    // Each of the 200000 nodes gives <n> and </n>, 3 + 4 characters, and nothing stands between
    // the tags.
    EXPECT_EQ(static_cast<int>(wcslen(kDeclaration)) + 200000 * 7, written.GetLength());
}

}  // namespace
