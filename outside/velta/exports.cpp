// velta.dll stand-in: the engine library's exports. Each one is written to the call log (kind
// "export") and answered as the scenario file says (see scenarios/default.json).
#include "calllog.h"
#include "engine.h"

#include <type_traits>

using velta::CZornaEngine;

namespace {

// No exception leaves the library.
template <class Body>
HRESULT Guarded(const char* szName, Body body)
{
    // The handler covers the whole body, so anything thrown while the engine object is first built
    // or while a method runs becomes E_UNEXPECTED. An HRESULT the body returns, failures included,
    // passes through unchanged.
    try {
        return body();
    } catch (...) {
        Json::Value record(Json::objectValue);
        // A call that threw is logged as kind "error" under the export's name. The message is a
        // fixed text because catch (...) gives no exception object to describe.
        record["kind"] = "error";
        record["name"] = szName;
        record["message"] = "exception";
        outside::WriteCallLog(record);
        return E_UNEXPECTED;
    }
}

}  // namespace

extern "C" {

HRESULT __cdecl InitZorna(LPCWSTR szConfigPath, LPCWSTR szCmdLine, IShellAdapter** ppShellAdapter)
{
    // The lambda runs before Guarded returns, so it can capture the parameters by reference
    // without leaving them dangling.
    return Guarded("InitZorna",
                   [&] { return CZornaEngine::Instance().Init(szConfigPath, szCmdLine, ppShellAdapter); });
}

HRESULT __cdecl UnInitZorna()
{
    return Guarded("UnInitZorna", [] { return CZornaEngine::Instance().UnInit(); });
}

HRESULT __cdecl UpdateZorna()
{
    return Guarded("UpdateZorna", [] { return CZornaEngine::Instance().Update(); });
}

HRESULT __cdecl TryLogin(LPCWSTR szCmdLine)
{
    // The automatic login may call the application object on this same thread, so an exception
    // that comes back through the engine from such a call also ends in Guarded.
    return Guarded("TryLogin", [&] { return CZornaEngine::Instance().TryLogin(szCmdLine); });
}

HRESULT __cdecl EnvRebuildAfterUpdate(WCHAR cUpdateType)
{
    return Guarded("EnvRebuildAfterUpdate",
                   [&] { return CZornaEngine::Instance().EnvRebuildAfterUpdate(cUpdateType); });
}

HRESULT __cdecl ShowCrashReport()
{
    return Guarded("ShowCrashReport", [] { return CZornaEngine::Instance().ShowCrashReport(); });
}

HRESULT __cdecl PopupDisk(WCHAR chDrive)
{
    return Guarded("PopupDisk", [&] { return CZornaEngine::Instance().PopupDisk(chDrive); });
}

HRESULT __cdecl DoUacPrivilege(LPCWSTR szFunc, LPCWSTR szParamList, BSTR* pbstrResult)
{
    // Guarded does not touch pbstrResult: after an exception it holds whatever the engine had put
    // there, so the HRESULT has to be looked at first.
    return Guarded("DoUacPrivilege",
                   [&] { return CZornaEngine::Instance().DoUacPrivilege(szFunc, szParamList, pbstrResult); });
}

}  // extern "C"

// The exports have exactly the types the program looks them up as.
static_assert(std::is_same<decltype(&InitZorna), PFN_InitZorna>::value, "InitZorna");
// The compared types include the parameters and, where the platform distinguishes it, the calling
// convention. Change an export and its PFN_ type together, or the build stops here.
static_assert(std::is_same<decltype(&UnInitZorna), PFN_UnInitZorna>::value, "UnInitZorna");
static_assert(std::is_same<decltype(&UpdateZorna), PFN_UpdateZorna>::value, "UpdateZorna");
static_assert(std::is_same<decltype(&TryLogin), PFN_TryLogin>::value, "TryLogin");
static_assert(std::is_same<decltype(&EnvRebuildAfterUpdate), PFN_EnvRebuildAfterUpdate>::value, "EnvRebuildAfterUpdate");
static_assert(std::is_same<decltype(&ShowCrashReport), PFN_ShowCrashReport>::value, "ShowCrashReport");
static_assert(std::is_same<decltype(&PopupDisk), PFN_PopupDisk>::value, "PopupDisk");
static_assert(std::is_same<decltype(&DoUacPrivilege), PFN_DoUacPrivilege>::value, "DoUacPrivilege");
