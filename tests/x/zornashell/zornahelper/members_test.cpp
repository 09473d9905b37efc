// Every adapter member against the stand-in engine: the position called with the arguments as
// the engine received them (its call log), the reply split as the member promises, nothing logged
// on success; then each failure logged and returned in the member's own form.
#include "enginesession.h"
#include "loglines.h"

#include "recordtreehelper/xml_helper.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A context the engine hands back to the callbacks; the call log shows its value.
LPVOID const kContext = reinterpret_cast<LPVOID>(static_cast<INT_PTR>(0x5678));
// The value is 22136 in decimal. jsoncpp compares the type of two values before their content, so
// this must be a signed integer like the one the parser produces.
const Json::Value kContextArg = 0x5678;  // read back from text: a plain integer

// For cases where it matters just that a callback was passed; the call log shows a non-null
// callback as true and a null one as false.
HRESULT CALLBACK GoOn(LPVOID, double, double, LONGLONG, LONGLONG, LONGLONG) { return S_OK; }

std::string U(const CString& text) { return logtest::Utf8(text); }
// A null BSTR is a valid empty string in COM, so it becomes "" before the conversion. An output
// the member left unset then shows as an empty text in the comparison.
std::string U(BSTR text) { return logtest::Utf8(text ? text : L""); }

// One row of the tables below, filled by position, so the order of the fields must match the rows.
// The lambda does the member-specific checks on outputs itself; what is the same for every member
// (result, position, arguments, log lines) is left to RunCases.
struct MemberCase {
    const char* name;
    std::function<long long(CZornahelper&)> call;  // makes the call and checks what came back
    // Wide enough for HRESULT, BOOL and int results alike. A failing HRESULT is negative and keeps
    // its sign when widened, so E_FAIL here equals E_FAIL returned by the lambda.
    long long expected;
    // With -1 the call must not reach the adapter at all, as when a null pointer is refused
    // beforehand; args is then not compared.
    int pos;                          // the adapter position called, -1: none
    Json::Value args;                 // as the engine logged them
    // Compared in full and in order, so an empty list means that the call must log nothing apart
    // from the scope tracer's lines.
    std::vector<std::string> lines;   // logged by the call
};

// Runs all rows on one session, so a change made by one row is seen by the rows after it. Log
// lines and adapter calls are counted before each call, and the checks look at what was added
// since. EXPECT is used throughout, so a failing row does not hide the results of the later ones.
void RunCases(EngineSession& session, const std::vector<MemberCase>& cases)
{
    for (const MemberCase& c : cases) {
        // The lambdas report failures at their own place in the table; this adds the row's name to
        // each such message, and to those of the shared checks below.
        SCOPED_TRACE(c.name);
        // Remembers where this row's lines begin. LogLines starts from this index, so lines
        // written by Bind or by earlier rows do not count.
        size_t firstLine = session.Log().Lines().size();
        size_t firstCall = session.Calls("adapter").size();
        EXPECT_EQ(c.expected, c.call(session.Gateway()));
        std::vector<Json::Value> calls = session.Calls("adapter");
        // Exactly one new adapter call is required, or none for position -1. A member that asked
        // the engine twice would fail here even if its result were right.
        EXPECT_EQ(firstCall + (c.pos < 0 ? 0 : 1), calls.size());
        // Looks at the last call only if exactly one was added. Otherwise back() would describe an
        // earlier row's call, or be undefined on an empty list.
        if (c.pos >= 0 && calls.size() == firstCall + 1) {
            EXPECT_EQ(c.pos, calls.back()["pos"].asInt());
            EXPECT_EQ(c.args, calls.back()["args"]) << calls.back().toStyledString();
        }
        // DropTracer rather than DropAll: some members report a failure at trace level (the kL9
        // line), and DropAll would remove those lines from the comparison.
        EXPECT_EQ(c.lines, LogLines(session.Log(), firstLine, TraceLines::DropTracer));
    }
}

// A raw string, so each double backslash is JSON's own escape: "C:\\Tessaly" reaches the engine as
// C:\Tessaly. Account, filters, history and the like are state that several operations draw on,
// while "replies" holds an answer for one operation under its name. The lists for GetSubFolders
// and GetFolderIdMap mix well-formed pieces with malformed ones, which the gateway has to sort
// out.
const char kScenario[] = R"({
  "account": {"userName": "demo@example.com", "userId": "10001", "token": "tok-1", "key": "key-1",
              "bindPath": "C:\\Tessaly", "cachePath": "C:\\Tessaly\\.velta\\cache",
              "diskImagePath": "D:\\{10001}.vdi", "loggedIn": true},
  "filters": ["*.tmp", "\\Old"],
  "userConfig": {"bindemailtip": "0"},
  "timeline": [{"type": "ZNST_UnBind"}],
  "history": [{"name": "a.txt", "path": "C:\\Tessaly\\a.txt"}, {"name": "b.txt", "path": "C:\\Tessaly\\b.txt"}],
  "recent": [{"name": "c.txt", "path": "C:\\Tessaly\\c.txt"}],
  "ignored": [{"path": "C:\\Tessaly\\big.iso", "reason": "TooLarge"}, {"path": "C:\\Tessaly\\con", "reason": "BadFile"}],
  "replies": {
    "GetSpaceInfo": {"total": "5368709120", "used": "1288490189"},
    "AddShare": {"result": "added"}, "CancelShare": {"result": "cancelled"}, "ShareRegister": {"result": "invited"},
    "IsAllFileSynced": {"result": 0},
    "GetFileId": {"value": "fid-9"},
    "GetBalloonNotice": {"show": 1, "text": "notice"},
    "GetSyncingCount": {"values": [2, 3]},
    "GetFolderList": {"list": ["alice\\Shared", "bob\\Docs"]},
    "GetSubFolders": {"list": ["Documents:1001", "nocolon", "a:b:c", "", "Photos:1002", "Music:1003:"]},
    "MountVirtualDisk": {"root": "Y:\\"},
    "GetVirtualDiskPath": {"value": "v1"},
    "CreateFilePublink": {"result": "link-f"}, "CreateFolderPublink": {"result": "link-d"},
    "CreateFilePublinkWithPassword": {"value": "pv-f", "result": "link-fp"},
    "CreateFolderPublinkWithPassword": {"value": "pv-d", "result": "link-dp"},
    "QueryPublink": {"result": "ok", "password": "pw"},
    "IsVirtualDiskMounted": {"result": 1, "drive": "Y:\\"},
    "GetFolderIdMap": {"list": ["\\:\\Documents", "\\:\\Photos", "\\Documents:\\Documents\\A",
                                "\\Documents:\\Documents\\B", "\\:\\Photos", "odd"]},
    "GetFolderInfoAsync": {"result": "info"},
    "GetHistoryVersions": {"list": ["1|a|b", "2|c|d"]},
    "GetFileHistoryId": {"value": "hid"},
    "GetPathByFileId": {"value": "C:\\Tessaly\\x.txt"},
    "IsFileSynced": {"result": 0},
    "CanShare": {"result": 0},
    "GetShareList": {"result": "a@b.c"},
    "DownloadUpdate": {"progress": [[10, 20], [50, 100]]},
    "GetAwardInfo": {"values": ["1", "2", "3"]},
    "CheckAwardNotice": {"hr": "S_OK", "value": "500"},
    "GetAwardNotice": {"value": "n-1"}
  }
})";

// A usage record with items and a child, and the XML the engine is to get for it.
CRecordTree ReportTree()
{
    // The root has items of its own, which is what makes ReportSyncInfo send XML; compare the row
    // whose root has just a child. The last item is added to what AddChild returns, so it belongs
    // to "disk" and not to the root.
    CRecordTree tree(L"report");
    tree.AddItem(L"version", L"1.0");
    tree.AddItem(L"count", L"3");
    tree.AddChild(L"disk").AddItem(L"type", L"v");
    return tree;
}

std::string ReportXmlOf(CRecordTree tree)
{
    // The gateway renames the root to "info" before it writes the XML, so the expected text needs
    // the same name. The tree is taken by value, which keeps this rename away from the caller's
    // copy.
    tree.SetName(L"info");
    return U(RecordTreeToXml(tree));
}

// Progress values the download callback received.
std::vector<std::pair<double, double>> g_progress;
// A plain function pointer cannot carry captured state, hence the global list. Values that arrive
// with another context are not recorded, so a lost or misplaced context shows up as missing pairs.
HRESULT CALLBACK RecordProgress(LPVOID pContext, double dValue1, double dValue2, LONGLONG, LONGLONG, LONGLONG)
{
    if (pContext == kContext)
        g_progress.emplace_back(dValue1, dValue2);
    return S_OK;
}

// Rows where the engine answers with success. The order matters because the session is shared:
// GetToken expects "tok-1" and so stands before SetToken, and Login and UnBind come last because
// they change the account. Filters are sent in the set's sorted order, not as written: \A, *.b, \B
// becomes "*.b|\A|\B", since '*' sorts before '\'.
std::vector<MemberCase> SucceedingCases()
{
    // Shorthands for how the call log writes arguments: a pointer is true or false depending on
    // whether it was given, and passwords, keys and tokens appear as "<secret>". A BOOL is logged
    // as the number 1 or 0, so TRUE must be written as 1 in a row and not as t.
    const Json::Value t = true, f = false, secret = "<secret>";
    return {
        {"GetCurState",
         [](CZornahelper& g) {
             std::unique_ptr<ZornaState> state(new ZornaState);
             HRESULT hr = g.GetCurState(state.get());
             // The state comes from the scenario's timeline, whose one entry is ZNST_UnBind. The
             // IsUnBindState row returns TRUE for the same reason and calls the same position 5.
             EXPECT_EQ(ZNST_UnBind, state->eType);
             return hr;
         },
         S_OK, 5, Args({t}), {}},
        {"IsUnBindState", [](CZornahelper& g) { return g.IsUnBindState(); }, TRUE, 5, Args({t}), {}},
        {"SetCurState",
         [](CZornahelper& g) {
             std::unique_ptr<ZornaState> state(new ZornaState);
             // The call log shows the state by its name, so the row compares the text
             // "ZNST_Logining" instead of a number.
             state->eType = ZNST_Logining;
             return g.SetCurState(state.get(), TRUE);
         },
         S_OK, 6, Args({"ZNST_Logining", 1}), {}},
        {"SnapshotSync", [](CZornahelper& g) { return g.SnapshotSync(TRUE); }, S_OK, 7, Args({1}), {}},
        {"PrioritySync", [](CZornahelper& g) { return g.PrioritySync(L"C:\\Tessaly\\a.txt"); }, S_OK, 8,
         Args({"C:\\Tessaly\\a.txt"}), {}},
        {"GetUserInfo",
         [](CZornahelper& g) {
             // The outputs are ordered name, token, id. The fourth pointer is left out, which the
             // log shows as false, so the member must pass a null on and not replace it.
             CComBSTR name, token, id;
             HRESULT hr = g.GetUserInfo(&name, &token, &id, nullptr);
             EXPECT_EQ("demo@example.com", U(name));
             EXPECT_EQ("10001", U(id));
             return hr;
         },
         S_OK, 9, Args({t, t, t, f}), {}},
        {"GetCachePath",
         [](CZornahelper& g) {
             CComBSTR path;
             HRESULT hr = g.GetCachePath(&path);
             EXPECT_EQ("C:\\Tessaly\\.velta\\cache", U(path));
             return hr;
         },
         S_OK, 10, Args({t}), {}},
        {"GetSpaceInfo",
         [](CZornahelper& g) {
             CComBSTR total, used;
             HRESULT hr = g.GetSpaceInfo(&total, &used);
             // Sizes travel as decimal text: 5368709120 is above 4294967295 and would not fit in
             // 32 bits.
             EXPECT_EQ("5368709120", U(total));
             EXPECT_EQ("1288490189", U(used));
             return hr;
         },
         S_OK, 11, Args({t, t}), {}},
        {"AddShare",
         [](CZornahelper& g) {
             CComBSTR result;
             // All nine arguments reach the engine in the same order: the callback shows as true,
             // the context as 22136 and the result pointer as true. The two 1s come from TRUE and
             // from the plain number after it, so they cannot reveal a swap of those two.
             HRESULT hr = g.AddShare(L"C:\\Tessaly\\d", L"a@b.c", TRUE, 1, L"msg", GoOn, kContext, 15, &result);
             EXPECT_EQ("added", U(result));
             return hr;
         },
         S_OK, 12, Args({"C:\\Tessaly\\d", "a@b.c", 1, 1, "msg", t, kContextArg, 15, t}), {}},
        {"CancelShare",
         [](CZornahelper& g) {
             CComBSTR result;
             // Takes no message, unlike AddShare and ShareRegister, so the callback follows
             // directly after the two numbers and the row has eight arguments.
             HRESULT hr = g.CancelShare(L"C:\\Tessaly\\d", L"a@b.c", 1, 1, GoOn, kContext, 15, &result);
             EXPECT_EQ("cancelled", U(result));
             return hr;
         },
         S_OK, 13, Args({"C:\\Tessaly\\d", "a@b.c", 1, 1, t, kContextArg, 15, t}), {}},
        {"ShareRegister",
         [](CZornahelper& g) {
             CComBSTR result;
             // The numbers 0 and 1 differ here, so unlike in the AddShare row an exchange of the
             // two would be noticed.
             HRESULT hr = g.ShareRegister(L"C:\\Tessaly\\d", L"x@y.z", 0, 1, L"msg", GoOn, kContext, 15, &result);
             EXPECT_EQ("invited", U(result));
             return hr;
         },
         S_OK, 14, Args({"C:\\Tessaly\\d", "x@y.z", 0, 1, "msg", t, kContextArg, 15, t}), {}},
        {"GetBindPath",
         [](CZornahelper& g) {
             CComBSTR path;
             HRESULT hr = g.GetBindPath(&path);
             EXPECT_EQ("C:\\Tessaly", U(path));
             return hr;
         },
         S_OK, 15, Args({t}), {}},
        {"GetBindPath(NULL)", [](CZornahelper& g) { return g.GetBindPath(nullptr); }, E_FAIL, -1, {},
         {"W ERROR_CHECK_BOOLEX:bstrPath"}},
        {"GetCurState(NULL)", [](CZornahelper& g) { return g.GetCurState(nullptr); }, E_FAIL, -1, {},
         {"W ERROR_CHECK_BOOLEX:pZornaState"}},
        {"AddInformation", [](CZornahelper& g) { return g.AddInformation(L"act", L"nm", L"val"); }, S_OK, 19,
         Args({"act", "nm", "val"}), {}},
        {"SendInformation", [](CZornahelper& g) { return g.SendInformation(L"act", L"nm", L"val"); }, S_OK, 20,
         Args({"act", "nm", "val"}), {}},
        {"OpenShareSettingDlg", [](CZornahelper& g) { return g.OpenShareSettingDlg(L"fid", L"tok", L"user"); }, S_OK,
         21, Args({"fid", secret, "user"}), {}},
        {"OpenPublinkDlg", [](CZornahelper& g) { return g.OpenPublinkDlg(L"C:\\Tessaly\\d", 0); }, S_OK, 22,
         Args({"C:\\Tessaly\\d", 0}), {}},
        {"IsAllFileSynced", [](CZornahelper& g) { return g.IsAllFileSynced(); }, 0, 25, Args({}), {}},
        {"GetFileId",
         [](CZornahelper& g) {
             CString id;
             // The member takes two arguments but position 26 receives three; the one in the
             // middle is logged as false.
             HRESULT hr = g.GetFileId(L"C:\\Tessaly\\d", &id);
             EXPECT_EQ("fid-9", U(id));
             return hr;
         },
         S_OK, 26, Args({"C:\\Tessaly\\d", f, t}), {}},
        {"GetBalloonNotice",
         [](CZornahelper& g) {
             // Starts as FALSE, so the 1 expected below has to come from the reply.
             BOOL bShow = FALSE;
             CString text;
             HRESULT hr = g.GetBalloonNotice(&bShow, &text);
             EXPECT_EQ(1, bShow);
             EXPECT_EQ("notice", U(text));
             return hr;
         },
         S_OK, 27, Args({t, t}), {}},
        {"GetHistoryRecords",
         [](CZornahelper& g) {
             // The list starts with one element and the scenario's history has two, so a size of 3
             // proves that the member appends and does not clear the list first.
             RecentSyncRecordList records(1);
             HRESULT hr = g.GetHistoryRecords(&records, 200);
             EXPECT_EQ(3u, records.size());  // appended
             return hr;
         },
         S_OK, 28, Args({t, 200}), {}},
        {"GetSyncingCount",
         [](CZornahelper& g) {
             int n1 = 0, n2 = 0;
             HRESULT hr = g.GetSyncingCount(&n1, &n2);
             // The reply carries both numbers in one array, [2, 3]. Two different values make an
             // exchange of the outputs visible.
             EXPECT_EQ(2, n1);
             EXPECT_EQ(3, n2);
             return hr;
         },
         S_OK, 29, Args({t, t}), {}},
        {"GetRecentRecords",
         [](CZornahelper& g) {
             RecentSyncRecordList records;
             HRESULT hr = g.GetRecentRecords(&records);
             // The list started empty, so the single element is the scenario's one "recent" entry.
             EXPECT_EQ(1u, records.size());
             return hr;
         },
         S_OK, 30, Args({t}), {}},
        {"GetIgnoreFileCount",
         [](CZornahelper& g) {
             int n = 0;
             HRESULT hr = g.GetIgnoreFileCount(&n);
             // The count is that of the scenario's "ignored" list, the same list GetIgnoreFiles
             // reads in the next row.
             EXPECT_EQ(2, n);
             return hr;
         },
         S_OK, 31, Args({t}), {}},
        {"GetIgnoreFiles",
         [](CZornahelper& g) {
             IgnoreFileList files;
             HRESULT hr = g.GetIgnoreFiles(&files);
             EXPECT_EQ(2u, files.size());
             // The reason is the second half of the pair. at() throws on a short list, so a failed
             // size check above is not followed by a read outside the list.
             EXPECT_EQ("TooLarge", U(files.at(0).second));
             return hr;
         },
         S_OK, 32, Args({t}), {}},
        {"GetRecentRecordCount",
         [](CZornahelper& g) {
             int n1 = 0, n2 = 0, n3 = 0;
             HRESULT hr = g.GetRecentRecordCount(&n1, &n2, &n3);
             // The first output counts the one "recent" entry. The other two must be passed
             // through as pointers, which the arguments show, but their values are not compared.
             EXPECT_EQ(1, n1);
             return hr;
         },
         S_OK, 35, Args({t, t, t}), {}},
        {"TestProxy", [](CZornahelper& g) { return g.TestProxy(); }, S_OK, 37, Args({}), {}},
        {"GetFolderList",
         [](CZornahelper& g) {
             // Begins with an entry of its own, so the expected result shows that the engine's two
             // folders are added behind it.
             FolderList folders{L"kept"};
             HRESULT hr = g.GetFolderList(folders, GoOn, kContext, L"tok");
             EXPECT_EQ((FolderList{L"kept", L"alice\\Shared", L"bob\\Docs"}), folders);
             return hr;
         },
         S_OK, 39, Args({t, t, kContextArg, secret}), {}},
        {"GetSubFolders",
         [](CZornahelper& g) {
             NameIdList folders;
             // Of the six pieces in the reply three are usable. "nocolon", "a:b:c" and the empty
             // piece do not split into two parts; each costs one assert line and is left out, and
             // the pieces after it are still read. "Music:1003:" counts as a pair because the
             // empty part after its last colon is dropped.
             HRESULT hr = g.GetSubFolders(L"1000", folders, GoOn, kContext, L"tok", L"second");
             // A piece of two parts (an empty last part is none); any other is logged.
             EXPECT_EQ((NameIdList{{L"Documents", L"1001"}, {L"Photos", L"1002"}, {L"Music", L"1003"}}), folders);
             return hr;
         },
         S_OK, 40, Args({"1000", t, t, kContextArg, secret, "second"}),
         {"E *ASSERT*: vecNameAndId.size() == 2", "E *ASSERT*: vecNameAndId.size() == 2",
          "E *ASSERT*: vecNameAndId.size() == 2"}},
        {"GetFilterList",
         [](CZornahelper& g) {
             // "*.tmp" is in both the caller's set and the engine's list and ends up there once.
             // "\Mine" is known to the caller alone and must survive, so the member merges and
             // does not replace.
             FilterSet filters{L"*.tmp", L"\\Mine"};
             HRESULT hr = g.GetFilterList(filters, L"");
             EXPECT_EQ((FilterSet{L"*.tmp", L"\\Mine", L"\\Old"}), filters);
             return hr;
         },
         S_OK, 41, Args({t, ""}), {}},
        {"SetFilterList",
         [](CZornahelper& g) { return g.SetFilterList(FilterSet{L"\\A", L"*.b", L"\\B"}, L"C:\\Tessaly"); }, S_OK, 42,
         Args({"*.b|\\A|\\B", "C:\\Tessaly"}), {}},
        {"SetFilterList(empty)", [](CZornahelper& g) { return g.SetFilterList(FilterSet(), L""); }, S_OK, 42,
         Args({"", ""}), {}},
        {"ApplyFilterList", [](CZornahelper& g) { return g.ApplyFilterList(L"C:\\Tessaly"); }, S_OK, 43,
         Args({"C:\\Tessaly"}), {}},
        {"IsLogined", [](CZornahelper& g) { return g.IsLogined(); }, TRUE, 44, Args({}), {}},
        {"GetToken",
         [](CZornahelper& g) {
             // GetToken returns the text itself and no HRESULT, so the check happens here and a
             // fixed 0 is returned to satisfy the row's expected value.
             EXPECT_EQ("tok-1", U(g.GetToken()));
             return 0;
         },
         0, 45, Args({t}), {}},
        {"SetToken", [](CZornahelper& g) { return g.SetToken(L"tok-2"); }, S_OK, 46, Args({secret}), {}},
        {"StartLogin", [](CZornahelper& g) { return g.StartLogin(0, 1); }, S_OK, 47, Args({0, 1}), {}},
        {"FormatVolume", [](CZornahelper& g) { return g.FormatVolume(1, L"D:\\i.vdi", 512, 2, 0, L"pw", 1, TRUE); },
         S_OK, 48, Args({1, "D:\\i.vdi", 512, 2, 0, secret, 1, 1}), {}},
        {"MountVirtualDisk",
         [](CZornahelper& g) {
             // The member gets a bare pointer and no length, so the buffer's size is the caller's
             // duty; MAX_PATH is used here. Zero-filled, so it reads as an empty string if nothing
             // is written to it.
             wchar_t root[MAX_PATH] = {};
             HRESULT hr = g.MountVirtualDisk(L"D:\\i.vdi", L"pw", root);
             EXPECT_EQ("Y:\\", logtest::Utf8(root));
             return hr;
         },
         S_OK, 50, Args({"D:\\i.vdi", secret, t}), {}},
        {"UnmountVirtualDisk", [](CZornahelper& g) { return g.UnmountVirtualDisk(L"Y:\\"); }, S_OK, 51,
         Args({"Y:\\"}), {}},
        {"GetVirtualDiskPath",
         [](CZornahelper& g) {
             CString value, image;
             HRESULT hr = g.GetVirtualDiskPath(&value, &image);
             // The image path comes from the account's "diskImagePath", not from the reply to this
             // operation, which supplies the first output ("v1").
             EXPECT_EQ("D:\\{10001}.vdi", U(image));
             return hr;
         },
         S_OK, 52, Args({t, t}), {}},
        {"CreateFilePublink",
         [](CZornahelper& g) {
             CComBSTR link;
             HRESULT hr = g.CreateFilePublink(L"C:\\Tessaly\\a.txt", &link);
             // Files and folders have separate positions (57 and 59) and separate replies,
             // "link-f" and "link-d", so a call that went to the wrong one of the two would return
             // the wrong link.
             EXPECT_EQ("link-f", U(link));
             return hr;
         },
         S_OK, 57, Args({"C:\\Tessaly\\a.txt", t}), {}},
        {"CreateFilePublinkWithPassword",
         [](CZornahelper& g) {
             CComBSTR value, link;
             HRESULT hr = g.CreateFilePublinkWithPassword(L"C:\\Tessaly\\a.txt", L"pw", &value, &link);
             // The reply fills two outputs, "value" with "pv-f" and "result" with "link-fp". The
             // check on the link also catches an exchange, since the two texts differ.
             EXPECT_EQ("link-fp", U(link));
             return hr;
         },
         S_OK, 58, Args({"C:\\Tessaly\\a.txt", secret, t, t}), {}},
        {"CreateFolderPublink",
         [](CZornahelper& g) {
             CComBSTR link;
             HRESULT hr = g.CreateFolderPublink(L"C:\\Tessaly\\d", &link);
             EXPECT_EQ("link-d", U(link));
             return hr;
         },
         S_OK, 59, Args({"C:\\Tessaly\\d", t}), {}},
        {"CreateFolderPublinkWithPassword",
         [](CZornahelper& g) {
             CComBSTR value, link;
             HRESULT hr = g.CreateFolderPublinkWithPassword(L"C:\\Tessaly\\d", L"pw", &value, &link);
             // As for files, but at position 60 and with texts of its own, "pv-d" and "link-dp".
             // The password shows as "<secret>" in the call log, so its text is not compared.
             EXPECT_EQ("link-dp", U(link));
             return hr;
         },
         S_OK, 60, Args({"C:\\Tessaly\\d", secret, t, t}), {}},
        {"QueryPublink",
         [](CZornahelper& g) {
             CString result, password;
             HRESULT hr = g.QueryPublink(L"C:\\Tessaly\\d", &result, &password);
             EXPECT_EQ("ok", U(result));
             // Here the password is an output, so it can be compared in clear; the call log shows
             // just that a pointer was given for it.
             EXPECT_EQ("pw", U(password));
             return hr;
         },
         S_OK, 62, Args({"C:\\Tessaly\\d", t, t}), {}},
        {"ClearHistoryRecords", [](CZornahelper& g) { return g.ClearHistoryRecords(); }, S_OK, 64, Args({}), {}},
        {"KeepSharedFiles", [](CZornahelper& g) { return g.KeepSharedFiles(L"C:\\Tessaly\\s", TRUE); }, S_OK, 66,
         Args({"C:\\Tessaly\\s", 1}), {}},
        {"GetBindPathByUserId",
         [](CZornahelper& g) {
             CComBSTR path;
             // Returns a BOOL and not an HRESULT. The row compares with TRUE, so the result must
             // be exactly 1 and not merely nonzero.
             BOOL bKnown = g.GetBindPathByUserId(L"10001", &path);
             EXPECT_EQ("C:\\Tessaly", U(path));
             return bKnown;
         },
         TRUE, 67, Args({"10001", t}), {}},
        {"ChangeVirtualDiskPassword", [](CZornahelper& g) { return g.ChangeVirtualDiskPassword(L"D:\\i.vdi", L"o", L"n"); },
         S_OK, 68, Args({"D:\\i.vdi", secret, secret}), {}},
        {"IsVirtualDiskMounted",
         [](CZornahelper& g) {
             CString drive;
             // The result is a number taken from the reply ("result": 1), with the drive as a
             // second output. It is kept as an int so that it can be compared as it came.
             int nMounted = g.IsVirtualDiskMounted(L"10001", &drive);
             EXPECT_EQ("Y:\\", U(drive));
             return nMounted;
         },
         1, 73, Args({"10001", t}), {}},
        {"GetUserNameByBindPath",
         [](CZornahelper& g) {
             CComBSTR name;
             // The path is written in lower case while the account holds "C:\Tessaly", so the
             // lookup has to ignore case. The call log still shows the path as the caller wrote
             // it.
             BOOL bKnown = g.GetUserNameByBindPath(L"c:\\tessaly", &name);
             EXPECT_EQ("demo@example.com", U(name));
             return bKnown;
         },
         TRUE, 74, Args({"c:\\tessaly", t}), {}},
        {"PauseSync", [](CZornahelper& g) { return g.PauseSync(); }, S_OK, 76, Args({}), {}},
        {"RestartSync", [](CZornahelper& g) { return g.RestartSync(); }, S_OK, 77, Args({}), {}},
        {"OnSyncRootChanged", [](CZornahelper& g) { return g.OnSyncRootChanged(0); }, S_OK, 78, Args({0}), {}},
        {"HmacSha1",
         [](CZornahelper& g) {
             CComBSTR signature;
             // The scenario has no reply for this operation; the engine computes the signature.
             // The expected text is the widely published HMAC-SHA1 result for this sentence and
             // key, its 20 bytes written as 28 base64 characters. The data is logged in clear, the
             // key as "<secret>".
             HRESULT hr = g.HmacSha1(L"The quick brown fox jumps over the lazy dog", L"key", &signature);
             EXPECT_EQ("3nybhbi3iqa8ino29wqQcBydtNk=", U(signature));
             return hr;
         },
         S_OK, 86, Args({"The quick brown fox jumps over the lazy dog", secret, t}), {}},
        {"SetFilterSet", [](CZornahelper& g) { return g.SetFilterSet(FilterSet{L"\\A", L"*.b"}); }, S_OK, 87,
         Args({Args({"*.b", "\\A"})}), {}},
        {"GetFolderIdMap",
         [](CZornahelper& g) {
             FolderIdMap folders;
             // Each piece is split at its colon into parent and child, so "\:\Documents" gives the
             // parent "\" and the child "\Documents". Of the six pieces one is a repeat and "odd"
             // has no colon, which leaves four pairs and the single assert line that this row
             // expects.
             HRESULT hr = g.GetFolderIdMap(folders);
             // Every child of a parent, in the engine's order; the repeated pair once.
             EXPECT_EQ((FolderIdMap{{L"\\", L"\\Documents"},
                                    {L"\\", L"\\Photos"},
                                    {L"\\Documents", L"\\Documents\\A"},
                                    {L"\\Documents", L"\\Documents\\B"}}),
                       folders);
             // equal_range yields the children of one parent next to each other, and equal keys
             // keep the order in which they were inserted. That is how the engine's order,
             // Documents before Photos, can be checked.
             auto top = folders.equal_range(L"\\");
             EXPECT_EQ("\\Documents", U(top.first->second));
             EXPECT_EQ("\\Photos", U(std::next(top.first)->second));
             return hr;
         },
         S_OK, 89, Args({t}), {"E *ASSERT*: vecTemps.size() == 2"}},
        {"GetFolderInfoAsync",
         [](CZornahelper& g) {
             CComBSTR info;
             HRESULT hr = g.GetFolderInfoAsync(&info, GoOn, kContext);
             // Despite the name, the result is compared directly after the call, so the text must
             // be filled in by the time the member returns.
             EXPECT_EQ("info", U(info));
             return hr;
         },
         S_OK, 90, Args({t, t, kContextArg}), {}},
        {"SetUserEmail", [](CZornahelper& g) { return g.SetUserEmail(L"a@b.c"); }, S_OK, 91, Args({"a@b.c"}), {}},
        {"GetHistoryVersions",
         [](CZornahelper& g) {
             CString list;
             HRESULT hr = g.GetHistoryVersions(L"C:\\Tessaly\\a.txt", &list);
             // The two versions arrive as separate list elements and are joined with '*'. The '|'
             // inside each is left alone, so a reader of this text splits at '*' first and at '|'
             // second.
             EXPECT_EQ("1|a|b*2|c|d", U(list));
             return hr;
         },
         S_OK, 93, Args({"C:\\Tessaly\\a.txt", t}), {}},
        {"OpenHistoryVersDlg", [](CZornahelper& g) { return g.OpenHistoryVersDlg(L"hid*C:\\Tessaly\\a.txt"); }, S_OK,
         94, Args({"hid*C:\\Tessaly\\a.txt"}), {}},
        {"SaveHistoryVersion",
         [](CZornahelper& g) { return g.SaveHistoryVersion(L"C:\\Tessaly\\a.txt", L"C:\\b.txt", L"2"); }, S_OK, 95,
         Args({"C:\\Tessaly\\a.txt", "C:\\b.txt", "2"}), {}},
        {"GetFileHistoryId",
         [](CZornahelper& g) {
             CString id;
             HRESULT hr = g.GetFileHistoryId(L"\\a.txt", &id);
             // Takes a path relative to the sync folder, "\a.txt", and passes it on unchanged; the
             // full paths used in other rows are not built here.
             EXPECT_EQ("hid", U(id));
             return hr;
         },
         S_OK, 96, Args({"\\a.txt", t}), {}},
        {"GetPathByFileId",
         [](CZornahelper& g) {
             CString path;
             HRESULT hr = g.GetPathByFileId(L"fid-9", &path);
             // The reverse direction: a file id goes in and a full path comes back, again without
             // any change to the engine's text.
             EXPECT_EQ("C:\\Tessaly\\x.txt", U(path));
             return hr;
         },
         S_OK, 97, Args({"fid-9", t}), {}},
        {"IsFileSynced", [](CZornahelper& g) { return g.IsFileSynced(L"\\a.txt"); }, 0, 98, Args({"\\a.txt"}), {}},
        {"CanShare", [](CZornahelper& g) { return g.CanShare(L"\\a.txt"); }, 0, 100, Args({"\\a.txt"}), {}},
        {"ShowCompressedFixDlg", [](CZornahelper& g) { return g.ShowCompressedFixDlg(L"D:\\map"); }, S_OK, 104,
         Args({"D:\\map"}), {}},
        {"OpenClearCache", [](CZornahelper& g) { return g.OpenClearCache(); }, S_OK, 105, Args({""}), {}},
        {"OpenNotifySetting", [](CZornahelper& g) { return g.OpenNotifySetting(0); }, S_OK, 107, Args({0}), {}},
        {"NotifyFirstIdle", [](CZornahelper& g) { return g.NotifyFirstIdle(); }, S_OK, 108, Args({}), {}},
        {"SetSyncIEFavorite", [](CZornahelper& g) { return g.SetSyncIEFavorite(TRUE); }, S_OK, 117, Args({1}), {}},
        {"GetSyncIEFavorite", [](CZornahelper& g) { return g.GetSyncIEFavorite(); }, TRUE, 118, Args({}), {}},
        {"SetSyncMsnMessage", [](CZornahelper& g) { return g.SetSyncMsnMessage(TRUE); }, S_OK, 119, Args({1}), {}},
        {"GetSyncMsnMessage", [](CZornahelper& g) { return g.GetSyncMsnMessage(); }, TRUE, 120, Args({}), {}},
        {"SetLoginRetryMode", [](CZornahelper& g) { return g.SetLoginRetryMode(TRUE); }, S_OK, 122, Args({1}), {}},
        {"IsLoginRetryMode", [](CZornahelper& g) { return g.IsLoginRetryMode(); }, TRUE, 123, Args({}), {}},
        {"GetShareList",
         [](CZornahelper& g) {
             CComBSTR sharers;
             HRESULT hr = g.GetShareList(L"C:\\Tessaly\\d", &sharers, GoOn, kContext);
             // The result pointer stands before the callback in this member, unlike in AddShare,
             // where it is the last argument. The row's arguments follow that order.
             EXPECT_EQ("a@b.c", U(sharers));
             return hr;
         },
         S_OK, 124, Args({"C:\\Tessaly\\d", t, t, kContextArg}), {}},
        {"ReportInfo",
         [](CZornahelper& g) {
             // Kept in a named variable because the member works on the caller's tree and changes
             // it. A second report with the same object would start from the name "info".
             CRecordTree tree = ReportTree();
             HRESULT hr = g.ReportInfo(L"install", tree);
             EXPECT_EQ("info", U(tree.GetName()));  // the caller's tree is renamed
             return hr;
         },
         S_OK, 125, Args({"install", ReportXmlOf(ReportTree())}), {}},
        {"ReportAction", [](CZornahelper& g) { return g.ReportAction(L"clearcache"); }, S_OK, 126,
         Args({"clearcache"}), {}},
        {"ReportSyncInfo",
         [](CZornahelper& g) {
             CRecordTree tree = ReportTree();
             // The expected XML is that of the ReportInfo row, so with items on the root both
             // members rename it to "info" and write the same text; they differ in position, 125
             // and 127.
             return g.ReportSyncInfo(L"sync", tree);
         },
         S_OK, 127, Args({"sync", ReportXmlOf(ReportTree())}), {}},
        // Children but no items: the name stays and the text is empty.
        {"ReportSyncInfo(no items)",
         [](CZornahelper& g) {
             CRecordTree tree(L"mine");
             // The item belongs to the child. The root has none, and that alone decides: the
             // engine gets an empty text although there is something below the root.
             tree.AddChild(L"child").AddItem(L"k", L"v");
             HRESULT hr = g.ReportSyncInfo(L"sync", tree);
             EXPECT_EQ("mine", U(tree.GetName()));
             return hr;
         },
         S_OK, 127, Args({"sync", ""}), {}},
        {"SetExplorerTabCount", [](CZornahelper& g) { return g.SetExplorerTabCount(0); }, S_OK, 130, Args({0}), {}},
        {"GetExplorerTabCount", [](CZornahelper& g) { return g.GetExplorerTabCount(); }, 0, 131, Args({}), {}},
        {"DownloadUpdate",
         [](CZornahelper& g) {
             // The list is global and would keep pairs from an earlier download, for instance when
             // the tests are repeated in one process.
             g_progress.clear();
             // The callbacks have to run before this call returns, because the list is compared
             // straight afterwards. Both pairs from the scenario's "progress" are expected, in
             // their order.
             HRESULT hr = g.DownloadUpdate(RecordProgress, kContext);
             // The two progress values arrive after the context, as the callback type declares.
             EXPECT_EQ((std::vector<std::pair<double, double>>{{10, 20}, {50, 100}}), g_progress);
             return hr;
         },
         S_OK, 132, Args({t, kContextArg}), {}},
        {"CheckUpdate", [](CZornahelper& g) { return g.CheckUpdate(); }, S_OK, 133, Args({}), {}},
        {"FinishUpdate", [](CZornahelper& g) { return g.FinishUpdate(); }, S_OK, 135, Args({}), {}},
        {"NotifyPowerUp", [](CZornahelper& g) { return g.NotifyPowerUp(); }, S_OK, 136, Args({}), {}},
        {"EnableContextMenu", [](CZornahelper& g) { return g.EnableContextMenu(TRUE); }, S_OK, 137, Args({1}), {}},
        {"GetUserConfig",
         [](CZornahelper& g) {
             CString value;
             // The configuration holds "0" for this key and the caller's default is "1", so the
             // check shows that a stored value wins. The default is passed to the engine all the
             // same, as the third argument.
             HRESULT hr = g.GetUserConfig(L"bindemailtip", value, L"1");
             EXPECT_EQ("0", U(value));
             return hr;
         },
         S_OK, 138, Args({"bindemailtip", t, "1"}), {}},
        {"SetUserConfig", [](CZornahelper& g) { return g.SetUserConfig(L"k", L"v"); }, S_OK, 139, Args({"k", "v"}),
         {}},
        {"GetAwardInfo",
         [](CZornahelper& g) {
             CString v1, v2, v3;
             HRESULT hr = g.GetAwardInfo(0, 0, &v1, &v2, &v3);
             // Joining the three outputs checks their values and their order in one comparison;
             // two exchanged outputs would give, for example, "2 1 3".
             EXPECT_EQ("1 2 3", U(v1 + L" " + v2 + L" " + v3));
             return hr;
         },
         S_OK, 143, Args({0, 0, t, t, t}), {}},
        {"CheckAwardNotice",
         [](CZornahelper& g) {
             CString figure;
             // The notice id "n-1" is the same text that GetAwardNotice returns and
             // ConfirmAwardNotice receives in the rows below, but each row passes it as a literal,
             // so none depends on another's output.
             HRESULT hr = g.CheckAwardNotice(L"n-1", 0, 0, &figure);
             EXPECT_EQ("500", U(figure));
             return hr;
         },
         S_OK, 144, Args({"n-1", 0, 0, t}), {}},
        {"ConfirmAwardNotice", [](CZornahelper& g) { return g.ConfirmAwardNotice(L"n-1"); }, S_OK, 145,
         Args({"n-1"}), {}},
        {"GetAwardNotice",
         [](CZornahelper& g) {
             CString id;
             HRESULT hr = g.GetAwardNotice(&id);
             EXPECT_EQ("n-1", U(id));
             return hr;
         },
         S_OK, 146, Args({t}), {}},
        // Last: a login that changes the account, then the user leaves.
        {"Login",
         [](CZornahelper& g) {
             std::unique_ptr<LoginResult> result(new LoginResult());
             HRESULT hr = g.Login(L"user@x", L"pw", result.get());
             // The scenario has no reply for Login, so this 1 comes from the engine's own handling
             // of the account. The user name is logged in clear and the password as "<secret>".
             EXPECT_EQ(1, result->bSucceeded);
             return hr;
         },
         S_OK, 3, Args({"user@x", secret, t}), {}},
        {"UnBind", [](CZornahelper& g) { return g.UnBind(1, 0); }, S_OK, 4, Args({1, 0}), {}},
    };
}

TEST(GatewayMembers, EachCallsItsPositionWithItsArgumentsAndSplitsTheReply)
{
    EngineSession session(kScenario);
    // ASSERT and not EXPECT: without a bound engine every row would fail for the same reason and
    // bury the cause.
    ASSERT_EQ(S_OK, session.Bind());
    RunCases(session, SucceedingCases());
}

// Every operation answers 0x80070005 (access denied), GetToken S_FALSE.
std::string FailingScenario()
{
    // The operations whose answer is an error code. Members that return a plain number or flag,
    // such as IsLogined or CanShare, are not listed and have no row in FailingCases. HmacSha1 is
    // missing because the engine computes its result, and GetToken gets a different code below. A
    // new failing row needs its operation added here, or the engine will not deny it.
    const char* const kOperations[] = {
        "GetCurState", "SetCurState", "Login", "UnBind", "SnapshotSync", "PrioritySync", "GetUserInfo",
        "GetCachePath", "GetSpaceInfo", "AddShare", "CancelShare", "ShareRegister", "GetBindPath",
        "AddInformation", "SendInformation", "OpenShareSettingDlg", "OpenPublinkDlg", "GetFileId",
        "GetBalloonNotice", "GetHistoryRecords", "GetSyncingCount", "GetRecentRecords", "GetIgnoreFileCount",
        "GetIgnoreFiles", "GetRecentRecordCount", "TestProxy", "GetFolderList", "GetSubFolders", "GetFilterList",
        "SetFilterList", "ApplyFilterList", "SetToken", "StartLogin", "FormatVolume", "MountVirtualDisk",
        "UnmountVirtualDisk", "GetVirtualDiskPath", "CreateFilePublink", "CreateFilePublinkWithPassword",
        "CreateFolderPublink", "CreateFolderPublinkWithPassword", "QueryPublink", "ClearHistoryRecords",
        "KeepSharedFiles", "ChangeVirtualDiskPassword", "PauseSync", "RestartSync", "OnSyncRootChanged",
        "SetFilterSet", "GetFolderIdMap", "GetFolderInfoAsync", "SetUserEmail", "GetHistoryVersions",
        "OpenHistoryVersDlg", "SaveHistoryVersion", "GetFileHistoryId", "GetPathByFileId",
        "ShowCompressedFixDlg", "OpenClearCache", "ReportInfo", "ReportSyncInfo", "OpenNotifySetting", "NotifyFirstIdle", "SetSyncIEFavorite",
        "SetSyncMsnMessage", "SetLoginRetryMode", "GetShareList", "ReportAction", "SetExplorerTabCount",
        "DownloadUpdate", "CheckUpdate", "FinishUpdate", "NotifyPowerUp", "EnableContextMenu", "GetUserConfig",
        "SetUserConfig", "GetAwardInfo", "CheckAwardNotice", "ConfirmAwardNotice", "GetAwardNotice"};
    Json::Value scenario(Json::objectValue);
    // A token is present, so the empty text expected from GetToken is due to the S_FALSE answer
    // and not to a missing token.
    scenario["account"]["token"] = "tok-1";
    // Set apart from the replies because the environment rebuild is not an adapter position: its
    // row has position -1 and expects no adapter call.
    scenario["envRebuild"]["hr"] = "0x80070005";
    for (const char* szOperation : kOperations)
        scenario["replies"][szOperation]["hr"] = "0x80070005";
    // S_FALSE is 1 and passes a SUCCEEDED test, so this tells a check for exactly S_OK apart from
    // a check for any success code.
    scenario["replies"]["GetToken"]["hr"] = "S_FALSE";
    return scenario.toStyledString();
}

// The cast goes through HRESULT to obtain the negative value -2147024891. The bare literal is
// unsigned and would widen to 2147942405, which no returned HRESULT equals.
constexpr long long kDenied = static_cast<HRESULT>(0x80070005);
// The warning written when a member checks a stored result: the code in hexadecimal, then the
// checked expression as text, here the variable name hr. Such members hand the engine's code on,
// so it goes together with kDenied.
const std::string kL5 = "W ERROR_CHECK_COM hr = 80070005: hr";
// The same failure reported at trace level, with another prefix. The result is still kDenied, so
// for the caller these members behave like those with kL5; the log alone differs.
const std::string kL9 = "T CHECK_COM hr = 80070005: hr";
// For members that replace the engine's code: the line shows 80004005, which is E_FAIL, although
// the engine answered 80070005, and the row expects E_FAIL too. The text after the code is the
// checked expression as it stands in the gateway's source, so renaming a variable or parameter
// there means changing the string here.
std::string X(const std::string& call) { return "W ERROR_CHECK_COMEX hr = 80004005: " + call; }

// Rows for refusals, in several forms: E_FAIL with an X line, the engine's code with a kL5 or kL9
// line, the engine's code with nothing logged, and S_OK where the answer is ignored. IsUnBindState
// logs two lines, one from the GetCurState it relies on and one of its own, and returns FALSE.
// Null callbacks and contexts appear as false and 0 in the arguments.
std::vector<MemberCase> FailingCases()
{
    // Static because the lambdas run after this function has returned, and because a lambda
    // without captures may still use static locals. They merely supply non-null addresses, often
    // the same one for several outputs; their contents are not compared.
    static BSTR bstr = nullptr;
    static CString str;
    static int n = 0;
    return {
        {"EnvRebuildAfterUpdate", [](CZornahelper& g) { return g.EnvRebuildAfterUpdate(L'I'); }, E_FAIL, -1, {},
         {X("m_pfnEnvRebuldAfterUpdate(cUpdateType)")}},
        {"GetCurState",
         [](CZornahelper& g) {
             // A valid state is passed, so the failure must come from the engine and not from the
             // null check that the first table covers.
             std::unique_ptr<ZornaState> state(new ZornaState);
             return g.GetCurState(state.get());
         },
         E_FAIL, 5, Args({true}), {X("m_spShellAdapter->GetCurState(pZornaState)")}},
        {"IsUnBindState", [](CZornahelper& g) { return g.IsUnBindState(); }, FALSE, 5, Args({true}),
         {X("m_spShellAdapter->GetCurState(pZornaState)"), "W ERROR_CHECK_COM hr = 80004005: hr"}},
        {"SetCurState",
         [](CZornahelper& g) {
             std::unique_ptr<ZornaState> state(new ZornaState);
             // This member's X line names just "hr", unlike GetCurState, whose line quotes the
             // whole call; the result is E_FAIL in both.
             state->eType = ZNST_Exit;
             return g.SetCurState(state.get(), TRUE);
         },
         E_FAIL, 6, Args({"ZNST_Exit", 1}), {X("hr")}},
        {"Login", [](CZornahelper& g) { return g.Login(L"u", L"p", nullptr); }, kDenied, 3,
         Args({"u", "<secret>", false}), {kL5}},
        {"UnBind", [](CZornahelper& g) { return g.UnBind(0, 1); }, E_FAIL, 4, Args({0, 1}),
         {X("m_spShellAdapter->UnBind(bShowLoginPage, bOnlyShowToolTip)")}},
        {"SnapshotSync", [](CZornahelper& g) { return g.SnapshotSync(FALSE); }, E_FAIL, 7, Args({0}),
         {X("m_spShellAdapter->SnapshotSync(bNeedFullSyncRemote)")}},
        {"PrioritySync", [](CZornahelper& g) { return g.PrioritySync(L"p"); }, E_FAIL, 8, Args({"p"}),
         {X("m_spShellAdapter->PrioritySync(szRealPath)")}},
        {"GetUserInfo", [](CZornahelper& g) { return g.GetUserInfo(&bstr, nullptr, nullptr, nullptr); }, kDenied, 9,
         Args({true, false, false, false}), {kL5}},
        {"GetCachePath", [](CZornahelper& g) { return g.GetCachePath(&bstr); }, kDenied, 10, Args({true}), {kL5}},
        {"GetSpaceInfo", [](CZornahelper& g) { return g.GetSpaceInfo(&bstr, &bstr); }, kDenied, 11,
         Args({true, true}), {kL9}},
        {"AddShare", [](CZornahelper& g) { return g.AddShare(L"p", L"a", 0, 1, L"", nullptr, nullptr, 15, &bstr); },
         kDenied, 12, Args({"p", "a", 0, 1, "", false, 0, 15, true}), {kL9}},
        {"CancelShare", [](CZornahelper& g) { return g.CancelShare(L"p", L"a", 1, 1, nullptr, nullptr, 15, &bstr); },
         kDenied, 13, Args({"p", "a", 1, 1, false, 0, 15, true}), {kL5}},
        {"ShareRegister",
         [](CZornahelper& g) { return g.ShareRegister(L"p", L"a", 0, 1, L"", nullptr, nullptr, 15, &bstr); },
         kDenied, 14, Args({"p", "a", 0, 1, "", false, 0, 15, true}), {kL5}},
        {"GetBindPath", [](CZornahelper& g) { return g.GetBindPath(&bstr); }, E_FAIL, 15, Args({true}),
         {X("m_spShellAdapter->GetBindPath(bstrPath)")}},
        {"AddInformation", [](CZornahelper& g) { return g.AddInformation(L"a", L"n", L"v"); }, E_FAIL, 19,
         Args({"a", "n", "v"}), {X("m_spShellAdapter->AddInformation(szAction, szName, szValue)")}},
        {"SendInformation", [](CZornahelper& g) { return g.SendInformation(L"a", L"n", L"v"); }, E_FAIL, 20,
         Args({"a", "n", "v"}), {X("m_spShellAdapter->SendInformation(szAction, szName, szValue)")}},
        {"OpenShareSettingDlg", [](CZornahelper& g) { return g.OpenShareSettingDlg(L"i", L"t", L"u"); }, kDenied, 21,
         Args({"i", "<secret>", "u"}), {kL5}},
        {"OpenPublinkDlg", [](CZornahelper& g) { return g.OpenPublinkDlg(L"p", 0); }, kDenied, 22, Args({"p", 0}),
         {kL5}},
        {"GetFileId", [](CZornahelper& g) { return g.GetFileId(L"p", &str); }, kDenied, 26, Args({"p", false, true}),
         {}},
        {"GetBalloonNotice", [](CZornahelper& g) { return g.GetBalloonNotice(nullptr, &str); }, kDenied, 27,
         Args({false, true}), {kL5}},
        {"GetHistoryRecords",
         [](CZornahelper& g) {
             RecentSyncRecordList records;
             // The engine still receives the limit 200 and a non-null list. Its code is returned
             // unchanged, with a warning.
             return g.GetHistoryRecords(&records, 200);
         },
         kDenied, 28, Args({true, 200}), {kL5}},
        // Bound, the result is S_OK whatever the engine answers.
        {"GetSyncingCount", [](CZornahelper& g) { return g.GetSyncingCount(&n, &n); }, S_OK, 29, Args({true, true}),
         {}},
        {"GetRecentRecords",
         [](CZornahelper& g) {
             RecentSyncRecordList records;
             return g.GetRecentRecords(&records);
         },
         kDenied, 30, Args({true}), {kL5}},
        {"GetIgnoreFileCount", [](CZornahelper& g) { return g.GetIgnoreFileCount(&n); }, kDenied, 31, Args({true}),
         {kL5}},
        {"GetIgnoreFiles",
         [](CZornahelper& g) {
             IgnoreFileList files;
             return g.GetIgnoreFiles(&files);
         },
         kDenied, 32, Args({true}), {kL5}},
        {"GetRecentRecordCount", [](CZornahelper& g) { return g.GetRecentRecordCount(&n, &n, &n); }, kDenied, 35,
         Args({true, true, true}), {kL5}},
        {"TestProxy", [](CZornahelper& g) { return g.TestProxy(); }, kDenied, 37, Args({}), {kL5}},
        {"GetFolderList",
         [](CZornahelper& g) {
             FolderList folders;
             HRESULT hr = g.GetFolderList(folders, nullptr, nullptr, L"");
             // A refused call must leave the caller's list as it was, here empty. The empty token
             // is logged as "<secret>" too, so the log does not tell whether one was given.
             EXPECT_TRUE(folders.empty());
             return hr;
         },
         kDenied, 39, Args({true, false, 0, "<secret>"}), {kL5}},
        {"GetSubFolders",
         [](CZornahelper& g) {
             NameIdList folders;
             HRESULT hr = g.GetSubFolders(L"", folders, nullptr, nullptr, L"", L"");
             // With no reply to split there are also no assert lines, so the warning is the one
             // line that this row expects.
             EXPECT_TRUE(folders.empty());
             return hr;
         },
         kDenied, 40, Args({"", true, false, 0, "<secret>", ""}), {kL5}},
        {"GetFilterList",
         [](CZornahelper& g) {
             FilterSet filters{L"kept"};
             HRESULT hr = g.GetFilterList(filters, L"");
             // The caller's own filter must survive a refusal; a member that cleared the set
             // before asking the engine would fail here.
             EXPECT_EQ(FilterSet{L"kept"}, filters);
             return hr;
         },
         kDenied, 41, Args({true, ""}), {kL5}},
        {"SetFilterList", [](CZornahelper& g) { return g.SetFilterList(FilterSet{L"a"}, L""); }, kDenied, 42,
         Args({"a", ""}), {kL5}},
        {"ApplyFilterList", [](CZornahelper& g) { return g.ApplyFilterList(L""); }, kDenied, 43, Args({""}), {kL5}},
        // S_FALSE is no failure, but the token counts only with S_OK.
        {"GetToken", [](CZornahelper& g) { return g.GetToken().GetLength(); }, 0, 45, Args({true}), {}},
        {"SetToken", [](CZornahelper& g) { return g.SetToken(L"t"); }, kDenied, 46, Args({"<secret>"}), {kL5}},
        {"StartLogin", [](CZornahelper& g) { return g.StartLogin(0, 0); }, kDenied, 47, Args({0, 0}), {kL5}},
        {"FormatVolume", [](CZornahelper& g) { return g.FormatVolume(1, L"i", 512, 2, 0, L"p", 1, 0); }, kDenied, 48,
         Args({1, "i", 512, 2, 0, "<secret>", 1, 0}), {kL5}},
        {"MountVirtualDisk",
         [](CZornahelper& g) {
             wchar_t root[MAX_PATH] = {};
             // The buffer is real, so position 50 logs true for it. The refusal is reported at
             // trace level, as it is for the unmount and password rows.
             return g.MountVirtualDisk(L"i", L"p", root);
         },
         kDenied, 50, Args({"i", "<secret>", true}), {kL9}},
        {"UnmountVirtualDisk", [](CZornahelper& g) { return g.UnmountVirtualDisk(L"Y:\\"); }, kDenied, 51,
         Args({"Y:\\"}), {kL9}},
        {"GetVirtualDiskPath", [](CZornahelper& g) { return g.GetVirtualDiskPath(&str, &str); }, kDenied, 52,
         Args({true, true}), {kL5}},
        {"CreateFilePublink", [](CZornahelper& g) { return g.CreateFilePublink(L"p", &bstr); }, kDenied, 57,
         Args({"p", true}), {kL5}},
        {"CreateFilePublinkWithPassword",
         [](CZornahelper& g) { return g.CreateFilePublinkWithPassword(L"p", L"w", &bstr, &bstr); }, kDenied, 58,
         Args({"p", "<secret>", true, true}), {kL5}},
        {"CreateFolderPublink", [](CZornahelper& g) { return g.CreateFolderPublink(L"p", &bstr); }, kDenied, 59,
         Args({"p", true}), {kL5}},
        {"CreateFolderPublinkWithPassword",
         [](CZornahelper& g) { return g.CreateFolderPublinkWithPassword(L"p", L"w", &bstr, &bstr); }, kDenied, 60,
         Args({"p", "<secret>", true, true}), {kL5}},
        {"QueryPublink", [](CZornahelper& g) { return g.QueryPublink(L"p", &str, &str); }, kDenied, 62,
         Args({"p", true, true}), {kL5}},
        {"ClearHistoryRecords", [](CZornahelper& g) { return g.ClearHistoryRecords(); }, kDenied, 64, Args({}),
         {kL5}},
        {"KeepSharedFiles", [](CZornahelper& g) { return g.KeepSharedFiles(L"p", FALSE); }, kDenied, 66,
         Args({"p", 0}), {kL5}},
        {"ChangeVirtualDiskPassword", [](CZornahelper& g) { return g.ChangeVirtualDiskPassword(L"i", L"o", L"n"); },
         kDenied, 68, Args({"i", "<secret>", "<secret>"}), {kL9}},
        {"PauseSync", [](CZornahelper& g) { return g.PauseSync(); }, kDenied, 76, Args({}), {kL5}},
        {"RestartSync", [](CZornahelper& g) { return g.RestartSync(); }, kDenied, 77, Args({}), {kL5}},
        {"OnSyncRootChanged", [](CZornahelper& g) { return g.OnSyncRootChanged(0); }, kDenied, 78, Args({0}), {kL5}},
        // The stand-in computes the signature itself; without a result pointer it refuses.
        {"HmacSha1", [](CZornahelper& g) { return g.HmacSha1(L"d", L"k", nullptr); }, E_POINTER, 86,
         Args({"d", "<secret>", false}), {"W ERROR_CHECK_COM hr = 80004003: hr"}},
        {"SetFilterSet", [](CZornahelper& g) { return g.SetFilterSet(FilterSet()); }, kDenied, 87,
         Args({Json::Value(Json::arrayValue)}), {kL5}},
        {"GetFolderIdMap",
         [](CZornahelper& g) {
             FolderIdMap folders;
             HRESULT hr = g.GetFolderIdMap(folders);
             // Nothing may be stored from a refused call, and no assert line is expected, since
             // there are no pieces to split.
             EXPECT_TRUE(folders.empty());
             return hr;
         },
         kDenied, 89, Args({true}), {kL5}},
        {"GetFolderInfoAsync", [](CZornahelper& g) { return g.GetFolderInfoAsync(&bstr, nullptr, nullptr); },
         kDenied, 90, Args({true, false, 0}), {kL5}},
        {"SetUserEmail", [](CZornahelper& g) { return g.SetUserEmail(L"a@b.c"); }, kDenied, 91, Args({"a@b.c"}),
         {kL5}},
        {"GetHistoryVersions", [](CZornahelper& g) { return g.GetHistoryVersions(L"p", &str); }, kDenied, 93,
         Args({"p", true}), {kL5}},
        {"OpenHistoryVersDlg", [](CZornahelper& g) { return g.OpenHistoryVersDlg(L"i*p"); }, kDenied, 94,
         Args({"i*p"}), {kL5}},
        {"SaveHistoryVersion", [](CZornahelper& g) { return g.SaveHistoryVersion(L"f", L"s", L"v"); }, kDenied, 95,
         Args({"f", "s", "v"}), {kL5}},
        {"GetFileHistoryId", [](CZornahelper& g) { return g.GetFileHistoryId(L"r", &str); }, kDenied, 96,
         Args({"r", true}), {kL9}},
        {"GetPathByFileId", [](CZornahelper& g) { return g.GetPathByFileId(L"i", &str); }, kDenied, 97,
         Args({"i", true}), {kL9}},
        {"ShowCompressedFixDlg", [](CZornahelper& g) { return g.ShowCompressedFixDlg(L"m"); }, kDenied, 104,
         Args({"m"}), {kL5}},
        {"OpenClearCache", [](CZornahelper& g) { return g.OpenClearCache(); }, kDenied, 105, Args({""}), {kL5}},
        {"OpenNotifySetting", [](CZornahelper& g) { return g.OpenNotifySetting(0); }, kDenied, 107, Args({0}),
         {kL5}},
        {"NotifyFirstIdle", [](CZornahelper& g) { return g.NotifyFirstIdle(); }, kDenied, 108, Args({}), {kL5}},
        {"SetSyncIEFavorite", [](CZornahelper& g) { return g.SetSyncIEFavorite(FALSE); }, kDenied, 117, Args({0}),
         {kL5}},
        {"SetSyncMsnMessage", [](CZornahelper& g) { return g.SetSyncMsnMessage(FALSE); }, kDenied, 119, Args({0}),
         {kL5}},
        {"SetLoginRetryMode", [](CZornahelper& g) { return g.SetLoginRetryMode(FALSE); }, kDenied, 122, Args({0}),
         {}},
        {"GetShareList", [](CZornahelper& g) { return g.GetShareList(L"p", &bstr, nullptr, nullptr); }, kDenied, 124,
         Args({"p", true, false, 0}), {kL5}},
        {"ReportInfo",
         [](CZornahelper& g) {
             // The tree has no items, yet the expected argument is the XML of an empty tree named
             // "info". ReportInfo therefore renames and writes in any case, where ReportSyncInfo,
             // two rows further on, sends an empty text for the same tree.
             CRecordTree tree(L"r");
             return g.ReportInfo(L"n", tree);
         },
         kDenied, 125, Args({"n", U(RecordTreeToXml(CRecordTree(L"info")))}), {kL5}},
        {"ReportAction", [](CZornahelper& g) { return g.ReportAction(L"imsync"); }, kDenied, 126, Args({"imsync"}),
         {kL5}},
        {"ReportSyncInfo",
         [](CZornahelper& g) {
             CRecordTree tree(L"r");
             // Position 127 is called even though the text is empty: the lack of items changes
             // what is sent, not whether it is sent.
             return g.ReportSyncInfo(L"n", tree);
         },
         kDenied, 127, Args({"n", ""}), {kL5}},
        {"SetExplorerTabCount", [](CZornahelper& g) { return g.SetExplorerTabCount(1); }, kDenied, 130, Args({1}),
         {kL5}},
        {"DownloadUpdate", [](CZornahelper& g) { return g.DownloadUpdate(nullptr, nullptr); }, kDenied, 132,
         Args({false, 0}), {}},
        {"CheckUpdate", [](CZornahelper& g) { return g.CheckUpdate(); }, kDenied, 133, Args({}), {}},
        {"FinishUpdate", [](CZornahelper& g) { return g.FinishUpdate(); }, kDenied, 135, Args({}), {}},
        // The engine's answer is not looked at.
        {"NotifyPowerUp", [](CZornahelper& g) { return g.NotifyPowerUp(); }, S_OK, 136, Args({}), {}},
        {"EnableContextMenu", [](CZornahelper& g) { return g.EnableContextMenu(FALSE); }, S_OK, 137, Args({0}), {}},
        {"GetUserConfig",
         [](CZornahelper& g) {
             // Holds a text that is neither the default "d" nor empty, so the check shows that a
             // refusal writes nothing to the output, not even the default.
             CString value = L"untouched";
             HRESULT hr = g.GetUserConfig(L"k", value, L"d");
             EXPECT_EQ("untouched", U(value));
             return hr;
         },
         kDenied, 138, Args({"k", true, "d"}), {kL5}},
        {"SetUserConfig", [](CZornahelper& g) { return g.SetUserConfig(L"k", L"v"); }, kDenied, 139,
         Args({"k", "v"}), {kL5}},
        {"GetAwardInfo", [](CZornahelper& g) { return g.GetAwardInfo(0, 0, &str, &str, &str); }, kDenied, 143,
         Args({0, 0, true, true, true}), {kL5}},
        {"CheckAwardNotice", [](CZornahelper& g) { return g.CheckAwardNotice(L"i", 0, 0, &str); }, kDenied, 144,
         Args({"i", 0, 0, true}), {kL5}},
        {"ConfirmAwardNotice", [](CZornahelper& g) { return g.ConfirmAwardNotice(L"i"); }, kDenied, 145,
         Args({"i"}), {kL5}},
        {"GetAwardNotice", [](CZornahelper& g) { return g.GetAwardNotice(&str); }, kDenied, 146, Args({true}),
         {kL5}},
    };
}

TEST(GatewayMembers, EachFailureIsLoggedAndReturnedInItsOwnForm)
{
    EngineSession session(FailingScenario());
    // Binding has to succeed although nearly every operation is denied, so that each refusal in
    // the table comes from the operation under test.
    ASSERT_EQ(S_OK, session.Bind());
    RunCases(session, FailingCases());
}

// The two members that call the application object instead of the engine.
TEST(GatewayMembers, BalloonAndExplorerRecordGoToTheApplicationObject)
{
    // No replies are needed, because these two members do not ask the engine; their calls are read
    // from the session's application object.
    EngineSession session("{}");
    ASSERT_EQ(S_OK, session.Bind());
    // Supplies an address for the balloon's result. The recorded arguments show it as "wait", and
    // its value is not compared.
    int nWait = 0;
    EXPECT_EQ(S_OK, session.Gateway().ShowBalloon(1, L"t", L"m", L"a;b", 3000, &nWait));
    EXPECT_EQ(S_OK, session.Gateway().SetExplorerInfo(ExplorerInfo()));
    // Taken before the second half of the test, so the two refused calls below are not in this
    // list.
    std::vector<veltatest::AppCall> calls = session.App().Calls();
    // ASSERT because the lines below index the list; with fewer than two calls they would read
    // outside it.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("ShowBalloon", calls[0].name);
    EXPECT_EQ(L"1|t|m|a;b|3000|wait", calls[0].args);  // the six values, the seventh NULL unseen
    EXPECT_EQ("SetExplorerInfo", calls[1].name);

    // From here on the application object refuses as well. The earlier calls are unaffected, and
    // the log is measured from the next line on.
    session.App().hrAnswer = E_ACCESSDENIED;
    size_t first = session.Log().Lines().size();
    // The two members pass on the same refusal differently: ShowBalloon turns it into E_FAIL, and
    // SetExplorerInfo returns the code it received.
    EXPECT_EQ(E_FAIL, session.Gateway().ShowBalloon(0, L"t", L"m", L"", 5000, nullptr));
    EXPECT_EQ(E_ACCESSDENIED, session.Gateway().SetExplorerInfo(ExplorerInfo()));
    // The first line quotes the gateway's call word for word, so spellings such as eBalloonStype
    // and szTile must stay exactly as they are there. The second has the text of kL5, since
    // E_ACCESSDENIED is the same code as 0x80070005.
    EXPECT_EQ((std::vector<std::string>{X("m_pShellApp->ShowBalloon(eBalloonStype, szTile, szMessage, "
                                          "szExtraParams, dwShowingTime, nWaitResult)"),
                                        "W ERROR_CHECK_COM hr = 80070005: hr"}),
              LogLines(session.Log(), first, TraceLines::DropTracer));
}

}  // namespace
