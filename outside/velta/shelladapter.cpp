/*
 * Answers the program's calls on the shell adapter from the scenario. Nearly every method builds a
 * CCall, which fetches the reply, begins the log line and may hold the call; the method then
 * checks its arguments, fills the out parameters if the result allows it, and ends through Done or
 * DoneInt. When the CCall goes out of scope, the line is logged and, after a success, the reply's
 * timeline and application calls go to the engine. Account, settings, filter list and state live
 * in the CZornaEngine that the methods share, so what a setter stores there a later getter can
 * answer.
 */
#include "shelladapter.h"

#include "calllog.h"
#include "engine.h"
#include "hmacsha1.h"
#include "recordtables.h"
#include "replyflow.h"
#include "replyhold.h"
#include "scenario.h"
#include "scenariofile.h"

#include <algorithm>
#include <ctime>
#include <initializer_list>

namespace velta {

using outside::MemberOf;

namespace {

// The results for a password that PasswordAccepted refuses, for the disk calls and for Login. Both
// have the top bit set, so SUCCEEDED is false for them and the CCall starts no follow-ups.
constexpr HRESULT kWrongDiskPassword = static_cast<HRESULT>(0x80000016);
constexpr HRESULT kLoginPasswordError = static_cast<HRESULT>(0x8004103C);

// Arguments as the call log writes them.
Json::Value T(LPCWSTR text) { return outside::TextArg(text); }
Json::Value T(const CString& text) { return outside::Utf8(text.GetString()); }
// Passwords, keys and tokens: only whether one was given.
Json::Value Secret(LPCWSTR text) { return text ? Json::Value("<secret>") : Json::Value(Json::nullValue); }
// Out pointers and callbacks: whether one was given.
Json::Value Given(const void* p) { return p != nullptr; }
// A function pointer does not convert to const void*, so callbacks need this overload.
Json::Value Given(AdapterCallback pfn) { return pfn != nullptr; }
// Context pointers: their value, so a test can see its own context passed on.
Json::Value Ctx(const void* p) { return static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(p)); }

// A null out pointer is allowed and drops the text. Otherwise the caller gets a new BSTR to free
// with SysFreeString; what *pbstr held before is overwritten without being freed. The length is
// passed along, so an empty text still gives a real, empty BSTR.
void PutBstr(BSTR* pbstr, const std::wstring& text)
{
    if (pbstr)
        *pbstr = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
}

// A null out pointer is allowed here too. The CString copies the text, so it does not depend on
// the reply that the text came from.
void PutString(CString* pstr, const std::wstring& text)
{
    if (pstr)
        *pstr = text.c_str();
}

// Works on its own copy, so the caller's text stays as it was. GetUserNameByBindPath lowers both
// sides of a comparison with it to ignore case.
std::wstring Lower(std::wstring text)
{
    CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// One adapter call: the reply of the scenario for it, and its line in the call log, written when
// the call ends (with its result). Calls on the application object that the reply lists under
// "appCalls" are queued for the engine's worker after a call that did not fail, and the timeline
// entries it lists under "timeline" replace what is left of the engine's own.
class CCall {
public:
    // Copies the reply once, so all lookups during the call read the same answer, and logs the
    // arguments in the order given. The hold comes last: while a test keeps the call waiting here,
    // the method has not yet written an out value or changed the engine.
    CCall(CZornaEngine& engine, int nPos, const char* szName, std::initializer_list<Json::Value> args)
        : m_engine(engine), m_reply(engine.Reply(szName)), m_record(Json::objectValue)
    {
        m_record["kind"] = "adapter";
        m_record["pos"] = nPos;
        m_record["name"] = szName;
        Json::Value& logged = m_record["args"] = Json::Value(Json::arrayValue);
        for (const Json::Value& arg : args)
            logged.append(arg);
        HoldUntilReleased(szName, m_reply);
    }
    CCall(const CCall&) = delete;
    CCall& operator=(const CCall&) = delete;
    // Runs after the method's return value is fixed, so the line holds the result that Done or
    // DoneInt noted. The line is written before the follow-ups are handed over, so it is out
    // before the engine can act on them.
    ~CCall()
    {
        outside::WriteCallLog(std::move(m_record));
        // The flag starts as false, so a path that returned without Done or DoneInt would log no
        // result and start no follow-ups.
        if (m_bSucceeded) {
            m_engine.ContinueTimeline(MemberOf(m_reply, "timeline"));
            m_engine.QueueAppCalls(MemberOf(m_reply, "appCalls"));
        }
    }

    const Json::Value& Reply() const { return m_reply; }
    // The default stands in for a reply without an "hr". CheckAwardNotice is the one caller that
    // passes something other than S_OK.
    HRESULT ReplyHr(HRESULT hrDefault = S_OK) const { return outside::ParseHr(MemberOf(m_reply, "hr"), hrDefault); }
    int ReplyInt(const char* szName, int nDefault) const { return outside::IntOf(m_reply, szName, nDefault); }
    std::wstring ReplyText(const char* szName, const wchar_t* szDefault = L"") const
    {
        return outside::TextOf(m_reply, szName, szDefault);
    }
    // A list given as an array (joined with the separator) or as one text.
    std::wstring ReplyList(const char* szName, wchar_t chSeparator) const
    {
        return outside::JoinList(MemberOf(m_reply, szName), chSeparator);
    }

    // Adds a member to the log line. The names "kind", "pos", "name", "args", "hr" and "result"
    // are taken by the record itself; using one of them would overwrite it or be overwritten.
    void Note(const char* szName, Json::Value value) { m_record[szName] = std::move(value); }
    // Ends a method that returns an HRESULT and passes the code through, so it can stand in the
    // return statement. S_FALSE is a success code, so its follow-ups are started as well.
    HRESULT Done(HRESULT hr)
    {
        m_record["hr"] = outside::HrText(hr);
        m_bSucceeded = SUCCEEDED(hr);
        return hr;
    }
    // Ends a method that returns a number or a BOOL. Such a result cannot express a failure, so
    // the follow-ups run even after 0 or FALSE.
    int DoneInt(int nResult)
    {
        m_record["result"] = nResult;
        m_bSucceeded = true;
        return nResult;
    }

private:
    CZornaEngine& m_engine;
    const Json::Value m_reply;
    Json::Value m_record;
    bool m_bSucceeded = false;
};

// A callback answering a failure makes the engine abort the operation.
HRESULT AskCallback(AdapterCallback pfnCallback, LPVOID pContext)
{
    if (!pfnCallback)
        return S_OK;
    // Whatever failure code the callback gives, the program sees E_ABORT.
    return SUCCEEDED(pfnCallback(pContext, 0, 0, 0, 0, 0)) ? S_OK : E_ABORT;
}

// Operations that run with a callback: the callback is asked first, then the reply answers with
// its result and the text of `szKey` in the out BSTR.
HRESULT AnswerAfterCallback(CCall& call, AdapterCallback pfnCallback, LPVOID pContext, BSTR* pbstrOut,
                            const char* szKey)
{
    // A refusal by the callback settles the call: the reply's own result is not read, and the out
    // BSTR is left unwritten, as it is when the reply itself fails.
    HRESULT hr = AskCallback(pfnCallback, pContext);
    if (SUCCEEDED(hr))
        hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutBstr(pbstrOut, call.ReplyText(szKey));
    return call.Done(hr);
}

// Operations whose only answer is their result.
HRESULT AnswerHr(CCall& call) { return call.Done(call.ReplyHr()); }

// Operations that answer one text of the reply in a string object.
HRESULT AnswerString(CCall& call, CString* pstrOut, const char* szKey)
{
    // On a failure the caller's string object keeps what it held.
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutString(pstrOut, call.ReplyText(szKey));
    return call.Done(hr);
}

}  // namespace

CShellAdapter::CShellAdapter(CZornaEngine& engine) : m_engine(engine) {}

// The flags and counts the engine keeps for the program: a setter stores the value once its reply
// allows it, a getter answers it.
HRESULT CShellAdapter::SetSettingCall(int nPos, const char* szName, const char* szSetting, int nValue)
{
    // A setter that the reply refuses leaves the stored value alone, so the matching getter goes
    // on answering the old one.
    CCall call(m_engine, nPos, szName, {nValue});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        m_engine.SetSetting(szSetting, nValue);
    return call.Done(hr);
}

int CShellAdapter::GetSettingCall(int nPos, const char* szName, const char* szSetting)
{
    CCall call(m_engine, nPos, szName, {});
    // The number comes from the engine, not from the reply. The reply can still hold the call or
    // start follow-ups.
    return call.DoneInt(m_engine.GetSetting(szSetting));
}

HRESULT CShellAdapter::PublinkWithPassword(int nPos, const char* szName, LPCWSTR szPath, LPCWSTR szPassword,
                                           BSTR* pbstrValue, BSTR* pbstrResult)
{
    // Serves the file and the folder variant. They pass different names, so a scenario can answer
    // each with its own reply. The password is logged as given or not given, and is not compared
    // with anything.
    CCall call(m_engine, nPos, szName, {T(szPath), Secret(szPassword), Given(pbstrValue), Given(pbstrResult)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        PutBstr(pbstrValue, call.ReplyText("value"));
        PutBstr(pbstrResult, call.ReplyText("result"));
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Only IUnknown is answered, so a query for any other interface fails. *ppv was cleared first
    // because COM callers expect a null pointer together with a failure.
    if (!IsEqualIID(riid, IID_IUnknown))
        return E_NOINTERFACE;
    *ppv = static_cast<IUnknown*>(this);
    // This reference belongs to the caller, who gives it back with Release.
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CShellAdapter::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

ULONG STDMETHODCALLTYPE CShellAdapter::Release()
{
    // The decision uses the returned count and not m_cRef: another thread may change the member in
    // between, and after the delete it no longer exists.
    LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0)
        delete this;
    return static_cast<ULONG>(cRef);
}

// The whole of a method without out values: the call is logged and the reply's result returned.
// Engine state changes only through the follow-ups that the reply lists.
HRESULT CShellAdapter::Answer(int nPos, const char* szName, std::initializer_list<Json::Value> args)
{
    CCall call(m_engine, nPos, szName, args);
    return AnswerHr(call);
}

HRESULT CShellAdapter::Reserved(int nPos)
{
    // The reserved positions share one reply name, so "pos" tells them apart in the log. The
    // reply's "hr" is not read, and since E_NOTIMPL is a failure, no follow-ups start.
    CCall call(m_engine, nPos, "Reserved", {});
    return call.Done(E_NOTIMPL);
}

// ---- Account and state ----------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::Login(LPCWSTR szUserName, LPCWSTR szPassword, LoginResult* pResult)
{
    CCall call(m_engine, 3, "Login", {T(szUserName), Secret(szPassword), Given(pResult)});
    // Checked before the reply's result, so a wrong password gives this error even when the reply
    // names another one.
    if (!PasswordAccepted(call.Reply(), szPassword))
        return call.Done(kLoginPasswordError);
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        // Works on a copy of the engine's account. If "accounts" knows the user name, that entry
        // is laid over the copy; otherwise just the name is replaced, and id, token, key and paths
        // remain those of the engine's account. A null user name leaves the copy as it is.
        Account account = m_engine.GetAccount();
        if (szUserName && !AccountOfUserName(m_engine.Section("accounts"), szUserName, &account))
            account.userName = szUserName;
        if (pResult) {
            LoginResult result;
            // The record is cleared as a whole, so members that are not set below reach the
            // program as zero and not as stack contents.
            std::memset(static_cast<void*>(&result), 0, sizeof(result));
            result.bSucceeded = 1;
            auto& login = result.Result.Login;
            CopyText(login.wszUserName, account.userName);
            CopyText(login.wszUserID, account.userId);
            CopyText(login.wszToken, account.token);
            CopyText(login.wszKey, account.key);
            CopyText(login.wszBindPath, account.bindPath);
            CopyText(login.wszDiskImagePath, account.diskImagePath);
            // An account with a disk image is reported as "v", one without as "f". A user name
            // found in "accounts" gives "f", because AccountOfUserName clears the image path.
            CopyText(login.wszBindType, account.diskImagePath.empty() ? L"f" : L"v");
            CopyText(login.wszEmail, account.email);
            CopyText(login.wszEmailStatus, call.ReplyText("emailStatus"));
            *pResult = result;
            // The engine is given the same record as the caller, so both work from one set of
            // account values.
            m_engine.ApplyLoginResult(result);
        } else {
            // Without a result record the engine only learns that a login took place; the account
            // worked out above is dropped.
            m_engine.SetLoggedIn(true);
        }
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip)
{
    // Both flags are just logged. After a success the engine counts as logged out, and GetUserInfo
    // then answers empty texts unless the scenario's "tokens" know the engine's token.
    CCall call(m_engine, 4, "UnBind", {bShowLoginPage, bOnlyShowToolTip});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        m_engine.SetLoggedIn(false);
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetCurState(ZornaState* pZornaState)
{
    CCall call(m_engine, 5, "GetCurState", {Given(pZornaState)});
    if (!pZornaState)
        return call.Done(E_POINTER);
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        // The engine is asked for a state only when the reply succeeds. Its name goes into the log
        // line, so a test can follow which state the program was told at each call.
        m_engine.NextState(pZornaState);
        call.Note("state", StateTypeName(pZornaState->eType));
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetCurState(const ZornaState* pZornaState, BOOL bForce)
{
    // The state is read for the log before the null check below, hence the condition here. A null
    // state is logged as null. bForce is logged and has no other effect.
    CCall call(m_engine, 6, "SetCurState",
               {pZornaState ? Json::Value(StateTypeName(pZornaState->eType)) : Json::Value(), bForce});
    if (!pZornaState)
        return call.Done(E_POINTER);
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        m_engine.ImposeState(*pZornaState);
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetUserInfo(BSTR* pbstrUserName, BSTR* pbstrToken, BSTR* pbstrUserId,
                                                     BSTR* pbstrKey)
{
    CCall call(m_engine, 9, "GetUserInfo", {Given(pbstrUserName), Given(pbstrToken), Given(pbstrUserId), Given(pbstrKey)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        // Before a login the engine knows no account (empty texts), unless it holds a token whose
        // account the scenario names.
        Account account = m_engine.IsLoggedIn() ? m_engine.GetAccount() : Account();
        // Starts from the engine's account because AccountOfToken looks up the token it finds
        // there. A match replaces id, name and key, and it wins whether or not a login took place.
        Account given = m_engine.GetAccount();
        if (AccountOfToken(m_engine.Section("tokens"), &given))
            account = given;
        PutBstr(pbstrUserName, account.userName);
        PutBstr(pbstrToken, account.token);
        PutBstr(pbstrUserId, account.userId);
        PutBstr(pbstrKey, account.key);
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetCachePath(BSTR* pbstrCachePath)
{
    CCall call(m_engine, 10, "GetCachePath", {Given(pbstrCachePath)});
    HRESULT hr = call.ReplyHr();
    // The path comes from the engine's account; the reply just decides whether the call succeeds.
    // GetBindPath and GetToken work the same way.
    if (SUCCEEDED(hr))
        PutBstr(pbstrCachePath, m_engine.GetAccount().cachePath);
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetSpaceInfo(BSTR* pbstrTotalSapce, BSTR* pbstrUsedSpace)
{
    CCall call(m_engine, 11, "GetSpaceInfo", {Given(pbstrTotalSapce), Given(pbstrUsedSpace)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        PutBstr(pbstrTotalSapce, call.ReplyText("total"));
        PutBstr(pbstrUsedSpace, call.ReplyText("used"));
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetBindPath(BSTR* bstrPath)
{
    CCall call(m_engine, 15, "GetBindPath", {Given(bstrPath)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutBstr(bstrPath, m_engine.GetAccount().bindPath);
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetShellApp(IShellApp* pShellApp)
{
    CCall call(m_engine, 17, "SetShellApp", {Given(pShellApp)});
    HRESULT hr = call.ReplyHr();
    // The engine's own result replaces the reply's, so a failure there reaches the program and
    // stops the follow-ups. After a success the object is set before the destructor queues
    // application calls that need it.
    if (SUCCEEDED(hr))
        hr = m_engine.SetShellApp(pShellApp);
    return call.Done(hr);
}

BOOL STDMETHODCALLTYPE CShellAdapter::IsLogined()
{
    CCall call(m_engine, 44, "IsLogined", {});
    // Answered from the engine's login flag; a "result" in the reply is not read.
    return call.DoneInt(m_engine.IsLoggedIn() ? TRUE : FALSE);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetToken(CString* pstrToken)
{
    CCall call(m_engine, 45, "GetToken", {Given(pstrToken)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutString(pstrToken, m_engine.GetAccount().token);
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetToken(LPCWSTR szToken)
{
    CCall call(m_engine, 46, "SetToken", {Secret(szToken)});
    // A null token is an error whatever the reply says, while an empty one is passed on to the
    // engine.
    if (!szToken)
        return call.Done(E_POINTER);
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        m_engine.SetToken(szToken);
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::StartLogin(int nValue, int nPage)
{
    return Answer(47, "StartLogin", {nValue, nPage});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetMainWnd(HWND hMainWnd)
{
    // The handle is logged by its value, so a test can compare it with its own window.
    CCall call(m_engine, 49, "SetMainWnd", {Ctx(hMainWnd)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        m_engine.SetMainWnd(hMainWnd);
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetUserEmail(LPCWSTR szEmail)
{
    CCall call(m_engine, 91, "SetUserEmail", {T(szEmail)});
    HRESULT hr = call.ReplyHr();
    // A null address is stored as an empty text.
    if (SUCCEEDED(hr))
        m_engine.SetEmail(szEmail ? szEmail : L"");
    return call.Done(hr);
}

BOOL STDMETHODCALLTYPE CShellAdapter::GetBindPathByUserId(LPCWSTR szUserId, BSTR* pbstrPath)
{
    CCall call(m_engine, 67, "GetBindPathByUserId", {T(szUserId), Given(pbstrPath)});
    Account account = m_engine.GetAccount();
    // The id is compared exactly, with case. An account without a bind path does not match, so
    // TRUE from this branch comes with a path that is not empty.
    if (szUserId && account.userId == szUserId && !account.bindPath.empty()) {
        PutBstr(pbstrPath, account.bindPath);
        return call.DoneInt(TRUE);
    }
    // For other ids the reply decides, with FALSE as the default. This branch answers the result
    // alone and leaves *pbstrPath unwritten.
    return call.DoneInt(call.ReplyInt("result", FALSE));
}

BOOL STDMETHODCALLTYPE CShellAdapter::GetUserNameByBindPath(LPCWSTR szPath, BSTR* pbstrUserName)
{
    CCall call(m_engine, 74, "GetUserNameByBindPath", {T(szPath), Given(pbstrUserName)});
    Account account = m_engine.GetAccount();
    // Whole paths are compared without regard to case: "C:\Data" matches "c:\data", but neither
    // "C:\Data\" nor a folder below it. The engine's own account is tried before the scenario's
    // others.
    if (szPath && !account.bindPath.empty() && Lower(szPath) == Lower(account.bindPath)) {
        PutBstr(pbstrUserName, account.userName);
        return call.DoneInt(TRUE);
    }
    // The other accounts bound on this computer.
    const Json::Value accounts = m_engine.Section("accounts");
    // The member names of "accounts" are the user names. getMemberNames fails on a value that is
    // not an object, so an empty list stands in for one and the loop does nothing. The first
    // account with the path wins.
    for (const std::string& strName : accounts.isObject() ? accounts.getMemberNames() : std::vector<std::string>()) {
        const std::wstring strBound = outside::TextOf(accounts[strName], "bindPath");
        if (szPath && !strBound.empty() && Lower(szPath) == Lower(strBound)) {
            PutBstr(pbstrUserName, outside::Wide(strName));
            return call.DoneInt(TRUE);
        }
    }
    return call.DoneInt(call.ReplyInt("result", FALSE));
}

// ---- Sync -------------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::SnapshotSync(BOOL bNeedFullSyncRemote)
{
    return Answer(7, "SnapshotSync", {bNeedFullSyncRemote});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::PrioritySync(LPCWSTR szRealPath)
{
    return Answer(8, "PrioritySync", {T(szRealPath)});
}

BOOL STDMETHODCALLTYPE CShellAdapter::IsAllFileSynced()
{
    CCall call(m_engine, 25, "IsAllFileSynced", {});
    // TRUE by default, so a scenario that says nothing reports everything as synced. IsFileSynced
    // and CanShare use the same default.
    return call.DoneInt(call.ReplyInt("result", TRUE));
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetFileId(CString strPath, LPVOID pReserved, CString* pstrFileId)
{
    CCall call(m_engine, 26, "GetFileId", {T(strPath), Given(pReserved), Given(pstrFileId)});
    return AnswerString(call, pstrFileId, "value");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetBalloonNotice(BOOL* pbShow, CString* pstrText)
{
    CCall call(m_engine, 27, "GetBalloonNotice", {Given(pbShow), Given(pstrText)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        // PutString checks its pointer itself; the plain BOOL needs a check here. The program may
        // therefore ask for just one of the two values.
        if (pbShow)
            *pbShow = call.ReplyInt("show", FALSE);
        PutString(pstrText, call.ReplyText("text"));
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetHistoryRecords(RecentSyncRecordList* pRecords, int nMaxCount)
{
    CCall call(m_engine, 28, "GetHistoryRecords", {Given(pRecords), nMaxCount});
    if (!pRecords)
        return call.Done(E_POINTER);
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        // The push comes before the list is filled, so the program takes the new records while
        // this call is still open. A program that holds a lock here which its AddRecentRecord
        // needs shows up as "pushTaken" false once the wait runs out.
        call.Note("pushTaken", PushWhileAnswering(m_engine));
        // A count of zero or less gives no records; cast directly, -1 would become the largest
        // size_t and lift the limit. NextHistoryTable runs in either case, so such a call still
        // moves on to the next table.
        AppendRecords(NextHistoryTable(m_engine), nMaxCount > 0 ? static_cast<size_t>(nMaxCount) : 0, pRecords);
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetSyncingCount(int* pnCount1, int* pnCount2)
{
    CCall call(m_engine, 29, "GetSyncingCount", {Given(pnCount1), Given(pnCount2)});
    if (!pnCount1 || !pnCount2)
        return call.Done(E_POINTER);
    // Both counts are written before the result is looked at, so they are set even when the reply
    // fails. A list with one number, [3], gives 3 and 0, since JsonCpp answers null for an index
    // past the end of a const array. The 0u keeps the index from being taken for a null string
    // pointer.
    const Json::Value& values = MemberOf(call.Reply(), "values");
    *pnCount1 = outside::AsInt(values.isArray() ? values[0u] : Json::Value(), 0);
    *pnCount2 = outside::AsInt(values.isArray() ? values[1u] : Json::Value(), 0);
    return AnswerHr(call);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetRecentRecords(RecentSyncRecordList* pRecords)
{
    CCall call(m_engine, 30, "GetRecentRecords", {Given(pRecords)});
    if (!pRecords)
        return call.Done(E_POINTER);
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        call.Note("pushTaken", PushWhileAnswering(m_engine));
        // The pointer from Scenario() is a temporary that lives to the end of this statement,
        // which is long enough for AppendRecords to read from the document. SIZE_MAX means no
        // limit on the number of records.
        AppendRecords(MemberOf(*m_engine.Scenario(), "recent"), SIZE_MAX, pRecords);
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetIgnoreFileCount(int* pnCount)
{
    CCall call(m_engine, 31, "GetIgnoreFileCount", {Given(pnCount)});
    if (!pnCount)
        return call.Done(E_POINTER);
    // Counts the same section that GetIgnoreFiles lists, so the two agree. The count is written
    // even when the reply then answers a failure.
    const Json::Value ignored = m_engine.Section("ignored");
    *pnCount = ignored.isArray() ? static_cast<int>(ignored.size()) : 0;
    return AnswerHr(call);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetIgnoreFiles(IgnoreFileList* pFiles)
{
    CCall call(m_engine, 32, "GetIgnoreFiles", {Given(pFiles)});
    if (!pFiles)
        return call.Done(E_POINTER);
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        const Json::Value ignored = m_engine.Section("ignored");
        // Entries are added behind what the list already holds; it is not cleared first. A section
        // that is not an array adds nothing.
        for (Json::ArrayIndex i = 0; ignored.isArray() && i < ignored.size(); ++i)
            pFiles->emplace_back(CString(outside::TextOf(ignored[i], "path").c_str()),
                                 CString(outside::TextOf(ignored[i], "reason").c_str()));
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetRecentRecordCount(int* pnCount1, int* pnCount2, int* pnCount3)
{
    CCall call(m_engine, 35, "GetRecentRecordCount", {Given(pnCount1), Given(pnCount2), Given(pnCount3)});
    // Held in a variable because `recent` refers into this document and is read again in later
    // statements.
    const std::shared_ptr<const Json::Value> pScenario = m_engine.Scenario();
    const Json::Value& recent = MemberOf(*pScenario, "recent");
    // Each pointer may be null on its own. The scenario supplies the first count; the other two
    // are answered as 0.
    if (pnCount1)
        *pnCount1 = recent.isArray() ? static_cast<int>(recent.size()) : 0;
    if (pnCount2)
        *pnCount2 = 0;
    if (pnCount3)
        *pnCount3 = 0;
    return AnswerHr(call);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ClearHistoryRecords()
{
    // The scenario's records are not emptied by this, so GetHistoryRecords goes on answering them
    // afterwards.
    return Answer(64, "ClearHistoryRecords", {});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::PauseSync()
{
    // Does not change the engine's state by itself. A scenario shows the pause to the program by
    // listing the states that follow under the reply's "timeline"; RestartSync works the same way.
    return Answer(76, "PauseSync", {});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::RestartSync()
{
    return Answer(77, "RestartSync", {});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::OnSyncRootChanged(int nValue)
{
    return Answer(78, "OnSyncRootChanged", {nValue});
}

BOOL STDMETHODCALLTYPE CShellAdapter::IsFileSynced(LPCWSTR szRelPath)
{
    CCall call(m_engine, 98, "IsFileSynced", {T(szRelPath)});
    return call.DoneInt(call.ReplyInt("result", TRUE));
}

HRESULT STDMETHODCALLTYPE CShellAdapter::NotifyFirstIdle()
{
    return Answer(108, "NotifyFirstIdle", {});
}

// ---- Sharing and links ----------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::AddShare(LPCWSTR szPath, LPCWSTR szAccounts, BOOL bWrite, int nValue,
                                                  LPCWSTR szMessage, AdapterCallback pfnCallback, LPVOID pContext,
                                                  int nTimeoutSeconds, BSTR* pbstrResult)
{
    // Apart from the callback and its context, the arguments have no influence on the answer; the
    // timeout is logged and not applied. The same goes for CancelShare and ShareRegister.
    CCall call(m_engine, 12, "AddShare",
               {T(szPath), T(szAccounts), bWrite, nValue, T(szMessage), Given(pfnCallback), Ctx(pContext),
                nTimeoutSeconds, Given(pbstrResult)});
    return AnswerAfterCallback(call, pfnCallback, pContext, pbstrResult, "result");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::CancelShare(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2,
                                                     AdapterCallback pfnCallback, LPVOID pContext, int nTimeoutSeconds,
                                                     BSTR* pbstrResult)
{
    CCall call(m_engine, 13, "CancelShare",
               {T(szPath), T(szAccounts), nValue1, nValue2, Given(pfnCallback), Ctx(pContext), nTimeoutSeconds,
                Given(pbstrResult)});
    return AnswerAfterCallback(call, pfnCallback, pContext, pbstrResult, "result");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ShareRegister(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2,
                                                       LPCWSTR szMessage, AdapterCallback pfnCallback, LPVOID pContext,
                                                       int nTimeoutSeconds, BSTR* pbstrResult)
{
    CCall call(m_engine, 14, "ShareRegister",
               {T(szPath), T(szAccounts), nValue1, nValue2, T(szMessage), Given(pfnCallback), Ctx(pContext),
                nTimeoutSeconds, Given(pbstrResult)});
    return AnswerAfterCallback(call, pfnCallback, pContext, pbstrResult, "result");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::OpenShareSettingDlg(LPCWSTR szFileId, LPCWSTR szToken, LPCWSTR szUserName)
{
    CCall call(m_engine, 21, "OpenShareSettingDlg", {T(szFileId), Secret(szToken), T(szUserName)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        // The engine answers through the application object, on its own thread.
        Json::Value appCall(Json::objectValue);
        appCall["call"] = "OpenShareSettingDlg";
        appCall["args"].append(T(szFileId));
        appCall["args"].append(T(szToken));
        appCall["args"].append(T(szUserName));
        // Queued inside the method, and so ahead of any "appCalls" of the reply, which the
        // destructor adds later.
        m_engine.QueueAppCall(appCall);
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::OpenPublinkDlg(LPCWSTR szPath, int nValue)
{
    CCall call(m_engine, 22, "OpenPublinkDlg", {T(szPath), nValue});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        Json::Value appCall(Json::objectValue);
        appCall["call"] = "OpenPublinkDlg";
        appCall["args"].append(T(szPath));
        appCall["args"].append(nValue);
        // The path and the number go back to the program through the engine's queue. A direct call
        // from here would re-enter the program while it is still inside its own call.
        m_engine.QueueAppCall(appCall);
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::KeepSharedFiles(LPCWSTR szPath, BOOL bKeep)
{
    return Answer(66, "KeepSharedFiles", {T(szPath), bKeep});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::CreateFilePublink(LPCWSTR szPath, BSTR* pbstrResult)
{
    // No callback takes part, so the reply alone decides. CreateFolderPublink differs just in the
    // name under which its reply is looked up.
    CCall call(m_engine, 57, "CreateFilePublink", {T(szPath), Given(pbstrResult)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutBstr(pbstrResult, call.ReplyText("result"));
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::CreateFilePublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword,
                                                                       BSTR* pbstrValue, BSTR* pbstrResult)
{
    return PublinkWithPassword(58, "CreateFilePublinkWithPassword", szPath, szPassword, pbstrValue, pbstrResult);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::CreateFolderPublink(LPCWSTR szPath, BSTR* pbstrResult)
{
    CCall call(m_engine, 59, "CreateFolderPublink", {T(szPath), Given(pbstrResult)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutBstr(pbstrResult, call.ReplyText("result"));
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::CreateFolderPublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword,
                                                                         BSTR* pbstrValue, BSTR* pbstrResult)
{
    return PublinkWithPassword(60, "CreateFolderPublinkWithPassword", szPath, szPassword, pbstrValue, pbstrResult);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::QueryPublink(LPCWSTR szPath, CString* pstrResult, CString* pstrPassword)
{
    CCall call(m_engine, 62, "QueryPublink", {T(szPath), Given(pstrResult), Given(pstrPassword)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        PutString(pstrResult, call.ReplyText("result"));
        // The password goes to the caller as text; the log line notes only whether the two
        // pointers were given.
        PutString(pstrPassword, call.ReplyText("password"));
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetShareList(LPCWSTR szPath, BSTR* pbstrResult, AdapterCallback pfnCallback,
                                                      LPVOID pContext)
{
    CCall call(m_engine, 124, "GetShareList", {T(szPath), Given(pbstrResult), Given(pfnCallback), Ctx(pContext)});
    return AnswerAfterCallback(call, pfnCallback, pContext, pbstrResult, "result");
}

BOOL STDMETHODCALLTYPE CShellAdapter::CanShare(LPCWSTR szRelPath)
{
    CCall call(m_engine, 100, "CanShare", {T(szRelPath)});
    return call.DoneInt(call.ReplyInt("result", TRUE));
}

// ---- Usage reports ------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::AddInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue)
{
    // The report ends in the call log, where a test can read its texts; nothing is sent. That
    // holds for the other report methods below as well.
    return Answer(19, "AddInformation", {T(szAction), T(szName), T(szValue)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SendInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue)
{
    return Answer(20, "SendInformation", {T(szAction), T(szName), T(szValue)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ReportInfo(LPCWSTR szName, LPCWSTR szXml)
{
    return Answer(125, "ReportInfo", {T(szName), T(szXml)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ReportAction(LPCWSTR szAction)
{
    return Answer(126, "ReportAction", {T(szAction)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ReportSyncInfo(LPCWSTR szName, LPCWSTR szXml)
{
    return Answer(127, "ReportSyncInfo", {T(szName), T(szXml)});
}

// ---- Web requests and folder lists --------------------------------------------------------------

// The scenario's "web" array: the first entry whose "url" occurs in the requested URL answers
// with its "reply" and "hr" (S_OK when missing); no entry: E_FAIL and no reply.
HRESULT CShellAdapter::WebRequest(int nPos, const char* szName, LPCWSTR szURL, LPCWSTR szBody, BSTR* pbstrReply,
                                  int nTimeoutSeconds, AdapterCallback pfnCallback, LPVOID pContext, BOOL bFlag)
{
    CCall call(m_engine, nPos, szName,
               {T(szURL), T(szBody), Given(pbstrReply), nTimeoutSeconds, Given(pfnCallback), Ctx(pContext), bFlag});
    // Asked before the search, so a program that has already cancelled does not use up a step of
    // an entry's sequence.
    HRESULT hr = AskCallback(pfnCallback, pContext);
    if (FAILED(hr))
        return call.Done(hr);
    // A null URL becomes an empty text, which no entry matches, so it ends in E_FAIL.
    const std::wstring url = szURL ? szURL : L"";
    const Json::Value web = m_engine.Section("web");
    for (Json::ArrayIndex i = 0; web.isArray() && i < web.size(); ++i) {
        const std::wstring pattern = outside::TextOf(web[i], "url");
        // An empty pattern would be found in every URL, so an entry without one is passed over.
        // The search respects case and takes the first hit: with "/list" ahead of "/list/all", a
        // request for "/list/all" gets the answer of "/list", so special entries belong before
        // general ones.
        if (pattern.empty() || url.find(pattern) == std::wstring::npos)
            continue;
        call.Note("matched", i);
        // Calls are counted by the entry's place in the array; the entry at index 2 uses the key
        // "web.2". "url" is read from the entry itself, while "reply", "hr" and "untilCancelled"
        // come from the chosen element when there is a sequence.
        const Json::Value entry = NextInSequence(web[i], "web." + std::to_string(i));
        // The test of "untilCancelled" comes first because AskCallbackForReply would otherwise ask
        // the callback a second time. If the callback does not refuse within the limit, the entry
        // is answered as usual.
        if (outside::BoolOf(entry, "untilCancelled", false) && FAILED(AskCallbackForReply(entry, pfnCallback, pContext)))
            return call.Done(E_ABORT);
        // The result is taken from the web entry. The "hr" that the method's own reply may hold is
        // not used, though that reply's hold, timeline and application calls still apply.
        hr = outside::ParseHr(MemberOf(entry, "hr"), S_OK);
        if (SUCCEEDED(hr))
            PutBstr(pbstrReply, outside::TextOf(entry, "reply"));
        return call.Done(hr);
    }
    return call.Done(E_FAIL);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::HttpRequest(LPCWSTR szURL, LPCWSTR szBody, BSTR* pbstrReply,
                                                     int nTimeoutSeconds, AdapterCallback pfnCallback,
                                                     LPVOID pContext, BOOL bFlag)
{
    return WebRequest(38, "HttpRequest", szURL, szBody, pbstrReply, nTimeoutSeconds, pfnCallback, pContext, bFlag);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::HttpRequestEx(LPCWSTR szURL, LPCWSTR szParams, BSTR* pbstrReply,
                                                       int nTimeoutSeconds, AdapterCallback pfnCallback,
                                                       LPVOID pContext, BOOL bFlag)
{
    // Searches the same "web" entries with the same counts as HttpRequest, so a sequence moves on
    // no matter which of the two asks. Just the logged position and name differ, and with the name
    // the reply that can hold the call.
    return WebRequest(88, "HttpRequestEx", szURL, szParams, pbstrReply, nTimeoutSeconds, pfnCallback, pContext, bFlag);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::TestProxy()
{
    return Answer(37, "TestProxy", {});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::HmacSha1(LPCWSTR szData, LPCWSTR szKey, BSTR* pbstrResult)
{
    CCall call(m_engine, 86, "HmacSha1", {T(szData), Secret(szKey), Given(pbstrResult)});
    // All three pointers are needed, since the answer is worked out from the two texts and has no
    // other way back to the caller.
    if (!szData || !szKey || !pbstrResult)
        return call.Done(E_POINTER);
    std::wstring signature;
    // This answer is computed and not read from the scenario, so an "hr" in the reply has no
    // effect. Both texts are passed on as UTF-8.
    HRESULT hr = HmacSha1Base64(outside::Utf8(szData), outside::Utf8(szKey), &signature);
    if (SUCCEEDED(hr))
        PutBstr(pbstrResult, signature);
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetFolderList(BSTR* pbstrList, AdapterCallback pfnCallback, LPVOID pContext,
                                                       LPCWSTR szToken)
{
    CCall call(m_engine, 39, "GetFolderList", {Given(pbstrList), Given(pfnCallback), Ctx(pContext), Secret(szToken)});
    // Asks the callback once; "untilCancelled" has no effect here, unlike in GetSubFolders.
    HRESULT hr = AskCallback(pfnCallback, pContext);
    if (SUCCEEDED(hr))
        hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutBstr(pbstrList, call.ReplyList("list", L'|'));
    return call.Done(hr);
}

// "byPath": {"<path>": [...]} answers for one folder; "list" for any other.
HRESULT STDMETHODCALLTYPE CShellAdapter::GetSubFolders(BSTR bstrPath, BSTR* pbstrList, AdapterCallback pfnCallback,
                                                       LPVOID pContext, LPCWSTR szToken, LPCWSTR szSecond)
{
    CCall call(m_engine, 40, "GetSubFolders",
               {T(bstrPath), Given(pbstrList), Given(pfnCallback), Ctx(pContext), Secret(szToken), T(szSecond)});
    // Asks once, or keeps asking when the reply says "untilCancelled". If the program does not
    // refuse within the limit, the call goes on to the reply's normal answer.
    HRESULT hr = AskCallbackForReply(call.Reply(), pfnCallback, pContext);
    if (SUCCEEDED(hr))
        hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        // A path that is listed with an empty array is not null, so that folder answers with its
        // own empty list and not with the general one.
        const Json::Value& byPath = MemberOf(MemberOf(call.Reply(), "byPath"), outside::Utf8(bstrPath).c_str());
        PutBstr(pbstrList, byPath.isNull() ? call.ReplyList("list", L'|') : outside::JoinList(byPath, L'|'));
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetFilterList(BSTR* pbstrList, LPCWSTR szAccount)
{
    CCall call(m_engine, 41, "GetFilterList", {Given(pbstrList), T(szAccount)});
    HRESULT hr = call.ReplyHr();
    // Comes from the engine, where SetFilterList puts it. The account is logged but does not
    // select a list, so there is one list for all accounts.
    if (SUCCEEDED(hr))
        PutBstr(pbstrList, m_engine.GetFilterList());
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetFilterList(BSTR bstrList, LPCWSTR szAccount)
{
    CCall call(m_engine, 42, "SetFilterList", {T(bstrList), T(szAccount)});
    HRESULT hr = call.ReplyHr();
    // A null list is stored as an empty text.
    if (SUCCEEDED(hr))
        m_engine.SetFilterList(bstrList ? bstrList : L"");
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ApplyFilterList(LPCWSTR szAccount)
{
    // Does not touch the stored list; what applying it brings about has to come from the reply's
    // follow-ups.
    return Answer(43, "ApplyFilterList", {T(szAccount)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetFilterSet(const FilterSet* pFilterSet)
{
    // Collected before the CCall is built, because its constructor takes the arguments into the
    // log line. A null set is logged as null, which keeps it apart from an empty one.
    Json::Value entries(Json::arrayValue);
    if (pFilterSet)
        for (const CString& entry : *pFilterSet)
            entries.append(T(entry));
    CCall call(m_engine, 87, "SetFilterSet", {pFilterSet ? entries : Json::Value()});
    if (!pFilterSet)
        return call.Done(E_POINTER);
    // The entries end in the log. They are not stored, so GetFilterList does not show them.
    return AnswerHr(call);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetFolderIdMap(BSTR* pbstrList)
{
    CCall call(m_engine, 89, "GetFolderIdMap", {Given(pbstrList)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutBstr(pbstrList, call.ReplyList("list", L'|'));
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetFolderInfoAsync(BSTR* pbstrResult, AdapterCallback pfnCallback,
                                                            LPVOID pContext)
{
    CCall call(m_engine, 90, "GetFolderInfoAsync", {Given(pbstrResult), Given(pfnCallback), Ctx(pContext)});
    // The listing of every file takes long: "untilCancelled" keeps it open as GetSubFolders does.
    HRESULT hr = AskCallbackForReply(call.Reply(), pfnCallback, pContext);
    // The callback's refusal skips the reply's result. Otherwise the text is ready when the call
    // returns; no later callback delivers it.
    if (SUCCEEDED(hr))
        hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutBstr(pbstrResult, call.ReplyText("result"));
    return call.Done(hr);
}

// ---- File history -------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::GetHistoryVersions(LPCWSTR szPath, CString* pstrList)
{
    CCall call(m_engine, 93, "GetHistoryVersions", {T(szPath), Given(pstrList)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        // A version written relative to now ("report.docx|now-4d|3") gets its time of day here.
        const std::wstring list = call.ReplyList("list", L'*');
        // Read once for the whole list, so versions given as "now-1d" and "now-2d" lie exactly
        // 86400 seconds apart.
        const __time64_t now = _time64(nullptr);
        std::wstring versions;
        // Splits at the stars and joins the parts again. For "a*b" the parts start at 0 and 2, and
        // the next start, 4, is past the size 3 and ends the loop. The <= keeps an empty last
        // part, so "a*" comes back as "a*". An empty list gives an empty text.
        for (size_t nAt = 0; nAt <= list.size() && !list.empty();) {
            // The last part has no star behind it; find then gives npos, the largest size_t, and
            // min turns it into the end of the list.
            const size_t nEnd = std::min(list.find(L'*', nAt), list.size());
            // A star goes in front of every part but the first, the one that starts at 0.
            versions += (nAt ? L"*" : L"") + VersionEntry(list.substr(nAt, nEnd - nAt), now);
            nAt = nEnd + 1;
        }
        PutString(pstrList, versions);
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::OpenHistoryVersDlg(LPCWSTR szParam)
{
    CCall call(m_engine, 94, "OpenHistoryVersDlg", {T(szParam)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        Json::Value appCall(Json::objectValue);
        appCall["call"] = "OpenHistoryVersDlg";
        appCall["args"].append(T(szParam));
        // The program opens the dialog when the engine's worker hands this call back to it, not
        // during the present call. The parameter is passed on as it came.
        m_engine.QueueAppCall(appCall);
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SaveHistoryVersion(LPCWSTR szFilePath, LPCWSTR szSavePath, LPCWSTR szVersion)
{
    // No file is written to szSavePath here; the three texts are logged and the reply's result is
    // returned.
    return Answer(95, "SaveHistoryVersion", {T(szFilePath), T(szSavePath), T(szVersion)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetFileHistoryId(LPCWSTR szRelPath, CString* pstrId)
{
    CCall call(m_engine, 96, "GetFileHistoryId", {T(szRelPath), Given(pstrId)});
    return AnswerString(call, pstrId, "value");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetPathByFileId(LPCWSTR szId, CString* pstrPath)
{
    CCall call(m_engine, 97, "GetPathByFileId", {T(szId), Given(pstrPath)});
    return AnswerString(call, pstrPath, "value");
}

// ---- Virtual disk ---------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::FormatVolume(int nFirst, LPCWSTR szImagePath, int nValue512, int nSizeGB,
                                                      int nValue0, LPCWSTR szPassword, int nValue1, BOOL bNtfs)
{
    CCall call(m_engine, 48, "FormatVolume",
               {nFirst, T(szImagePath), nValue512, nSizeGB, nValue0, Secret(szPassword), nValue1, bNtfs});
    // No volume is made. A refused password gives E_INVALIDARG here, whereas mounting has a code
    // of its own for it.
    if (!PasswordAccepted(call.Reply(), szPassword))
        return call.Done(E_INVALIDARG);
    return AnswerHr(call);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::MountVirtualDisk(LPCWSTR szImagePath, LPCWSTR szPassword, LPWSTR szDriveRoot)
{
    CCall call(m_engine, 50, "MountVirtualDisk", {T(szImagePath), Secret(szPassword), Given(szDriveRoot)});
    if (!szDriveRoot)
        return call.Done(E_POINTER);
    // The checks have a fixed order: the missing buffer, then the password, then the reply's
    // result. A wrong password is therefore reported even if the reply names another failure.
    if (!PasswordAccepted(call.Reply(), szPassword))
        return call.Done(kWrongDiskPassword);
    HRESULT hr = call.ReplyHr();
    // A bare pointer carries no size, so the bound is given by hand. The caller's buffer has to
    // have room for MAX_PATH characters; a longer root is cut to fit. Without a "root" the drive
    // is X:\.
    if (SUCCEEDED(hr))
        CopyText(szDriveRoot, MAX_PATH, call.ReplyText("root", L"X:\\"));
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::UnmountVirtualDisk(LPCWSTR szDrive)
{
    return Answer(51, "UnmountVirtualDisk", {T(szDrive)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetVirtualDiskPath(CString* pstrValue, CString* pstrImagePath)
{
    CCall call(m_engine, 52, "GetVirtualDiskPath", {Given(pstrValue), Given(pstrImagePath)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        PutString(pstrValue, call.ReplyText("value"));
        // The two texts have different sources: the value is the reply's, the image path that of
        // the engine's account.
        PutString(pstrImagePath, m_engine.GetAccount().diskImagePath);
    }
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ChangeVirtualDiskPassword(LPCWSTR szImagePath, LPCWSTR szOldPassword,
                                                                   LPCWSTR szNewPassword)
{
    CCall call(m_engine, 68, "ChangeVirtualDiskPassword",
               {T(szImagePath), Secret(szOldPassword), Secret(szNewPassword)});
    // The old password is compared with the reply's "password", the new one with its
    // "newPassword"; a member that is left out accepts any text. The two refusals have different
    // codes, so the program can tell which password was at fault. The new password is not stored,
    // and MountVirtualDisk goes on checking the one in its own reply.
    if (!PasswordAccepted(call.Reply(), szOldPassword))
        return call.Done(kWrongDiskPassword);
    if (!PasswordAccepted(call.Reply(), szNewPassword, "newPassword"))
        return call.Done(E_INVALIDARG);
    return AnswerHr(call);
}

int STDMETHODCALLTYPE CShellAdapter::IsVirtualDiskMounted(LPCWSTR szUserId, CString* pstrDrive)
{
    CCall call(m_engine, 73, "IsVirtualDiskMounted", {T(szUserId), Given(pstrDrive)});
    int nMounted = call.ReplyInt("result", 0);
    // Only the value 1 comes with a drive. Any other number is returned as it is and leaves
    // *pstrDrive unchanged.
    if (nMounted == 1)
        PutString(pstrDrive, call.ReplyText("drive"));
    return call.DoneInt(nMounted);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ShowCompressedFixDlg(LPCWSTR szMapFile)
{
    return Answer(104, "ShowCompressedFixDlg", {T(szMapFile)});
}

// ---- Settings the engine keeps ---------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::OpenClearCache(LPCWSTR szValue)
{
    return Answer(105, "OpenClearCache", {T(szValue)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::OpenNotifySetting(int nValue)
{
    return Answer(107, "OpenNotifySetting", {nValue});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetSyncIEFavorite(BOOL bSync)
{
    // The text "syncIEFavorite" ties this setter to GetSyncIEFavorite; changing it in one place
    // alone would separate the two. The other pairs below are tied together in the same way.
    return SetSettingCall(117, "SetSyncIEFavorite", "syncIEFavorite", bSync);
}

BOOL STDMETHODCALLTYPE CShellAdapter::GetSyncIEFavorite()
{
    return GetSettingCall(118, "GetSyncIEFavorite", "syncIEFavorite");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetSyncMsnMessage(BOOL bSync)
{
    return SetSettingCall(119, "SetSyncMsnMessage", "syncMsnMessage", bSync);
}

BOOL STDMETHODCALLTYPE CShellAdapter::GetSyncMsnMessage()
{
    return GetSettingCall(120, "GetSyncMsnMessage", "syncMsnMessage");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetLoginRetryMode(BOOL bRetry)
{
    return SetSettingCall(122, "SetLoginRetryMode", "loginRetryMode", bRetry);
}

BOOL STDMETHODCALLTYPE CShellAdapter::IsLoginRetryMode()
{
    return GetSettingCall(123, "IsLoginRetryMode", "loginRetryMode");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetExplorerTabCount(int nCount)
{
    // The count is stored without a range check, and GetExplorerTabCount answers it as it was
    // given.
    return SetSettingCall(130, "SetExplorerTabCount", "explorerTabCount", nCount);
}

int STDMETHODCALLTYPE CShellAdapter::GetExplorerTabCount()
{
    return GetSettingCall(131, "GetExplorerTabCount", "explorerTabCount");
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetUserConfig(LPCWSTR szKey, BSTR* pbstrValue, LPCWSTR szDefault)
{
    CCall call(m_engine, 138, "GetUserConfig", {T(szKey), Given(pbstrValue), T(szDefault)});
    // The key and the out pointer are required; the default is optional, and a null one counts as
    // an empty text below.
    if (!szKey || !pbstrValue)
        return call.Done(E_POINTER);
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr))
        PutBstr(pbstrValue, m_engine.GetUserConfig(szKey, szDefault ? szDefault : L""));
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::SetUserConfig(LPCWSTR szKey, LPCWSTR szValue)
{
    CCall call(m_engine, 139, "SetUserConfig", {T(szKey), T(szValue)});
    if (!szKey)
        return call.Done(E_POINTER);
    HRESULT hr = call.ReplyHr();
    // A null value is stored as an empty text; it is not treated as an error as a null key is.
    if (SUCCEEDED(hr))
        m_engine.SetUserConfig(szKey, szValue ? szValue : L"");
    return call.Done(hr);
}

// ---- Update ------------------------------------------------------------------------------------------

// "progress": [[v1, v2], ...] is handed to the progress callback in order; nothing is downloaded.
HRESULT STDMETHODCALLTYPE CShellAdapter::DownloadUpdate(AdapterCallback pfnProgress, LPVOID pContext)
{
    CCall call(m_engine, 132, "DownloadUpdate", {Given(pfnProgress), Ctx(pContext)});
    const Json::Value& progress = MemberOf(call.Reply(), "progress");
    // Without a callback the steps are skipped, and the reply's result is the whole answer.
    for (Json::ArrayIndex i = 0; pfnProgress && progress.isArray() && i < progress.size(); ++i) {
        const Json::Value& step = progress[i];
        // A step [30, 100] calls back with 30 and 100. A missing second number becomes 0, and a
        // step that is not an array gives two zeros.
        double dValue1 = outside::AsDouble(step.isArray() ? step[0u] : Json::Value(), 0);
        double dValue2 = outside::AsDouble(step.isArray() ? step[1u] : Json::Value(), 0);
        if (FAILED(pfnProgress(pContext, dValue1, dValue2, 0, 0, 0))) {
            // Steps count from 0, so a refusal of the very first one is logged as 0.
            call.Note("abortedAt", i);
            return call.Done(E_ABORT);
        }
    }
    // Follows the listed steps and keeps the download open until the program cancels. The flag is
    // tested here first, since AskCallbackForReply would ask the callback once even without it.
    if (pfnProgress && outside::BoolOf(call.Reply(), "untilCancelled", false) &&
        FAILED(AskCallbackForReply(call.Reply(), pfnProgress, pContext))) {
        // The number of steps marks a cancel after the last one: with three steps, 0 to 2 stand
        // for the steps and 3 for the wait behind them.
        call.Note("abortedAt", progress.size());
        return call.Done(E_ABORT);
    }
    return AnswerHr(call);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::CheckUpdate()
{
    return Answer(133, "CheckUpdate", {});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::FinishUpdate()
{
    return Answer(135, "FinishUpdate", {});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::NotifyPowerUp()
{
    return Answer(136, "NotifyPowerUp", {});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::EnableContextMenu(BOOL bEnable)
{
    return Answer(137, "EnableContextMenu", {bEnable});
}

// ---- Awards ----------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::GetAwardInfo(int nValue1, int nValue2, CString* pstrValue1,
                                                      CString* pstrValue2, CString* pstrValue3)
{
    CCall call(m_engine, 143, "GetAwardInfo",
               {nValue1, nValue2, Given(pstrValue1), Given(pstrValue2), Given(pstrValue3)});
    HRESULT hr = call.ReplyHr();
    if (SUCCEEDED(hr)) {
        const Json::Value& values = MemberOf(call.Reply(), "values");
        // In the order of the reply's "values", so element 0 goes to pstrValue1 and element 2 to
        // pstrValue3. PutString passes over a null pointer, so the program may ask for some of
        // them.
        CString* outs[] = {pstrValue1, pstrValue2, pstrValue3};
        for (Json::ArrayIndex i = 0; i < 3; ++i)
            PutString(outs[i], outside::Wide(outside::AsText(values.isArray() ? values[i] : Json::Value())));
    }
    return call.Done(hr);
}

// Without a scenario entry there is no notice to show: S_FALSE.
HRESULT STDMETHODCALLTYPE CShellAdapter::CheckAwardNotice(LPCWSTR szNoticeId, int nValue1, int nValue2,
                                                          CString* pstrFigure)
{
    CCall call(m_engine, 144, "CheckAwardNotice", {T(szNoticeId), nValue1, nValue2, Given(pstrFigure)});
    HRESULT hr = call.ReplyHr(S_FALSE);
    // Compares with S_OK because SUCCEEDED would also accept S_FALSE, which means that there is no
    // notice; pstrFigure then stays unchanged. For Done, S_FALSE is still a success, so follow-ups
    // are started.
    if (hr == S_OK)
        PutString(pstrFigure, call.ReplyText("value"));
    return call.Done(hr);
}

HRESULT STDMETHODCALLTYPE CShellAdapter::ConfirmAwardNotice(CString strNoticeId)
{
    // The confirmation is not remembered: GetAwardNotice goes on answering from its own reply.
    return Answer(145, "ConfirmAwardNotice", {T(strNoticeId)});
}

HRESULT STDMETHODCALLTYPE CShellAdapter::GetAwardNotice(CString* pstrNoticeId)
{
    CCall call(m_engine, 146, "GetAwardNotice", {Given(pstrNoticeId)});
    return AnswerString(call, pstrNoticeId, "value");
}

// ---- Reserved positions: never called by the program -------------------------------------------------

HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved16() { return Reserved(16); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved18() { return Reserved(18); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved23() { return Reserved(23); }
// The parameter is not read, but it has to be declared: with __stdcall on 32-bit Windows the
// called function removes its arguments from the stack, so a wrong number of them would upset the
// caller. The same holds for the other reserved methods with parameters.
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved24(INT_PTR) { return Reserved(24); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved33(INT_PTR) { return Reserved(33); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved34(INT_PTR, INT_PTR) { return Reserved(34); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved36(INT_PTR) { return Reserved(36); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved53() { return Reserved(53); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved54() { return Reserved(54); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved55() { return Reserved(55); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved56() { return Reserved(56); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved61(INT_PTR, INT_PTR, INT_PTR) { return Reserved(61); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved63() { return Reserved(63); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved65() { return Reserved(65); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved69(INT_PTR, INT_PTR) { return Reserved(69); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved70(INT_PTR, INT_PTR) { return Reserved(70); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved71() { return Reserved(71); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved72(INT_PTR) { return Reserved(72); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved75() { return Reserved(75); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved79() { return Reserved(79); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved80() { return Reserved(80); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved81() { return Reserved(81); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved82() { return Reserved(82); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved83(INT_PTR) { return Reserved(83); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved84(INT_PTR) { return Reserved(84); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved85(INT_PTR, INT_PTR, INT_PTR, INT_PTR) { return Reserved(85); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved92() { return Reserved(92); }
// Returns a string object and not an HRESULT, so the E_NOTIMPL shows only in the log and the
// caller gets an empty string. The return type is part of how the call is made, since an object
// comes back through a hidden pointer, and must stay as it is.
CString STDMETHODCALLTYPE CShellAdapter::Reserved99(INT_PTR)
{
    Reserved(99);
    return CString();
}
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved101(INT_PTR) { return Reserved(101); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved102() { return Reserved(102); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved103() { return Reserved(103); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved106() { return Reserved(106); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved109() { return Reserved(109); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved110() { return Reserved(110); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved111() { return Reserved(111); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved112() { return Reserved(112); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved113() { return Reserved(113); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved114() { return Reserved(114); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved115() { return Reserved(115); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved116() { return Reserved(116); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved121() { return Reserved(121); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved128() { return Reserved(128); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved129() { return Reserved(129); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved134() { return Reserved(134); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved140(INT_PTR) { return Reserved(140); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved141() { return Reserved(141); }
HRESULT STDMETHODCALLTYPE CShellAdapter::Reserved142() { return Reserved(142); }

}  // namespace velta
