// The engine's named-pipe server: the "/synccenter/" methods that a second velta.exe and the
// Explorer extension call on the first instance, framed by the rpc library's server side
// (one request and its reply per connection).
//
// The first instance of the pipe is created as the first instance of its name, with a DACL that
// admits the current user only; kInstances instances serve at once, each on its own thread, and
// go back to waiting after each client. Every read and write is bounded (kIoTimeoutMs), so a
// client that connects and says nothing holds an instance for that long at most.
#pragma once

#include <rpc/paramstream.h>

#include <windows.h>

#include <json/json.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velta {

// A method's work: pops its parameters from `request`, pushes its out values into `reply`, notes
// what it popped in `args` (for the call log) and returns its HRESULT. Runs on a server thread;
// calls into the program are queued for the engine's worker, never made here. Popping more than
// the request holds throws CParamStreamException, which the server turns into E_INVALIDARG.
typedef std::function<HRESULT(const std::wstring& method, CParamStream& request, CParamStream& reply,
                              Json::Value& args)>
    PipeMethodHandler;

class CPipeServer {
public:
    explicit CPipeServer(PipeMethodHandler handler);
    ~CPipeServer();  // Stop
    CPipeServer(const CPipeServer&) = delete;
    CPipeServer& operator=(const CPipeServer&) = delete;

    // Creates the instances and starts serving. Fails, serving nothing, when the name is served
    // already (by another process, say).
    HRESULT Start(const std::wstring& strPipeName);
    // Ends the server: waiting instances stop at once, a request in progress within its bound.
    void Stop();

private:
    void Serve(HANDLE hPipe);
    void Answer(HANDLE hPipe);
    void WaitForClientClose(HANDLE hPipe);

    PipeMethodHandler m_handler;
    HANDLE m_hStopEvent = nullptr;
    std::vector<std::thread> m_threads;
};

}  // namespace velta
