// The program's own calls over the engine's pipe (the shell extension has calls of its own).
#include "rpc/ipc/ipc.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"

namespace {

constexpr wchar_t kSyncCenterPath[] = L"/synccenter/";
constexpr wchar_t kDoCmdLineOptionPath[] = L"/synccenter/DoCmdLineOption";

}  // namespace

HRESULT _IPCCallSyncCenter(LPCWSTR pwszFuncName, CParamStream& stream)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"_IPCCallSyncCenter()", &hr, nullptr, TRUE);
    CString strPath;
    ERROR_CHECK_BOOLEX(!IsStrEmpty(pwszFuncName), E_INVALIDARG);
    strPath = kSyncCenterPath;
    strPath += pwszFuncName;
    ERROR_CHECK_COM(ClientCall(GetSyncCenterPipeName(), strPath, stream));
Exit0:
    return hr;
}

void _IPCOpenMain()
{
    HRESULT hr = E_FAIL;
    CParamStream stream;
    // Only asks whether a first instance runs: the mutex is opened to wait on, never to own.
    HANDLE hMutex = ::OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutexName);
    if (!hMutex)
        return;
    ERROR_CHECK_COM(_IPCCallSyncCenter(L"openmain", stream));
Exit0:
    ::CloseHandle(hMutex);
}

HRESULT _IPCDoCmdLineOption(LPCWSTR szOption)
{
    HRESULT hr = E_FAIL;
    CParamStream stream;
    stream.PushInt(1).PushString(szOption);
    CHECK_COM_MSG(ClientCall(GetSyncCenterPipeName(), kDoCmdLineOptionPath, stream), L"执行命令行参数失败!");
Exit0:
    return hr;
}
