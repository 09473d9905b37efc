#include "pipemethods.h"

#include "calllog.h"
#include "engine.h"
#include "scenariofile.h"

namespace velta {

namespace {

constexpr wchar_t kMethodPrefix[] = L"/synccenter/";

typedef HRESULT (*MethodFn)(CZornaEngine& engine, CParamStream& request, CParamStream& reply, Json::Value& args);

const struct {
    const wchar_t* name;
    MethodFn answer;
} kMethods[] = {
    {L"userhaslogined",
     [](CZornaEngine& engine, CParamStream&, CParamStream& reply, Json::Value&) {
         reply.PushInt(engine.IsLoggedIn() ? 1 : 0);
         return S_OK;
     }},
    {L"openmain", [](CZornaEngine&, CParamStream&, CParamStream&, Json::Value&) { return S_OK; }},
    {L"DoCmdLineOption",
     [](CZornaEngine& engine, CParamStream& request, CParamStream&, Json::Value& args) {
         int nOne = 0;
         CString strOption;
         request.PopInt(nOne).PopString(strOption);
         args.append(nOne);
         args.append(outside::Utf8(strOption.GetString()));
         Json::Value call(Json::objectValue);
         call["call"] = "DoCmdLineOption";
         call["args"].append(outside::Utf8(strOption.GetString()));
         engine.QueueAppCall(call);
         return S_OK;
     }},
};

}  // namespace

HRESULT AnswerPipeMethod(CZornaEngine& engine, const std::wstring& strMethodPath, CParamStream& request,
                         CParamStream& reply, Json::Value& args)
{
    const std::wstring prefix = kMethodPrefix;
    if (strMethodPath.compare(0, prefix.size(), prefix) != 0)
        return E_NOTIMPL;
    const std::wstring name = strMethodPath.substr(prefix.size());
    for (const auto& method : kMethods) {
        if (name != method.name)
            continue;
        const Json::Value scripted =
            outside::MemberOf(outside::MemberOf(engine.Section("pipe"), "replies"), outside::Utf8(name).c_str());
        HRESULT hr = outside::ParseHr(outside::MemberOf(scripted, "hr"), S_OK);
        if (FAILED(hr))
            return hr;  // a scripted failure: no out values, nothing queued
        hr = method.answer(engine, request, reply, args);
        if (SUCCEEDED(hr))
            engine.QueueAppCalls(outside::MemberOf(scripted, "appCalls"));
        return hr;
    }
    return E_NOTIMPL;
}

}  // namespace velta
