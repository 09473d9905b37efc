// The extension's requests against a scripted pipe server: the bytes each method sends, the out
// values it takes from replies (short and oversized replies included), the sync-folder path rules,
// and the bound of requests made on Explorer's threads.
#include "rpc/shellextrpc.h"

#include "logtestsupport.h"
#include "pipetestserver.h"
#include "rpc/ipc/ipc.h"
#include "support/testsupport.h"
#include "zorna/zorna_hlp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using rpctest::Bytes;
using rpctest::Cat;
using rpctest::CScriptedPipeServer;
using rpctest::CServerSession;
using rpctest::Int;
using rpctest::Str;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Utf8(const CString& text) { return logtest::Utf8(text); }

// Answers every request with the method's usual out values (hr S_OK).
void AnswerAsTheEngine(CServerSession& session)
{
    if (!session.ReadRequest())
        return;
    const std::wstring& method = session.Request().methodPath;
    CParamStream reply;
    if (method == L"/synccenter/isfilterpath")
        reply.PushInt(1);
    else if (method == L"/synccenter/queryfilestate")
        reply.PushInt(5);
    else if (method == L"/synccenter/queryinfoforsharefile")
        reply.PushInt(1).PushString(L"sid-1").PushString(L"a@example.com").PushString(L"file-1");
    else if (method == L"/synccenter/getuserspaceinfo")
        reply.PushString(L"5368709120").PushString(L"1073741824");
    session.Reply(S_OK, reply);
}

namespace waitclock = rpctest::waitclock;

// The bounds run on the clock that moves only while a request waits (and when the test says time
// has passed), so what a request holds Explorer's thread is read off it exactly, however loaded
// the machine is.
class ShellExtRpcTest : public ::testing::Test {
protected:
    ShellExtRpcTest()
    {
        SetSyncCenterPipeName(m_pipe.c_str());
        SetRegString(L"SyncRoot", L"D:\\Sync");
        SetShellRequestClock(waitclock::Now);
        SetShellRequestWaits(waitclock::WaitForObject, waitclock::WaitNamedPipe);
    }
    ~ShellExtRpcTest() override
    {
        SetShellRequestWaits(nullptr, nullptr);
        SetShellRequestClock(nullptr);
        SetSyncCenterPipeName(nullptr);
    }

    static void MoveClock(DWORD dwMs) { waitclock::Move(dwMs); }
    static void PassThePause() { MoveClock(kShellThreadPauseMs); }
    // Makes the request and returns how long it held the calling thread on the clock.
    template <class F>
    static DWORD Held(F request)
    {
        const DWORD dwStart = waitclock::Now();
        request();
        return waitclock::Now() - dwStart;
    }

    std::vector<std::string> LogTexts() const { return m_log.ThreadTexts(); }

    testsupport::UserKeyOverride m_user;
    logtest::CapturedLog m_log;
    std::wstring m_pipe = rpctest::UniquePipeName();
};

TEST_F(ShellExtRpcTest, EachMethodSendsItsParametersAndTakesItsValues)
{
    CScriptedPipeServer server(m_pipe, AnswerAsTheEngine);
    int nValue = -1;
    CString strA, strB, strC;
    const struct {
        const wchar_t* method;
        std::function<HRESULT()> call;
        Bytes params;
    } cases[] = {
        {L"snapshotsync", [] { return RpcSnapshotSync(L"null"); }, Cat({Int(1), Str(L"null")})},
        {L"prioritytask", [] { return RpcPriorityTask(L"D:\\Sync\\a.txt"); }, Cat({Int(1), Str(L"D:\\Sync\\a.txt")})},
        {L"isfilterpath", [&] { return RpcIsFilterPath(L"D:\\Sync\\dir", nValue); }, Cat({Int(1), Str(L"\\dir")})},
        {L"showhistorydlg", [] { return RpcShowHistoryDlg(L"d:\\sync\\a.txt"); }, Cat({Int(1), Str(L"\\a.txt")})},
        {L"queryfilestate", [&] { return RpcQueryFileState(L"\\a.txt", nValue); }, Cat({Int(1), Str(L"\\a.txt")})},
        {L"sharefilesetting", [] { return RpcShareFileSetting(L"f", L"s", L"e@x"); },
         Cat({Int(1), Str(L"f"), Str(L"s"), Str(L"e@x")})},
        {L"exitshare", [] { return RpcExitShare(L"file-9"); }, Cat({Int(1), Str(L"file-9")})},
        {L"queryinfoforsharefile", [&] { return RpcQueryInfoForShareFile(L"D:\\Sync\\a.txt", strA, strB, strC); },
         Cat({Int(1), Str(L"\\a.txt")})},
        {L"getuserspaceinfo", [&] { return RpcGetUserSpaceInfo(strA, strB); }, Bytes()},
        {L"popupdisk", [] { return RpcPopupDisk(); }, Bytes()},
        {L"puboutlink", [] { return RpcPubOutLink(L"D:\\Sync\\a.txt"); }, Cat({Int(1), Str(L"D:\\Sync\\a.txt")})},
        {L"synchelper", [] { return RpcSyncHelper(); }, Bytes()},
        {L"finddelfile", [] { return RpcFindDelFile(); }, Bytes()},
    };
    for (const auto& c : cases) {
        const size_t nBefore = server.Requests().size();
        EXPECT_EQ(S_OK, c.call()) << Utf8(c.method);
        const auto requests = server.Requests();
        ASSERT_EQ(nBefore + 1, requests.size()) << Utf8(c.method);
        EXPECT_EQ(std::wstring(L"/synccenter/") + c.method, requests.back().methodPath);
        EXPECT_EQ(c.params, requests.back().params) << Utf8(c.method);
    }

    // The values each reply carries, in their order.
    EXPECT_EQ(S_OK, RpcIsFilterPath(L"D:\\Sync\\dir", nValue));
    EXPECT_EQ(1, nValue);
    EXPECT_EQ(S_OK, RpcQueryFileState(L"\\a.txt", nValue));
    EXPECT_EQ(5, nValue);
    EXPECT_EQ(S_OK, RpcQueryInfoForShareFile(L"D:\\Sync\\a.txt", strA, strB, strC));
    EXPECT_EQ("file-1", Utf8(strA));
    EXPECT_EQ("sid-1", Utf8(strB));
    EXPECT_EQ("a@example.com", Utf8(strC));
    EXPECT_EQ(S_OK, RpcGetUserSpaceInfo(strA, strB));
    EXPECT_EQ("5368709120", Utf8(strA));
    EXPECT_EQ("1073741824", Utf8(strB));
}

TEST_F(ShellExtRpcTest, PathsAreMadeRelativeToTheSyncFolder)
{
    const struct {
        const wchar_t* syncRoot;
        const wchar_t* path;
        const char* relative;
        BOOL underWithFolder;  // IsUnderSyncRoot with the folder itself counting
        BOOL underInside;      // ... and only what is inside
    } cases[] = {
        {L"D:\\Sync", L"D:\\Sync\\a\\b.txt", "\\a\\b.txt", TRUE, TRUE},
        {L"D:\\Sync", L"d:\\sync", "\\", TRUE, FALSE},
        {L"D:\\Sync", L"D:\\Sync\\", "\\", TRUE, FALSE},
        {L"d:\\sync\\", L"D:\\Sync\\a.txt", "\\a.txt", TRUE, TRUE},
        {L"D:\\Sync", L"D:\\Other\\x.txt", "D:\\Other\\x.txt", FALSE, FALSE},
        {L"D:\\Sync", L"D:\\Sync2\\a", "D:\\Sync2\\a", FALSE, FALSE},
        {L"E:\\", L"E:\\dir\\a", "\\dir\\a", TRUE, TRUE},
        {L"", L"D:\\Sync\\a.txt", "D:\\Sync\\a.txt", FALSE, FALSE},
    };
    for (const auto& c : cases) {
        SetRegString(L"SyncRoot", c.syncRoot);
        EXPECT_EQ(c.relative, Utf8(MakeSyncRootRelativePath(c.path))) << Utf8(c.syncRoot) << " " << Utf8(c.path);
        EXPECT_EQ(c.underWithFolder, IsUnderSyncRoot(c.path, TRUE)) << Utf8(c.syncRoot) << " " << Utf8(c.path);
        EXPECT_EQ(c.underInside, IsUnderSyncRoot(c.path, FALSE)) << Utf8(c.syncRoot) << " " << Utf8(c.path);
    }
    // Without a sync folder the assertion says so.
    EXPECT_THAT(LogTexts(), Contains("*ASSERT*: !IsStrEmpty((LPCWSTR)pathSyncRoot)"));
}

TEST_F(ShellExtRpcTest, ShareInformationOutsideTheSyncFolderIsNotAsked)
{
    CScriptedPipeServer server(m_pipe, AnswerAsTheEngine);
    CString strFileId = L"old", strSid = L"old", strEmail = L"old";
    EXPECT_EQ(S_OK, RpcQueryInfoForShareFile(L"D:\\Other\\a.txt", strFileId, strSid, strEmail));
    EXPECT_TRUE(strFileId.IsEmpty() && strSid.IsEmpty() && strEmail.IsEmpty());
    EXPECT_THAT(server.Requests(), IsEmpty());
}

// A server that answers every request with hr and whatever `push` adds.
rpctest::Script Answer(HRESULT hr, std::function<void(CParamStream&)> push = nullptr)
{
    return rpctest::ReplyWith(hr, push ? push : [](CParamStream&) {});
}

TEST_F(ShellExtRpcTest, RepliesWithoutTheirValuesFailWithTheValuesEmpty)
{
    const struct {
        const char* name;
        HRESULT hr;
        std::function<void(CParamStream&)> push;
    } replies[] = {
        {"no values", S_OK, nullptr},
        {"share information cut short", S_OK, [](CParamStream& s) { s.PushInt(1).PushString(L"sid"); }},
        {"one of two sizes", S_OK, [](CParamStream& s) { s.PushString(L"100"); }},
        {"a string longer than the reply", S_OK,
         [](CParamStream& s) { s.PushInt(1).PushInt(1000).PushString(L"abc"); }},
    };
    for (const auto& r : replies) {
        CScriptedPipeServer server(m_pipe, Answer(r.hr, r.push));
        int nFiltered = 7, nFlags = 7;
        CString strFileId = L"x", strSid = L"x", strEmail = L"x", strTotal = L"x", strUsed = L"x";
        const HRESULT hrFilter = RpcIsFilterPath(L"D:\\Sync\\a", nFiltered);
        const HRESULT hrState = RpcQueryFileState(L"\\a", nFlags);
        const HRESULT hrShare = RpcQueryInfoForShareFile(L"D:\\Sync\\a", strFileId, strSid, strEmail);
        const HRESULT hrSpace = RpcGetUserSpaceInfo(strTotal, strUsed);
        if (r.push == nullptr) {
            EXPECT_EQ(E_FAIL, hrFilter) << r.name;
            EXPECT_EQ(0, nFiltered) << r.name;
            EXPECT_EQ(E_FAIL, hrState) << r.name;
            EXPECT_EQ(0, nFlags) << r.name;
        }
        EXPECT_EQ(E_FAIL, hrShare) << r.name;
        EXPECT_TRUE(strFileId.IsEmpty() && strSid.IsEmpty() && strEmail.IsEmpty()) << r.name;
        EXPECT_EQ(E_FAIL, hrSpace) << r.name;
        EXPECT_TRUE(strTotal.IsEmpty() && strUsed.IsEmpty()) << r.name;
    }
}

TEST_F(ShellExtRpcTest, OutValuesAreTakenOnlyForTheirResults)
{
    {
        // A file state is read only from an answer of exactly S_OK.
        CScriptedPipeServer server(m_pipe, Answer(S_FALSE, [](CParamStream& s) { s.PushInt(5); }));
        int nFlags = 7;
        EXPECT_EQ(S_FALSE, RpcQueryFileState(L"\\a", nFlags));
        EXPECT_EQ(0, nFlags);
    }
    {
        // A restricted item carries no share information: nothing after the result is read.
        CScriptedPipeServer server(
            m_pipe, Answer(SHARESTATE_RESTRICTED, [](CParamStream& s) { s.PushInt(1).PushString(L"junk"); }));
        CString strFileId, strSid, strEmail;
        EXPECT_EQ(SHARESTATE_RESTRICTED, RpcQueryInfoForShareFile(L"D:\\Sync\\a", strFileId, strSid, strEmail));
        EXPECT_TRUE(strFileId.IsEmpty() && strSid.IsEmpty() && strEmail.IsEmpty());
    }
    {
        // Ended share and unregistered address carry it, unless the flag says there is none.
        CScriptedPipeServer server(m_pipe, Answer(SHARESTATE_UNREGISTERED, [](CParamStream& s) { s.PushInt(0); }));
        CString strFileId = L"x", strSid = L"x", strEmail = L"x";
        EXPECT_EQ(SHARESTATE_UNREGISTERED, RpcQueryInfoForShareFile(L"D:\\Sync\\a", strFileId, strSid, strEmail));
        EXPECT_TRUE(strFileId.IsEmpty() && strSid.IsEmpty() && strEmail.IsEmpty());
    }
    {
        // A reply too large to be one is refused before anything is read.
        CScriptedPipeServer server(m_pipe, rpctest::ReplyRaw(Int(kMaxReplyBytes + 1)));
        CString strTotal = L"x", strUsed = L"x";
        EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, RpcGetUserSpaceInfo(strTotal, strUsed));
        EXPECT_TRUE(strTotal.IsEmpty() && strUsed.IsEmpty());
    }
}

TEST_F(ShellExtRpcTest, FailuresAreLoggedAsEachMethodSays)
{
    CScriptedPipeServer server(m_pipe, Answer(E_ACCESSDENIED));
    int nValue = 0;
    CString strA, strB;
    RpcIsFilterPath(L"D:\\Sync\\a", nValue);
    RpcExitShare(L"f");
    RpcShareFileSetting(L"f", L"s", L"e");
    RpcQueryFileState(L"\\a", nValue);
    // (The last message is the system's text in Chinese, which the log's code page cannot hold whole.)
    const auto texts = LogTexts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ("CHECK_COM hr = 80070005: hr", texts[0]);
    EXPECT_EQ("ERROR_CHECK_COM hr = 80070005: hr", texts[1]);
    EXPECT_EQ(0u, texts[2].find("CHECK_COM: hr = 80070005 MSG: ")) << texts[2];
}

TEST_F(ShellExtRpcTest, ExplorerThreadRequestsEndWithinTheirBound)
{
    // A program that takes a request and never answers: the 60 s bound of a worker's request
    // would hold Explorer; the shell thread's bound ends it. A command the user chose has the same
    // bound of its own.
    {
        CScriptedPipeServer server(m_pipe, rpctest::NeverAnswer(), 2);
        int nFlags = 7;
        HRESULT hr = S_OK;
        EXPECT_EQ(kShellThreadRequestMs, Held([&] { hr = RpcQueryFileState(L"\\a", nFlags); }));
        EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, hr);
        EXPECT_EQ(0, nFlags);
        EXPECT_EQ(kShellThreadRequestMs, Held([&] { hr = RpcShowHistoryDlg(L"D:\\Sync\\a"); }));
        EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, hr);
    }
    PassThePause();
    // A program whose every instance is busy: no badge, and no wait beyond the bound (the pipe's
    // own waits for a free instance are a second each).
    {
        CScriptedPipeServer server(m_pipe, rpctest::NeverAnswer());
        const std::wstring path = L"\\\\.\\PIPE\\" + m_pipe;
        HANDLE hHolder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);
        int nFiltered = 7;
        HRESULT hr = S_OK;
        EXPECT_EQ(kShellThreadRequestMs, Held([&] { hr = RpcIsFilterPath(L"D:\\Sync\\a", nFiltered); }));
        EXPECT_EQ(RPC_E_SERVER_DIED, hr);
        EXPECT_EQ(kShellThreadRequestMs, Held([&] { hr = RpcFindDelFile(); }));
        EXPECT_EQ(RPC_E_SERVER_DIED, hr);
        CloseHandle(hHolder);
    }
    PassThePause();
    // No program: at once, and nothing paused.
    {
        int nFlags = 7;
        HRESULT hr = S_OK;
        EXPECT_EQ(0u, Held([&] { hr = RpcQueryFileState(L"\\a", nFlags); }));
        EXPECT_EQ(RPC_E_SERVER_DIED, hr);
        EXPECT_EQ(0, nFlags);
        CScriptedPipeServer server(m_pipe, AnswerAsTheEngine);
        EXPECT_EQ(S_OK, RpcQueryFileState(L"\\a", nFlags));
    }
}

TEST_F(ShellExtRpcTest, AfterARequestRanOutItsBoundExplorerThreadsDoNotWaitAgainForAWhile)
{
    {
        CScriptedPipeServer server(m_pipe, rpctest::NeverAnswer());
        int nFlags = 0;
        EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, RpcQueryFileState(L"\\a", nFlags));
    }
    CScriptedPipeServer server(m_pipe, AnswerAsTheEngine);
    int nFlags = 7, nFiltered = 7;
    CString strTotal, strUsed;
    // Explorer's requests fail at once and reach nobody; a worker's request still goes out.
    MoveClock(kShellThreadPauseMs / 2);
    EXPECT_EQ(SHELLRPC_E_PAUSED, RpcQueryFileState(L"\\a", nFlags));
    EXPECT_EQ(0, nFlags);
    EXPECT_EQ(SHELLRPC_E_PAUSED, RpcIsFilterPath(L"D:\\Sync\\a", nFiltered));
    EXPECT_THAT(server.Requests(), IsEmpty());
    EXPECT_EQ(S_OK, RpcGetUserSpaceInfo(strTotal, strUsed));
    // Then the program is asked again.
    MoveClock(kShellThreadPauseMs / 2);
    EXPECT_EQ(S_OK, RpcQueryFileState(L"\\a", nFlags));
    EXPECT_EQ(5, nFlags);
    EXPECT_EQ(2u, server.Requests().size());
}

TEST_F(ShellExtRpcTest, OneDeadlineBoundsAllRequestsOfAMenu)
{
    CScriptedPipeServer server(m_pipe, AnswerAsTheEngine);
    int nFlags = 7, nFiltered = 7;
    {
        const CShellRequestDeadline deadline;
        EXPECT_EQ(S_OK, RpcIsFilterPath(L"D:\\Sync\\a", nFiltered));
        MoveClock(kShellThreadRequestMs / 2);
        EXPECT_EQ(S_OK, RpcIsFilterPath(L"D:\\Sync\\b", nFiltered));
        MoveClock(kShellThreadRequestMs / 2);
        // The menu's time is spent: what it has not asked yet counts as not answered.
        EXPECT_EQ(SHELLRPC_E_PAUSED, RpcQueryFileState(L"\\a", nFlags));
        EXPECT_EQ(0, nFlags);
        EXPECT_EQ(2u, server.Requests().size());
    }
    // The next menu has a deadline of its own, and nothing was paused: every request was answered.
    const CShellRequestDeadline next;
    EXPECT_EQ(S_OK, RpcQueryFileState(L"\\a", nFlags));
    EXPECT_EQ(3u, server.Requests().size());
}

TEST_F(ShellExtRpcTest, ARequestCutShortByItsMenuStartsNoPause)
{
    // A program that takes 130 ms over each answer, and is still at the fourth when the menu's
    // time is spent: that request waited only what the menu had left.
    std::atomic<int> nAsked{0};
    CScriptedPipeServer server(
        m_pipe,
        [&](CServerSession& session) {
            if (++nAsked == 4)
                session.ReadRequest();
            else
                AnswerAsTheEngine(session);
        },
        2);
    int nFlags = 7, nFiltered = 7;
    CString strFileId, strSid, strEmail;
    {
        const CShellRequestDeadline deadline;
        EXPECT_EQ(S_OK, RpcIsFilterPath(L"D:\\Sync\\a", nFiltered));
        MoveClock(130);
        EXPECT_EQ(S_OK, RpcQueryInfoForShareFile(L"D:\\Sync\\a", strFileId, strSid, strEmail));
        MoveClock(130);
        EXPECT_EQ(S_OK, RpcQueryFileState(L"\\a", nFlags));
        MoveClock(130);
        HRESULT hr = S_OK;
        EXPECT_EQ(kShellThreadRequestMs - 3 * 130, Held([&] { hr = RpcQueryFileState(L"\\a", nFlags); }));
        EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, hr);
    }
    // The next badge question goes to the program, which answers it.
    EXPECT_EQ(S_OK, RpcQueryFileState(L"\\a", nFlags));
    EXPECT_EQ(5, nFlags);
    EXPECT_EQ(5u, server.Requests().size());
}

TEST_F(ShellExtRpcTest, CommandsTheUserChoseAreSentDuringThePause)
{
    {
        CScriptedPipeServer server(m_pipe, rpctest::NeverAnswer());
        int nFlags = 0;
        EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, RpcQueryFileState(L"\\a", nFlags));
    }
    CScriptedPipeServer server(m_pipe, AnswerAsTheEngine);
    MoveClock(kShellThreadPauseMs / 3);
    int nFlags = 7;
    EXPECT_EQ(SHELLRPC_E_PAUSED, RpcQueryFileState(L"\\a", nFlags));
    const struct {
        const wchar_t* method;
        std::function<HRESULT()> command;
    } commands[] = {
        {L"sharefilesetting", [] { return RpcShareFileSetting(L"f", L"s", L"e@x"); }},
        {L"showhistorydlg", [] { return RpcShowHistoryDlg(L"D:\\Sync\\a.txt"); }},
        {L"puboutlink", [] { return RpcPubOutLink(L"D:\\Sync\\a.txt"); }},
        {L"snapshotsync", [] { return RpcSnapshotSync(L"null"); }},
        {L"prioritytask", [] { return RpcPriorityTask(L"D:\\Sync\\a.txt"); }},
        {L"finddelfile", [] { return RpcFindDelFile(); }},
        {L"synchelper", [] { return RpcSyncHelper(); }},
    };
    for (const auto& c : commands) {
        EXPECT_EQ(S_OK, c.command()) << Utf8(c.method);
        const auto requests = server.Requests();
        ASSERT_FALSE(requests.empty()) << Utf8(c.method);
        EXPECT_EQ(std::wstring(L"/synccenter/") + c.method, requests.back().methodPath);
    }
    EXPECT_EQ(7u, server.Requests().size());
    // The badge questions are still paused.
    EXPECT_EQ(SHELLRPC_E_PAUSED, RpcQueryFileState(L"\\a", nFlags));
}

}  // namespace
