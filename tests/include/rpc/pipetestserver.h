// A pipe server for tests: threads of the test process that serve a pipe with the program's
// framing (rpc/ipc/ipcserver.h) and answer each connection as the test's script says.
//
//     rpctest::CScriptedPipeServer server(rpctest::UniquePipeName(), rpctest::ReplyWith(S_OK, values));
//     ClientCall(server.Name().c_str(), L"/synccenter/x", stream);
//     server.Requests()  // what arrived
//
// After the script, the server waits for the client to close its end (or for the server to
// stop) before it takes the next connection on that instance, so a reply is never cut off.
#pragma once

#include "rpc/ipc/ipcserver.h"
#include "rpc/ipc/npipe.h"
#include "rpc/paramstream.h"

#include <windows.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rpctest {

// A pipe name no other test process uses.
std::wstring UniquePipeName();

// Building expected wire bytes.
using Bytes = std::vector<BYTE>;
inline Bytes Utf16(const char* ascii)
{
    Bytes bytes;
    for (; *ascii; ++ascii) {
        bytes.push_back(static_cast<BYTE>(*ascii));
        bytes.push_back(0);
    }
    return bytes;
}
inline Bytes Int(int value)
{
    Bytes bytes(sizeof(int));
    std::memcpy(bytes.data(), &value, sizeof(int));
    return bytes;
}
// A string parameter as the stream carries it: its byte count, the UTF-16LE text and its zero.
inline Bytes Str(const wchar_t* text)
{
    const size_t n = wcslen(text);
    Bytes bytes = Int(static_cast<int>(2 * n + 2));
    bytes.reserve(bytes.size() + 2 * n + 2);
    for (size_t i = 0; i <= n; ++i) {
        bytes.push_back(static_cast<BYTE>(text[i] & 0xFF));
        bytes.push_back(static_cast<BYTE>(text[i] >> 8));
    }
    return bytes;
}
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One request as it arrived: the method path, its parameter bytes and the whole frame (L and the
// L bytes), byte for byte.
struct ReceivedRequest {
    std::wstring methodPath;
    std::vector<BYTE> params;
    std::vector<BYTE> frame;
};

class CScriptedPipeServer;

// One connection, as the script sees it.
class CServerSession {
public:
    CServerSession(CScriptedPipeServer& server, HANDLE hPipe);
    ~CServerSession();
    CServerSession(const CServerSession&) = delete;
    CServerSession& operator=(const CServerSession&) = delete;

    // Reads one request (recorded by the server unless bRecord is false); false when none came.
    bool ReadRequest(bool bRecord = true);
    const ReceivedRequest& Request() const { return m_request; }
    // A reply frame with hr and the values (taken from the stream).
    bool Reply(HRESULT hr, CParamStream& values);
    bool Reply(HRESULT hr);
    // Exactly these bytes, in one write.
    bool WriteRaw(const std::vector<BYTE>& bytes);
    // Exactly dwCount bytes off the pipe (whatever framing they belong to).
    bool ReadRaw(DWORD dwCount, std::vector<BYTE>* pBytes = nullptr);
    // Cuts the connection now.
    void Disconnect();
    // Returns when the client has closed its end or the server stops.
    void WaitForClientClose();
    CNamedPipe& Pipe() { return m_pipe; }

private:
    CScriptedPipeServer& m_server;
    CNamedPipe m_pipe;
    ReceivedRequest m_request;
    bool m_bDisconnected = false;
};

typedef std::function<void(CServerSession&)> Script;

// Scripts for the usual answers: read the request, then reply.
Script ReplyWith(HRESULT hr);
// The values are pushed by `push` into the reply for every request.
Script ReplyWith(HRESULT hr, std::function<void(CParamStream&)> push);
// Read the request, then write exactly these bytes.
Script ReplyRaw(std::vector<BYTE> bytes);
// Read the request and never answer.
Script NeverAnswer();

// A clock for the bounds of pipe calls that runs only while a call waits: a wait that runs out
// moves it on by its whole limit, one that ends sooner by nothing, and a test moves it on by what
// it says has passed (a program that takes its time). Read before and after a call, it tells how
// long the call would hold its caller, the same on an idle machine and a loaded one. The waits are
// the system's, given at least two seconds of real time before they count as run out, so that a
// loaded machine's late answer still counts as an answer. One per process.
namespace waitclock {
DWORD WINAPI Now();
void Move(DWORD dwMs);
DWORD WINAPI WaitForObject(HANDLE hObject, DWORD dwMs);
BOOL WINAPI WaitNamedPipe(LPCWSTR szPipePath, DWORD dwMs);
}  // namespace waitclock

class CScriptedPipeServer {
public:
    // Creates nInstances instances of the pipe before returning (so a client finds it at once) and
    // serves each on a thread of its own.
    CScriptedPipeServer(std::wstring name, Script script, int nInstances = 1);
    // Stops every thread (cutting connections in progress) and waits for them.
    ~CScriptedPipeServer();
    CScriptedPipeServer(const CScriptedPipeServer&) = delete;
    CScriptedPipeServer& operator=(const CScriptedPipeServer&) = delete;

    const std::wstring& Name() const { return m_name; }
    bool IsServing() const { return m_bServing; }
    std::vector<ReceivedRequest> Requests() const;
    int Connections() const;
    HANDLE StopEvent() const { return m_hStopEvent; }

private:
    friend class CServerSession;
    void Serve(HANDLE hPipe);
    void Record(const ReceivedRequest& request);

    std::wstring m_name;
    Script m_script;
    HANDLE m_hStopEvent;
    bool m_bServing = false;
    std::vector<std::thread> m_threads;
    mutable std::mutex m_lock;
    std::vector<ReceivedRequest> m_requests;
    int m_nConnections = 0;
};

}  // namespace rpctest
