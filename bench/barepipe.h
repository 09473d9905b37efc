// One pipe request made with nothing but the system's calls (open, write L, write the request,
// read R, read the reply, close): the baseline the program's own requests are measured against.
#pragma once

#include "rpc/paramstream.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace benchpipe {

// The bytes after L of a request with the int32 1 and one string, as ClientCall builds them.
inline std::vector<BYTE> RequestBytes(LPCWSTR szMethodPath, LPCWSTR szParam)
{
    CParamStream stream;
    stream.PushInt(1).PushString(szParam).PushFrontFuncName(szMethodPath);
    BYTE* pBuf = nullptr;
    const int n = stream.Flatten(&pBuf);
    return std::vector<BYTE>(pBuf, pBuf + n);
}

// True when the reply came whole with hr 0 and its first value equal to nExpected.
inline bool BareCall(const std::wstring& path, const std::vector<BYTE>& request, int nExpected)
{
    HANDLE hPipe;
    for (;;) {
        hPipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (hPipe != INVALID_HANDLE_VALUE)
            break;
        if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(path.c_str(), 1000))
            return false;
    }
    int nLength = static_cast<int>(request.size());
    int nReply = 0;
    BYTE reply[64];
    DWORD dw = 0;
    bool bOk = WriteFile(hPipe, &nLength, 4, &dw, nullptr) && dw == 4 &&
               WriteFile(hPipe, request.data(), nLength, &dw, nullptr) && dw == request.size() &&
               ReadFile(hPipe, &nReply, 4, &dw, nullptr) && dw == 4 && nReply >= 8 && nReply <= 64 &&
               ReadFile(hPipe, reply, nReply, &dw, nullptr) && dw == static_cast<DWORD>(nReply);
    CloseHandle(hPipe);
    int nHr = -1;
    int nValue = 0;
    if (bOk) {
        std::memcpy(&nHr, reply, sizeof(int));
        std::memcpy(&nValue, reply + 4, sizeof(int));
    }
    return bOk && nHr == 0 && nValue == nExpected;
}

}  // namespace benchpipe
