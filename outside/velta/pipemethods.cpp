/*
 * Answers one pipe request by looking up the method's name in a fixed table and running its
 * function, which pops values from the request and pushes the out values to the reply. The answers
 * come from the engine's login state and from copies of scenario sections, so nothing is kept here
 * between requests. What a method reads is also appended to the caller's log arguments. The
 * scenario can make a method fail before it runs, or have calls on the application object queued
 * after it succeeds.
 */
#include "pipemethods.h"

#include "calllog.h"
#include "engine.h"
#include "scenariofile.h"

#include <cwctype>
#include <vector>

namespace velta {

namespace {

constexpr wchar_t kMethodPrefix[] = L"/synccenter/";
// The answer of "queryinfoforsharefile" when the path's entry sets no "hr", which includes a path
// without an entry.
constexpr HRESULT kNotOnServer = static_cast<HRESULT>(0x80048001);

// A plain function pointer: the table's lambdas must capture nothing, and get the engine as a
// parameter instead.
typedef HRESULT (*MethodFn)(CZornaEngine& engine, CParamStream& request, CParamStream& reply, Json::Value& args);

// Pops the int32 1 and the strings of an extension's request into the call log's arguments; the
// strings are returned.
std::vector<std::wstring> PopStrings(CParamStream& request, Json::Value& args, int nStrings)
{
    // The leading integer is logged but not checked. Each value is logged as soon as it is popped,
    // so if a later pop throws, the log still shows what was read before it.
    int nOne = 0;
    request.PopInt(nOne);
    args.append(nOne);
    std::vector<std::wstring> strings;
    for (int i = 0; i < nStrings; ++i) {
        CString strValue;
        request.PopString(strValue);
        strings.push_back(strValue.GetString());
        args.append(outside::Utf8(strValue.GetString()));
    }
    return strings;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& ch : text)
        ch = static_cast<wchar_t>(towlower(ch));
    return text;
}

// The scenario's entry for a path relative to the sync folder (compared without case), else "*".
const Json::Value& EntryForPath(const Json::Value& table, const std::wstring& path)
{
    // A table that is not an object has no names to try. The result refers into the table, so the
    // caller must keep the table alive while using it.
    for (const std::string& name : table.isObject() ? table.getMemberNames() : std::vector<std::string>()) {
        if (Lower(outside::Wide(name)) == Lower(path))
            return table[name];
    }
    return outside::MemberOf(table, "*");
}

// "filtered" lists excluded folders: the path is one of them or lies below one.
bool IsFiltered(const Json::Value& filtered, const std::wstring& path)
{
    const std::wstring lower = Lower(path);
    for (const Json::Value& entry : filtered.isArray() ? filtered : Json::Value(Json::arrayValue)) {
        std::wstring folder = Lower(outside::Wide(outside::AsText(entry)));
        // An empty folder would match the empty path and any path that starts with a backslash.
        if (folder.empty())
            continue;
        // The backslash is part of the comparison so that only whole folder names match: "docs"
        // covers "docs" and "docs\a.txt" but not "docs2". Entries are therefore written without a
        // trailing backslash.
        if (lower == folder || lower.compare(0, folder.size() + 1, folder + L"\\") == 0)
            return true;
    }
    return false;
}

// A method of the extension that only asks for something to be done: its strings are logged.
template <int nStrings>
HRESULT Request(CZornaEngine&, CParamStream& request, CParamStream&, Json::Value& args)
{
    // With no strings to read, not even the leading integer is popped, so an empty request is
    // accepted.
    if (nStrings > 0)
        PopStrings(request, args, nStrings);
    return S_OK;
}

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
         // Only queued here: the success returned to the client says nothing about how the
         // application object's call ends.
         Json::Value call(Json::objectValue);
         call["call"] = "DoCmdLineOption";
         call["args"].append(outside::Utf8(strOption.GetString()));
         engine.QueueAppCall(call);
         return S_OK;
     }},
    // The Explorer extension's methods; what they answer comes from the "pipe" section.
    {L"queryfilestate",
     [](CZornaEngine& engine, CParamStream& request, CParamStream& reply, Json::Value& args) {
         const auto strings = PopStrings(request, args, 1);
         const Json::Value pipe = engine.Section("pipe");  // (a copy: entries refer into it)
         // The path falls back to the "*" entry. With neither, the answer is S_FALSE and an empty
         // reply, which still counts as success for the queued calls.
         const Json::Value& entry = EntryForPath(outside::MemberOf(pipe, "fileStates"), strings[0]);
         if (entry.isNull())
             return S_FALSE;  // a path the engine does not know
         reply.PushInt(outside::AsInt(entry, 0));
         return S_OK;
     }},
    {L"isfilterpath",
     [](CZornaEngine& engine, CParamStream& request, CParamStream& reply, Json::Value& args) {
         const auto strings = PopStrings(request, args, 1);
         const Json::Value pipe = engine.Section("pipe");
         reply.PushInt(IsFiltered(outside::MemberOf(pipe, "filtered"), strings[0]) ? 1 : 0);
         return S_OK;
     }},
    {L"queryinfoforsharefile",
     [](CZornaEngine& engine, CParamStream& request, CParamStream& reply, Json::Value& args) {
         const auto strings = PopStrings(request, args, 1);
         const Json::Value pipe = engine.Section("pipe");
         const Json::Value& entry = EntryForPath(outside::MemberOf(pipe, "shares"), strings[0]);
         const HRESULT hr = outside::ParseHr(outside::MemberOf(entry, "hr"), kNotOnServer);
         // Two failure codes also fill the reply, so a client has to read it for them as well. The
         // flag tells whether sid, email and fileId follow, in that order: an entry with
         // 0x80049003 and no "fileId" pushes just 0. For other codes the reply stays empty.
         if (hr == S_OK || hr == static_cast<HRESULT>(0x80049003) || hr == static_cast<HRESULT>(0x80049006)) {
             const bool bInfo = outside::MemberOf(entry, "fileId").isString();
             reply.PushInt(bInfo ? 1 : 0);
             if (bInfo) {
                 reply.PushString(outside::TextOf(entry, "sid").c_str());
                 reply.PushString(outside::TextOf(entry, "email").c_str());
                 reply.PushString(outside::TextOf(entry, "fileId").c_str());
             }
         }
         return hr;
     }},
    {L"getuserspaceinfo",
     [](CZornaEngine& engine, CParamStream&, CParamStream& reply, Json::Value&) {
         // The same figures as the adapter's GetSpaceInfo.
         const Json::Value replies = engine.Section("replies");
         const Json::Value& space = outside::MemberOf(replies, "GetSpaceInfo");
         // Both figures go out as strings, total before used, with "0" for a missing one.
         reply.PushString(outside::TextOf(space, "total", L"0").c_str());
         reply.PushString(outside::TextOf(space, "used", L"0").c_str());
         return S_OK;
     }},
    {L"snapshotsync", Request<1>},
    {L"prioritytask", Request<1>},
    {L"showhistorydlg", Request<1>},
    {L"sharefilesetting", Request<3>},
    {L"exitshare", Request<1>},
    {L"puboutlink", Request<1>},
    {L"popupdisk", Request<0>},
    {L"synchelper", Request<0>},
    {L"finddelfile", Request<0>},
};

}  // namespace

HRESULT AnswerPipeMethod(CZornaEngine& engine, const std::wstring& strMethodPath, CParamStream& request,
                         CParamStream& reply, Json::Value& args)
{
    const std::wstring prefix = kMethodPrefix;
    // A path shorter than the prefix compares unequal too, so the substr below cannot start past
    // its end.
    if (strMethodPath.compare(0, prefix.size(), prefix) != 0)
        return E_NOTIMPL;
    const std::wstring name = strMethodPath.substr(prefix.size());
    for (const auto& method : kMethods) {
        // Names match by exact case, unlike the paths inside requests: "/synccenter/openmain" is
        // found, "/synccenter/OpenMain" ends in E_NOTIMPL.
        if (name != method.name)
            continue;
        // Held by value because Section returns a temporary that is gone after this statement; a
        // reference into it would dangle.
        const Json::Value scripted =
            outside::MemberOf(outside::MemberOf(engine.Section("pipe"), "replies"), outside::Utf8(name).c_str());
        // Only a failing "hr" takes effect, and it returns before the request is read, so no
        // arguments are logged. Any success code is replaced by the method's own result.
        HRESULT hr = outside::ParseHr(outside::MemberOf(scripted, "hr"), S_OK);
        if (FAILED(hr))
            return hr;  // a scripted failure: no out values, nothing queued
        hr = method.answer(engine, request, reply, args);
        // Queued after the method has run, hence behind the call that "DoCmdLineOption" queues
        // itself. A method that fails or throws queues none of these.
        if (SUCCEEDED(hr))
            engine.QueueAppCalls(outside::MemberOf(scripted, "appCalls"));
        return hr;
    }
    return E_NOTIMPL;
}

}  // namespace velta
