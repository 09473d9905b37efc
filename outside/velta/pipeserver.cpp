#include "pipeserver.h"

#include "calllog.h"

#include <rpc/ipc/ipcserver.h>

namespace velta {

namespace {

// Instances that serve at once; a client finding all of them busy waits for one (its wait is
// bounded by the client).
constexpr int kInstances = 4;
// Bound of each read and write with a client.
constexpr DWORD kIoTimeoutMs = 5000;

void LogPipeError(const std::string& message)
{
    Json::Value record(Json::objectValue);
    record["kind"] = "error";
    record["name"] = "pipe";
    record["message"] = message;
    outside::WriteCallLog(std::move(record));
}

}  // namespace

CPipeServer::CPipeServer(PipeMethodHandler handler) : m_handler(std::move(handler)) {}

CPipeServer::~CPipeServer() { Stop(); }

HRESULT CPipeServer::Start(const std::wstring& strPipeName)
{
    if (!m_threads.empty())
        return E_UNEXPECTED;
    // The first instance is created as the first of its name, which fails where the name is
    // served already; not every platform enforces that (Wine does not), so look first as well.
    const std::wstring strPath = L"\\\\.\\PIPE\\" + strPipeName;
    if (WaitNamedPipeW(strPath.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND) {
        LogPipeError(outside::Utf8(strPipeName) + " is served already");
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    std::vector<HANDLE> instances;
    for (int i = 0; i < kInstances; ++i) {
        HANDLE hPipe = CreateServerPipe(strPipeName.c_str(), i == 0);
        if (hPipe == INVALID_HANDLE_VALUE) {
            HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
            LogPipeError("cannot create an instance of " + outside::Utf8(strPipeName) + ": " + outside::HrText(hr));
            for (HANDLE h : instances)
                CloseHandle(h);
            return FAILED(hr) ? hr : E_FAIL;
        }
        instances.push_back(hPipe);
    }
    if (!m_hStopEvent)
        m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_hStopEvent) {
        for (HANDLE h : instances)
            CloseHandle(h);
        return HRESULT_FROM_WIN32(GetLastError());
    }
    ResetEvent(m_hStopEvent);
    for (HANDLE hPipe : instances)
        m_threads.emplace_back([this, hPipe] { Serve(hPipe); });
    return S_OK;
}

void CPipeServer::Stop()
{
    if (m_hStopEvent)
        SetEvent(m_hStopEvent);
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
}

void CPipeServer::Serve(HANDLE hPipe)
{
    while (WaitForSingleObject(m_hStopEvent, 0) != WAIT_OBJECT_0) {
        HRESULT hr = AcceptPipeClient(hPipe, m_hStopEvent);
        if (hr == S_FALSE)
            break;
        if (hr == S_OK) {
            try {
                Answer(hPipe);
            } catch (...) {
                LogPipeError("exception while answering a request");  // never out of the thread
            }
        }
        DisconnectNamedPipe(hPipe);
    }
    CloseHandle(hPipe);
}

void CPipeServer::Answer(HANDLE hPipe)
{
    CNamedPipe pipe;
    pipe.Attach(hPipe, true);
    pipe.SetIoTimeout(kIoTimeoutMs);
    std::vector<BYTE> frame;
    CString strMethod;
    CParamStream request;
    HRESULT hr = ReadRequestFrame(pipe, frame);
    if (SUCCEEDED(hr))
        hr = ParseRequestFrame(frame, strMethod, request);
    if (FAILED(hr)) {
        LogPipeError("unreadable request: " + outside::HrText(hr));
        pipe.Detach();
        return;
    }

    Json::Value record(Json::objectValue);
    record["kind"] = "pipe";
    record["name"] = outside::Utf8(strMethod.GetString());
    Json::Value& args = record["args"] = Json::Value(Json::arrayValue);
    CParamStream reply;
    try {
        hr = m_handler(strMethod.GetString(), request, reply, args);
    } catch (const CParamStreamException&) {
        hr = E_INVALIDARG;  // the request holds fewer values than its method takes
        reply.Clear();
    }
    record["hr"] = outside::HrText(hr);
    outside::WriteCallLog(std::move(record));

    if (SUCCEEDED(WriteReplyFrame(pipe, hr, reply)))
        WaitForClientClose(hPipe);
    pipe.Detach();
}

// Disconnecting drops what the client has not read yet: wait until it closes its end, within the
// I/O bound. (A plain overlapped read: its expected failure is no fault worth a log line.)
void CPipeServer::WaitForClientClose(HANDLE hPipe)
{
    OVERLAPPED ov = {};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ov.hEvent)
        return;
    BYTE byIgnored = 0;
    DWORD dwRead = 0;
    if (!ReadFile(hPipe, &byIgnored, 1, &dwRead, &ov) && GetLastError() == ERROR_IO_PENDING) {
        HANDLE handles[] = {ov.hEvent, m_hStopEvent};
        if (WaitForMultipleObjects(2, handles, FALSE, kIoTimeoutMs) != WAIT_OBJECT_0)
            CancelIo(hPipe);  // issued by this thread
        GetOverlappedResult(hPipe, &ov, &dwRead, TRUE);  // over before ov and the byte go
    }
    CloseHandle(ov.hEvent);
}

}  // namespace velta
