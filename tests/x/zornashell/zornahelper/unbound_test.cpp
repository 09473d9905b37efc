// The gateway with no engine bound: every member answers its unbound result without calling
// anything, and logs exactly its check line (with its level), its trace lines where it has them.
#include "zornahelper/zornahelper.h"

#include "loglines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the table: a member to call on an unbound gateway, the number it must return and the
// exact lines it must log. The return type is long long so that HRESULT, BOOL and count results
// fit the same signature. An empty lines list is a demand too: the call must log nothing. The name
// only labels a failure message, so variants such as "SetCurState(NULL)" can carry their argument
// in it.
struct UnboundCase {
    const char* name;
    std::function<long long(CZornahelper&)> call;
    long long expected;
    std::vector<std::string> lines;  // level letter, a blank, the text
};

// E_FAIL is a negative 32-bit value, and widening it keeps the sign. A member's HRESULT is widened
// the same way when the row's function returns it, so both sides become -2147467259 and compare
// equal.
constexpr long long kFail = E_FAIL;

// Puts the warning letter in front of a check text, giving for example "W
// ERROR_CHECK_BOOL:szToken". The trace lines built in Traced carry T instead.
std::string W(const std::string& text) { return "W " + text; }

// The lines of a traced member around what it logs inside; the fake clock stands still.
std::vector<std::string> Traced(const std::string& name, const std::string& params, std::vector<std::string> inner,
                                const std::string& hr = "80004005")
{
    // The result has the In line first, the inner lines in their given order, and the Out line
    // last. For Update, with one inner line, that makes three. The params text stands after the
    // colon, such as "szName:nm, szValue:val" for AddInformation and "(null)" for Update.
    std::vector<std::string> lines{"T CTraceStack In, " + name + " : " + params};
    lines.insert(lines.end(), inner.begin(), inner.end());
    // The Out line repeats the member's result as eight hex digits without a prefix. The default,
    // 80004005, is E_FAIL. "Out," has no blank after the comma while "In, " has one, and since
    // lines are compared whole, that difference has to stay.
    lines.push_back("T CTraceStack Out," + name + " : hr = " + hr + ", UserTime: 0'.0'");
    return lines;
}

// Logged by members that ask IsInited() instead of testing the adapter pointer themselves.
// IsUnBindState logs it and then a COM line with 80004005, yet answers FALSE, so the failure shows
// only in the log there.
const std::string kNotInited = W("ERROR_CHECK_BOOLEX:IsInited()");
// Four spellings of the same condition, a missing adapter. They differ in the macro name (BOOLEX
// or BOOL) and in whether the expression ends in "!= NULL". The comparison is on the exact text,
// so rewording a check in a member means choosing another of these constants for its row.
const std::string kCheckA = W("ERROR_CHECK_BOOLEX:m_spShellAdapter != NULL");
const std::string kCheckB = W("ERROR_CHECK_BOOLEX:m_spShellAdapter");
const std::string kCheckC = W("ERROR_CHECK_BOOL:m_spShellAdapter != NULL");
// The spelling of the check does not tell the result. This one goes with E_FAIL for SetMainWnd,
// with 0 for IsFileSynced and with 1 for GetExplorerTabCount, so a new row needs its expected
// value taken from the member itself.
const std::string kCheckD = W("ERROR_CHECK_BOOL:m_spShellAdapter");

// Builds the table, one row per member or argument variant. Rows that pass a null pointer on
// purpose, such as SetCurState(NULL), GetSpaceInfo(NULL, used) and SetToken(NULL), expect the
// argument's own check line and no adapter line, which fixes the order: the argument is tested
// before the adapter. A member that returns a string is reduced to a number, as GetToken is to its
// length, 0.
std::vector<UnboundCase> Cases()
{
    // Arguments are whatever fits: an unbound member must not look at them.
    static BSTR bstr = nullptr;
    // These are static so that the lambdas can use them without a capture, and so that they still
    // exist when the rows run, after Cases has returned. The rows share them, so a row that has to
    // inspect an output uses a local variable of its own.
    static CString str;
    static int n = 0;
    static ZornaState state;
    static FilterSet filters;
    return {
        // Lifecycle.
        {"IsInited", [](CZornahelper& g) { return g.IsInited(); }, 0, {}},
        {"SetMainWnd", [](CZornahelper& g) { return g.SetMainWnd(nullptr); }, kFail, {kCheckD}},
        {"UnInit", [](CZornahelper& g) { return g.UnInit(); }, kFail,
         [] {
             // This list is built in a lambda called on the spot because one line follows the
             // trace. The traced part belongs to _UnInitZorna(), whose name it carries, not to
             // UnInit.
             auto lines = Traced("CZornahelper::_UnInitZorna()", "(null)", {W("ERROR_CHECK_BOOLEX:m_pfnTermZorna")});
             // Appended after the Out line, because UnInit logs the failed result once the inner
             // call has returned. The full order is In, the m_pfnTermZorna check, Out, then this
             // line: four lines in all.
             lines.push_back(W("ERROR_CHECK_COM hr = 80004005: hr"));
             return lines;
         }()},
        {"Update", [](CZornahelper& g) { return g.Update(); }, kFail,
         Traced("CZornahelper::Update", "(null)", {W("ERROR_CHECK_BOOLEX:IsInited() && m_pfnUpdateZorna")})},
        {"EnvRebuildAfterUpdate", [](CZornahelper& g) { return g.EnvRebuildAfterUpdate(L'P'); }, kFail,
         Traced("CZornahelper::EnvRebuildAfterUpdate", "(null)", {kNotInited})},
        {"ShowBalloon", [](CZornahelper& g) { return g.ShowBalloon(1, L"t", L"m", L"", 3000, nullptr); }, kFail,
         Traced("CZornahelper::ShowBalloon", "(null)", {kNotInited})},
        {"SetExplorerInfo", [](CZornahelper& g) { return g.SetExplorerInfo(ExplorerInfo()); }, kFail,
         {W("ERROR_CHECK_BOOLEX:m_pShellApp")}},
        // State record.
        {"GetCurState", [](CZornahelper& g) { return g.GetCurState(&state); }, kFail, {kNotInited}},
        {"SetCurState", [](CZornahelper& g) { return g.SetCurState(&state, TRUE); }, kFail, {kCheckB}},
        {"SetCurState(NULL)", [](CZornahelper& g) { return g.SetCurState(nullptr, TRUE); }, kFail,
         {W("ERROR_CHECK_BOOLEX:pZornaState")}},
        {"IsUnBindState", [](CZornahelper& g) { return g.IsUnBindState(); }, FALSE,
         {kNotInited, W("ERROR_CHECK_COM hr = 80004005: hr")}},
        // By adapter position.
        {"Login", [](CZornahelper& g) { return g.Login(L"u", L"p", nullptr); }, kFail, {kCheckB}},
        {"UnBind", [](CZornahelper& g) { return g.UnBind(1, 0); }, kFail,
         Traced("CZornahelper::UnBind()", "(null)", {kNotInited})},
        {"SnapshotSync", [](CZornahelper& g) { return g.SnapshotSync(TRUE); }, kFail,
         Traced("CZornahelper::SnapshotSync()", "(null)", {kNotInited})},
        {"PrioritySync", [](CZornahelper& g) { return g.PrioritySync(L"C:\\a"); }, kFail,
         Traced("CZornahelper::PrioritySync()", "(null)", {kNotInited})},
        {"GetUserInfo", [](CZornahelper& g) { return g.GetUserInfo(&bstr, nullptr, nullptr, nullptr); }, kFail, {}},
        {"GetCachePath", [](CZornahelper& g) { return g.GetCachePath(&bstr); }, kFail, {}},
        {"GetSpaceInfo", [](CZornahelper& g) { return g.GetSpaceInfo(&bstr, &bstr); }, kFail, {kCheckB}},
        {"GetSpaceInfo(NULL, used)", [](CZornahelper& g) { return g.GetSpaceInfo(nullptr, &bstr); }, kFail,
         {W("ERROR_CHECK_BOOLEX:pbstrTotalSapce")}},
        {"GetSpaceInfo(total, NULL)", [](CZornahelper& g) { return g.GetSpaceInfo(&bstr, nullptr); }, kFail,
         {W("ERROR_CHECK_BOOLEX:pbstrUsedSpace")}},
        {"AddShare",
         [](CZornahelper& g) { return g.AddShare(L"p", L"a", TRUE, 1, L"m", nullptr, nullptr, 15, &bstr); }, kFail,
         {kCheckB}},
        {"CancelShare", [](CZornahelper& g) { return g.CancelShare(L"p", L"a", 1, 1, nullptr, nullptr, 15, &bstr); },
         kFail, {kCheckB}},
        {"ShareRegister",
         [](CZornahelper& g) { return g.ShareRegister(L"p", L"a", 0, 1, L"m", nullptr, nullptr, 15, &bstr); }, kFail,
         {kCheckB}},
        {"GetBindPath", [](CZornahelper& g) { return g.GetBindPath(&bstr); }, kFail,
         Traced("CZornahelper::GetBindPath", "(null)", {kNotInited})},
        {"AddInformation", [](CZornahelper& g) { return g.AddInformation(L"act", L"nm", L"val"); }, kFail,
         Traced("CZornahelper::AddInformation", "szName:nm, szValue:val", {kNotInited})},
        {"SendInformation", [](CZornahelper& g) { return g.SendInformation(L"act", L"nm", nullptr); }, kFail,
         Traced("CZornahelper::SendInformation", "szName:nm, szValue:(null)", {kNotInited})},
        {"OpenShareSettingDlg", [](CZornahelper& g) { return g.OpenShareSettingDlg(L"i", L"t", L"u"); }, kFail,
         {kCheckA}},
        {"OpenPublinkDlg", [](CZornahelper& g) { return g.OpenPublinkDlg(L"p", 0); }, kFail, {kCheckA}},
        {"IsAllFileSynced", [](CZornahelper& g) { return g.IsAllFileSynced(); }, 0, {}},
        {"GetFileId",
         [](CZornahelper& g) {
             // A fresh string, since the shared one may have been written by another row and would
             // then say nothing about this call.
             CString strId;
             HRESULT hr = g.GetFileId(L"C:\\a", &strId);
             // Unbound, this member reports S_OK with an empty id and logs nothing, so a caller
             // has to look at the id and not at the result alone. If the id were not empty, the
             // row would return -1, which cannot be mistaken for S_OK, and fail.
             return strId.IsEmpty() ? hr : -1;
         },
         S_OK, {}},
        {"GetBalloonNotice", [](CZornahelper& g) { return g.GetBalloonNotice(nullptr, &str); }, kFail, {kCheckA}},
        {"GetHistoryRecords", [](CZornahelper& g) { return g.GetHistoryRecords(nullptr, 200); }, kFail, {kCheckA}},
        {"GetSyncingCount",
         [](CZornahelper& g) {
             // Both counts start at 7 so that zeros afterwards can only have been written by the
             // call.
             int n1 = 7, n2 = 7;
             HRESULT hr = g.GetSyncingCount(&n1, &n2);
             // The call has to clear both outputs even though it fails. With one count still at 7
             // the row yields -1, which is ffffffff and not 80004005, and the comparison fails.
             // The check line is also of another kind than its neighbours': ERROR_CHECK_COMEX,
             // with the result printed before the expression.
             return (n1 == 0 && n2 == 0) ? hr : -1;
         },
         kFail, {W("ERROR_CHECK_COMEX hr = 80004005: m_spShellAdapter != NULL")}},
        {"GetRecentRecords", [](CZornahelper& g) { return g.GetRecentRecords(nullptr); }, kFail, {kCheckA}},
        {"GetIgnoreFileCount", [](CZornahelper& g) { return g.GetIgnoreFileCount(&n); }, kFail, {kCheckA}},
        {"GetIgnoreFiles", [](CZornahelper& g) { return g.GetIgnoreFiles(nullptr); }, kFail, {kCheckA}},
        {"GetRecentRecordCount", [](CZornahelper& g) { return g.GetRecentRecordCount(&n, &n, &n); }, kFail,
         {kCheckA}},
        {"TestProxy", [](CZornahelper& g) { return g.TestProxy(); }, kFail, {kCheckA}},
        {"GetFolderList",
         [](CZornahelper& g) {
             // The list is passed as a named object and dropped at the end of the row. Its content
             // is not examined; only the result and the adapter check are.
             FolderList list;
             return g.GetFolderList(list, nullptr, nullptr, L"");
         },
         kFail, {kCheckA}},
        {"GetSubFolders",
         [](CZornahelper& g) {
             // As with the folder list, the row needs an object to pass but makes no statement
             // about what it holds after the failure.
             NameIdList list;
             return g.GetSubFolders(L"", list, nullptr, nullptr, L"", L"");
         },
         kFail, {kCheckA}},
        {"GetFilterList", [](CZornahelper& g) { return g.GetFilterList(filters, L""); }, kFail, {kCheckA}},
        {"SetFilterList", [](CZornahelper& g) { return g.SetFilterList(filters, L""); }, kFail, {kCheckA}},
        {"ApplyFilterList", [](CZornahelper& g) { return g.ApplyFilterList(L""); }, kFail, {kCheckA}},
        {"IsLogined", [](CZornahelper& g) { return g.IsLogined(); }, 0, {kCheckC}},
        {"GetToken (length)", [](CZornahelper& g) { return g.GetToken().GetLength(); }, 0, {kCheckC}},
        {"SetToken", [](CZornahelper& g) { return g.SetToken(L"t"); }, kFail, {kCheckC}},
        {"SetToken(NULL)", [](CZornahelper& g) { return g.SetToken(nullptr); }, kFail,
         {W("ERROR_CHECK_BOOL:szToken")}},
        {"StartLogin", [](CZornahelper& g) { return g.StartLogin(0, 1); }, kFail, {kCheckC}},
        {"FormatVolume", [](CZornahelper& g) { return g.FormatVolume(1, L"i", 512, 2, 0, L"p", 1, 1); }, kFail,
         {kCheckC}},
        {"MountVirtualDisk", [](CZornahelper& g) { return g.MountVirtualDisk(L"i", L"p", nullptr); }, kFail,
         {kCheckC}},
        {"UnmountVirtualDisk", [](CZornahelper& g) { return g.UnmountVirtualDisk(L"X:\\"); }, kFail, {kCheckC}},
        {"GetVirtualDiskPath", [](CZornahelper& g) { return g.GetVirtualDiskPath(&str, &str); }, kFail, {kCheckC}},
        {"CreateFilePublink", [](CZornahelper& g) { return g.CreateFilePublink(L"p", &bstr); }, kFail, {kCheckC}},
        {"CreateFilePublinkWithPassword",
         [](CZornahelper& g) { return g.CreateFilePublinkWithPassword(L"p", L"w", &bstr, &bstr); }, kFail, {kCheckC}},
        {"CreateFolderPublink", [](CZornahelper& g) { return g.CreateFolderPublink(L"p", &bstr); }, kFail,
         {kCheckC}},
        {"CreateFolderPublinkWithPassword",
         [](CZornahelper& g) { return g.CreateFolderPublinkWithPassword(L"p", L"w", &bstr, &bstr); }, kFail,
         {kCheckC}},
        {"QueryPublink", [](CZornahelper& g) { return g.QueryPublink(L"p", &str, &str); }, kFail, {kCheckC}},
        {"ClearHistoryRecords", [](CZornahelper& g) { return g.ClearHistoryRecords(); }, kFail, {kCheckB}},
        {"KeepSharedFiles", [](CZornahelper& g) { return g.KeepSharedFiles(L"p", TRUE); }, kFail, {kCheckB}},
        {"GetBindPathByUserId", [](CZornahelper& g) { return g.GetBindPathByUserId(L"u", &bstr); }, 0, {kCheckC}},
        {"ChangeVirtualDiskPassword", [](CZornahelper& g) { return g.ChangeVirtualDiskPassword(L"i", L"o", L"n"); },
         kFail, {kCheckC}},
        {"IsVirtualDiskMounted", [](CZornahelper& g) { return g.IsVirtualDiskMounted(L"u", &str); }, 0, {kCheckC}},
        {"GetUserNameByBindPath", [](CZornahelper& g) { return g.GetUserNameByBindPath(L"p", &bstr); }, 0,
         {kCheckC}},
        {"PauseSync", [](CZornahelper& g) { return g.PauseSync(); }, kFail, {kCheckB}},
        {"RestartSync", [](CZornahelper& g) { return g.RestartSync(); }, kFail, {kCheckB}},
        {"OnSyncRootChanged", [](CZornahelper& g) { return g.OnSyncRootChanged(0); }, kFail, {kCheckB}},
        {"HmacSha1", [](CZornahelper& g) { return g.HmacSha1(L"d", L"k", &bstr); }, kFail, {kCheckB}},
        {"SetFilterSet", [](CZornahelper& g) { return g.SetFilterSet(filters); }, kFail, {kCheckB}},
        {"GetFolderIdMap",
         [](CZornahelper& g) {
             // Local to the row, so nothing a call might put into the map could reach another row.
             FolderIdMap map;
             return g.GetFolderIdMap(map);
         },
         kFail, {kCheckA}},
        {"GetFolderInfoAsync", [](CZornahelper& g) { return g.GetFolderInfoAsync(&bstr, nullptr, nullptr); }, kFail,
         {kCheckA}},
        {"SetUserEmail", [](CZornahelper& g) { return g.SetUserEmail(L"a@b.c"); }, kFail, {kCheckB}},
        {"GetHistoryVersions", [](CZornahelper& g) { return g.GetHistoryVersions(L"p", &str); }, kFail, {kCheckB}},
        {"OpenHistoryVersDlg", [](CZornahelper& g) { return g.OpenHistoryVersDlg(L"i*p"); }, kFail, {kCheckB}},
        {"SaveHistoryVersion", [](CZornahelper& g) { return g.SaveHistoryVersion(L"f", L"s", L"v"); }, kFail,
         {kCheckB}},
        {"GetFileHistoryId", [](CZornahelper& g) { return g.GetFileHistoryId(L"r", &str); }, kFail, {kCheckB}},
        {"GetPathByFileId", [](CZornahelper& g) { return g.GetPathByFileId(L"i", &str); }, kFail, {kCheckB}},
        {"IsFileSynced", [](CZornahelper& g) { return g.IsFileSynced(L"r"); }, 0, {kCheckD}},
        {"CanShare", [](CZornahelper& g) { return g.CanShare(L"r"); }, 1, {kCheckB}},
        {"ShowCompressedFixDlg", [](CZornahelper& g) { return g.ShowCompressedFixDlg(L"m"); }, kFail, {kCheckC}},
        {"OpenClearCache", [](CZornahelper& g) { return g.OpenClearCache(); }, kFail, {kCheckC}},
        {"OpenNotifySetting", [](CZornahelper& g) { return g.OpenNotifySetting(0); }, kFail, {kCheckC}},
        {"NotifyFirstIdle", [](CZornahelper& g) { return g.NotifyFirstIdle(); }, kFail, {kCheckC}},
        {"SetSyncIEFavorite", [](CZornahelper& g) { return g.SetSyncIEFavorite(TRUE); }, kFail, {kCheckB}},
        {"GetSyncIEFavorite", [](CZornahelper& g) { return g.GetSyncIEFavorite(); }, 0, {kCheckD}},
        {"SetSyncMsnMessage", [](CZornahelper& g) { return g.SetSyncMsnMessage(TRUE); }, kFail, {kCheckB}},
        {"GetSyncMsnMessage", [](CZornahelper& g) { return g.GetSyncMsnMessage(); }, 0, {kCheckD}},
        {"SetLoginRetryMode", [](CZornahelper& g) { return g.SetLoginRetryMode(TRUE); }, kFail, {kCheckB}},
        {"IsLoginRetryMode", [](CZornahelper& g) { return g.IsLoginRetryMode(); }, 0, {kCheckB}},
        {"GetShareList", [](CZornahelper& g) { return g.GetShareList(L"p", &bstr, nullptr, nullptr); }, kFail,
         {kCheckC}},
        {"ReportInfo",
         [](CZornahelper& g) {
             // The name "mine" is the marker here: it is compared after the call, and a tree that
             // had been renamed would turn the result into -1 and fail the row.
             CRecordTree tree(L"mine");
             HRESULT hr = g.ReportInfo(L"n", tree);
             return tree.GetName() == L"mine" ? hr : -1;  // an unbound call leaves the tree alone
         },
         kFail, {kCheckB}},
        {"ReportAction", [](CZornahelper& g) { return g.ReportAction(L"clearcache"); }, kFail, {kCheckB}},
        {"ReportSyncInfo",
         [](CZornahelper& g) {
             // Unlike the ReportInfo row, this one does not look at the tree afterwards, so it
             // settles the result and the log line only.
             CRecordTree tree(L"mine");
             return g.ReportSyncInfo(L"n", tree);
         },
         kFail, {kCheckB}},
        {"SetExplorerTabCount", [](CZornahelper& g) { return g.SetExplorerTabCount(1); }, kFail, {kCheckB}},
        {"GetExplorerTabCount", [](CZornahelper& g) { return g.GetExplorerTabCount(); }, 1, {kCheckD}},
        {"DownloadUpdate", [](CZornahelper& g) { return g.DownloadUpdate(nullptr, nullptr); }, kFail, {kCheckB}},
        {"CheckUpdate", [](CZornahelper& g) { return g.CheckUpdate(); }, kFail, {kCheckB}},
        {"FinishUpdate", [](CZornahelper& g) { return g.FinishUpdate(); }, kFail, {kCheckB}},
        {"NotifyPowerUp", [](CZornahelper& g) { return g.NotifyPowerUp(); }, kFail,
         Traced("CZornahelper::NotifyPowerUp", "(null)", {kCheckB})},
        {"EnableContextMenu", [](CZornahelper& g) { return g.EnableContextMenu(TRUE); }, kFail,
         Traced("CZornahelper::EnableContextMenu", "(null)", {kCheckB})},
        {"GetUserConfig", [](CZornahelper& g) { return g.GetUserConfig(L"k", str, L"1"); }, kFail, {kCheckB}},
        {"SetUserConfig", [](CZornahelper& g) { return g.SetUserConfig(L"k", L"v"); }, kFail, {kCheckB}},
        {"GetAwardInfo", [](CZornahelper& g) { return g.GetAwardInfo(0, 0, &str, &str, &str); }, kFail, {kCheckB}},
        {"CheckAwardNotice", [](CZornahelper& g) { return g.CheckAwardNotice(L"i", 0, 0, &str); }, kFail, {kCheckB}},
        {"IsToolRun", [](CZornahelper& g) { return g.IsToolRun(); }, 0, {kCheckD}},
        {"ConfirmAwardNotice", [](CZornahelper& g) { return g.ConfirmAwardNotice(L"i"); }, kFail, {}},
        {"GetAwardNotice", [](CZornahelper& g) { return g.GetAwardNotice(&str); }, kFail, {}},
        // Web requests: nothing is built without an engine.
        {"HttpRequestByParams",
         [](CZornahelper& g) { return g.HttpRequestByParams({L"u", L"2", L"b"}, &bstr, 10, nullptr, nullptr); },
         kFail, {kCheckA}},
        {"HttpRequest", [](CZornahelper& g) { return g.HttpRequest(L"u", L"", L"1", &bstr, 10, TRUE); }, kFail,
         {kCheckA}},
        {"HttpRequestEx", [](CZornahelper& g) { return g.HttpRequestEx(L"u", L"p", &bstr, 10, nullptr, nullptr, 1); },
         kFail, {kCheckB}},
        {"CheckIn",
         [](CZornahelper& g) {
             // The status gets its own variable because it is inspected below. The increase and
             // the reward are both given the shared str, as their values do not matter here.
             CString strStatus;
             HRESULT hr = g.CheckIn(str, str, strStatus, nullptr, nullptr);
             // Although the call fails before any request is made, the status must already read
             // "error". A page that shows the status and ignores the result therefore still sees
             // the failure.
             return strStatus == L"error" ? hr : -1;
         },
         kFail, Traced("CZornahelper::CheckIn", "(null)", {kCheckA})},
        {"QueryMission", [](CZornahelper& g) { return g.QueryMission(str, nullptr, nullptr); }, kFail,
         Traced("CZornahelper::QueryMission", "(null)", {kCheckA})},
    };
}

// Runs the rows in table order on a single gateway. It is never bound, so a call that left
// something behind in the gateway would show up as a wrong answer or an extra line in a later row.
TEST(GatewayUnbound, EveryMemberAnswersItsUnboundResultAndLogsItsCheck)
{
    // Declared before the gateway, so the capture is already running when the gateway is
    // constructed and, as locals are destroyed in reverse order, still there when it is destroyed.
    logtest::CapturedLog log;
    CZornahelper gateway;
    for (const UnboundCase& c : Cases()) {
        // The log keeps growing over the whole loop, so each row remembers where its own lines
        // begin. If the log is empty at the start, IsInited adds nothing, SetMainWnd adds one
        // line, UnInit starts at 1 and adds four, and Update starts at 5.
        size_t first = log.Lines().size();
        // The call comes after the count and before the log is read; in any other order its lines
        // would be missed or charged to a neighbouring row.
        long long result = c.call(gateway);
        // EXPECT rather than ASSERT, so one wrong member does not hide the rows after it.
        EXPECT_EQ(c.expected, result) << c.name;
        // Trace lines are kept because the rows built with Traced list them. The whole list is
        // compared, so an extra, missing or reordered line fails as much as a wrong one.
        EXPECT_EQ(c.lines, LogLines(log, first, TraceLines::Keep)) << c.name;
    }
}

}  // namespace
