// The boundary with the service's file dialog: the request text, the reply table, the suggested
// names, the save-format tables, and one dialog through the marlquin.dll stand-in (loaded,
// initialised, shown, both objects released before Term, freed), including a library that is
// missing, incomplete or failing to start.
#include "addintest.h"
#include "platform/atltest.h"
#include "dialogrequest.h"
#include "filedialogrunner.h"
#include "saveformat.h"
#include "suggestedname.h"

#include <gtest/gtest.h>

namespace {

using fakeoffice::NewFileDialog;

// Splits on the CR LF pair alone, so a lone CR or LF stays inside its element. The result has one
// element more than the text has pairs: text without a break gives one element, and a closing
// break gives an empty last one.
std::vector<CStringW> Lines(const CStringW& text)
{
    std::vector<CStringW> lines;
    int start = 0;
    for (;;) {
        const int end = text.Find(L"\r\n", start);
        lines.push_back(text.Mid(start, (end < 0 ? text.GetLength() : end) - start));
        if (end < 0) return lines;
        start = end + 2;
    }
}

TEST(DialogRequest, ExactTextForSaveAndOpen)
{
    // A filter becomes "description(extensions)|extensions" and filters are joined with "|", so
    // the pair "Word 文書" and "*.docx" gives "Word 文書(*.docx)|*.docx".
    CComPtr<testsupport::FakeDispatch> save = NewFileDialog({{L"Word 文書", L"*.docx"}, {L"すべて", L"*.*"}});
    // Comparing the whole text fixes the order of the keys and the missing line break after the
    // last one. The third argument lands in FilterIndex, the fourth picks the save or open title,
    // and the fifth lands in VeltaOn.
    EXPECT_EQ(CStringW(L"Title=名前を付けて保存\r\nnOptions=0x84246\r\nFilterIndex=0\r\nFileName=報告書\r\n"
                       L"DefaultExt=*\r\nCtl3D=False\r\nFilter=Word 文書(*.docx)|*.docx|すべて(*.*)|*.*\r\n"
                       L"InitialDir=\r\nCanCustom=FALSE\r\nVeltaOn=1"),
              BuildDialogRequest(save, L"報告書", 0, true, 1));

    CComPtr<testsupport::FakeDispatch> open = NewFileDialog({});
    EXPECT_EQ(CStringW(L"Title=開く\r\nnOptions=0x84246\r\nFilterIndex=1\r\nFileName=\r\nDefaultExt=*\r\n"
                       L"Ctl3D=False\r\nFilter=\r\nInitialDir=\r\nCanCustom=FALSE\r\nVeltaOn=0"),
              BuildDialogRequest(open, L"", 1, false, 0));
    // Without a host dialog the filter is empty too.
    EXPECT_EQ(BuildDialogRequest(open, L"", 1, false, 0), BuildDialogRequest(nullptr, L"", 1, false, 0));
}

TEST(DialogRequest, NoValueCanStartALineOfItsOwn)
{
    // Both texts that come from outside, the filter description and the file name, carry a line
    // break followed by something that looks like a key of the request.
    const CStringW request =
        BuildDialogRequest(NewFileDialog({{L"A\r\nCanCustom=TRUE", L"*.a"}}), L"x\r\nInitialDir=C:\\\n", 0, true, 0);
    const std::vector<CStringW> lines = Lines(request);
    // Ten is the line count of an ordinary request. The assertion also guards the indexes below.
    ASSERT_EQ(10u, lines.size()) << CW2A(request, CP_UTF8).m_psz;
    // Breaks are taken out and not replaced, so the text after them joins the FileName value. The
    // backslash before the last LF stays.
    EXPECT_EQ(CStringW(L"FileName=xInitialDir=C:\\"), lines[3]);
    // These are the request's real InitialDir and CanCustom lines, still in their usual places and
    // with their usual values.
    EXPECT_EQ(CStringW(L"InitialDir="), lines[7]);
    EXPECT_EQ(CStringW(L"CanCustom=FALSE"), lines[8]);
}

TEST(DialogReply, Table)
{
    // With FileCount=1 the value is one path, even with a "|" in it. A larger count splits at "|"
    // and drops empty pieces, and the count need not match: 3 with two paths gives two. CR, LF and
    // blank lines all separate, the order of the keys is free, the first of a repeated key wins,
    // and a value runs on past a later "=". A zero, unreadable or missing count, missing or empty
    // names, or keys in another case give nothing.
    struct Row {
        const wchar_t* reply;
        std::vector<CStringW> expected;  // empty: nothing chosen
    } rows[] = {
        {L"FileCount=1\r\nFileNames=C:\\a\\b.docx", {L"C:\\a\\b.docx"}},
        {L"FileCount=1\r\nFileNames=C:\\a|b.docx", {L"C:\\a|b.docx"}},
        {L"FileCount=2\r\nFileNames=C:\\1.xlsx|C:\\2.xlsx", {L"C:\\1.xlsx", L"C:\\2.xlsx"}},
        {L"FileCount=3\nFileNames=|C:\\1.xlsx||C:\\2.xlsx|", {L"C:\\1.xlsx", L"C:\\2.xlsx"}},
        {L"\r\n\r\nFileNames=C:\\first.doc\rFileCount=1\n\nFileNames=C:\\second.doc\r\n", {L"C:\\first.doc"}},
        {L"junk line\r\nFileCount=1\r\nA=B=C\r\nFileNames=C:\\x=y.doc", {L"C:\\x=y.doc"}},
        {L"FileCount=0\r\nFileNames=C:\\a.docx", {}},
        {L"FileCount=zero\r\nFileNames=C:\\a.docx", {}},
        {L"FileCount=1\r\nFileNames=", {}},
        {L"FileCount=1", {}},
        {L"FileNames=C:\\a.docx", {}},
        {L"filecount=1\r\nfilenames=C:\\a.docx", {}},
        {L"", {}},
    };
    for (const Row& row : rows) {
        std::vector<CString> paths;
        const bool chosen = ParseDialogReply(row.reply, &paths);
        // The return value has to agree with the list: true exactly when the row expects at least
        // one path.
        EXPECT_EQ(!row.expected.empty(), chosen) << CW2A(row.reply, CP_UTF8).m_psz;
        EXPECT_EQ(row.expected, paths) << CW2A(row.reply, CP_UTF8).m_psz;
    }
}

TEST(SuggestedName, CleanAndFinish)
{
    // Control characters and the line separator U+2028 vanish without leaving a blank. An ending
    // need not be a known extension to be dropped, so "notes.v2" becomes "notes", and text made of
    // breaks alone ends up empty.
    struct Row {
        const wchar_t* text;
        const wchar_t* expected;
    } rows[] = {
        {L"  計画書.docx\r", L"計画書"},
        {L"第1章\t概要\x0B続き\x2028終わり", L"第1章概要続き終わり"},
        {L"Version 1.5 draft", L"Version 1.5 draft"},  // a blank after the last "." keeps it
        {L"notes.v2", L"notes"},
        {L"\r\n", L""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CStringW(row.expected), FinishSuggestedName(CleanNameText(row.text))) << CW2A(row.text, CP_UTF8).m_psz;
    }

    // Long text is cut, never between the halves of a surrogate pair.
    CStringW longText;
    // Fills up to one unit below the limit, so the high half of the next character takes the last
    // allowed place and its low half is the first unit over.
    for (int i = 0; i < kMaxSuggestedNameChars - 1; ++i) longText += L'あ';
    longText += L"\xD842\xDFB7 and more";  // a character outside the basic plane at the cut
    const CStringW cut = FinishSuggestedName(longText);
    // A plain cut would give kMaxSuggestedNameChars units. One less shows that the split character
    // was dropped whole.
    EXPECT_EQ(kMaxSuggestedNameChars - 1, cut.GetLength());
    EXPECT_FALSE(IS_HIGH_SURROGATE(cut[cut.GetLength() - 1]));

    // These are the nine printable characters that Windows does not allow in a file name.
    for (const wchar_t* bad : {L"a\\b", L"a/b", L"a:b", L"a*b", L"a?b", L"a\"b", L"a<b", L"a>b", L"a|b"})
        EXPECT_TRUE(HasUnusableNameChar(bad)) << CW2A(bad, CP_UTF8).m_psz;
    // Neither the dot nor Japanese letters count as unusable.
    EXPECT_FALSE(HasUnusableNameChar(L"普通の名前.docx"));
}

TEST(SaveFormat, ExtensionsWithoutCaseAgainstTheHostsEnumerations)
{
    // The numbers are the values the host's own SaveAs expects, so the same ending differs by
    // host: ".xml" is 19 in Word and 34 in PowerPoint. A path without an extension gets the host's
    // usual format, as "C:\b" gives 51 in Excel. The dot in the folder "a.v2" must not be taken
    // for the start of an extension, so that row gives 12.
    struct Row {
        OfficeHost host;
        const wchar_t* path;
        long format;
    } rows[] = {
        {OfficeHost::Word, L"C:\\a\\b.docx", 12},      {OfficeHost::Word, L"C:\\a\\B.DOC", 0},
        {OfficeHost::Word, L"C:\\a\\b.Rtf", 6},        {OfficeHost::Word, L"C:\\a\\b.xml", 19},
        {OfficeHost::Word, L"C:\\a\\b.odt", 12},       {OfficeHost::Word, L"C:\\a.v2\\file", 12},
        {OfficeHost::Excel, L"C:\\b.XLSM", 52},        {OfficeHost::Excel, L"C:\\b.xlam", 55},
        {OfficeHost::Excel, L"C:\\b.xla", 18},         {OfficeHost::Excel, L"C:\\b.csv", 6},
        {OfficeHost::Excel, L"C:\\b", 51},             {OfficeHost::PowerPoint, L"C:\\b.pptx", 24},
        {OfficeHost::PowerPoint, L"C:\\b.POT", 5},     {OfficeHost::PowerPoint, L"C:\\b.potx", 26},
        {OfficeHost::PowerPoint, L"C:\\b.xml", 34},    {OfficeHost::PowerPoint, L"C:\\b.Odp", 35},
        {OfficeHost::PowerPoint, L"C:\\b.ppsx", 28},   {OfficeHost::PowerPoint, L"C:\\b.key", 11},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.format, SaveFormatOf(row.host, row.path)) << CW2A(row.path, CP_UTF8).m_psz;

    // 0 and 1 are the type values that ExportAsFixedFormat takes for PDF and XPS. -1 means that
    // the path has to go through SaveAs instead.
    EXPECT_EQ(0, FixedFormatTypeOf(L"C:\\b.PDF"));
    EXPECT_EQ(1, FixedFormatTypeOf(L"C:\\b.xps"));
    EXPECT_EQ(-1, FixedFormatTypeOf(L"C:\\b.xlsx"));
}

// ---------------------------------------------------------------------------------------------
// One dialog through the stand-in.

using DialogRunnerTest = AddinTest;

TEST_F(DialogRunnerTest, ConfirmedDialogGivesThePathsAndGivesEverythingBack)
{
    // One prepared answer serves both dialogs below, so the save also receives two paths.
    AnswerDialogs(1, "FileCount=2\r\nFileNames=C:\\a.docx|C:\\b.docx");
    CFileDialogRunner runner;
    std::vector<CString> paths;
    ASSERT_EQ(DialogOutcome::Chosen, runner.RunOpenDialog(NewFileDialog({}), L"", 1, &paths));
    EXPECT_EQ((std::vector<CString>{L"C:\\a.docx", L"C:\\b.docx"}), paths);

    CString path;
    // The same runner is used a second time, so nothing left from the first dialog may get in the
    // way.
    ASSERT_EQ(DialogOutcome::Chosen, runner.RunSaveDialog(NewFileDialog({}), L"x", 0, &path));
    EXPECT_EQ(CString(L"C:\\a.docx"), path);  // a save takes the first

    // This is the sequence for one dialog. Seeing it twice shows that the library is initialised
    // and terminated per dialog, not once per runner.
    const std::vector<std::string> expected = {"Init", "CreateCustomInputBox", "ShowDialog", "ReleaseBox",
                                               "ReleaseBox", "Term"};
    std::vector<std::string> calls = DialogCalls();
    // Two dialogs of six calls. The assertion has to hold before the log is cut at its sixth
    // entry.
    ASSERT_EQ(12u, calls.size());
    EXPECT_EQ(expected, std::vector<std::string>(calls.begin(), calls.begin() + 6));
    EXPECT_EQ(expected, std::vector<std::string>(calls.begin() + 6, calls.end()));
    const auto shown = m_files.CallLog("marlquin", "ShowDialog");
    EXPECT_EQ("open", shown[0]["args"][0].asString());
    EXPECT_EQ("save", shown[1]["args"][0].asString());
    EXPECT_EQ(0, shown[0]["args"][2].asInt());
    // The count recorded at Term shows that no box was still alive at that moment, which the order
    // of the log alone would not prove.
    for (const Json::Value& term : m_files.CallLog("marlquin", "Term")) EXPECT_EQ(0, term["liveBoxes"].asInt());
    EXPECT_EQ(1, m_files.CallLog("marlquin", "CreateCustomInputBox")[0]["args"][0].asInt());
}

TEST_F(DialogRunnerTest, CancelledOrEmptyIsNothingChosen)
{
    CFileDialogRunner runner;
    CString path;
    // The reply names a file, but the dialog's result of 0 decides, so the reply must not be used.
    AnswerDialogs(0, "FileCount=1\r\nFileNames=C:\\a.docx");
    EXPECT_EQ(DialogOutcome::NothingChosen, runner.RunSaveDialog(nullptr, L"", 0, &path));
    // Here the dialog was confirmed and the reply reports no files, which leads to the same
    // outcome.
    AnswerDialogs(1, "FileCount=0");
    EXPECT_EQ(DialogOutcome::NothingChosen, runner.RunSaveDialog(nullptr, L"", 0, &path));
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(DialogRunnerTest, LibraryThatCannotServeIsUnavailable)
{
    testsupport::TempFolder folder;
    // A library without the three exports under the dialog library's name.
    ASSERT_TRUE(::CopyFileW((testsupport::BinDir() + L"zornatool.dll").c_str(), (folder / L"marlquin.dll").c_str(), FALSE));

    CString path;
    // Nothing creates missing.dll in the new folder, so loading fails. The next runner finds a
    // library that loads but lacks the exports. Neither gets as far as a logged call.
    EXPECT_EQ(DialogOutcome::Unavailable,
              CFileDialogRunner((folder / L"missing.dll").c_str()).RunSaveDialog(nullptr, L"", 0, &path));
    EXPECT_EQ(DialogOutcome::Unavailable,
              CFileDialogRunner((folder / L"marlquin.dll").c_str()).RunSaveDialog(nullptr, L"", 0, &path));
    EXPECT_TRUE(DialogCalls().empty());

    CFileDialogRunner runner;
    // When Init fails, Term is still called and no box is created.
    m_files.SetScenario(R"({"marlquin": {"init": "E_FAIL"}})");
    EXPECT_EQ(DialogOutcome::Unavailable, runner.RunSaveDialog(nullptr, L"", 0, &path));
    EXPECT_EQ((std::vector<std::string>{"Init", "Term"}), DialogCalls());

    // The log runs on from the case above, so its first two entries are the old ones. A failed
    // creation adds Init, the attempt and Term, with no ShowDialog and no ReleaseBox, as there is
    // no box to show or release.
    m_files.SetScenario(R"({"marlquin": {"create": "0x80004005"}})");
    EXPECT_EQ(DialogOutcome::Unavailable, runner.RunSaveDialog(nullptr, L"", 0, &path));
    EXPECT_EQ((std::vector<std::string>{"Init", "Term", "Init", "CreateCustomInputBox", "Term"}), DialogCalls());
}

}  // namespace
