// The stand-in browser's page files: the text it shows, the calls it makes on window.external, and
// which file serves an address.
#include "outside/webbrowser/pagetext.h"
#include "outside/webbrowser/webbrowserstandin.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using webstandin::PageText;

// The page as one line: title, then the blocks ("#" before a heading), then the calls.
std::string Describe(const PageText& page)
{
    // The brackets are written even for an empty title, so a page without one starts with "[]".
    std::wstring out = L"[" + page.title + L"]";
    for (const PageText::Block& block : page.blocks) out += L" |" + std::wstring(block.bHeading ? L"#" : L"") + block.text;
    for (const PageText::ExternalCall& call : page.calls) {
        out += L" " + call.method + L"(";
        // A comma goes before each argument but the first, so no arguments give "Count()" and two
        // give "Echo(x,y)".
        for (size_t i = 0; i < call.args.size(); ++i) out += (i ? L"," : L"") + call.args[i];
        out += L")";
    }
    return testsupport::Utf8(out);
}

TEST(PageTextTest, ShowsTitleAndBlocksAsTextAndTakesTheLiteralExternalCalls)
{
    struct Case {
        const char* html;
        const char* expected;
    };
    // The second row shows that a line break inside an item shrinks to one space, that br splits
    // blocks and that an empty p gives none. In the fourth, the call in the onclick attribute is
    // not taken, nor is Echo(size, "b"), whose first argument is no literal, nor the Echo that
    // never closes. The script after that broken one is still read.
    const Case cases[] = {
        {"<html><head><title> A &amp; B </title></head><body><p>x &lt; y&nbsp;&#x41;&#66;</p></body></html>",
         "[A & B] |x < y AB"},
        {"<h2>New</h2><ul><li>one\n   two</li><li><a href=\"u\">link</a> <b>text</b></li></ul>a<br>b<p></p>",
         "[] |#New |one two |link text |a |b"},
        {"<style>p{color:red}</style><!-- <p>hidden</p> --><p>shown</p><script>var s = \"<p>no</p>\";</script>",
         "[] |shown"},
        {"<p onclick=\"window.external.Count()\">a & b</p><script>\n"
         "  window.external.ClickNotify(\"adjustcontainer\", '320:180');\n"
         "  window.external.Count( );\n"
         "  window.external.Echo(size, \"b\");  window.external.Echo(\"it\\\"s\"\n"
         "</script><script>window.external.Echo('x','y')</script>",
         "[] |a & b ClickNotify(adjustcontainer,320:180) Count() Echo(x,y)"},
        // A byte-order mark; a page that is not UTF-8 is read in the ANSI code page (932 here).
        {"\xEF\xBB\xBF<title>\xE6\x97\xA5\xE6\x9C\xAC</title>", "[\xE6\x97\xA5\xE6\x9C\xAC]"},
        {"<p>\x83\x65\x83\x58\x83\x67</p>", "[] |\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
        {"<p>unclosed <b", "[] |unclosed"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Describe(webstandin::ReadPageText(c.html))) << c.html;
}

TEST(PageTextTest, AnAddressIsServedByItsFileOnlyInsideItsFolder)
{
    testsupport::TempFolder temp;
    const std::wstring site = temp / L"site";
    // CreateDirectoryW makes one level at a time, so the list runs from the outer folder to the
    // inner one.
    for (const wchar_t* folder : {L"site", L"site\\www.tessaly.example", L"site\\www.tessaly.example\\news"})
        ::CreateDirectoryW((temp / folder).c_str(), nullptr);
    const std::wstring index = site + L"\\www.tessaly.example\\news\\index.html";
    const std::wstring outside = temp / L"outside.html";
    // The temporary stream closes at the end of the statement, so both files are complete before
    // the first lookup.
    for (const std::wstring& file : {index, outside}) std::ofstream(file.c_str()) << "<p>page</p>";

    struct Case {
        std::wstring url;
        std::wstring expected;
    };
    // Port, query and fragment do not affect the choice of file, while a user name or another
    // scheme gets no file. A local path outside the site is served as it stands. The path that
    // starts in the site and climbs three levels is refused although it ends at outside.html,
    // which exists.
    const Case cases[] = {
        {L"https://www.tessaly.example/news/", index},
        {L"http://www.tessaly.example:8080/news/index.html?id=1#top", index},
        {L"https://www.tessaly.example/news/missing.html", L""},
        {L"https://www.tessaly.example/news/../../outside.html", L""},
        {L"https://user@www.tessaly.example/news/", L""},
        {L"ftp://www.tessaly.example/news/", L""},
        {outside, outside},
        {L"file:///" + outside, outside},
        {site + L"\\www.tessaly.example\\news\\..\\..\\..\\outside.html", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testsupport::Utf8(c.expected), testsupport::Utf8(webstandin::PageFileFor(c.url, site)))
            << testsupport::Utf8(c.url);
    // Without a site folder even an address that was served above gets no file.
    EXPECT_EQ("", testsupport::Utf8(webstandin::PageFileFor(L"https://www.tessaly.example/news/", L"")));
}

}  // namespace
