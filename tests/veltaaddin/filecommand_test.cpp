// Save and open through the service's dialog in each host: the ribbon callbacks called by name,
// the host events fired at the add-in's sinks, the request the dialog stand-in receives, the
// host calls that follow, the close questions acting on the document the event names, and the
// host's own command running when the service's dialog is unavailable.
#include "addintest.h"
#include "platform/atltest.h"
#include "resource.h"

namespace {

using fakeoffice::FakeHost;
using fakeoffice::NewDocument;
using fakeoffice::NewHost;
using testsupport::FakeCall;
using testsupport::FakeDispatch;
using testsupport::IsMissing;
using testsupport::LongOf;
using testsupport::TextOf;

// The filters of NewHost's save dialog in the form the request gives them. Change both together.
constexpr wchar_t kHostFilters[] = L"Word 文書(*.docx)|*.docx|すべてのファイル(*.*)|*.*";

// The name and VeltaOn are the parts that vary. FilterIndex is 0 for a save and 1 for an open.
std::wstring SaveRequest(const wchar_t* szName, int nVeltaOn)
{
    return std::wstring(L"Title=名前を付けて保存\r\nnOptions=0x84246\r\nFilterIndex=0\r\nFileName=") + szName +
           L"\r\nDefaultExt=*\r\nCtl3D=False\r\nFilter=" + kHostFilters +
           L"\r\nInitialDir=\r\nCanCustom=FALSE\r\nVeltaOn=" + std::to_wstring(nVeltaOn);
}

// FileName and Filter are always empty here: an open suggests no name, and NewHost's open dialog
// has no filters.
std::wstring OpenRequest(int nVeltaOn)
{
    return L"Title=開く\r\nnOptions=0x84246\r\nFilterIndex=1\r\nFileName=\r\nDefaultExt=*\r\nCtl3D=False\r\n"
           L"Filter=\r\nInitialDir=\r\nCanCustom=FALSE\r\nVeltaOn=" +
           std::to_wstring(nVeltaOn);
}

// The count is not worked out from the paths. A caller that passes several paths joined with "|"
// must pass their number too, because with a count of 1 the whole text is read as one path.
std::string Reply(const char* szPaths, int nCount = 1)
{
    return "FileCount=" + std::to_string(nCount) + "\r\nFileNames=" + szPaths;
}

// The calls of a document, as "Name(arg, arg)" with missing arguments as "-".
std::vector<std::wstring> CallsOf(FakeDispatch* pDoc, std::initializer_list<const wchar_t*> names)
{
    // Keeps the order in which the calls came in and skips members that are not asked for. A
    // missing argument still takes its place, so positions stay visible: "SaveAs(C:\out\b.XLAM,
    // 55, -, -, -, -, 1)".
    std::vector<std::wstring> calls;
    for (const FakeCall& call : pDoc->Calls()) {
        bool wanted = false;
        for (const wchar_t* name : names) wanted = wanted || call.name == name;
        if (!wanted) continue;
        std::wstring text = std::wstring(call.name.GetString()) + L"(";
        for (size_t i = 0; i < call.args.size(); ++i) {
            if (i) text += L", ";
            text += IsMissing(call.args[i]) ? std::wstring(L"-") : std::wstring(TextOf(call.args[i]).GetString());
        }
        calls.push_back(text + L")");
    }
    return calls;
}

// The ways a document can be written, plus NewWindow, which the PowerPoint close question uses.
// Comparing with this list also shows that none of the others was called.
const std::initializer_list<const wchar_t*> kSaveCalls = {L"Save", L"SaveAs", L"ExportAsFixedFormat", L"NewWindow"};

class FileCommandTest : public AddinTest {
protected:
    // The replaced Save, Save As and Open leave the host's own commands to run, and Word's
    // before-save event lets Word show its own dialog.
    void ExpectHostRunsItsOwnCommands(CComObject<CConnect>* pConnect, const FakeHost& host, FakeDispatch* pDoc)
    {
        for (const wchar_t* command : {L"VMenuFileSave", L"VMenuFileSaveAs", L"VMenuFileOpen"}) {
            // Starts as TRUE so that the callback has to write FALSE. A callback that left it
            // alone would fail the check.
            VARIANT_BOOL cancel = VARIANT_TRUE;
            EXPECT_EQ(S_OK, Callback(pConnect, command, &cancel));
            EXPECT_EQ(VARIANT_FALSE, cancel) << CW2A(command).m_psz;
        }
        // These are the values Word itself would send when it is about to show its dialog. Both
        // must come back unchanged.
        VARIANT_BOOL saveAsUI = VARIANT_TRUE;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // The arguments are the document, SaveAsUI and Cancel. The last two go by reference, as
        // the add-in answers through them.
        host.app->Fire(host.Events(), Word::DISPID_DocumentBeforeSave,
                       {DispatchArg(pDoc), BoolRefArg(&saveAsUI), BoolRefArg(&cancel)});
        EXPECT_EQ(VARIANT_FALSE, cancel);
        EXPECT_EQ(VARIANT_TRUE, saveAsUI);
    }
};

TEST_F(FileCommandTest, SaveSendsTheExactRequestAndSavesInTheChosenFormat)
{
    // The first switch replaces the host's open and the second its save, as the tests that set
    // just one of them show.
    SetSwitches(1, 1);
    // The suggested name comes from the text, where "議事録 2024.docx" and its paragraph mark become
    // "議事録 2024". Without text Word falls back to the window caption, and Excel and PowerPoint use
    // the document's name, with "Book1.xlsx" cut to "Book1". VeltaOn is 1 for the add-in's own
    // buttons and 0 for the replaced commands. In Excel the 1 in seventh place is the access mode
    // "no change", and a PDF goes to ExportAsFixedFormat. PowerPoint's last 0 means that fonts are
    // not embedded.
    struct Row {
        OfficeHost host;
        const wchar_t* command;
        const wchar_t* path;  // the document's own
        const wchar_t* text;  // first paragraph or first shape
        const char* chosen;
        const wchar_t* suggested;
        int veltaOn;
        std::wstring call;
    } rows[] = {
        {OfficeHost::Word, L"VFileSaveAs", L"C:\\docs", L"議事録 2024.docx\r", "C:\\out\\議事録.DOC", L"議事録 2024", 1,
         L"SaveAs(C:\\out\\議事録.DOC, 0)"},
        {OfficeHost::Word, L"VMenuFileSave", L"", L"", "C:\\out\\a.docx", L"文書 1", 0, L"SaveAs(C:\\out\\a.docx, 12)"},
        {OfficeHost::Excel, L"VMenuFileSave", L"", L"", "C:\\out\\b.XLAM", L"Book1", 0,
         L"SaveAs(C:\\out\\b.XLAM, 55, -, -, -, -, 1)"},
        {OfficeHost::Excel, L"VFileSave", L"", L"", "C:\\out\\b.pdf", L"Book1", 1,
         L"ExportAsFixedFormat(0, C:\\out\\b.pdf)"},
        {OfficeHost::PowerPoint, L"VMenuFileSaveAs", L"C:\\slides", L"新製品の紹介", "C:\\out\\p.odp", L"新製品の紹介", 0,
         L"SaveAs(C:\\out\\p.odp, 35, 0)"},
        {OfficeHost::PowerPoint, L"VFileSave", L"", nullptr, "C:\\out\\p.pot", L"Presentation1", 1,
         L"SaveAs(C:\\out\\p.pot, 5, 0)"},
    };
    for (const Row& row : rows) {
        const std::string what = CW2A(row.command, CP_UTF8).m_psz + std::string(" ") + row.chosen;
        AnswerDialogs(1, Reply(row.chosen));
        FakeHost host = NewHost(row.host);
        // Excel's name has an extension, so the row also shows that it is removed before the name
        // is suggested.
        const wchar_t* name = row.host == OfficeHost::Excel ? L"Book1.xlsx"
                              : row.host == OfficeHost::PowerPoint ? L"Presentation1" : L"文書 1";
        CComPtr<FakeDispatch> doc = NewDocument(row.host, name, row.path, row.text, L"文書 1");
        host.SetActive(doc);
        CComObject<CConnect>* pConnect = Connected(host);
        // The log keeps growing from row to row, so the check is for one more request than before
        // and not for one in total.
        const size_t before = DialogRequests().size();

        VARIANT_BOOL cancel = VARIANT_FALSE;
        // The replaced commands, whose names start with VMenu, receive a cancel flag. The add-in's
        // own buttons have none and get a null pointer.
        const bool menu = std::wstring(row.command).rfind(L"VMenu", 0) == 0;
        EXPECT_EQ(S_OK, Callback(pConnect, row.command, menu ? &cancel : nullptr)) << what;
        const auto requests = DialogRequests();
        ASSERT_EQ(before + 1, requests.size()) << what;
        EXPECT_EQ(SaveRequest(row.suggested, row.veltaOn), requests.back()) << what;
        // The list must match whole, so a second save or an extra export would fail here.
        EXPECT_EQ(std::vector<std::wstring>{row.call}, CallsOf(doc, kSaveCalls)) << what;
        if (menu) {
            EXPECT_EQ(VARIANT_TRUE, cancel) << what;  // the host's own command does not run
        }
    }
}

TEST_F(FileCommandTest, OpenOpensEveryChosenFileInOrder)
{
    SetSwitches(1, 0);
    // PowerPoint's Open takes three more arguments: not read-only, not untitled, and with a
    // window, where -1 is the tri-state true.
    struct Row {
        OfficeHost host;
        const wchar_t* command;
        int veltaOn;
        std::vector<std::wstring> calls;
    } rows[] = {
        {OfficeHost::Word, L"VFileOpen", 1, {L"Open(C:\\a.docx)", L"Open(C:\\b.docx)", L"Open(C:\\c.docx)"}},
        {OfficeHost::Excel, L"VMenuFileOpen", 0, {L"Open(C:\\a.docx)", L"Open(C:\\b.docx)", L"Open(C:\\c.docx)"}},
        {OfficeHost::PowerPoint, L"VMenuFileOpen", 0,
         {L"Open(C:\\a.docx, 0, 0, -1)", L"Open(C:\\b.docx, 0, 0, -1)", L"Open(C:\\c.docx, 0, 0, -1)"}},
    };
    for (const Row& row : rows) {
        AnswerDialogs(1, Reply("C:\\a.docx|C:\\b.docx|C:\\c.docx", 3));
        FakeHost host = NewHost(row.host);
        // The set is shared with the collection's Open, so adding a path after NewHost works. The
        // refused call is recorded too, which is why b.docx stays in the expected lists.
        host.failingOpens->insert(L"C:\\b.docx");  // one file fails: the next is still opened
        CComObject<CConnect>* pConnect = Connected(host);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        // The second letter tells the two kinds apart: "VMenuFileOpen" has an M there and
        // "VFileOpen" an F.
        const bool menu = row.command[1] == L'M';
        EXPECT_EQ(S_OK, Callback(pConnect, row.command, menu ? &cancel : nullptr));
        EXPECT_EQ(OpenRequest(row.veltaOn), DialogRequests().back());
        EXPECT_EQ(row.calls, CallsOf(host.documents, {L"Open"}));
        if (menu) {
            // One failed file does not hand the command back to the host, which would show its own
            // dialog after two files were already open.
            EXPECT_EQ(VARIANT_TRUE, cancel);
        }
    }
    // The count spans the whole loop. The text belongs to the PowerPoint row, where one of the
    // three files fails.
    EXPECT_EQ(1, std::count(s_traces.begin(), s_traces.end(), CStringW(L"Presentations OpenFile have error")));
}

TEST_F(FileCommandTest, SavedDocumentIsSavedInPlaceWithoutADialog)
{
    SetSwitches(0, 1);
    FakeHost host = NewHost(OfficeHost::Word);
    // The path decides: a document that already has a folder can be saved where it is, so no
    // dialog answer is prepared.
    CComPtr<FakeDispatch> doc = NewDocument(OfficeHost::Word, L"報告.docx", L"C:\\docs", L"報告");
    host.SetActive(doc);
    CComObject<CConnect>* pConnect = Connected(host);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(S_OK, Callback(pConnect, L"VMenuFileSave", &cancel));
    EXPECT_EQ(VARIANT_TRUE, cancel);
    // "Save()" is how CallsOf writes a call without arguments.
    EXPECT_EQ(std::vector<std::wstring>{L"Save()"}, CallsOf(doc, kSaveCalls));
    EXPECT_TRUE(DialogCalls().empty());

    // Word's Save As through its before-save event passes Save As FALSE: saved in place too.
    VARIANT_BOOL saveAsUI = VARIANT_TRUE;
    // Reset because the callback above left it TRUE, which would hide an event handler that wrote
    // nothing.
    cancel = VARIANT_FALSE;
    host.app->Fire(host.Events(), Word::DISPID_DocumentBeforeSave, {DispatchArg(doc), BoolRefArg(&saveAsUI), BoolRefArg(&cancel)});
    EXPECT_EQ(VARIANT_TRUE, cancel);
    // Both flags change: Cancel stops Word's own save, and SaveAsUI is turned off so that Word's
    // dialog does not follow.
    EXPECT_EQ(VARIANT_FALSE, saveAsUI);
    // The document's record still holds the first save, so the event adds exactly one more.
    EXPECT_EQ((std::vector<std::wstring>{L"Save()", L"Save()"}), CallsOf(doc, kSaveCalls));
    EXPECT_TRUE(DialogCalls().empty());
}

TEST_F(FileCommandTest, SwitchesOffLeaveTheHostsCommandsAndEventsAlone)
{
    // A usable answer is ready, so a dialog shown by mistake would end in a save and be noticed.
    AnswerDialogs(1, Reply("C:\\out\\x.docx"));
    FakeHost host = NewHost(OfficeHost::Word);
    CComPtr<FakeDispatch> doc = NewDocument(OfficeHost::Word, L"文書 1", L"", L"x");
    host.SetActive(doc);
    CComObject<CConnect>* pConnect = Connected(host);
    // SetSwitches was not called, so this runs with the switches as the fixture leaves them, which
    // is off.
    ExpectHostRunsItsOwnCommands(pConnect, host, doc);
    EXPECT_TRUE(DialogCalls().empty());

    // The add-in's own tab works whatever the switches say.
    EXPECT_EQ(S_OK, Callback(pConnect, L"VFileSave"));
    EXPECT_EQ(1u, DialogRequests().size());
    EXPECT_EQ(std::vector<std::wstring>{L"SaveAs(C:\\out\\x.docx, 12)"}, CallsOf(doc, kSaveCalls));
}

TEST_F(FileCommandTest, UnavailableDialogLetsTheHostsCommandRunAndTellsTheUserOnce)
{
    SetSwitches(1, 1);
    // The folder is new and empty, so the library named below cannot be found in it.
    testsupport::TempFolder folder;
    FakeHost host = NewHost(OfficeHost::Word);
    CComPtr<FakeDispatch> doc = NewDocument(OfficeHost::Word, L"文書 1", L"", L"x");
    host.SetActive(doc);
    CComObject<CConnect>* pConnect = Connected(host);
    // Replaces the runner once the add-in is connected, so the switches are on and the dialog
    // alone is missing.
    pConnect->SetDialogRunner(CFileDialogRunner((folder / L"marlquin.dll").c_str()));

    // The add-in would normally take over these commands and the event. When the dialog cannot be
    // shown, it has to step back as if the switches were off.
    ExpectHostRunsItsOwnCommands(pConnect, host, doc);
    EXPECT_EQ(S_OK, Callback(pConnect, L"VFileSave"));
    // The add-in's own button has no host command behind it, so here nothing is saved at all.
    EXPECT_TRUE(CallsOf(doc, kSaveCalls).empty());

    // The dialog was wanted five times: by three commands, the event and the button. The user is
    // told once.
    ASSERT_EQ(1u, s_messages.size());
    CStringW text;
    text.LoadString(IDS_DIALOG_UNAVAILABLE);
    // If the string were missing from the resources, the comparison below could pass with two
    // empty texts.
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(text, s_messages[0].text);
    EXPECT_EQ(CStringW(L"Tessaly"), s_messages[0].caption);
}

TEST_F(FileCommandTest, CancelledDialogOrFailedSave)
{
    SetSwitches(1, 1);
    FakeHost host = NewHost(OfficeHost::Word);
    // The document has a path, yet Save As must still ask, unlike a plain Save.
    CComPtr<FakeDispatch> doc = NewDocument(OfficeHost::Word, L"文書 1", L"C:\\docs", L"x");
    host.SetActive(doc);
    CComObject<CConnect>* pConnect = Connected(host);

    // Cancelled: nothing saved, and the host's own Save As does not run either.
    AnswerDialogs(0, "");
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(S_OK, Callback(pConnect, L"VMenuFileSaveAs", &cancel));
    // Cancelling counts as handled. With FALSE here the user would close one dialog and at once
    // get the host's.
    EXPECT_EQ(VARIANT_TRUE, cancel);
    EXPECT_TRUE(CallsOf(doc, kSaveCalls).empty());

    // The host refuses the save: its own command runs instead.
    AnswerDialogs(1, Reply("Z:\\nowhere\\x.docx"));
    doc->FailMember(L"SaveAs", E_ACCESSDENIED);
    // The flag is still TRUE from the cancelled try, so the FALSE below must come from this call.
    EXPECT_EQ(S_OK, Callback(pConnect, L"VMenuFileSaveAs", &cancel));
    EXPECT_EQ(VARIANT_FALSE, cancel);
    EXPECT_EQ(1, std::count(s_traces.begin(), s_traces.end(), CStringW(L"Documents MsoSaveFile have error")));
    // A refused save is traced and not shown by the add-in, as the host's own command now runs.
    EXPECT_TRUE(s_messages.empty());
}

TEST_F(FileCommandTest, BeforeSaveEventsSaveTheDocumentTheyName)
{
    SetSwitches(0, 1);
    AnswerDialogs(1, Reply("C:\\out\\a.docx"));
    FakeHost word = NewHost(OfficeHost::Word);
    // The event names a document that is not the active one. Their texts differ, so the request
    // shows which of the two was read.
    CComPtr<FakeDispatch> named = NewDocument(OfficeHost::Word, L"文書 1", L"", L"Aの文書");
    CComPtr<FakeDispatch> active = NewDocument(OfficeHost::Word, L"文書 2", L"", L"Bの文書");
    word.SetActive(active);
    Connected(word);

    VARIANT_BOOL saveAsUI = VARIANT_TRUE;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    word.app->Fire(word.Events(), Word::DISPID_DocumentBeforeSave, {DispatchArg(named), BoolRefArg(&saveAsUI), BoolRefArg(&cancel)});
    EXPECT_EQ(VARIANT_TRUE, cancel);
    EXPECT_EQ(VARIANT_FALSE, saveAsUI);
    // The name comes from the first paragraph of the named document, and VeltaOn is 0 because the
    // host started the save.
    EXPECT_EQ(SaveRequest(L"Aの文書", 0), DialogRequests().back());
    EXPECT_EQ(std::vector<std::wstring>{L"SaveAs(C:\\out\\a.docx, 12)"}, CallsOf(named, kSaveCalls));
    // Not one call may reach the active document, neither a save nor anything else.
    EXPECT_TRUE(active->Calls().empty());

    // Excel's event asks for Save As, so a workbook with a path still gets the dialog.
    AnswerDialogs(1, Reply("C:\\out\\b.xls"));
    FakeHost excel = NewHost(OfficeHost::Excel);
    CComPtr<FakeDispatch> book = NewDocument(OfficeHost::Excel, L"Book1.xlsx", L"C:\\books");
    Connected(excel);
    cancel = VARIANT_FALSE;
    // Excel passes SaveAsUI by value, so Cancel is the one flag the add-in can answer with. Word
    // passes both by reference.
    excel.app->Fire(excel.Events(), Excel::DISPID_WorkbookBeforeSave, {DispatchArg(book), BoolArg(true), BoolRefArg(&cancel)});
    EXPECT_EQ(VARIANT_TRUE, cancel);
    EXPECT_EQ(SaveRequest(L"Book1", 0), DialogRequests().back());
    // The chosen ending sets the format: ".xls" gives 56, although the workbook was called
    // Book1.xlsx.
    EXPECT_EQ(std::vector<std::wstring>{L"SaveAs(C:\\out\\b.xls, 56, -, -, -, -, 1)"}, CallsOf(book, kSaveCalls));
}

TEST_F(FileCommandTest, OwnSaveRaisingTheHostsEventAsksOnce)
{
    SetSwitches(0, 1);
    AnswerDialogs(1, Reply("C:\\out\\a.docx"));
    FakeHost host = NewHost(OfficeHost::Word);
    CComPtr<FakeDispatch> doc = NewDocument(OfficeHost::Word, L"文書 1", L"", L"x");
    host.SetActive(doc);
    // Word raises its before-save event (with its dialog asked for) while the add-in saves.
    FakeDispatch* pApp = host.app;
    // Raw pointers, because the lambda is kept by the document and the application holds the
    // document as active. Counted pointers would form a ring of references that is never released.
    FakeDispatch* pDoc = doc;
    // The lambda writes to this local by reference. It runs inside the callback below, while the
    // variable still exists.
    VARIANT_BOOL innerCancel = VARIANT_FALSE;
    // Replaces the SaveAs of NewDocument, so this one does not update Path, Name or Saved.
    doc->SetMethod(L"SaveAs", [pApp, pDoc, &innerCancel](std::vector<CComVariant>&, VARIANT*) {
        VARIANT_BOOL saveAsUI = VARIANT_TRUE;
        // Fired from inside the add-in's own SaveAs call, so the add-in has to recognise that it
        // is already saving. Otherwise it would answer the event with a second dialog.
        pApp->Fire(Word::DIID_ApplicationEvents2, Word::DISPID_DocumentBeforeSave,
                   {DispatchArg(pDoc), BoolRefArg(&saveAsUI), BoolRefArg(&innerCancel)});
        return S_OK;
    });
    CComObject<CConnect>* pConnect = Connected(host);
    EXPECT_EQ(S_OK, Callback(pConnect, L"VFileSaveAs"));
    // One request in total: a second one would mean that the nested event had been handled like a
    // save by the user.
    EXPECT_EQ(1u, DialogRequests().size());
    EXPECT_EQ(VARIANT_FALSE, innerCancel);  // the host's save that the add-in started goes on
}

TEST_F(FileCommandTest, DocumentTextCannotAddRequestKeys)
{
    SetSwitches(0, 1);
    // In Word a first paragraph with characters that cannot be in a file name is given up for the
    // caption, and so is one that is empty once cleaned. PowerPoint keeps such characters and
    // loses just the breaks, so "InitialDir=C:\" stays inside the FileName value. Text made of
    // breaks alone falls back to the presentation's name.
    struct Row {
        OfficeHost host;
        const wchar_t* text;
        const wchar_t* suggested;
    } rows[] = {
        {OfficeHost::Word, L"\r\nInitialDir=C:\\", L"文書 2"},  // unusable characters: the window caption
        {OfficeHost::Word, L"a|b", L"文書 2"},
        {OfficeHost::Word, L"\r", L"文書 2"},
        {OfficeHost::PowerPoint, L"\r\nInitialDir=C:\\", L"InitialDir=C:\\"},
        {OfficeHost::PowerPoint, L"\x0B\r\n", L"Presentation1"},
    };
    for (const Row& row : rows) {
        // The dialog is cancelled, as the request it received is what matters here.
        AnswerDialogs(0, "");
        FakeHost host = NewHost(row.host);
        // The name and the caption differ, so the suggestion shows which of them the add-in fell
        // back to.
        CComPtr<FakeDispatch> doc = NewDocument(row.host, L"Presentation1", L"", row.text, L"文書 2.docx");
        host.SetActive(doc);
        CComObject<CConnect>* pConnect = Connected(host);
        EXPECT_EQ(S_OK, Callback(pConnect, L"VFileSave"));
        const std::wstring request = DialogRequests().back();
        EXPECT_EQ(SaveRequest(row.suggested, 1), request);
        // Nine breaks make ten lines, the same as in any other request. This holds on its own,
        // without relying on SaveRequest.
        EXPECT_EQ(9, std::count(request.begin(), request.end(), L'\n'));
    }
}

TEST_F(FileCommandTest, ExcelCloseQuestionActsOnTheWorkbookTheEventNames)
{
    SetSwitches(0, 1);
    // Yes saves through the dialog and lets the close go on, unless that dialog is cancelled. No
    // marks the workbook as saved without writing it, so that Excel has nothing left to ask about.
    // Cancel stops the close and leaves the workbook unsaved.
    struct Row {
        int answer;
        int dialogResult;  // what the service's dialog answers after Yes
        VARIANT_BOOL expectedCancel;
        std::vector<std::wstring> namedCalls;
        bool namedSaved;
    } rows[] = {
        {IDYES, 1, VARIANT_FALSE, {L"SaveAs(C:\\out\\A.xlsx, 51, -, -, -, -, 1)"}, true},
        {IDYES, 0, VARIANT_TRUE, {}, false},  // dialog cancelled: the workbook stays open
        {IDNO, 0, VARIANT_FALSE, {}, true},
        {IDCANCEL, 0, VARIANT_TRUE, {}, false},
    };
    for (const Row& row : rows) {
        AnswerDialogs(row.dialogResult, Reply("C:\\out\\A.xlsx"));
        // One answer for the one question expected in this row.
        s_answers = {row.answer};
        // The recorded messages outlast a row, and the check below expects one.
        s_messages.clear();
        FakeHost host = NewHost(OfficeHost::Excel);
        // The workbook being closed is not the active one, so acting on the active workbook would
        // show in its calls.
        CComPtr<FakeDispatch> named = NewDocument(OfficeHost::Excel, L"A.xlsx", L"");
        CComPtr<FakeDispatch> active = NewDocument(OfficeHost::Excel, L"B.xlsx", L"");
        host.SetActive(active);
        Connected(host);

        VARIANT_BOOL cancel = VARIANT_FALSE;
        host.app->Fire(host.Events(), Excel::DISPID_WorkbookBeforeClose, {DispatchArg(named), BoolRefArg(&cancel)});
        EXPECT_EQ(row.expectedCancel, cancel) << row.answer;
        EXPECT_EQ(row.namedCalls, CallsOf(named, kSaveCalls)) << row.answer;
        // Compared with zero because a true boolean variant is -1 when read as a number.
        EXPECT_EQ(row.namedSaved, LongOf(named->Value(L"Saved")) != 0) << row.answer;
        EXPECT_TRUE(active->Calls().empty()) << row.answer;
        ASSERT_EQ(1u, s_messages.size());
        EXPECT_EQ(CStringW(L"\"A.xlsx\"への変更を保存しますか？"), s_messages[0].text);
        EXPECT_EQ(CStringW(L"Microsoft Excel"), s_messages[0].caption);
        // The mask keeps the set of buttons and ignores the icon and the default button.
        EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL), s_messages[0].type & MB_TYPEMASK);
    }

    // A saved workbook, or a dialog that cannot be shown after Yes: Excel goes on by itself.
    FakeHost host = NewHost(OfficeHost::Excel);
    CComPtr<FakeDispatch> saved = NewDocument(OfficeHost::Excel, L"C.xlsx", L"C:\\books");
    // NewDocument makes unsaved documents, so the saved state has to be set by hand.
    saved->SetValue(L"Saved", CComVariant(true));
    CComObject<CConnect>* pConnect = Connected(host);
    s_messages.clear();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    host.app->Fire(host.Events(), Excel::DISPID_WorkbookBeforeClose, {DispatchArg(saved), BoolRefArg(&cancel)});
    // With nothing to save the add-in asks nothing.
    EXPECT_TRUE(s_messages.empty());

    testsupport::TempFolder folder;
    // From here on the service's dialog cannot be loaded, so a Yes cannot lead to a save by the
    // add-in.
    pConnect->SetDialogRunner(CFileDialogRunner((folder / L"marlquin.dll").c_str()));
    CComPtr<FakeDispatch> unsaved = NewDocument(OfficeHost::Excel, L"D.xlsx", L"");
    s_answers = {IDYES};
    // Starts as TRUE, so the add-in has to write FALSE for the close to go on.
    cancel = VARIANT_TRUE;
    host.app->Fire(host.Events(), Excel::DISPID_WorkbookBeforeClose, {DispatchArg(unsaved), BoolRefArg(&cancel)});
    EXPECT_EQ(VARIANT_FALSE, cancel);
    // The workbook must stay marked as unsaved. Marked as saved, it would close without Excel
    // asking, and the changes would be lost.
    EXPECT_FALSE(LongOf(unsaved->Value(L"Saved")));
}

TEST_F(FileCommandTest, PowerPointCloseQuestionOnlyForVersion14)
{
    SetSwitches(0, 1);
    // The close event has no cancel flag, so on Cancel the add-in opens another window on the
    // presentation instead. No marks it as saved without writing it. In version 15.0 nothing is
    // asked, and the prepared answer has no effect.
    struct Row {
        const wchar_t* version;
        int answer;
        bool asked;
        std::vector<std::wstring> namedCalls;
        long namedSaved;
    } rows[] = {
        {L"14.0", IDNO, true, {}, msoTrue},
        {L"14.0", IDCANCEL, true, {L"NewWindow()"}, msoFalse},
        {L"14.0", IDYES, true, {L"SaveAs(C:\\out\\p.pptx, 24, 0)"}, msoTrue},
        {L"15.0", IDNO, false, {}, msoFalse},
    };
    for (const Row& row : rows) {
        AnswerDialogs(1, Reply("C:\\out\\p.pptx"));
        s_answers = {row.answer};
        s_messages.clear();
        FakeHost host = NewHost(OfficeHost::PowerPoint);
        // Set before the add-in connects, so it holds whether the version is read then or at the
        // event.
        host.app->SetValue(L"Version", CComVariant(row.version));
        CComPtr<FakeDispatch> named = NewDocument(OfficeHost::PowerPoint, L"P.pptx", L"", L"p");
        CComPtr<FakeDispatch> active = NewDocument(OfficeHost::PowerPoint, L"Q.pptx", L"", L"q");
        host.SetActive(active);
        Connected(host);

        // The presentation is the event's single argument, and it is not the active one.
        host.app->Fire(host.Events(), PowerPoint::DISPID_PresentationClose, {DispatchArg(named)});
        EXPECT_EQ(row.asked ? 1u : 0u, s_messages.size()) << row.answer;
        if (row.asked) {
            EXPECT_EQ(CStringW(L"\"P.pptx\"への変更を保存しますか？"), s_messages[0].text);
            EXPECT_EQ(CStringW(L"Microsoft PowerPoint"), s_messages[0].caption);
        }
        EXPECT_EQ(row.namedCalls, CallsOf(named, kSaveCalls)) << row.answer;
        // Compared exactly, as PowerPoint's Saved must hold the tri-state values: -1 after No or a
        // save, and 0 where it was left unsaved.
        EXPECT_EQ(row.namedSaved, LongOf(named->Value(L"Saved"))) << row.answer;
        EXPECT_TRUE(active->Calls().empty()) << row.answer;
    }
}

}  // namespace
