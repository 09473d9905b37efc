/*
 * Serves one request over a named pipe instance with the framing the client expects. An instance
 * is created with access for the current user, a client is accepted on it with a cancellable wait,
 * and a length-prefixed frame is read, split into method path and parameters, and answered. The
 * functions share no state: the caller carries the pipe, the frame and the streams from one step
 * to the next. Failures come back as HRESULTs, except from the creation, which returns
 * INVALID_HANDLE_VALUE.
 */
#include "rpc/ipc/ipcserver.h"

#include "errorcheck/errorcheck.h"

#include <sddl.h>

#include <cstring>
#include <cwchar>
#include <memory>

namespace {

constexpr wchar_t kPipePathFormat[] = L"\\\\.\\PIPE\\%s";

HRESULT LastError()
{
    // A last error of 0 would convert to S_OK, so it becomes E_FAIL and a failure stays a failure.
    DWORD dwError = ::GetLastError();
    return dwError ? HRESULT_FROM_WIN32(dwError) : E_FAIL;
}

struct LocalFreer {
    void operator()(void* p) const { ::LocalFree(p); }
};

// "D:P(A;;GA;;;<the current user's SID>)": only this user may open or create instances.
PSECURITY_DESCRIPTOR CreateCurrentUserDescriptor()
{
    HANDLE hToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return nullptr;
    // The first query has no buffer and serves to learn the size. If it leaves 0, the vector still
    // gets one byte and the second query fails.
    DWORD dwSize = 0;
    ::GetTokenInformation(hToken, TokenUser, nullptr, 0, &dwSize);
    std::vector<BYTE> user(dwSize ? dwSize : 1);
    BOOL bRet = ::GetTokenInformation(hToken, TokenUser, user.data(), dwSize, &dwSize);
    ::CloseHandle(hToken);
    LPWSTR szSid = nullptr;
    if (!bRet || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &szSid))
        return nullptr;
    std::unique_ptr<wchar_t, LocalFreer> sid(szSid);
    CString strSddl;
    strSddl.Format(L"D:P(A;;GA;;;%s)", szSid);
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(strSddl, SDDL_REVISION_1, &pDescriptor, nullptr))
        return nullptr;
    // The system allocated the descriptor with LocalAlloc; the caller owns it and releases it with
    // LocalFree.
    return pDescriptor;
}

// Reads exactly dwCount bytes: in message mode a read stops at the end of a message, and a peer
// may split or join its writes.
bool ReadExact(CNamedPipe& pipe, BYTE* pBuffer, DWORD dwCount)
{
    DWORD dwDone = 0;
    while (dwDone < dwCount) {
        DWORD dwRead = 0;
        // A read of zero bytes counts as failure, since the loop would otherwise make no progress.
        if (!pipe.Read(pBuffer + dwDone, dwCount - dwDone, &dwRead) || dwRead == 0)
            return false;
        dwDone += dwRead;
    }
    return true;
}

}  // namespace

HANDLE CreateServerPipe(LPCWSTR szPipeName, BOOL bFirstInstance)
{
    if (!szPipeName || !*szPipeName) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    CString strPath;
    strPath.Format(kPipePathFormat, szPipeName);
    std::unique_ptr<void, LocalFreer> descriptor(CreateCurrentUserDescriptor());
    if (!descriptor)
        return INVALID_HANDLE_VALUE;
    // FALSE keeps child processes from inheriting the pipe handle.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), descriptor.get(), FALSE};
    DWORD dwOpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (bFirstInstance ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    return ::CreateNamedPipeW(strPath, dwOpenMode,
                              PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                              PIPE_UNLIMITED_INSTANCES, kServerPipeBufferBytes, kServerPipeBufferBytes, 0, &sa);
}

HRESULT AcceptPipeClient(HANDLE hPipe, HANDLE hStopEvent)
{
    OVERLAPPED ov = {};
    // Manual-reset, so the event stays signalled after the wait below has seen it.
    ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ov.hEvent)
        return LastError();
    HRESULT hr = S_OK;
    if (!::ConnectNamedPipe(hPipe, &ov)) {
        // ERROR_PIPE_CONNECTED means a client arrived between the creation of the instance and
        // this call; that is a connection, and hr stays S_OK.
        DWORD dwError = ::GetLastError();
        if (dwError == ERROR_IO_PENDING) {
            // The connect event comes first: if both are set, the wait reports the lower index and
            // the client is accepted.
            HANDLE handles[2] = {ov.hEvent, hStopEvent};
            DWORD dwWait = ::WaitForMultipleObjects(hStopEvent ? 2 : 1, handles, FALSE, INFINITE);
            if (dwWait != WAIT_OBJECT_0) {
                ::CancelIo(hPipe);  // issued by this thread
                // Kept even if a client connects just before the cancel; the error of the
                // cancelled operation does not replace it either.
                hr = S_FALSE;
            }
            DWORD dwIgnored = 0;
            // Also after the cancel: the operation must be over before ov goes.
            if (!::GetOverlappedResult(hPipe, &ov, &dwIgnored, TRUE) && hr == S_OK)
                hr = LastError();
        } else if (dwError != ERROR_PIPE_CONNECTED) {
            hr = HRESULT_FROM_WIN32(dwError);
        }
    }
    ::CloseHandle(ov.hEvent);
    return hr;
}

HRESULT ReadRequestFrame(CNamedPipe& pipe, std::vector<BYTE>& frame)
{
    frame.clear();
    int nLength = 0;
    if (!ReadExact(pipe, reinterpret_cast<BYTE*>(&nLength), sizeof(nLength)))
        return LastError();
    // The frame must at least hold N, so L runs from 4 to kMaxRequestBytes. A negative L fails the
    // first test and never reaches the unsigned cast. After a refusal the body is still unread in
    // the pipe.
    if (nLength < static_cast<int>(sizeof(int)) || static_cast<DWORD>(nLength) > kMaxRequestBytes)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    frame.resize(nLength);
    if (!ReadExact(pipe, frame.data(), nLength)) {
        frame.clear();
        return LastError();
    }
    return S_OK;
}

HRESULT ParseRequestFrame(const std::vector<BYTE>& frame, CString& strMethodPath, CParamStream& params)
{
    int nHeader = 0;
    if (frame.size() < sizeof(int))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    std::memcpy(&nHeader, frame.data(), sizeof(int));
    const size_t nRest = frame.size() - sizeof(int);
    // N = 2 * characters + 1: odd, within the frame, its last byte zero.
    if (nHeader < 1 || nHeader % 2 == 0 || static_cast<size_t>(nHeader) > nRest ||
        frame[sizeof(int) + nHeader - 1] != 0)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // For the path "/a", N is 5: four bytes of text and the zero byte, giving 2 characters. With 4
    // bytes of parameters the frame has 13 bytes, nRest is 9, and the parameters start at offset
    // 9.
    const int nChars = (nHeader - 1) / 2;
    // The single zero byte in the frame cannot end a UTF-16 string, so the extra element does. A
    // null character inside the path would cut it short.
    std::vector<wchar_t> path(nChars + 1, L'\0');
    std::memcpy(path.data(), frame.data() + sizeof(int), nChars * sizeof(wchar_t));
    strMethodPath = path.data();
    params.PushBuffer(frame.data() + sizeof(int) + nHeader, static_cast<int>(nRest - nHeader));
    return S_OK;
}

HRESULT WriteReplyFrame(CNamedPipe& pipe, HRESULT hrResult, CParamStream& outValues)
{
    CParamStream reply;
    BYTE* pValues = nullptr;
    const int nValues = outValues.GetSize() > 0 ? outValues.Flatten(&pValues) : 0;
    if (outValues.GetSize() > 0 && !pValues)
        return E_OUTOFMEMORY;
    // R counts hr and the values but not itself: 8 bytes of values give R = 12 and a write of 16
    // bytes. The values go in before outValues, which supplied pValues, is cleared.
    reply.PushInt(static_cast<int>(sizeof(int) + nValues)).PushInt(static_cast<int>(hrResult)).PushBuffer(pValues, nValues);
    outValues.Clear();
    BYTE* pReply = nullptr;
    const int nReply = reply.Flatten(&pReply);
    DWORD dwWritten = 0;
    if (!pReply || !pipe.Write(pReply, nReply, &dwWritten))
        return LastError();
    return dwWritten == static_cast<DWORD>(nReply) ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}
