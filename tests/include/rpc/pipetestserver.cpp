/*
 * Serves a named pipe from threads of the test, one thread for each instance, and hands each
 * accepted client to the test's script as a session. The script reads the request through the
 * framing functions and answers with a framed reply, with raw bytes or not at all; the requests it
 * records and the count of connections are shared under one lock. When the script returns, the
 * thread waits for the client to close before it disconnects and accepts the next one. Destroying
 * the server sets the stop event that ends these waits, then joins the threads. A separate group
 * of functions replaces system waits with a clock that moves only when a wait runs out or a test
 * moves it.
 */
#include "pipetestserver.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace rpctest {

std::wstring UniquePipeName()
{
    // The process id keeps test programs running side by side apart, and the counter keeps apart
    // the names within one process: process 1234 gets names ending in 1234_1, 1234_2 and so on.
    static std::atomic<int> counter(0);
    return L"tessaly_test_" + std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
}

CServerSession::CServerSession(CScriptedPipeServer& server, HANDLE hPipe) : m_server(server)
{
    m_pipe.Attach(hPipe, true);
}

CServerSession::~CServerSession()
{
    m_pipe.Detach();  // the instance belongs to the server's thread
}

bool CServerSession::ReadRequest(bool bRecord)
{
    std::vector<BYTE> frame;
    if (FAILED(ReadRequestFrame(m_pipe, frame)))
        return false;
    CString strPath;
    CParamStream params;
    if (FAILED(ParseRequestFrame(frame, strPath, params)))
        return false;
    m_request.methodPath = strPath.GetString();
    m_request.params.resize(params.GetSize());
    if (!m_request.params.empty())
        params.PopBuffer(m_request.params.data(), static_cast<int>(m_request.params.size()));
    // The frame comes without its length, so the length is put back in front and a test can
    // compare all the bytes that were sent.
    int nLength = static_cast<int>(frame.size());
    m_request.frame.resize(sizeof(int));
    std::memcpy(m_request.frame.data(), &nLength, sizeof(int));
    m_request.frame.insert(m_request.frame.end(), frame.begin(), frame.end());
    // Recorded before the script can reply, so a client that has its answer will find its request
    // in Requests().
    if (bRecord)
        m_server.Record(m_request);
    return true;
}

bool CServerSession::Reply(HRESULT hr, CParamStream& values)
{
    return SUCCEEDED(WriteReplyFrame(m_pipe, hr, values));
}

bool CServerSession::Reply(HRESULT hr)
{
    CParamStream none;
    return Reply(hr, none);
}

bool CServerSession::WriteRaw(const std::vector<BYTE>& bytes)
{
    DWORD dwWritten = 0;
    return m_pipe.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten) && dwWritten == bytes.size();
}

bool CServerSession::ReadRaw(DWORD dwCount, std::vector<BYTE>* pBytes)
{
    std::vector<BYTE> bytes(dwCount);
    DWORD dwDone = 0;
    // A read may return fewer bytes than asked for, so the rest is read in further turns. A read
    // of zero bytes counts as a failure; otherwise the loop would not end.
    while (dwDone < dwCount) {
        DWORD dwRead = 0;
        if (!m_pipe.Read(bytes.data() + dwDone, dwCount - dwDone, &dwRead) || dwRead == 0)
            return false;
        dwDone += dwRead;
    }
    // The caller's vector is changed only when all the bytes have arrived.
    if (pBytes)
        *pBytes = std::move(bytes);
    return true;
}

void CServerSession::Disconnect()
{
    ::DisconnectNamedPipe(m_pipe.GetHandle());
    // Tells WaitForClientClose that there is no client left to wait for.
    m_bDisconnected = true;
}

// Disconnecting a pipe throws away what the client has not read yet, so the thread holds the
// connection until the client closes. It does so by reading single bytes and dropping them until a
// read fails.
void CServerSession::WaitForClientClose()
{
    if (m_bDisconnected)
        return;
    HANDLE hPipe = m_pipe.GetHandle();
    OVERLAPPED ov = {};
    ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
        BYTE byte = 0;
        DWORD dwRead = 0;
        // ERROR_MORE_DATA only means that the message is longer than one byte; its remaining bytes
        // are dropped in the next turns.
        if (!::ReadFile(hPipe, &byte, 1, nullptr, &ov) && ::GetLastError() != ERROR_IO_PENDING &&
            ::GetLastError() != ERROR_MORE_DATA)
            break;  // the client has gone
        HANDLE handles[2] = {ov.hEvent, m_server.StopEvent()};
        // On a stop the pending read is cancelled and then waited for, because it still uses ov
        // and byte, which are on this stack.
        if (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ::CancelIo(hPipe);  // issued by this thread
            ::GetOverlappedResult(hPipe, &ov, &dwRead, TRUE);
            break;
        }
        if (!::GetOverlappedResult(hPipe, &ov, &dwRead, FALSE) && ::GetLastError() != ERROR_MORE_DATA)
            break;
    }
    ::CloseHandle(ov.hEvent);
}

Script ReplyWith(HRESULT hr)
{
    // The hr is captured by value, since the script runs on a server thread after this function
    // has returned.
    return [hr](CServerSession& session) {
        if (session.ReadRequest())
            session.Reply(hr);
    };
}

Script ReplyWith(HRESULT hr, std::function<void(CParamStream&)> push)
{
    return [hr, push](CServerSession& session) {
        if (!session.ReadRequest())
            return;
        CParamStream values;
        push(values);
        session.Reply(hr, values);
    };
}

Script ReplyRaw(std::vector<BYTE> bytes)
{
    return [bytes](CServerSession& session) {
        if (session.ReadRequest())
            session.WriteRaw(bytes);
    };
}

Script NeverAnswer()
{
    // The script ends after the request, but the connection stays open until the client closes, so
    // the client sees silence and not a broken pipe.
    return [](CServerSession& session) { session.ReadRequest(); };
}

namespace waitclock {
namespace {
std::atomic<DWORD> g_dwNow(1000000);

// The real time a wait is given at least before the clock counts it as run out: a server that a
// loaded machine keeps from answering for a while has still answered at once on the clock.
constexpr DWORD kGraceMs = 2000;

// Short limits are stretched and longer ones kept: 50 becomes 2000, 5000 stays 5000.
DWORD RealWaitMs(DWORD dwMs) { return dwMs < kGraceMs ? kGraceMs : dwMs; }
}  // namespace

DWORD WINAPI Now() { return g_dwNow; }

void Move(DWORD dwMs) { g_dwNow += dwMs; }

DWORD WINAPI WaitForObject(HANDLE hObject, DWORD dwMs)
{
    const DWORD dwResult = ::WaitForSingleObject(hObject, RealWaitMs(dwMs));
    // The clock moves by the limit that was asked for, not by the real time spent: a 50 ms wait
    // may take 2 s but counts as 50.
    if (dwResult == WAIT_TIMEOUT)
        Move(dwMs);
    return dwResult;
}

BOOL WINAPI WaitNamedPipe(LPCWSTR szPipePath, DWORD dwMs)
{
    const BOOL bFree = ::WaitNamedPipeW(szPipePath, RealWaitMs(dwMs));
    // Kept from right after the wait and set again at the end, so the caller sees the error of the
    // wait itself.
    const DWORD dwError = ::GetLastError();
    // A pipe nobody serves fails at once; any other failure waited its limit out.
    if (!bFree && dwError != ERROR_FILE_NOT_FOUND)
        Move(dwMs);
    ::SetLastError(dwError);
    return bFree;
}
}  // namespace waitclock

CScriptedPipeServer::CScriptedPipeServer(std::wstring name, Script script, int nInstances)
    : m_name(std::move(name)), m_script(std::move(script)), m_hStopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    // The instances exist before a thread starts, so a client can connect as soon as the
    // constructor has returned.
    std::vector<HANDLE> instances;
    for (int i = 0; i < nInstances; ++i) {
        HANDLE hPipe = CreateServerPipe(m_name.c_str(), i == 0);
        if (hPipe == INVALID_HANDLE_VALUE)
            break;
        instances.push_back(hPipe);
    }
    // Serving means that all the instances asked for were created. Those that were created get a
    // thread even if one failed, and that thread closes the handle.
    m_bServing = m_hStopEvent && static_cast<int>(instances.size()) == nInstances;
    for (HANDLE hPipe : instances)
        m_threads.emplace_back([this, hPipe] { Serve(hPipe); });
}

CScriptedPipeServer::~CScriptedPipeServer()
{
    ::SetEvent(m_hStopEvent);
    // The threads wait on the stop event, so it is closed only after they have ended.
    for (std::thread& thread : m_threads)
        thread.join();
    ::CloseHandle(m_hStopEvent);
}

void CScriptedPipeServer::Serve(HANDLE hPipe)
{
    while (::WaitForSingleObject(m_hStopEvent, 0) != WAIT_OBJECT_0) {
        HRESULT hr = AcceptPipeClient(hPipe, m_hStopEvent);
        // S_FALSE means that the stop event ended the wait. Other results that are not S_OK lead
        // to a disconnect and another try.
        if (hr == S_FALSE)
            break;
        if (hr == S_OK) {
            {
                // Held only for the count, so scripts on different instances run at the same time.
                std::lock_guard<std::mutex> lock(m_lock);
                ++m_nConnections;
            }
            CServerSession session(*this, hPipe);
            // A script that reads or writes while the server stops gets a failure and returns.
            session.Pipe().SetIoTimeout(30000);
            m_script(session);
            // The session must still exist here and is gone before the disconnect below; the
            // handle itself stays with this thread for the next client.
            session.WaitForClientClose();
        }
        ::DisconnectNamedPipe(hPipe);
    }
    ::CloseHandle(hPipe);
}

void CScriptedPipeServer::Record(const ReceivedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back(request);
}

std::vector<ReceivedRequest> CScriptedPipeServer::Requests() const
{
    // The copy is made under the lock, so a test can go through it while the threads record more.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

int CScriptedPipeServer::Connections() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nConnections;
}

}  // namespace rpctest
