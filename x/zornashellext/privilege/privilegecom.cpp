/*
 * Carries one engine call from an ordinary process into an elevated one and hands the result back.
 * DoUacPrivilegeCall, on the calling side, initialises COM, gets the object from
 * CreatePrivilegeCom and calls it across the process boundary. There CPrivilegeCom::DoUacPrivilege
 * checks the texts, loads the engine library, forwards the call and unloads the library, so no
 * engine state is kept in the object between calls. The IDispatch methods answer from the module's
 * own type library. ImpersonateExplorerUser stands apart from that path: it searches the process
 * list for an Explorer whose token the calling thread can take on.
 */
#include "privilege/privilegecom.h"

#include "common/filehlper.h"
#include "common/versionhlper.h"
#include "errorcheck/errorcheck.h"

#include <atlpath.h>

#include <tlhelp32.h>

#include <cwchar>
#include <memory>
#include <vector>

namespace {

constexpr wchar_t kEngineLibrary[] = L"velta.dll";
constexpr char kEngineExport[] = "DoUacPrivilege";
constexpr wchar_t kPolicyKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr size_t kMaxMonikerChars = 300;
// LoadLibraryExW's search limited to the library's own folder and the system folder (Windows 8,
// and Vista/7 with the loader update); older loaders refuse the flags with ERROR_INVALID_PARAMETER.
constexpr DWORD kSearchDllLoadDir = 0x00000100;
constexpr DWORD kSearchSystem32 = 0x00000800;

// HRESULT_FROM_WIN32(0) is S_OK, so a failure that left no error code has to become E_FAIL or it
// would read as success. For example, ERROR_MOD_NOT_FOUND (126) gives 0x8007007E. Call it straight
// after the failing function, before another API call replaces the thread's last error.
HRESULT LastErrorResult()
{
    const DWORD dwError = ::GetLastError();
    return dwError ? HRESULT_FROM_WIN32(dwError) : E_FAIL;
}

// velta.dll beside this module (an administrator's folder), never from "BinPath", which the user
// can point anywhere. Null with the Win32 error set when it is missing or cannot be loaded.
HMODULE LoadEngineLibrary()
{
    CPath path(AtlGetModulePath(_AtlBaseModule.GetModuleInstance()).c_str());
    if (path.m_strPath.IsEmpty() || !path.RemoveFileSpec() || !path.Append(kEngineLibrary) || !path.FileExists()) {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE hEngine = ::LoadLibraryExW(path, nullptr, kSearchDllLoadDir | kSearchSystem32);
    // Only the refusal of the flags leads to a second try; any other load error is returned as it
    // is. The altered search order needs a full path, which the module's own path provides.
    if (!hEngine && ::GetLastError() == ERROR_INVALID_PARAMETER)
        hEngine = ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return hEngine;
}

// Loads the type library embedded in this module, on each call. REGKIND_NONE keeps the load from
// writing to the registry. The pointer is empty when the library or the interface's description is
// not found, and the callers turn that into TYPE_E_CANTLOADLIBRARY.
CComPtr<ITypeInfo> PrivilegeTypeInfo()
{
    CComPtr<ITypeLib> spLib;
    CComPtr<ITypeInfo> spInfo;
    const std::wstring strModule = AtlGetModulePath(_AtlBaseModule.GetModuleInstance());
    if (SUCCEEDED(::LoadTypeLibEx(strModule.c_str(), REGKIND_NONE, &spLib)))
        spLib->GetTypeInfoOfGuid(__uuidof(IPrivilegeCom), &spInfo);
    return spInfo;
}

// The user SID of a token, or null.
std::unique_ptr<BYTE[]> TokenUserOf(HANDLE hToken)
{
    // The first call has no buffer and is meant to fail; it only reports the size needed.
    // TOKEN_USER and the SID it points to share that one block, so its size varies with the SID.
    DWORD cb = 0;
    ::GetTokenInformation(hToken, TokenUser, nullptr, 0, &cb);
    if (cb == 0)
        return nullptr;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[cb]);
    if (!buffer || !::GetTokenInformation(hToken, TokenUser, buffer.get(), cb, &cb))
        return nullptr;
    return buffer;
}

// The SID lies inside the buffer, so the result is valid only as long as the buffer lives.
PSID SidOf(const std::unique_ptr<BYTE[]>& user)
{
    return user ? reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid : nullptr;
}

// Impersonates the owner of the process when it runs as the user whose SID is given.
BOOL ImpersonateProcessUser(DWORD dwProcessId, PSID pCallerSid)
{
    BOOL bImpersonated = FALSE;
    HANDLE hToken = nullptr;
    HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, dwProcessId);
    if (!hProcess)
        return FALSE;
    // ImpersonateLoggedOnUser needs query and duplicate rights on a primary token. The thread
    // keeps its own reference to the identity, so closing the handle afterwards does not end the
    // impersonation.
    if (::OpenProcessToken(hProcess, TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE, &hToken)) {
        const std::unique_ptr<BYTE[]> user = TokenUserOf(hToken);
        if (SidOf(user) && ::EqualSid(SidOf(user), pCallerSid))
            bImpersonated = ::ImpersonateLoggedOnUser(hToken);
        ::CloseHandle(hToken);
    }
    ::CloseHandle(hProcess);
    return bImpersonated;
}

}  // namespace

// The scan stops one character past the limit, so an overlong text is never read to its end: a
// name of 256 characters passes, one of 257 is refused. An empty name passes, a null one does not.
HRESULT CheckElevatedCall(LPCWSTR szFunc, LPCWSTR szParamList)
{
    // The engine's export decides which of its functions run and what the parameters mean; the
    // texts only have to be there and of a sensible length.
    if (!szFunc || ::wcsnlen(szFunc, kMaxElevatedFuncChars + 1) > kMaxElevatedFuncChars)
        return E_INVALIDARG;
    if (szParamList && ::wcsnlen(szParamList, kMaxElevatedParamChars + 1) > kMaxElevatedParamChars)
        return E_INVALIDARG;
    return S_OK;
}

STDMETHODIMP CPrivilegeCom::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

STDMETHODIMP CPrivilegeCom::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo)
{
    if (!ppTInfo)
        return E_POINTER;
    *ppTInfo = nullptr;
    if (iTInfo != 0)
        return DISP_E_BADINDEX;
    CComPtr<ITypeInfo> spInfo = PrivilegeTypeInfo();
    if (!spInfo)
        return TYPE_E_CANTLOADLIBRARY;
    *ppTInfo = spInfo.Detach();
    return S_OK;
}

STDMETHODIMP CPrivilegeCom::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId)
{
    CComPtr<ITypeInfo> spInfo = PrivilegeTypeInfo();
    return spInfo ? ::DispGetIDsOfNames(spInfo, rgszNames, cNames, rgDispId) : TYPE_E_CANTLOADLIBRARY;
}

STDMETHODIMP CPrivilegeCom::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    CComPtr<ITypeInfo> spInfo = PrivilegeTypeInfo();
    if (!spInfo)
        return TYPE_E_CANTLOADLIBRARY;
    // DispInvoke calls through the vtable that the type information describes, so it must be given
    // the IPrivilegeCom pointer, not the object's address as another type.
    return ::DispInvoke(static_cast<IPrivilegeCom*>(this), spInfo, dispIdMember, wFlags, pDispParams, pVarResult,
                        pExcepInfo, puArgErr);
}

STDMETHODIMP CPrivilegeCom::DoUacPrivilege(BSTR szFunc, BSTR szParamList, BSTR* pbstrResult)
{
    HRESULT hr = E_FAIL;
    CTraceStack trace(__FILE__, __LINE__, L"CPrivilegeCom::DoUacPrivilege", &hr, nullptr, TRUE);
    HMODULE hEngine = nullptr;
    PFN_EngineDoUacPrivilege pfnCall = nullptr;
    // Cleared before the first check, so the caller finds null rather than an old pointer when the
    // call is refused or the engine cannot be loaded.
    if (pbstrResult)
        *pbstrResult = nullptr;
    hr = CheckElevatedCall(szFunc, szParamList);
    if (FAILED(hr)) {
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"Elevated call refused: hr = %x, function %s", hr,
                  szFunc ? szFunc : L"(null)");
        goto Exit0;
    }
    hEngine = LoadEngineLibrary();
    ERROR_CHECK_BOOLEX(hEngine != nullptr, LastErrorResult());
    pfnCall = reinterpret_cast<PFN_EngineDoUacPrivilege>(
        reinterpret_cast<void*>(::GetProcAddress(hEngine, kEngineExport)));
    ERROR_CHECK_BOOLEX(pfnCall != nullptr, LastErrorResult());
    hr = pfnCall(szFunc, szParamList, pbstrResult);
Exit0:
    // Reached on failure too: a library that loaded but lacks the export is also freed. pfnCall is
    // invalid from here on.
    if (hEngine)
        ::FreeLibrary(hEngine);
    return hr;
}

BOOL IsUacEnabled()
{
    if (!IsVistaOrLaterVersion())
        return FALSE;
    CRegKey key;
    DWORD dwValue = 1;
    // An unopened key leaves the initial 1 in place; a failed query sets it again, in case the
    // query changed the variable.
    if (key.Open(HKEY_LOCAL_MACHINE, kPolicyKey, KEY_READ) == ERROR_SUCCESS &&
        key.QueryDWORDValue(L"EnableLUA", dwValue) != ERROR_SUCCESS)
        dwValue = 1;
    return dwValue != 0;
}

HRESULT CreatePrivilegeCom(HWND hwnd, IPrivilegeCom** ppPrivilegeCom)
{
    HRESULT hr = E_FAIL;
    ERROR_CHECK_BOOLEX(ppPrivilegeCom != nullptr, E_POINTER);
    *ppPrivilegeCom = nullptr;
    if (IsUacEnabled()) {
        // A GUID in text form has 38 characters, 39 with its terminator. With the 28 characters of
        // the prefix the moniker comes to 66, well within its buffer.
        wchar_t szClsid[40] = {};
        wchar_t szMoniker[kMaxMonikerChars] = {};
        ::StringFromGUID2(CLSID_PrivilegeCom, szClsid, 40);
        ::swprintf(szMoniker, kMaxMonikerChars, L"Elevation:Administrator!new:%s", szClsid);
        BIND_OPTS3 options;
        ::memset(&options, 0, sizeof(options));
        options.cbStruct = sizeof(options);
        options.dwClassContext = CLSCTX_LOCAL_SERVER;
        options.hwnd = hwnd;
        hr = ::CoGetObject(szMoniker, &options, __uuidof(IPrivilegeCom),
                           reinterpret_cast<void**>(ppPrivilegeCom));
        ERROR_CHECK_COM(hr);
    } else {
        hr = ::CoCreateInstance(CLSID_PrivilegeCom, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IPrivilegeCom),
                                reinterpret_cast<void**>(ppPrivilegeCom));
        ERROR_CHECK_COM(hr);
    }
Exit0:
    return hr;
}

HRESULT DoUacPrivilegeCall(HWND hwnd, LPCWSTR szFunc, LPCWSTR szParamList, BSTR* pbstrResult)
{
    HRESULT hr = E_FAIL;
    // S_FALSE, meaning COM was already initialised on this thread, counts as success and needs its
    // own CoUninitialize. If the thread already has another threading model the call fails; the
    // work then goes on in that apartment and nothing is uninitialised at the end.
    const HRESULT hrInit = ::CoInitialize(nullptr);
    {
        // This inner scope releases the proxy and frees the strings before CoUninitialize;
        // releasing the proxy after COM has shut down on the thread could crash.
        CComPtr<IPrivilegeCom> spPrivilege;
        const CComBSTR bstrFunc(szFunc);
        const CComBSTR bstrParams(szParamList);
        // A null text properly gives a null BSTR; only a null BSTR made from a real text means
        // memory ran out.
        ERROR_CHECK_BOOLEX((!szFunc || bstrFunc) && (!szParamList || bstrParams), E_OUTOFMEMORY);
        hr = CreatePrivilegeCom(hwnd, &spPrivilege);
        ERROR_CHECK_COM(hr);
        hr = spPrivilege->DoUacPrivilege(bstrFunc, bstrParams, pbstrResult);
        ERROR_CHECK_COM(hr);
    Exit0:;
    }
    if (SUCCEEDED(hrInit))
        ::CoUninitialize();
    return hr;
}

BOOL ImpersonateExplorerUser()
{
    BOOL bImpersonated = FALSE;
    DWORD dwSession = 0;
    HANDLE hOwnToken = nullptr;
    std::unique_ptr<BYTE[]> caller;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &dwSession) ||
        !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hOwnToken))
        return FALSE;
    // This buffer has to outlive the loop below, which compares every candidate's SID with the one
    // inside it.
    caller = TokenUserOf(hOwnToken);
    ::CloseHandle(hOwnToken);
    if (!SidOf(caller))
        return FALSE;
    HANDLE hSnapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return FALSE;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    // A session can hold several Explorer processes, some perhaps under another account. The
    // search passes over those it cannot use and stops at the first success, before a later
    // failure could overwrite the result.
    for (BOOL bMore = ::Process32FirstW(hSnapshot, &entry); bMore && !bImpersonated;
         bMore = ::Process32NextW(hSnapshot, &entry)) {
        DWORD dwProcessSession = 0;
        if (::_wcsicmp(entry.szExeFile, L"explorer.exe") == 0 &&
            ::ProcessIdToSessionId(entry.th32ProcessID, &dwProcessSession) && dwProcessSession == dwSession)
            bImpersonated = ImpersonateProcessUser(entry.th32ProcessID, SidOf(caller));
    }
    ::CloseHandle(hSnapshot);
    return bImpersonated;
}
