/*
 * Makes a call described as JSON on the program's application object and records it in the call
 * log. RunAppCall looks the operation's name up in a table, and the entry's small function takes
 * its typed arguments from a CCallArgs, makes the call and adds any outputs to the record. The
 * record is written once the call has returned, together with its HRESULT. The two login
 * operations share RunLogin, which passes a successful result on to the engine. A call runs on the
 * thread of whoever asked for it.
 */
#include "appcalls.h"

#include "calllog.h"
#include "engine.h"
#include "scenario.h"
#include "scenariofile.h"

#include <deque>
#include <string>

namespace velta {

namespace {

// The arguments of one call, with storage for the texts that outlives the call.
class CCallArgs {
public:
    explicit CCallArgs(const Json::Value& args) : m_args(args) {}

    // A null or missing argument gives a null pointer, while "" gives a pointer to an empty text,
    // so a scenario can ask for either. The pointer stays good until this object is destroyed.
    LPCWSTR Text(Json::ArrayIndex i)
    {
        const Json::Value& v = At(i);
        if (v.isNull())
            return nullptr;
        m_texts.push_back(outside::Wide(outside::AsText(v)));
        return m_texts.back().c_str();
    }
    int Int(Json::ArrayIndex i) { return outside::AsInt(At(i), 0); }
    // An index past the end, or arguments that are not an array, read as null, so a scenario may
    // leave out trailing arguments: texts become null and ints 0. The shared null is static
    // because a reference to it is returned.
    const Json::Value& At(Json::ArrayIndex i) const
    {
        static const Json::Value s_null;
        return m_args.isArray() && i < m_args.size() ? m_args[i] : s_null;
    }

private:
    // Only a reference: the JSON arguments must outlive this object, as they do in RunAppCall.
    const Json::Value& m_args;
    std::deque<std::wstring> m_texts;  // a deque keeps the earlier texts in place
};

// The token and the key, which ApplyLoginResult also takes from the result, are left out, so this
// record does not show them.
Json::Value LoginResultJson(const LoginResult& result)
{
    Json::Value out(Json::objectValue);
    out["bCancelled"] = result.bCancelled;
    out["bSucceeded"] = result.bSucceeded;
    out["userName"] = outside::Utf8(FieldText(result.Result.Login.wszUserName));
    out["userId"] = outside::Utf8(FieldText(result.Result.Login.wszUserID));
    out["bindPath"] = outside::Utf8(FieldText(result.Result.Login.wszBindPath));
    out["bindType"] = outside::Utf8(FieldText(result.Result.Login.wszBindType));
    return out;
}

HRESULT RunLogin(IShellApp* p, CCallArgs& a, Json::Value& out, bool bWebDialog)
{
    LoginRequest request;
    // ShowWebDialog has the URL as argument 0 and the request as argument 1; ShowLoginWizard has
    // the request as argument 0.
    LoginRequestFromJson(a.At(bWebDialog ? 1 : 0), &request);
    LoginResult result;
    // Zeroed first, so a call that returns without filling it in reads as not succeeded, with
    // empty texts.
    std::memset(static_cast<void*>(&result), 0, sizeof(result));
    HRESULT hr = bWebDialog ? p->ShowWebDialog(a.Text(0), &request, &result) : p->ShowLoginWizard(&request, &result);
    out["result"] = LoginResultJson(result);
    // The flag in the result decides, not hr: the engine takes over the account even when the call
    // itself returned a failure.
    if (result.bSucceeded)
        CZornaEngine::Instance().ApplyLoginResult(result);
    return hr;
}

typedef HRESULT (*AppCallFn)(IShellApp* p, CCallArgs& a, Json::Value& out);

// Names are compared exactly, so an entry needs the spelling the scenarios use. In secretArgs, 1u
// << 1 is 2, with only bit 1 set, which hides the second argument.
const struct {
    const char* name;
    int pos;
    unsigned secretArgs;  // bit i: argument i is a secret and is not logged
    AppCallFn run;
} kAppCalls[] = {
    {"ExitApp", 1, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ExitApp(); }},
    {"ShowBalloon", 2, 0,
     [](IShellApp* p, CCallArgs& a, Json::Value& out) {
         int nWaitResult = 0;
         bool bWait = a.Int(5) != 0;
         // Without a wait the answer pointer is null and no "waitResult" is logged. Argument 4 is
         // cast to DWORD, so -1 arrives as 0xFFFFFFFF.
         HRESULT hr = p->ShowBalloon(a.Int(0), a.Text(1), a.Text(2), a.Text(3), static_cast<DWORD>(a.Int(4)),
                                     bWait ? &nWaitResult : nullptr, nullptr);
         if (bWait)
             out["waitResult"] = nWaitResult;
         return hr;
     }},
    {"OpenShareSettingDlg", 3, 1u << 1,
     [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->OpenShareSettingDlg(a.Text(0), a.Text(1), a.Text(2)); }},
    {"OpenPublinkDlg", 4, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->OpenPublinkDlg(a.Text(0), a.Int(1)); }},
    {"DoCmdLineOption", 5, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->DoCmdLineOption(a.Text(0)); }},
    {"ShowWebDialog", 6, 0, [](IShellApp* p, CCallArgs& a, Json::Value& out) { return RunLogin(p, a, out, true); }},
    {"ColseWebDialog", 7, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ColseWebDialog(); }},
    {"ReStartTimer30min", 8, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ReStartTimer30min(); }},
    {"SetTrayIconValue", 9, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->SetTrayIconValue(a.Int(0)); }},
    {"CheckMainWnd", 10, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->CheckMainWnd(nullptr); }},
    {"EnablePauseMenu", 11, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->EnablePauseMenu(a.Int(0)); }},
    {"PostMainWndNotify", 12, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->PostMainWndNotify(); }},
    {"ShowBindEmailDlg", 13, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ShowBindEmailDlg(); }},
    {"ShowAccountSetting", 14, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ShowAccountSetting(); }},
    {"OpenPath", 15, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->OpenPath(a.Text(0)); }},
    {"ForceShutDownAfterSync", 16, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ForceShutDownAfterSync(); }},
    {"CancelShutDown", 17, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->CancelShutDown(); }},
    {"GetShutDownAfterSync", 18, 0,
     [](IShellApp* p, CCallArgs&, Json::Value& out) {
         // Set beforehand, so the log shows 0 when the call fails without writing a value.
         int bShutDown = 0;
         HRESULT hr = p->GetShutDownAfterSync(&bShutDown);
         out["value"] = bShutDown;
         return hr;
     }},
    {"OpenHistoryVersDlg", 19, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->OpenHistoryVersDlg(a.Text(0)); }},
    {"RestartSync", 20, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->RestartSync(); }},
    {"CloseAllWindows", 21, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->CloseAllWindows(); }},
    {"StartUserServices", 22, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->StartUserServices(); }},
    {"ApplyRunWithSys", 23, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ApplyRunWithSys(); }},
    {"ShowCompressedFixDlg", 24, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->ShowCompressedFixDlg(a.Text(0)); }},
    {"ShowClearCacheDlg", 25, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->ShowClearCacheDlg(a.Text(0)); }},
    {"ShowCacheRemindDlg", 26, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->ShowCacheRemindDlg(a.Int(0)); }},
    {"ShowOptionDlg", 27, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->ShowOptionDlg(a.Int(0)); }},
    {"ShowRebindPathDlg", 28, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->ShowRebindPathDlg(a.Text(0)); }},
    {"ShowLoginWizard", 29, 0, [](IShellApp* p, CCallArgs& a, Json::Value& out) { return RunLogin(p, a, out, false); }},
    {"ShowSelectiveDlg", 30, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ShowSelectiveDlg(); }},
    {"Reserved1", 31, 0,
     [](IShellApp* p, CCallArgs&, Json::Value&) {
         p->Reserved1();
         return S_OK;
     }},
    {"DisablePauseButton", 32, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->DisablePauseButton(); }},
    {"EnablePauseButton", 33, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->EnablePauseButton(); }},
    {"ShowFirstGuide", 34, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->ShowFirstGuide(a.Int(0)); }},
    {"RefreshHistoryRecords", 35, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->RefreshHistoryRecords(a.Int(0)); }},
    {"AddRecentRecord", 36, 0,
     [](IShellApp* p, CCallArgs& a, Json::Value&) {
         RecentSyncRecord record;
         RecentSyncRecordFromJson(a.At(0), &record);
         return p->AddRecentRecord(&record);
     }},
    {"SetExplorerInfo", 37, 0,
     [](IShellApp* p, CCallArgs& a, Json::Value&) {
         ExplorerInfo info;
         ExplorerInfoFromJson(a.At(0), &info);
         return p->SetExplorerInfo(info);
     }},
    {"OpenRecycleBin", 38, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->OpenRecycleBin(); }},
    {"ShowChooseDlg", 39, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->ShowChooseDlg(); }},
    {"AskKeepSharedFiles", 40, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->AskKeepSharedFiles(a.Text(0)); }},
    {"ShowMessageDlg", 41, 0,
     [](IShellApp* p, CCallArgs& a, Json::Value&) {
         return p->ShowMessageDlg(a.Text(0), a.Text(1), a.Text(2), a.Int(3), a.Int(4));
     }},
    {"SetTrayIconFlag", 42, 0, [](IShellApp* p, CCallArgs& a, Json::Value&) { return p->SetTrayIconFlag(a.Int(0)); }},
    {"Reserved2", 43, 0, [](IShellApp* p, CCallArgs&, Json::Value&) { return p->Reserved2(); }},
};

void LogError(const std::string& name, const std::string& message)
{
    Json::Value record(Json::objectValue);
    record["kind"] = "error";
    record["name"] = name;
    record["message"] = message;
    outside::WriteCallLog(std::move(record));
}

}  // namespace

HRESULT RunAppCall(IShellApp* pShellApp, const Json::Value& call)
{
    const std::string name = outside::AsText(outside::MemberOf(call, "call"));
    const Json::Value& args = outside::MemberOf(call, "args");
    for (const auto& entry : kAppCalls) {
        if (name != entry.name)
            continue;
        // Checked only after the name is found, so a misspelt name gives E_INVALIDARG even when
        // there is no application object.
        if (!pShellApp) {
            LogError(name, "no application object to call");
            return E_FAIL;
        }
        Json::Value record(Json::objectValue);
        record["kind"] = "app";
        record["pos"] = entry.pos;
        record["name"] = name;
        // A copy, because the masking below must not reach the arguments that the call itself
        // gets. Arguments that are not an array are logged as an empty one.
        Json::Value logged = args.isArray() ? args : Json::Value(Json::arrayValue);
        // With the mask 2 of OpenShareSettingDlg, i = 0 gives 2 & 1 = 0 and i = 2 gives 2 & 4 = 0,
        // so both stay; i = 1 gives 2 & 2 = 2 and is replaced.
        for (Json::ArrayIndex i = 0; i < logged.size(); ++i)
            if (entry.secretArgs & (1u << i))
                logged[i] = "<secret>";
        record["args"] = logged;
        // Holds the texts that the call gets pointers to, so it has to live until run has
        // returned.
        CCallArgs callArgs(args);
        // Records written while the call runs come before this one in the log. If the call throws,
        // no "app" record is written, and RunAppCallsNow logs the exception instead.
        HRESULT hr = entry.run(pShellApp, callArgs, record);
        record["hr"] = outside::HrText(hr);
        outside::WriteCallLog(std::move(record));
        return hr;
    }
    LogError(name, "no such operation of the application object");
    return E_INVALIDARG;
}

}  // namespace velta
