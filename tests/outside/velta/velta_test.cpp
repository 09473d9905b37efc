// The engine stand-in as a real DLL: its exports, the init results a scenario sets, the timeline
// of state records, replies and the call log, and the calls it makes on the application object.
#include "common/folderidentity.h"
#include "outside/velta/fakeshellapp.h"
#include "outside/velta/veltastandin.h"

#include <rpc/ipc/ipc.h>
#include <rpc/ipc/ipcserver.h>

#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using veltatest::CFakeShellApp;
using veltatest::CStandInFiles;
using veltatest::Velta;

// The length comes from SysStringLen, so a null character inside the text does not cut it short.
// Null and empty both come back as an empty string. The variable is null afterwards and can serve
// as the next out parameter.
std::wstring TakeBstr(BSTR& bstr)
{
    std::wstring text = bstr ? std::wstring(bstr, SysStringLen(bstr)) : std::wstring();
    SysFreeString(bstr);
    bstr = nullptr;
    return text;
}

// Init with a scenario; the adapter is released and the engine stopped at the end.
class VeltaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Velta().pfnInitZorna) << "velta.dll not found beside the test"; }
    // The engine is stopped before the reference is released. A test that stops the engine itself
    // must release the adapter and set m_pAdapter to null, otherwise both steps would run a second
    // time here.
    void TearDown() override
    {
        if (m_pAdapter) {
            Velta().pfnUnInitZorna();
            m_pAdapter->Release();
        }
    }
    // The scenario is written before the export runs, because the engine finds it through the
    // environment. m_pAdapter is handed over without a release, so a test that calls this twice
    // must first release the adapter it holds.
    HRESULT Init(const std::string& scenario)
    {
        m_files.SetScenario(scenario);
        return Velta().pfnInitZorna(L"C:\\config\\", L"velta.exe -AutoRun", &m_pAdapter);
    }

    // As a member of the fixture it outlives TearDown, so the environment variables still stand
    // while the engine stops.
    CStandInFiles m_files;
    // A reference the fixture owns. Non-null also tells TearDown that there is an engine to stop.
    IShellAdapter* m_pAdapter = nullptr;
};

TEST(VeltaExports, AllAreExportedByTheirNames)
{
    const auto& v = Velta();
    ASSERT_TRUE(v.hModule);
    EXPECT_TRUE(v.pfnInitZorna && v.pfnUnInitZorna && v.pfnUpdateZorna && v.pfnTryLogin &&
                v.pfnEnvRebuildAfterUpdate && v.pfnShowCrashReport && v.pfnPopupDisk && v.pfnDoUacPrivilege);
}

TEST_F(VeltaTest, InitResultFollowsTheScenario)
{
    // An init can answer something other than S_OK and still hand out an adapter: the code without
    // a login does, E_FAIL does not. Hence the separate column.
    const struct {
        const char* scenario;
        HRESULT expected;
        bool adapter;
    } cases[] = {
        {R"({})", S_OK, true},
        {R"({"init": {"hr": "0x80049001"}})", kZornaInitNoLogin, true},
        {R"({"init": {"hr": "E_FAIL"}})", E_FAIL, false},
        {R"({"init": {"hr": "S_OKAY"}})", E_INVALIDARG, false},           // a typo is no success
        {R"({"timeline": [{"type": "ZNST_Nothing"}]})", E_INVALIDARG, false},
        {R"(not json)", E_INVALIDARG, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        EXPECT_EQ(c.expected, Init(c.scenario));
        EXPECT_EQ(c.adapter, m_pAdapter != nullptr);
        // Also asked after the inits that failed: stopping an engine that did not start still
        // answers S_OK.
        EXPECT_EQ(S_OK, Velta().pfnUnInitZorna());
        if (m_pAdapter)
            m_pAdapter->Release();
        // Without this, a case whose init fails would be judged by the adapter of the case before
        // it, and TearDown would release that one again.
        m_pAdapter = nullptr;
    }
    // The log's path is set once for the fixture and the records add up over the loop, so six
    // cases leave six records, in the order of the table.
    auto inits = m_files.CallLog("export", "InitZorna");
    ASSERT_EQ(6u, inits.size());
    EXPECT_EQ("C:\\config\\", inits[0]["args"][0].asString());
    EXPECT_EQ("velta.exe -AutoRun", inits[0]["args"][1].asString());
    EXPECT_EQ("0x80049001", inits[1]["hr"].asString());
    EXPECT_EQ(3u, m_files.CallLog("error", "scenario").size());  // the three bad scenarios say why
}

TEST_F(VeltaTest, ExportsAnswerWithoutInitAndUpdateNeedsIt)
{
    // Init is not called in this test, so the exports find the scenario by themselves, and
    // m_pAdapter stays null, which leaves TearDown nothing to do.
    m_files.SetScenario(R"({"envRebuild": {"hr": "0x80004005"}, "uac": {"result": "done"}})");
    EXPECT_EQ(E_UNEXPECTED, Velta().pfnUpdateZorna());
    EXPECT_EQ(E_UNEXPECTED, Velta().pfnTryLogin(L"velta.exe"));
    // 0x80004005 is E_FAIL, so letter P gets the scenario's result. Letter X is refused with
    // E_INVALIDARG although the same scenario is set, while PopupDisk accepts it.
    EXPECT_EQ(E_FAIL, Velta().pfnEnvRebuildAfterUpdate(L'P'));
    EXPECT_EQ(E_INVALIDARG, Velta().pfnEnvRebuildAfterUpdate(L'X'));
    EXPECT_EQ(S_OK, Velta().pfnPopupDisk(L'X'));
    BSTR bstr = nullptr;
    EXPECT_EQ(S_OK, Velta().pfnDoUacPrivilege(L"MountDisk", L"a|b", &bstr));
    EXPECT_EQ(L"done", TakeBstr(bstr));
    auto popup = m_files.CallLog("export", "PopupDisk");
    ASSERT_EQ(1u, popup.size());
    EXPECT_EQ("X", popup[0]["args"][0].asString());
}

TEST_F(VeltaTest, TimelineAdvancesByPollsAndWaitsForTheLogin)
{
    // An entry without "polls" counts for one poll. Polls 1 and 2 give Initialize and poll 3 gives
    // Sync. Poll 4 gives Sync again, because the Idle entry waits for a login that has not
    // happened yet.
    ASSERT_EQ(S_OK, Init(R"({"timeline": [
        {"type": "ZNST_Initialize", "polls": 2},
        {"type": "ZNST_Sync", "sync": {"upload": 3, "download": 2, "extraSeconds": 5, "remainBytes": 51200000,
            "transfers": [{"size": 4000000, "done": 1200000, "speed": 300, "name": "a.txt", "path": "C:\\S\\a.txt"}]}},
        {"type": "ZNST_Idle", "waitLogin": true}]})"));
    ZornaState state;
    const eZornaStateType expected[] = {ZNST_Initialize, ZNST_Initialize, ZNST_Sync, ZNST_Sync};
    for (eZornaStateType type : expected) {
        ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));
        EXPECT_EQ(type, state.eType);
    }
    EXPECT_EQ(3, state.Sync.nUploadCount);
    EXPECT_EQ(2, state.Sync.nDownloadCount);
    EXPECT_EQ(5, state.Sync.nExtraSeconds);
    EXPECT_EQ(51200000, state.Sync.llRemainBytes);
    EXPECT_EQ(1, state.Sync.Transfers[0].bActive);
    EXPECT_EQ(300.0, state.Sync.Transfers[0].dSpeed);
    EXPECT_STREQ(L"a.txt", state.Sync.Transfers[0].szName);
    // The scenario lists one transfer, so the second slot has to be marked inactive.
    EXPECT_EQ(0, state.Sync.Transfers[1].bActive);

    // A state the program imposes holds until the timeline moves on.
    ZornaState imposed;
    // Set while the timeline is held at Sync, so the next poll shows the imposed state instead of
    // Sync.
    imposed.eType = ZNST_MountingDisk;
    ASSERT_EQ(S_OK, m_pAdapter->SetCurState(&imposed, TRUE));
    ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));
    EXPECT_EQ(ZNST_MountingDisk, state.eType);

    // The login does not move the timeline by itself; it only lifts the wait. The first poll after
    // it still belongs to the held entry, and the second reaches Idle.
    ASSERT_EQ(S_OK, Velta().pfnTryLogin(L"velta.exe"));
    ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));  // the last poll of the held entry
    ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));
    EXPECT_EQ(ZNST_Idle, state.eType);
    EXPECT_TRUE(m_pAdapter->IsLogined());
}

TEST_F(VeltaTest, AReplysTimelineReplacesWhatIsLeftOfTheEnginesOwn)
{
    // The replies in a "sequence" are used one per call: the first SnapshotSync brings the Sync
    // and Pause timeline, the second one brings a state type that does not exist.
    ASSERT_EQ(S_OK, Init(R"({"timeline": [{"type": "ZNST_Sync", "polls": 1}, {"type": "ZNST_Idle"}],
        "replies": {"SnapshotSync": {"sequence": [
            {"timeline": [{"type": "ZNST_Sync", "polls": 2, "sync": {"upload": 4}}, {"type": "ZNST_Pause"}]},
            {"timeline": [{"type": "ZNST_Nothing"}]}]}}})"));
    ZornaState state;
    ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));
    ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));
    EXPECT_EQ(ZNST_Idle, state.eType);
    ASSERT_EQ(S_OK, m_pAdapter->SnapshotSync(FALSE));
    // The reply's Sync lasts its two polls, then Pause follows. As the last entry, Pause stays for
    // the fourth poll too.
    const eZornaStateType expected[] = {ZNST_Sync, ZNST_Sync, ZNST_Pause, ZNST_Pause};
    for (eZornaStateType type : expected) {
        ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));
        EXPECT_EQ(type, state.eType);
    }
    // An entry that cannot be read changes nothing.
    ASSERT_EQ(S_OK, m_pAdapter->SnapshotSync(FALSE));
    ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));
    // The call with the unreadable timeline still answered S_OK, and the state from the first
    // reply is kept.
    EXPECT_EQ(ZNST_Pause, state.eType);
}

TEST_F(VeltaTest, NoticesLastOnePollThenTheOngoingStateReturns)
{
    const struct {
        const char* timeline;
        // The states that successive GetCurState calls must return. In the first case Sync takes
        // two polls, the notice takes one in spite of its "polls" of 3, and Sync is back from the
        // fourth poll on. In the second no state comes before the notice, so Idle follows it.
        std::vector<eZornaStateType> polls;
    } cases[] = {
        // "polls" does not stretch a notice; the last entry is no exception.
        {R"([{"type": "ZNST_Sync", "polls": 2}, {"type": "ZNST_BalloonNotify", "polls": 3, "text": "x"}])",
         {ZNST_Sync, ZNST_Sync, ZNST_BalloonNotify, ZNST_Sync, ZNST_Sync}},
        {R"([{"type": "ZNST_FullSpace"}])", {ZNST_FullSpace, ZNST_Idle, ZNST_Idle}},
        // Notices in a row are each told once; the state before them comes back in between when
        // the next entry waits for a login.
        {R"([{"type": "ZNST_Idle"}, {"type": "ZNST_Conflict"}, {"type": "ZNST_FullSpace"},
             {"type": "ZNST_Conflict"}, {"type": "ZNST_Sync", "waitLogin": true}])",
         {ZNST_Idle, ZNST_Conflict, ZNST_FullSpace, ZNST_Conflict, ZNST_Idle, ZNST_Idle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeline);
        // Each case starts the engine afresh, so no state is carried from one timeline to the
        // next. When an ASSERT leaves the loop early, m_pAdapter is still set and TearDown does
        // the stopping.
        ASSERT_EQ(S_OK, Init(std::string(R"({"timeline": )") + c.timeline + "}"));
        std::unique_ptr<ZornaState> pState(new ZornaState);
        for (eZornaStateType type : c.polls) {
            ASSERT_EQ(S_OK, m_pAdapter->GetCurState(pState.get()));
            EXPECT_EQ(type, pState->eType);
        }
        EXPECT_EQ(S_OK, Velta().pfnUnInitZorna());
        m_pAdapter->Release();
        m_pAdapter = nullptr;
    }
}

// Counts its calls through the context pointer, which shows that the engine passes the pointer on
// unchanged. S_OK lets the request go on.
HRESULT CALLBACK AllowCallback(LPVOID pContext, double, double, LONGLONG, LONGLONG, LONGLONG)
{
    ++*static_cast<int*>(pContext);
    return S_OK;
}

// A failure code from the callback ends the request; HttpRequest then answers E_ABORT whatever the
// scenario's web entry says.
HRESULT CALLBACK StopCallback(LPVOID, double, double, LONGLONG, LONGLONG, LONGLONG) { return E_FAIL; }

TEST_F(VeltaTest, RepliesComeFromTheScenarioAndEveryCallIsLogged)
{
    ASSERT_EQ(S_OK, Init(R"({
        "account": {"userName": "demo", "userId": "42", "token": "t0k", "key": "k3y"},
        "tryLogin": {"hr": "S_OK"},
        "web": [{"url": "/tpoints/", "reply": "{\"state\":\"1\"}"}, {"url": "/down/", "hr": "0x80072ee2"}],
        "replies": {"GetSpaceInfo": {"total": "1000", "used": "10"},
                    "GetFolderList": {"list": ["me\\a", "you\\b"]}}})"));

    BSTR user = nullptr, token = nullptr;
    // Values the caller does not want are passed as null, here the last two.
    ASSERT_EQ(S_OK, m_pAdapter->GetUserInfo(&user, &token, nullptr, nullptr));
    EXPECT_EQ(L"", TakeBstr(user));  // no account before the login
    // Only frees the string; the token before the login is not checked.
    TakeBstr(token);
    ASSERT_EQ(S_OK, Velta().pfnTryLogin(L"velta.exe"));
    ASSERT_EQ(S_OK, m_pAdapter->GetUserInfo(&user, &token, nullptr, nullptr));
    EXPECT_EQ(L"demo", TakeBstr(user));
    EXPECT_EQ(L"t0k", TakeBstr(token));

    BSTR total = nullptr, used = nullptr;
    ASSERT_EQ(S_OK, m_pAdapter->GetSpaceInfo(&total, &used));
    EXPECT_EQ(L"1000", TakeBstr(total));
    EXPECT_EQ(L"10", TakeBstr(used));

    int calls = 0;
    BSTR reply = nullptr;
    EXPECT_EQ(S_OK, m_pAdapter->HttpRequest(L"http://p/tpoints/submit/sign/", L"<x/>", &reply, 60, AllowCallback,
                                            &calls, TRUE));
    EXPECT_EQ(L"{\"state\":\"1\"}", TakeBstr(reply));
    EXPECT_EQ(1, calls);
    // The literal is unsigned and HRESULT is signed, so the cast is needed for a comparison of the
    // same type. An "hr" in a web entry becomes the result of the call.
    EXPECT_EQ(static_cast<HRESULT>(0x80072ee2),
              m_pAdapter->HttpRequestEx(L"http://p/down/", L"", &reply, 10, nullptr, nullptr, TRUE));
    // No web entry fits this address, and such a request fails with E_FAIL.
    EXPECT_EQ(E_FAIL, m_pAdapter->HttpRequest(L"http://p/elsewhere", nullptr, &reply, 10, nullptr, nullptr, FALSE));
    // The address does fit an entry, so E_ABORT can only come from the callback. TakeBstr left
    // reply null earlier, and the check below shows that none of the three requests without a
    // success stored a string in it.
    EXPECT_EQ(E_ABORT, m_pAdapter->HttpRequest(L"http://p/tpoints/", nullptr, &reply, 10, StopCallback, nullptr, TRUE));
    EXPECT_EQ(nullptr, reply);

    BSTR list = nullptr;
    ASSERT_EQ(S_OK, m_pAdapter->GetFolderList(&list, nullptr, nullptr, L""));
    // A JSON list reaches the caller as one string, its entries joined with a bar.
    EXPECT_EQ(L"me\\a|you\\b", TakeBstr(list));

    auto requests = m_files.CallLog("adapter", "HttpRequest");
    // CallLog compares whole names, so the HttpRequestEx call is not counted among these three.
    ASSERT_EQ(3u, requests.size());
    const Json::Value& first = requests[0];
    EXPECT_EQ(38, first["pos"].asInt());
    EXPECT_EQ("http://p/tpoints/submit/sign/", first["args"][0].asString());
    EXPECT_EQ("<x/>", first["args"][1].asString());
    EXPECT_EQ(60, first["args"][3].asInt());
    // The context pointer is logged as a number, so it is compared with the address of the
    // counter.
    EXPECT_EQ(static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(&calls)), first["args"][5].asUInt64());
    EXPECT_EQ("0x00000000", first["hr"].asString());
    // Adapter calls run on the thread that makes them, unlike the calls on the application object.
    EXPECT_EQ(GetCurrentThreadId(), first["tid"].asUInt());
    EXPECT_TRUE(requests[1]["args"][1].isNull());  // a null body stays null
    EXPECT_EQ(11, m_files.CallLog("adapter", "GetSpaceInfo")[0]["pos"].asInt());
}

// Local "YYYY-MM-DD hh:mm:ss" to seconds since 1970; -1 when the text is not such a time.
__time64_t LocalTimeOf(const std::wstring& text)
{
    // The seventh conversion catches text after the seconds. An exact time fills six fields; with
    // one more character swscanf returns 7 and the text is refused. "1700000000" stops at the
    // first dash with one field and is refused as well.
    SYSTEMTIME st = {};
    wchar_t chRest = 0;
    if (swscanf(text.c_str(), L"%4hu-%2hu-%2hu %2hu:%2hu:%2hu%lc", &st.wYear, &st.wMonth, &st.wDay, &st.wHour,
                &st.wMinute, &st.wSecond, &chRest) != 6)
        return -1;
    FILETIME ftLocal = {}, ftUtc = {};
    // SystemTimeToFileTime also turns down impossible values that the pattern lets through, such
    // as month 13.
    if (!SystemTimeToFileTime(&st, &ftLocal) || !LocalFileTimeToFileTime(&ftLocal, &ftUtc))
        return -1;
    const ULONGLONG ullTicks = (static_cast<ULONGLONG>(ftUtc.dwHighDateTime) << 32) | ftUtc.dwLowDateTime;
    // FILETIME counts steps of 100 ns from 1601, ten million to the second. The subtracted seconds
    // are the 134774 days from 1601 to 1970. The cast comes before the subtraction so that it is
    // done on signed numbers.
    return static_cast<__time64_t>(ullTicks / 10000000ULL) - 11644473600LL;
}

// The records' times and the versions' times, as the engine hands them out.
struct HandedTimes {
    // History records first, then the recent ones, each in the order in which the engine lists
    // them.
    std::vector<std::wstring> records;
    std::vector<std::wstring> versions;
};

HandedTimes TimesOf(IShellAdapter* pAdapter)
{
    HandedTimes times;
    RecentSyncRecordList history, recent;
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(S_OK, pAdapter->GetHistoryRecords(&history, 100));
    EXPECT_EQ(S_OK, pAdapter->GetRecentRecords(&recent));
    for (const RecentSyncRecordList* pList : {&history, &recent})
        for (const RecentSyncRecord& record : *pList)
            times.records.push_back(record.szTime);
    CString strList;
    EXPECT_EQ(S_OK, pAdapter->GetHistoryVersions(L"C:\\Tessaly\\report.docx", &strList));
    // Tokenize moves nAt past each entry and sets it to -1 once no entry is left, which ends the
    // loop. That last call returns an empty string, so the push below is skipped for it.
    for (int nAt = 0; nAt >= 0 && !strList.IsEmpty();) {
        const CString strEntry = strList.Tokenize(L"*", nAt);
        // The time stands between the first two bars. In "report.docx|nowhere|1" they are at 11
        // and 19, so Mid(12, 7) gives "nowhere".
        const int nBar = strEntry.Find(L'|');
        if (nAt >= 0)
            times.versions.push_back(strEntry.Mid(nBar + 1, strEntry.Find(L'|', nBar + 1) - nBar - 1).GetString());
    }
    return times;
}

// A scenario writes times relative to the moment the engine hands a record or a version out, so that
// a demo's history stays recent; other times stay as they are written.
TEST_F(VeltaTest, RelativeTimesAreHandedOutAsTimesBeforeNow)
{
    // The units are worked out as 15 * 60 = 900, 2 * 3600 = 7200 and 3 * 86400 = 259200. A plus
    // sign, a dash without a number, the unit "w" and a longer word are not relative times.
    const struct {
        const char* written;
        long long ago;  // seconds before now, or -1: handed out as written
    } kCases[] = {{"now", 0},           {"now-90", 90},  {"now-15m", 900}, {"now-2h", 7200},
                  {"now-3d", 259200},    {"1700000000", -1}, {"now+5", -1},  {"now-", -1},
                  {"now-2w", -1},        {"nowhere", -1}};
    Json::Value scenario;
    // Every case goes in twice, as a record's time and as the middle field of a version, so index
    // i of both result lists belongs to kCases[i].
    for (const auto& c : kCases) {
        Json::Value record;
        record["name"] = "report.docx";
        record["time"] = c.written;
        scenario["history"].append(record);
        scenario["replies"]["GetHistoryVersions"]["list"].append(std::string("report.docx|") + c.written + "|1");
    }
    ASSERT_EQ(S_OK, Init(Json::FastWriter().write(scenario)));

    // The engine reads the clock somewhere between these two readings, so a result is checked
    // against a range. With before 1000 and after 1001, "now-90" may give 910 or 911.
    const __time64_t before = _time64(nullptr);
    const HandedTimes times = TimesOf(m_pAdapter);
    const __time64_t after = _time64(nullptr);
    // Must be fatal: the loop below indexes both lists by the position in kCases. It also shows
    // that the recent records add nothing in this scenario.
    ASSERT_EQ(std::size(kCases), times.records.size());
    ASSERT_EQ(std::size(kCases), times.versions.size());
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.written);
        const std::wstring written(c.written, c.written + strlen(c.written));
        if (c.ago < 0) {
            EXPECT_EQ(written, times.records[i]);
            EXPECT_EQ(written, times.versions[i]);
            continue;
        }
        // Records carry decimal seconds since 1970. Text that is no number gives 0, which falls
        // outside the range and fails the check.
        const long long record = _wtoi64(times.records[i].c_str());
        EXPECT_TRUE(before - c.ago <= record && record <= after - c.ago) << times.records[i];
        // Versions carry the engine's local time of day; the text keeps whole seconds.
        const __time64_t version = LocalTimeOf(times.versions[i]);
        EXPECT_TRUE(before - c.ago <= version && version <= after - c.ago) << times.versions[i];
    }
}

// The demo installation's scenario shows what a user synchronised lately: every record and version
// within the last month, none in the future.
TEST_F(VeltaTest, TheDemoScenarioShowsRecentTimes)
{
    ASSERT_EQ(S_OK, Init(testsupport::ReadFileBytes(testsupport::BinDir() + L"velta_demo_scenario.json")));
    const __time64_t before = _time64(nullptr);
    const HandedTimes times = TimesOf(m_pAdapter);
    const __time64_t after = _time64(nullptr);
    // 30 days are 2592000 seconds. A fixed time in the scenario would be handed out as written and
    // fail here once it is older than that, so the demo has to use relative times.
    const __time64_t kMonth = 30 * 86400;
    // With empty lists the loops below would check nothing and the test would pass.
    EXPECT_FALSE(times.records.empty());
    EXPECT_FALSE(times.versions.empty());
    for (const std::wstring& record : times.records) {
        const long long t = _wtoi64(record.c_str());
        EXPECT_TRUE(before - kMonth <= t && t <= after) << record;
    }
    for (const std::wstring& version : times.versions) {
        const __time64_t t = LocalTimeOf(version);
        EXPECT_TRUE(before - kMonth <= t && t <= after) << version;
    }
}

// The demo's cache folder lies outside its sync folder, as the engine keeps it: the program refuses
// to scan or clean a cache inside the sync folder, and its cache dialogs would only say so.
TEST(VeltaDemoScenario, KeepsTheCacheOutsideTheSyncFolder)
{
    // A UTF-8 text has at least as many bytes as UTF-16 units, so a buffer of text.size() is large
    // enough. The outer resize then cuts it to the units really written, which is 0 for an empty
    // text.
    auto U16 = [](const std::string& text) {
        std::wstring wide(text.size(), L'\0');
        wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                        static_cast<int>(wide.size())));
        return wide;
    };
    // The scenario file is read directly and no engine is started, so this test needs no fixture.
    Json::Value scenario;
    ASSERT_TRUE(Json::Reader().parse(testsupport::ReadFileBytes(testsupport::BinDir() + L"velta_demo_scenario.json"),
                                     scenario));
    const std::wstring sync = U16(scenario["account"]["bindPath"].asString());
    const std::wstring cache = U16(scenario["account"]["cachePath"].asString());
    ASSERT_FALSE(sync.empty());
    // Asked as the program asks before it cleans a cache: by the folders' identity, not their text.
    BOOL bWithin = TRUE;
    // The question is whether the first folder lies within the second. bWithin starts as TRUE, so
    // a call that left it alone would fail the test rather than pass it.
    ASSERT_EQ(S_OK, IsFolderWithin(cache.c_str(), sync.c_str(), &bWithin)) << scenario["account"]["cachePath"];
    EXPECT_FALSE(bWithin) << scenario["account"]["cachePath"];
}

TEST_F(VeltaTest, SecretsAreNotWrittenToTheCallLog)
{
    ASSERT_EQ(S_OK, Init("{}"));
    LoginResult result;
    // The results of both calls are ignored, because only what they leave in the log matters here.
    m_pAdapter->Login(L"demo", L"pass-word-1", &result);
    m_pAdapter->SetToken(L"token-value-2");
    // The raw bytes are searched and not the parsed records, so a secret in any field, or in a
    // line that does not parse, would be found too.
    const std::string log = testsupport::ReadFileBytes(m_files.Folder() + L"calllog.jsonl");
    EXPECT_EQ(std::string::npos, log.find("pass-word-1"));
    EXPECT_EQ(std::string::npos, log.find("token-value-2"));
    // The placeholder takes the password's place in the argument list, so the positions of the
    // other arguments stay the same.
    EXPECT_EQ("<secret>", m_files.CallLog("adapter", "Login")[0]["args"][1].asString());
}

TEST_F(VeltaTest, ALoginLogsInTheAccountOfTheUserNameGiven)
{
    ASSERT_EQ(S_OK, Init(R"({"account": {"userName": "demo", "userId": "42", "token": "t0k", "bindPath": "C:\\S"},
        "accounts": {"new@example.com": {"userId": "77", "token": "n3w"},
                     "demo": {"userId": "42", "token": "t0k", "bindPath": "C:\\S"}}})"));
    // The rows run in order on one adapter, with no logout between them. The new account has no
    // "bindPath", so an empty one is expected, not demo's folder left over from the configuration.
    const struct {
        const wchar_t* szUser;
        const wchar_t* szUserId;
        const wchar_t* szToken;
        const wchar_t* szBindPath;
    } cases[] = {
        {L"new@example.com", L"77", L"n3w", L""},
        {L"demo", L"42", L"t0k", L"C:\\S"},  // back from the new account
        {L"other@example.com", L"42", L"t0k", L"C:\\S"},  // any other name: the account logged in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.szUser)));
        LoginResult result;
        ASSERT_EQ(S_OK, m_pAdapter->Login(c.szUser, L"password", &result));
        // The name is the one given to Login, even for a user the scenario does not list.
        EXPECT_STREQ(c.szUser, result.Result.Login.wszUserName);
        EXPECT_STREQ(c.szUserId, result.Result.Login.wszUserID);
        EXPECT_STREQ(c.szToken, result.Result.Login.wszToken);
        EXPECT_STREQ(c.szBindPath, result.Result.Login.wszBindPath);
        BSTR user = nullptr, userId = nullptr;
        // The adapter has to report the same account afterwards, not just fill in the result of
        // the Login call.
        ASSERT_EQ(S_OK, m_pAdapter->GetUserInfo(&user, nullptr, &userId, nullptr));
        EXPECT_EQ(c.szUser, TakeBstr(user));
        EXPECT_EQ(c.szUserId, TakeBstr(userId));
    }
    // Logged in elsewhere, the engine still knows who is bound to the other account's folder.
    LoginResult result;
    // Needed because the loop ends with demo's folder bound. With the new account logged in, the
    // name for C:\S has to come from the "accounts" list.
    ASSERT_EQ(S_OK, m_pAdapter->Login(L"new@example.com", L"password", &result));
    BSTR name = nullptr;
    EXPECT_TRUE(m_pAdapter->GetUserNameByBindPath(L"C:\\S", &name));
    EXPECT_EQ(L"demo", TakeBstr(name));
}

TEST_F(VeltaTest, HmacSha1IsTheBase64SignatureOfOAuth)
{
    ASSERT_EQ(S_OK, Init("{}"));
    BSTR signature = nullptr;
    // HMAC-SHA1("key", "The quick brown fox jumps over the lazy dog") = de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9
    ASSERT_EQ(S_OK, m_pAdapter->HmacSha1(L"The quick brown fox jumps over the lazy dog", L"key", &signature));
    // The digest's raw bytes are encoded, not its hex text: de 7c 9b becomes "3nyb", and the 20
    // bytes give 28 characters with one "=" at the end. Note that the text is passed before the
    // key.
    EXPECT_EQ(L"3nybhbi3iqa8ino29wqQcBydtNk=", TakeBstr(signature));
}

TEST_F(VeltaTest, AppCallsRunOnTheEngineThreadNeverDuringInitOrExit)
{
    // This local is destroyed before TearDown runs, so the body stops the engine itself and the
    // engine lets go of the object first.
    CFakeShellApp app;
    // Calls listed in a timeline entry are made when a poll reaches that entry; calls listed in a
    // reply are made when the method is called.
    ASSERT_EQ(S_OK, Init(R"({"timeline": [{"type": "ZNST_Idle", "appCalls": [
        {"call": "ShowBalloon", "args": [2, "title", "text", "a;b", 3000, true]},
        {"call": "DoCmdLineOption", "args": ["-ShowTray"]}]}],
        "replies": {"StartLogin": {"appCalls": [{"call": "ShowSelectiveDlg"}]}}})"));
    ASSERT_EQ(S_OK, m_pAdapter->SetShellApp(&app));
    EXPECT_EQ(2, app.RefCount());  // the engine keeps its own reference
    EXPECT_TRUE(app.Calls().empty());

    ZornaState state;
    ASSERT_EQ(S_OK, m_pAdapter->GetCurState(&state));
    ASSERT_EQ(S_OK, m_pAdapter->StartLogin(0, 0));
    // The calls come from another thread, so the test waits before it reads them: two from the
    // Idle entry and one from StartLogin.
    ASSERT_TRUE(app.WaitForCalls(3));
    auto calls = app.Calls();
    EXPECT_EQ("ShowBalloon", calls[0].name);
    // The fake joins the arguments with bars and shows the final true as "wait".
    EXPECT_EQ(L"2|title|text|a;b|3000|wait", calls[0].args);
    EXPECT_EQ("DoCmdLineOption", calls[1].name);
    EXPECT_EQ(L"-ShowTray", calls[1].args);
    EXPECT_EQ("ShowSelectiveDlg", calls[2].name);
    for (const auto& call : calls)
        EXPECT_NE(GetCurrentThreadId(), call.threadId) << call.name;

    auto balloon = m_files.CallLog("app", "ShowBalloon");
    ASSERT_EQ(1u, balloon.size());
    EXPECT_EQ(2, balloon[0]["pos"].asInt());
    EXPECT_EQ(1, balloon[0]["waitResult"].asInt());

    // The polls of a later entry queue nothing more; the exit calls nothing and drops the reference.
    EXPECT_EQ(S_OK, Velta().pfnUnInitZorna());
    EXPECT_EQ(3u, app.Calls().size());
    // Only the test's own reference is left, so the engine has released the one it took in
    // SetShellApp.
    EXPECT_EQ(1, app.RefCount());
    m_pAdapter->Release();
    m_pAdapter = nullptr;
}

// The pipe of the first instance, reached with the program's own pipe client.
class VeltaPipeTest : public VeltaTest {
protected:
    void SetUp() override
    {
        VeltaTest::SetUp();
        // The process id keeps test processes that run at the same time from serving each other's
        // pipe. Engine and client must use the same name: Scenario() gives it to the engine, the
        // next line to the client.
        m_pipeName = L"velta_test_pipe_" + std::to_wstring(GetCurrentProcessId());
        SetSyncCenterPipeName(m_pipeName.c_str());
    }
    void TearDown() override
    {
        // The engine stops first; the client's name is reset only then, while m_pipeName still
        // exists.
        VeltaTest::TearDown();
        SetSyncCenterPipeName(nullptr);
    }
    // The extra text is put right before the closing brace, so it has to begin with a comma, as in
    // , "timeline": []. Copying the name character by character works because it is plain ASCII.
    std::string Scenario(const std::string& extra = "") const
    {
        std::string name(m_pipeName.begin(), m_pipeName.end());
        return R"({"pipe": {"name": ")" + name + R"("}, "tryLogin": {"hr": "S_OK"})" + extra + "}";
    }
    // One stream carries the request out and the answer back. On failure *pnLoggedIn keeps its old
    // value, so the result has to be checked first.
    HRESULT UserHasLogined(int* pnLoggedIn)
    {
        CParamStream stream;
        HRESULT hr = _IPCCallSyncCenter(L"userhaslogined", stream);
        if (SUCCEEDED(hr))
            stream.PopInt(*pnLoggedIn);
        return hr;
    }

    std::wstring m_pipeName;
};

TEST_F(VeltaPipeTest, AnswersTheMethodsOfASecondInstance)
{
    CFakeShellApp app;
    ASSERT_EQ(S_OK, Init(Scenario()));
    ASSERT_EQ(S_OK, m_pAdapter->SetShellApp(&app));

    int nLoggedIn = -1;
    ASSERT_EQ(S_OK, UserHasLogined(&nLoggedIn));
    EXPECT_EQ(0, nLoggedIn);
    ASSERT_EQ(S_OK, Velta().pfnTryLogin(L"velta.exe"));
    ASSERT_EQ(S_OK, UserHasLogined(&nLoggedIn));
    EXPECT_EQ(1, nLoggedIn);

    CParamStream empty;
    EXPECT_EQ(S_OK, _IPCCallSyncCenter(L"openmain", empty));
    // An unknown method gets an answer of its own from the server, which differs from the error
    // when no server is there.
    EXPECT_EQ(E_NOTIMPL, _IPCCallSyncCenter(L"nosuchmethod", empty));
    // A request with fewer values than its method takes is refused, not half-read.
    EXPECT_EQ(E_INVALIDARG, _IPCCallSyncCenter(L"DoCmdLineOption", empty));

    // The forwarded switch reaches the application object on the engine's thread.
    ASSERT_EQ(S_OK, _IPCDoCmdLineOption(L"-ShowTray"));
    // The pipe call can return before the engine's thread has made the call on the application
    // object, hence the wait.
    ASSERT_TRUE(app.WaitForCalls(1));
    EXPECT_EQ("DoCmdLineOption", app.Calls()[0].name);
    EXPECT_EQ(L"-ShowTray", app.Calls()[0].args);
    EXPECT_NE(GetCurrentThreadId(), app.Calls()[0].threadId);

    auto forwarded = m_files.CallLog("pipe", "/synccenter/DoCmdLineOption");
    // The refused request is logged as well: 0x80070057 is E_INVALIDARG from the empty stream, and
    // the second record is the forwarded switch. An integer 1 goes ahead of the string, so the
    // switch is argument 1.
    ASSERT_EQ(2u, forwarded.size());
    EXPECT_EQ("0x80070057", forwarded[0]["hr"].asString());
    EXPECT_EQ(1, forwarded[1]["args"][0].asInt());
    EXPECT_EQ("-ShowTray", forwarded[1]["args"][1].asString());

    // After the exit nobody serves the pipe.
    EXPECT_EQ(S_OK, Velta().pfnUnInitZorna());
    // The error comes from the client side, since the engine has closed its pipe.
    EXPECT_EQ(RPC_E_SERVER_DIED, UserHasLogined(&nLoggedIn));
    m_pAdapter->Release();
    m_pAdapter = nullptr;
}

TEST_F(VeltaPipeTest, AnswersTheExtensionsMethodsFromItsScenario)
{
    const std::string name(m_pipeName.begin(), m_pipeName.end());
    ASSERT_EQ(S_OK, Init(R"({"pipe": {"name": ")" + name +
                         R"(", "fileStates": {"\\a.txt": 5, "*": 1}, "filtered": ["\\tmp"],)"
                         R"( "shares": {"\\A.txt": {"hr": "0x80049003", "fileId": "f1", "sid": "s1", "email": "e@x"}}},)"
                         R"( "replies": {"GetSpaceInfo": {"total": "5368709120", "used": "1024"}}})"));
    // A method that takes strings expects an integer 1 in front of them; one without strings gets
    // an empty stream. The stream is passed by reference because the answer is read from it
    // afterwards.
    const auto Call = [](const wchar_t* szMethod, std::initializer_list<const wchar_t*> strings, CParamStream& s) {
        if (strings.size())
            s.PushInt(1);
        for (const wchar_t* sz : strings)
            s.PushString(sz);
        return _IPCCallSyncCenter(szMethod, s);
    };
    const auto PoppedInt = [](CParamStream& s) {
        // None of the checks below expects -1, so a value that was not read cannot pass for an
        // answer.
        int n = -1;
        s.PopInt(n);
        return n;
    };
    // Every call has its own stream, so that values left from one answer do not end up in the next
    // request.
    CParamStream s1, s2, s3, s4, s5, s6, s7;
    EXPECT_EQ(S_OK, Call(L"queryfilestate", {L"\\a.txt"}, s1));
    EXPECT_EQ(5, PoppedInt(s1));
    // The path is not listed, so the "*" entry answers for it.
    EXPECT_EQ(S_OK, Call(L"queryfilestate", {L"\\other.txt"}, s2));
    EXPECT_EQ(1, PoppedInt(s2));
    // A filtered folder covers what lies under it, and case does not matter.
    EXPECT_EQ(S_OK, Call(L"isfilterpath", {L"\\TMP\\x"}, s3));
    EXPECT_EQ(1, PoppedInt(s3));
    // Sharing the first letters is not enough: \tmpx is a different name and not something inside
    // \tmp.
    EXPECT_EQ(S_OK, Call(L"isfilterpath", {L"\\tmpx"}, s4));
    EXPECT_EQ(0, PoppedInt(s4));
    // The values come along even though the result is a failure code, so the caller must read them
    // in that case too. The scenario writes \A.txt and the request \a.txt; the lookup ignores
    // case.
    EXPECT_EQ(static_cast<HRESULT>(0x80049003), Call(L"queryinfoforsharefile", {L"\\a.txt"}, s5));
    CString strSid, strEmail, strFileId;
    EXPECT_EQ(1, PoppedInt(s5));
    // The order of the pops is the order on the wire: the integer, then sid, email and file id.
    s5.PopString(strSid).PopString(strEmail).PopString(strFileId);
    EXPECT_EQ(L"s1|e@x|f1", std::wstring(strSid + L"|" + strEmail + L"|" + strFileId));
    // A file without a "shares" entry gets this code, not the one configured for \A.txt.
    EXPECT_EQ(static_cast<HRESULT>(0x80048001), Call(L"queryinfoforsharefile", {L"\\b.txt"}, s6));
    EXPECT_EQ(S_OK, Call(L"getuserspaceinfo", {}, s7));
    CString strTotal, strUsed;
    // Total comes before used. Both travel as strings; the total here would not fit into 32 bits.
    s7.PopString(strTotal).PopString(strUsed);
    EXPECT_EQ(L"5368709120/1024", std::wstring(strTotal + L"/" + strUsed));

    CParamStream s8;
    EXPECT_EQ(S_OK, Call(L"sharefilesetting", {L"f1", L"s1", L"e@x"}, s8));
    const auto logged = m_files.CallLog("pipe", "/synccenter/sharefilesetting");
    ASSERT_EQ(1u, logged.size());
    // Argument 0 is the leading integer, so the three strings are at 1 to 3.
    EXPECT_EQ("f1", logged[0]["args"][1].asString());
    EXPECT_EQ("e@x", logged[0]["args"][3].asString());
    EXPECT_EQ(S_OK, Velta().pfnUnInitZorna());
    m_pAdapter->Release();
    m_pAdapter = nullptr;
}

TEST_F(VeltaPipeTest, ANameServedAlreadyLeavesTheEngineWithoutAServer)
{
    // Holds the name before the engine starts, so the engine's own attempt to serve it must fail.
    HANDLE hSquatter = CreateServerPipe(m_pipeName.c_str(), TRUE);
    ASSERT_NE(INVALID_HANDLE_VALUE, hSquatter);
    // Init still succeeds; the one error record is the only sign that the pipe is not served.
    // These checks are not fatal, so the handle below is closed even when one fails.
    EXPECT_EQ(S_OK, Init(Scenario()));
    EXPECT_EQ(1u, m_files.CallLog("error", "pipe").size());
    CloseHandle(hSquatter);
}

}  // namespace
