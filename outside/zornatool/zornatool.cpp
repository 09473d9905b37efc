// zornatool.dll stand-in: the six functions the program calls. Each call is written to the call
// log (kind "tool"); the answers come from the "tool" object of the scenario file:
//   "tool": {"run": 0, "canSyncIEFavorite": true, "canSyncMsnMessage": true,
//            "syncIEFavorite": 0, "syncMsnMessage": 0}
// (the values shown are the defaults). The scenario is read at every call, so a test can change
// it between calls. The photo album classes are in photoalbums.cpp.
#include "zornahelper/zornatool.h"

#include "calllog.h"
#include "scenariofile.h"

namespace {

Json::Value ToolScenario()
{
    return outside::ScenarioMember("tool");
}

Json::Value Args(bool value)
{
    Json::Value args(Json::arrayValue);
    args.append(value);
    return args;
}

// Results are logged with the call, so a test sees what the program was told.
template <class T>
T Logged(const char* name, Json::Value args, T result)
{
    Json::Value record(Json::objectValue);
    record["kind"] = "tool";
    record["name"] = name;
    record["args"] = std::move(args);
    record["result"] = result;
    outside::WriteCallLog(record);
    return result;
}

}  // namespace

ZORNATOOL_API int __cdecl zOrnaTool_Run()
{
    return Logged("zOrnaTool_Run", Json::Value(Json::arrayValue), outside::IntOf(ToolScenario(), "run", 0));
}

ZORNATOOL_API void __cdecl zOrnaTool_Exit()
{
    outside::LogCall("tool", -1, "zOrnaTool_Exit", Json::Value());
}

ZORNATOOL_API bool __cdecl zOrnaTool_CanSyncIEFavorite()
{
    return Logged("zOrnaTool_CanSyncIEFavorite", Json::Value(Json::arrayValue),
                  outside::BoolOf(ToolScenario(), "canSyncIEFavorite", true));
}

ZORNATOOL_API bool __cdecl zOrnaTool_CanSyncMsnMessage()
{
    return Logged("zOrnaTool_CanSyncMsnMessage", Json::Value(Json::arrayValue),
                  outside::BoolOf(ToolScenario(), "canSyncMsnMessage", true));
}

ZORNATOOL_API int __cdecl zOrnaTool_SyncIEFavorite(bool bOn)
{
    return Logged("zOrnaTool_SyncIEFavorite", Args(bOn), outside::IntOf(ToolScenario(), "syncIEFavorite", 0));
}

ZORNATOOL_API int __cdecl zOrnaTool_SyncMsnMessage(bool bOn)
{
    return Logged("zOrnaTool_SyncMsnMessage", Args(bOn), outside::IntOf(ToolScenario(), "syncMsnMessage", 0));
}
