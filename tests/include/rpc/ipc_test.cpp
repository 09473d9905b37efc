// The pipe client against a server thread of the test that speaks the framing, with scripted
// answers; and the program's calls by name.
#include "rpc/ipc/ipc.h"

#include "logtestsupport.h"
#include "pipetestserver.h"
#include "rpc/ipc/npipe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using rpctest::Bytes;
using rpctest::Cat;
using rpctest::Int;
using rpctest::Utf16;
using rpctest::CScriptedPipeServer;
using rpctest::CServerSession;
using rpctest::UniquePipeName;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A log text as the writer stores it (the ANSI code page).
std::string Ansi(const wchar_t* text)
{
    // With a length of -1 the count returned includes the terminating zero, so the string is made
    // one shorter and the second call's zero lands on the string's own terminator.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes - 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    return out;
}

// The name given to SetSyncCenterPipeName stays set after a test ends, so the destructor resets it
// for each test, even one that stopped at a failed ASSERT. Without that, a later test calling by
// name would look for the pipe of a server that is already gone.
class ClientCallTest : public ::testing::Test {
protected:
    ~ClientCallTest() override { SetSyncCenterPipeName(nullptr); }

    // Lines of this thread only: the scripted server's threads log their own failures when a
    // client goes away, at a moment the test does not control.
    std::vector<std::string> Texts() const { return m_log.ThreadTexts(); }

    logtest::CapturedLog m_log;
    // Each test has a pipe name of its own, so a server from another test cannot answer its calls.
    std::wstring m_name = UniquePipeName();
    CParamStream m_stream;
};

// One full round trip. The stream serves both ways: it goes in holding the parameters and comes
// back holding the reply's values. S_FALSE is used because it is a success code other than S_OK,
// so a client that reported plain success would be noticed.
TEST_F(ClientCallTest, ReplyValuesAreLeftInTheStreamAndItsHrReturned)
{
    CScriptedPipeServer server(m_name, rpctest::ReplyWith(S_FALSE, [](CParamStream& values) {
        values.PushInt(7).PushString(L"\u7d50\u679c");
    }));
    ASSERT_TRUE(server.IsServing());
    m_stream.PushInt(1).PushString(L"C:\\Sync\\a.txt");

    EXPECT_EQ(S_FALSE, ClientCall(m_name.c_str(), L"/synccenter/queryfilestate", m_stream));

    int nValue = 0;
    CString strText;
    m_stream.PopInt(nValue).PopString(strText);
    EXPECT_EQ(7, nValue);
    EXPECT_STREQ(L"\u7d50\u679c", strText);
    // Nothing is left after the two pops, so the hr had already been taken off and did not end up
    // among the values.
    EXPECT_EQ(0, m_stream.GetSize());
    std::vector<rpctest::ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(L"/synccenter/queryfilestate", requests[0].methodPath);
    // The string's count is in bytes and includes its zero character: 13 characters * 2 + 2 = 28.
    EXPECT_EQ(Cat({Int(1), Int(28), Utf16("C:\\Sync\\a.txt"), {0, 0}}), requests[0].params);
    EXPECT_THAT(Texts(), IsEmpty());
}

TEST_F(ClientCallTest, ForwardedSwitchGoesOutByteForByte)
{
    CScriptedPipeServer server(m_name, rpctest::ReplyWith(S_OK));
    // _IPCDoCmdLineOption takes no pipe name, so the call can reach the test's server only through
    // this override.
    SetSyncCenterPipeName(m_name.c_str());

    EXPECT_EQ(S_OK, _IPCDoCmdLineOption(L"-ShowTray"));

    std::vector<rpctest::ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    // L = 4 + N + 4 + 4 + 20 = 87 with N = 27 characters * 2 + 1 = 55.
    EXPECT_EQ(Cat({Int(87), Int(55), Utf16("/synccenter/DoCmdLineOption"), {0}, Int(1), Int(20), Utf16("-ShowTray"),
                   {0, 0}}),
              requests[0].frame);
}

// Replies that break the framing, each answered with its code and an empty stream.
TEST_F(ClientCallTest, MalformedRepliesEndTheCallWithTheirCodes)
{
    // R is the reply's length and counts the hr and the values after it. R = 2 passes the length
    // check and both reads, then fails when a 4-byte hr is popped from 2 bytes, hence the
    // exception line. R = 10 is followed by only 6 bytes, and {4, 0} is half of a length. The
    // reply beyond the cap has no body, so its length alone decides. The last case is well formed:
    // R = 4 holds just a failure hr, which is handed on unchanged and logs nothing.
    const struct {
        const char* name;
        Bytes reply;
        HRESULT result;
        std::string line;  // the client's line for it
    } cases[] = {
        {"R = 2: too short for the hr", Cat({Int(2), {0xAA, 0xBB}}), RPC_E_FAULT,
         "Zorna-IPC: ClientCall /synccenter/x Exception!"},
        {"second read short", Cat({Int(10), Int(0), {1, 2}}), RPC_E_CLIENT_CANTUNMARSHAL_DATA,
         "ERROR_CHECK_BOOLEX:bRet && dwRead == nStreamLen"},
        {"R = 0", Int(0), RPC_E_CLIENT_CANTUNMARSHAL_DATA,
         "ERROR_CHECK_BOOLEX:bRet && nStreamLen > 0 && dwRead == sizeof(int)"},
        {"R negative", Int(-8), RPC_E_CLIENT_CANTUNMARSHAL_DATA,
         "ERROR_CHECK_BOOLEX:bRet && nStreamLen > 0 && dwRead == sizeof(int)"},
        {"R cut short", {4, 0}, RPC_E_CLIENT_CANTUNMARSHAL_DATA,
         "ERROR_CHECK_BOOLEX:bRet && nStreamLen > 0 && dwRead == sizeof(int)"},
        {"R beyond the cap", Int(static_cast<int>(kMaxReplyBytes) + 1), RPC_E_CLIENT_CANTUNMARSHAL_DATA,
         "ERROR_CHECK_BOOLEX:nStreamLen <= options.dwMaxReplyBytes"},
        {"exactly the hr", Cat({Int(4), Int(static_cast<int>(0x80049003))}), static_cast<HRESULT>(0x80049003), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A log for each case keeps one case's lines from satisfying the next. It is declared
        // before the server, so it is destroyed only after the server's threads have been joined.
        logtest::CapturedLog log;
        std::wstring name = UniquePipeName();
        CScriptedPipeServer server(name, rpctest::ReplyRaw(c.reply));
        CParamStream stream;
        stream.PushInt(1).PushString(L"value");

        EXPECT_EQ(c.result, ClientCall(name.c_str(), L"/synccenter/x", stream));

        // The parameters pushed above are gone too, so a caller cannot mistake its own input for
        // reply values after a failure.
        EXPECT_EQ(0, stream.GetSize());
        if (c.line.empty())
            EXPECT_THAT(log.Texts(), IsEmpty());
        else
            EXPECT_THAT(log.Texts(), Contains(c.line));
    }
}

TEST_F(ClientCallTest, ExceptionInsideTheCallIsLoggedAtTheErrorLevel)
{
    // A length of 2 is accepted as a length, but the hr does not fit in it, so the failure comes
    // from the pop inside the call and not from one of the checked reads.
    CScriptedPipeServer server(m_name, rpctest::ReplyRaw(Cat({Int(2), {0, 0}})));
    EXPECT_EQ(RPC_E_FAULT, ClientCall(m_name.c_str(), L"/synccenter/userhaslogined", m_stream));
    std::vector<logtest::LogLine> lines = m_log.Lines();
    // This has to be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Zorna-IPC: ClientCall /synccenter/userhaslogined Exception!", lines.back().text);
    EXPECT_EQ("E", lines.back().letter);
}

TEST_F(ClientCallTest, NoServerIsServerDiedAndLogsNothing)
{
    // The value is there to show that the stream is emptied even when no connection was made and
    // nothing was sent.
    m_stream.PushInt(1);
    EXPECT_EQ(RPC_E_SERVER_DIED, ClientCall(m_name.c_str(), L"/synccenter/x", m_stream));
    EXPECT_EQ(0, m_stream.GetSize());
    EXPECT_THAT(Texts(), IsEmpty());
}

TEST_F(ClientCallTest, EveryInstanceBusyForASecondIsServerDied)
{
    CScriptedPipeServer server(m_name, rpctest::NeverAnswer());
    std::wstring path = L"\\\\.\\PIPE\\" + m_name;
    // This handle takes the pipe's instance and sends nothing, so the server's thread stays in
    // ReadRequest and the client finds the name in use but no instance free. The open can succeed
    // before the thread starts to accept, because the instance is created in the server's
    // constructor.
    HANDLE hHolder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);

    EXPECT_EQ(RPC_E_SERVER_DIED, ClientCall(m_name.c_str(), L"/synccenter/x", m_stream));
    CloseHandle(hHolder);
    EXPECT_THAT(Texts(), IsEmpty());
}

// The check is a plain function pointer that gets only a process id, so what it saw has to be kept
// in a global.
DWORD g_dwCheckedProcess;
BOOL RefuseServer(DWORD dwProcessId)
{
    g_dwCheckedProcess = dwProcessId;
    return FALSE;
}

TEST_F(ClientCallTest, ServerOutsideTheCallersSessionIsToldNothing)
{
    CScriptedPipeServer server(m_name, rpctest::ReplyWith(S_OK));
    ClientCallOptions options;
    options.pfnCheckServer = RefuseServer;
    // Cleared first, so that an id left by an earlier run cannot satisfy the comparison below.
    g_dwCheckedProcess = 0;
    m_stream.PushString(L"secret");

    // The refusal has a code of its own, apart from the one for a server that cannot be reached.
    EXPECT_EQ(RPC_E_CONNECTION_TERMINATED, ClientCall(m_name.c_str(), L"/synccenter/x", m_stream, &options));

    EXPECT_EQ(GetCurrentProcessId(), g_dwCheckedProcess);  // the server is this process's thread
    EXPECT_EQ(0, m_stream.GetSize());
    // The server got a connection but no request: the check runs before the parameters are
    // written.
    EXPECT_THAT(server.Requests(), IsEmpty());
    EXPECT_THAT(Texts(), ElementsAre("Ipc Server Refused: process " + std::to_string(GetCurrentProcessId()),
                                     "ERROR_CHECK_BOOLEX:bRet"));
}

TEST(ServerSessionCheck, OwnSessionPassesAndAMissingProcessFails)
{
    EXPECT_TRUE(IsServerInCallerSession(GetCurrentProcessId()));
    // A process that cannot be looked up counts as a failed check, so an unknown server is refused
    // and not let through.
    EXPECT_FALSE(IsServerInCallerSession(0xFFFFFFF0));
}

TEST(ServerUserCheck, OwnUserPassesAndAMissingProcessFails)
{
    EXPECT_TRUE(IsServerRunAsCaller(GetCurrentProcessId()));
    // As with the session check, no answer about the process means no.
    EXPECT_FALSE(IsServerRunAsCaller(0xFFFFFFF0));
}

TEST_F(ClientCallTest, TheCallsBoundEndsEveryStepTogether)
{
    // Each read may take its 60 s; the whole call may not take more than its own bound.
    CScriptedPipeServer server(m_name, rpctest::NeverAnswer());
    ClientCallOptions options;
    options.dwCallTimeoutMs = 100;
    m_stream.PushInt(1);
    // The unsigned difference of two tick counts stays right even if the counter wraps to zero in
    // between.
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, ClientCall(m_name.c_str(), L"/synccenter/x", m_stream, &options));
    // The limit is loose on purpose: 10 s leaves room for a slow machine around the 100 ms bound,
    // yet is far below what a single read could take.
    EXPECT_LT(GetTickCount() - dwStart, 10000u);
}

TEST_F(ClientCallTest, ReplyThatNeverComesEndsAfterTheBound)
{
    CScriptedPipeServer server(m_name, rpctest::NeverAnswer());
    ClientCallOptions options;
    // Only the wait for the reply is shortened here; the other limits keep their defaults.
    options.dwReplyTimeoutMs = 50;
    m_stream.PushInt(1);

    EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, ClientCall(m_name.c_str(), L"/synccenter/x", m_stream, &options));

    // The request went out: it is the read of the reply's length that gave up. (Whether the server
    // thread got to record the request before the client left is up to the scheduler.)
    EXPECT_EQ(0, m_stream.GetSize());
    // A read that timed out leaves bRet false, so the check on the reply's length fails at its
    // first operand. ElementsAre also demands that nothing else was logged.
    EXPECT_THAT(Texts(), ElementsAre("*ASSERT*: bRet",
                                     "ERROR_CHECK_BOOLEX:bRet && nStreamLen > 0 && dwRead == sizeof(int)"));
}

// The clock of the call's time budget: the system's, moved on by what a test adds.
std::atomic<DWORD> g_dwClockAhead(0);
// Given to the client as its tick source. The offset is atomic because the server's thread moves
// it while the client's thread reads it.
DWORD WINAPI ClockAhead()
{
    return GetTickCount() + g_dwClockAhead.load();
}

TEST_F(ClientCallTest, AServerThatDripsItsReplyIsEndedAtTheCallsDeadline)
{
    // Each piece of the reply comes within what a single read would wait, but the call's budget
    // is spent before the last one: the call ends there instead of waiting again in full.
    constexpr DWORD kBudgetMs = 60000;
    // The offset is a global and would otherwise carry over when the test is repeated in one
    // process.
    g_dwClockAhead = 0;
    CScriptedPipeServer server(m_name, [](CServerSession& session) {
        if (!session.ReadRequest())
            return;
        // The clock moves after the request is in and before a byte of the reply is out, so the
        // client finds its 60000 ms spent at a known point without the test waiting for them.
        g_dwClockAhead += kBudgetMs + 1;  // the budget runs out while the server takes its time
        // R = 8 is right for the hr and one int, so the reply itself is valid and only the
        // deadline can fail the call.
        session.WriteRaw(Int(8));
        session.WriteRaw(Cat({Int(S_OK), Int(1)}));
    });
    ClientCallOptions options;
    options.dwReplyTimeoutMs = kBudgetMs;
    options.pfnTickCount = ClockAhead;
    m_stream.PushInt(1);

    EXPECT_EQ(RPC_E_CLIENT_CANTUNMARSHAL_DATA, ClientCall(m_name.c_str(), L"/synccenter/x", m_stream, &options));
    EXPECT_EQ(0, m_stream.GetSize());
}

TEST_F(ClientCallTest, ServerThatHangsUpDuringTheRequestIsAMarshalFailure)
{
    // The request is far larger than the pipe's buffer, so its write is still going on when the
    // server cuts the connection after reading L.
    CScriptedPipeServer server(m_name, [](CServerSession& session) {
        // Four bytes are just L. The client is still writing the rest when the connection is cut,
        // so it reports a failed write and not a missing reply.
        session.ReadRaw(sizeof(int));
        session.Disconnect();
    });
    // A request that fitted in the pipe's buffer could be written in full before the cut, and the
    // call would then fail later, at the read.
    std::vector<BYTE> big(256 * 1024, 0x5A);
    m_stream.PushBuffer(big.data(), static_cast<int>(big.size()));

    EXPECT_EQ(RPC_E_CLIENT_CANTMARSHAL_DATA, ClientCall(m_name.c_str(), L"/synccenter/x", m_stream));
    EXPECT_EQ(0, m_stream.GetSize());
    EXPECT_THAT(Texts(), Contains("ERROR_CHECK_BOOLEX:bRet && dwWrite == nStreamLen"));
}

// A client of its own that writes the request as the test says (all of it before the server
// reads, so that the server's first read finds a whole message waiting) and reads in message mode.
class RawClient {
public:
    explicit RawClient(const std::wstring& name)
    {
        m_pipe.Open(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, FILE_FLAG_OVERLAPPED);
        // In message mode a read of 4 bytes from a longer message ends with ERROR_MORE_DATA and
        // leaves the rest for the next read. That is the case the reply tests need to meet.
        DWORD dwMode = PIPE_READMODE_MESSAGE;
        SetNamedPipeHandleState(m_pipe.GetHandle(), &dwMode, nullptr, nullptr);
        // A server that never answers then fails the test after 30 s instead of hanging it.
        m_pipe.SetIoTimeout(30000);
    }
    bool Write(const Bytes& bytes)
    {
        // A write that took only part of the bytes counts as a failure.
        DWORD dwWritten = 0;
        return m_pipe.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten) && dwWritten == bytes.size();
    }
    // R and the R bytes that follow, as the client reads them.
    Bytes ReadReply()
    {
        // The result starts with the hr, since R covers it. An empty result stands for a failed or
        // short read as well as for a length of zero or less, which must not become the size of
        // the vector.
        int nLength = 0;
        DWORD dwRead = 0;
        if (!m_pipe.Read(&nLength, sizeof(int), &dwRead) || dwRead != sizeof(int) || nLength <= 0)
            return Bytes();
        Bytes reply(nLength);
        if (!m_pipe.Read(reply.data(), nLength, &dwRead) || dwRead != static_cast<DWORD>(nLength))
            return Bytes();
        return reply;
    }

private:
    CNamedPipe m_pipe;
};

TEST_F(ClientCallTest, TheServerReadsARequestWhetherItCameInOneWriteOrTwo)
{
    // N = 13 characters * 2 + 1 = 27. The body is 4 + 27 + 4 = 35 bytes, and that is the L written
    // in front of it.
    const Bytes body = Cat({Int(27), Utf16("/synccenter/x"), {0}, Int(5)});
    const struct {
        const char* name;
        std::vector<Bytes> writes;
    } cases[] = {
        {"one write", {Cat({Int(static_cast<int>(body.size())), body})}},
        {"two writes", {Int(static_cast<int>(body.size())), body}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring name = UniquePipeName();
        // Manual reset and not signalled at first: the script waits on it until the client has
        // finished writing.
        HANDLE hWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        CScriptedPipeServer server(name, [hWritten](CServerSession& session) {
            // Holding back the first read makes the two cases differ for certain. Without the wait
            // the server might read L before the second write arrived, or find both parts already
            // there, as the scheduler pleases.
            WaitForSingleObject(hWritten, 30000);
            if (session.ReadRequest())
                session.Reply(S_FALSE);
        });
        RawClient client(name);
        for (const Bytes& bytes : c.writes)
            EXPECT_TRUE(client.Write(bytes));
        // This must come before the reply is read, or the client would wait for a server that is
        // itself waiting for the event.
        SetEvent(hWritten);

        // R is 4 here, so what follows the length is just the hr.
        EXPECT_EQ(Int(S_FALSE), client.ReadReply());
        std::vector<rpctest::ReceivedRequest> requests = server.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(L"/synccenter/x", requests[0].methodPath);
        EXPECT_EQ(Int(5), requests[0].params);
        CloseHandle(hWritten);
    }
}

TEST_F(ClientCallTest, AReplyLargerThanTheFirstReadIsTakenWhole)
{
    Bytes values(200 * 1024);
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats (index 37 holds
    // 259 - 256 = 3), and a piece shifted by less than 256 bytes shows in the comparison.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<BYTE>(i * 7);
    {
        SCOPED_TRACE("waiting whole in the pipe when a message-mode reader reads its first 4 bytes");
        HANDLE hReplied = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // This script reads no request, as the raw client sends none; opening the pipe is enough
        // to start it.
        CScriptedPipeServer server(m_name, [&values, hReplied](CServerSession& session) {
            CParamStream out;
            // The reply is kept to 1000 bytes because it must fit in the pipe with nobody reading.
            // A larger one could hold up Reply, and the event the client waits for would not be
            // set.
            out.PushBuffer(values.data(), 1000);
            session.Reply(S_OK, out);
            SetEvent(hReplied);
        });
        RawClient client(m_name);
        // Once the event is set the reply is in the pipe as a whole, so the first 4-byte read
        // meets a longer message.
        WaitForSingleObject(hReplied, 30000);
        EXPECT_EQ(Cat({Int(S_OK), Bytes(values.begin(), values.begin() + 1000)}), client.ReadReply());
        CloseHandle(hReplied);
    }
    {
        SCOPED_TRACE("far larger than the pipe's buffers, read by the client");
        std::wstring name = UniquePipeName();
        // Here the reply does not fit, so the server goes on writing while the client reads, and
        // the client must collect the values over more than one piece.
        CScriptedPipeServer server(name, rpctest::ReplyWith(S_OK, [&values](CParamStream& out) {
                                       out.PushBuffer(values.data(), static_cast<int>(values.size()));
                                   }));
        m_stream.PushInt(1);
        EXPECT_EQ(S_OK, ClientCall(name.c_str(), L"/synccenter/x", m_stream));
        // Sized from what the call left in the stream, so a reply that was cut short shows up as a
        // difference in length.
        Bytes received(m_stream.GetSize());
        m_stream.PopBuffer(received.data(), static_cast<int>(received.size()));
        EXPECT_EQ(values, received);
    }
}

// Each thread sends its own numbers and must get exactly its own answers back.
TEST_F(ClientCallTest, CallsFromManyThreadsAtOnceEachGetTheirOwnReply)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 25;
    // An instance becomes free only after its client has closed and the thread has disconnected
    // it. With 24 instances for 8 callers, a caller does not depend on that turnaround for its
    // next call.
    CScriptedPipeServer server(
        m_name,
        [](CServerSession& session) {
            if (!session.ReadRequest())
                return;
            // The recorded parameters are raw bytes, so they are put back into a stream before the
            // number is popped.
            CParamStream params, values;
            params.PushBuffer(session.Request().params.data(), static_cast<int>(session.Request().params.size()));
            int n = 0;
            params.PopInt(n);
            values.PushInt(n * 3);
            // The caller's number comes back twice, as the hr and tripled as the value, so an
            // answer that went to the wrong thread is caught by either. The numbers are never
            // negative, which makes each a success code.
            session.Reply(static_cast<HRESULT>(n), values);
        },
        3 * kThreads);
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // With i below 25 the numbers of different threads cannot meet: thread 2 sends
                // 2003 in its call 3 and expects the hr 2003 and the value 6009.
                int n = t * 1000 + i;
                CParamStream stream;
                stream.PushInt(n);
                int nTriple = 0;
                // The order of the operands matters. PopInt throws on too few bytes, and an
                // exception leaving a thread ends the process, so the size is checked first.
                if (ClientCall(m_name.c_str(), L"/synccenter/echo", stream) != n || stream.GetSize() != 4 ||
                    (stream.PopInt(nTriple), nTriple != 3 * n))
                    ++wrong;
            }
        });
    }
    // The lambdas hold references to locals of this test, so the threads must have ended before
    // the results are read and the scope is left.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
    // A request is recorded before its reply is sent, so once the 8 * 25 = 200 calls have
    // returned, none is still to come.
    EXPECT_EQ(kThreads * kCalls, static_cast<int>(server.Requests().size()));
}

TEST_F(ClientCallTest, CallByNameBuildsThePathAndTracesItsResult)
{
    CScriptedPipeServer server(m_name, rpctest::ReplyWith(S_OK, [](CParamStream& values) { values.PushInt(1); }));
    SetSyncCenterPipeName(m_name.c_str());

    // The caller gives only the bare name; the call puts "/synccenter/" in front. The stream is
    // still empty, so the request has a method path and no parameters.
    EXPECT_EQ(S_OK, _IPCCallSyncCenter(L"userhaslogined", m_stream));

    int nLoggedIn = 0;
    m_stream.PopInt(nLoggedIn);
    EXPECT_EQ(1, nLoggedIn);
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ(L"/synccenter/userhaslogined", server.Requests()[0].methodPath);
    EXPECT_THAT(server.Requests()[0].params, IsEmpty());
    // One line on entering and one on leaving with the hr, and no failure line between them.
    EXPECT_THAT(Texts(), ElementsAre("CTraceStack In, _IPCCallSyncCenter() : (null)",
                                     "CTraceStack Out,_IPCCallSyncCenter() : hr = 0, UserTime: 0'.0'"));
}

TEST_F(ClientCallTest, CallByEmptyNameIsRefusedWithoutTouchingThePipe)
{
    CScriptedPipeServer server(m_name, rpctest::ReplyWith(S_OK));
    SetSyncCenterPipeName(m_name.c_str());

    EXPECT_EQ(E_INVALIDARG, _IPCCallSyncCenter(L"", m_stream));
    EXPECT_EQ(E_INVALIDARG, _IPCCallSyncCenter(nullptr, m_stream));

    // The server counts a connection as soon as it accepts one, so zero means that the name was
    // checked before the pipe was opened.
    EXPECT_EQ(0, server.Connections());
    EXPECT_THAT(Texts(), Contains("ERROR_CHECK_BOOLEX:!IsStrEmpty(pwszFuncName)"));
}

TEST_F(ClientCallTest, FailedCallsAreLoggedByTheirCallers)
{
    SetSyncCenterPipeName(m_name.c_str());  // nobody serves it

    EXPECT_EQ(RPC_E_SERVER_DIED, _IPCCallSyncCenter(L"userhaslogined", m_stream));
    EXPECT_EQ(RPC_E_SERVER_DIED, _IPCDoCmdLineOption(L"-Open"));

    // 80010007 is RPC_E_SERVER_DIED in hex. ClientCall itself logs nothing when there is no
    // server, so these lines come from the two functions that call it.
    EXPECT_THAT(Texts(), Contains("ERROR_CHECK_COM hr = 80010007: ClientCall(GetSyncCenterPipeName(), strPath, stream)"));
    EXPECT_THAT(Texts(), Contains(Ansi(L"CHECK_COM: hr = 80010007 MSG: \u6267\u884c\u547d\u4ee4\u884c\u53c2\u6570\u5931\u8d25!")));
}

TEST_F(ClientCallTest, OpenMainCallsOnlyWhenTheFirstInstanceRuns)
{
    CScriptedPipeServer server(m_name, rpctest::ReplyWith(S_OK));
    SetSyncCenterPipeName(m_name.c_str());

    // Without the mutex there is no running instance to talk to, and the call returns without
    // connecting although a server is listening.
    _IPCOpenMain();
    EXPECT_EQ(0, server.Connections());

    // The mutex's existence alone stands for a running first instance.
    HANDLE hMutex = CreateMutexW(nullptr, TRUE, kInstanceMutexName);
    ASSERT_TRUE(hMutex);
    _IPCOpenMain();
    // Closed before the ASSERT below, so a failure there cannot leave the mutex behind for later
    // tests.
    CloseHandle(hMutex);

    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ(L"/synccenter/openmain", server.Requests()[0].methodPath);
    EXPECT_THAT(server.Requests()[0].params, IsEmpty());
}

TEST(SyncCenterPipeName, IsTheEnginesUnlessATestPointsElsewhere)
{
    EXPECT_STREQ(L"_rpcfrm_pipname_zorna_", GetSyncCenterPipeName());
    SetSyncCenterPipeName(L"tessaly_test_other");
    EXPECT_STREQ(L"tessaly_test_other", GetSyncCenterPipeName());
    // Null brings back the built-in name. It is also this test's cleanup, since it has no fixture
    // to do that.
    SetSyncCenterPipeName(nullptr);
    EXPECT_STREQ(L"_rpcfrm_pipname_zorna_", GetSyncCenterPipeName());
}

}  // namespace
