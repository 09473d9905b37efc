#include "recordtreehelper/xml_helper.h"

#include "common/recordtree/recordtreetest.h"
#include "logtestsupport.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using recordtest::Dump;

namespace {

const wchar_t kDeclaration[] = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

class XmlHelperTest : public ::testing::Test {
protected:
    bool Logged(const std::string& text) const { return m_log.Contains(text); }
    logtest::CapturedLog m_log;
};

TEST_F(XmlHelperTest, ReadsElementsAsItemsAndChildren)
{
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
    tree.SetAttr(L"a<", L"x");
    tree.AddItem(L"q", L"\"quoted\" 'single' <&>");
    CRecordTree& named = tree.AddChild(L"\u540c\u671f");
    named.AddChild(L"").AddItem(L"k", L"");
    EXPECT_EQ(CString(kDeclaration) +
                  L"<__JSONROOT__ a&lt;=\"x\" z=\"say &quot;hi&quot; &amp; 'bye'\">"
                  L"<q>\"quoted\" 'single' &lt;&amp;&gt;</q>"
                  L"<\u540c\u671f><__JSONROOT__><k></k></__JSONROOT__></\u540c\u671f></__JSONROOT__>",
              RecordTreeToXml(tree));
    EXPECT_EQ(CString(L"&amp;&lt;&gt;\"'"), XmlEscape(L"&<>\"'", false));
    EXPECT_EQ(CString(L"&amp;&lt;&gt;&quot;'"), XmlEscape(L"&<>\"'", true));
}

TEST_F(XmlHelperTest, WrittenTreesReadBackTheSame)
{
    CRecordTree tree(L"friends");
    tree.SetAttr(L"version", L"2");
    tree.SetAttr(L"Owner", L"\"me\" & <you>");
    tree.AddItem(L"count", L"2");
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
    EXPECT_EQ(L"r(spaced=a b [empty()])", Dump(lossyBack));
}

TEST_F(XmlHelperTest, TextThatDoesNotParseFailsAndLeavesTheTree)
{
    std::wstring deep = L"<r>";
    while (deep.size() < 10 * 1024 * 1024)
        deep += L"<a>";
    std::wstring manyAttributes = L"<r";
    for (int i = 0; manyAttributes.size() < 10 * 1024 * 1024; ++i)
        manyAttributes += L" a" + std::to_wstring(i) + L"=\"\"";
    manyAttributes += L"/>";
    const std::wstring unclosedText = L"<r><t>" + std::wstring(10 * 1024 * 1024, L'x');
    const std::wstring unclosedAttribute = L"<r a=\"" + std::wstring(10 * 1024 * 1024, L'x');
    recordtest::ExpectRefusedUntouched(RecordTreeFromXml, {
        L"",        L"<r>",           L"<r></s>",       L"<r a=1 a=2/>",   L"just text", L"<r><x>1</r>",
        L"<r a=\"1></r>", L"<r><x>&#xZZ;</x></r>", L"</r>",   deep,        manyAttributes, unclosedText,
        unclosedAttribute,
    });
    EXPECT_TRUE(Logged("ERROR_CHECK_BOOLEX:bRet"));

    CRecordTree tree(L"keep");
    EXPECT_EQ(E_FAIL, RecordTreeFromXml(tree, L"<?xml version=\"1.0\"?><!-- no element -->"));
    EXPECT_TRUE(Logged("ERROR_CHECK_BOOLEX:pXml"));
    EXPECT_EQ(L"keep()", Dump(tree));
}

TEST_F(XmlHelperTest, AttributeCountLimit)
{
    std::wstring xml = L"<r";
    for (int i = 0; i < kMaxXmlAttributes; ++i)
        xml += L" a" + std::to_wstring(i) + L"='" + std::to_wstring(i) + L"'";
    CRecordTree tree(L"");
    ASSERT_EQ(S_OK, RecordTreeFromXml(tree, (xml + L"/>").c_str()));
    EXPECT_EQ(CString(L"999"), tree.GetAttr(L"a999"));
    CRecordTree refused(L"");
    EXPECT_EQ(E_FAIL, RecordTreeFromXml(refused, (xml + L" one='more'/>").c_str()));
}

// The deepest element of what TinyXML builds, counted without recursion.
int DomDepth(const TiXmlNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const TiXmlNode* node = pending.back().first;
        const int depth = pending.back().second;
        pending.pop_back();
        if (depth > deepest)
            deepest = depth;
        for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
            pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

// The measurement reads the text as TinyXML does: markup inside comments, CDATA, other tags and
// attribute values is not nesting, and where TinyXML stops at an error, so does the count.
TEST(MeasureXml, CountsWhatTinyXmlBuilds)
{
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
        EXPECT_EQ(DomDepth(&document), MeasureXml(xml, 1000).nDepth) << xml;
    }
    // TinyXML stops at a repeated attribute; measuring on past it only counts more.
    EXPECT_EQ(2, MeasureXml("<a b='1' b='2'><c/></a>", 1000).nDepth);
    EXPECT_EQ(0, MeasureXml("", 1000).nDepth);
    EXPECT_EQ(0, MeasureXml(nullptr, 1000).nDepth);
    EXPECT_EQ(3, MeasureXml("<a><a><a><a><a>", 2).nDepth);
    EXPECT_EQ(2, MeasureXml("<a x='1' y=\"2\"/><b z='3'/>", 10).nMostAttributes);
}

// TinyXML recurses once per level: the deepest text that is read fits in half of the 1 MiB stack
// that a thread gets by default, one level more is refused, and writing has no depth limit.
TEST_F(XmlHelperTest, DeepestNestingFitsInHalfAThreadStack)
{
    constexpr int kMax = CRecordTree::kMaxConvertDepth;
    std::wstring deepest;
    for (int i = 0; i < kMax; ++i)
        deepest += L"<n>";
    deepest += L"1";
    for (int i = 0; i < kMax; ++i)
        deepest += L"</n>";
    const std::wstring tooDeep = L"<n>" + deepest + L"</n>";
    std::wstring hiddenInComment = L"<r><!--";
    for (int i = 0; i < 100000; ++i)
        hiddenInComment += L"<n>";
    hiddenInComment += L"--></r>";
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
    recordtest::RunWithStack(64 * 1024, [&] { written = RecordTreeToXml(recordtest::Chain(200000, L"n")); });
    EXPECT_EQ(S_OK, hr);
    // The innermost element holds text: an item of the deepest node.
    EXPECT_EQ(kMax - 1, depth);
    EXPECT_EQ(E_FAIL, hrTooDeep);
    EXPECT_EQ(S_OK, hrHidden);
    EXPECT_EQ(static_cast<int>(wcslen(kDeclaration)) + 200000 * 7, written.GetLength());
}

}  // namespace
