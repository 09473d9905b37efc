/*
 * Plays the engine from a scenario file. Init loads the scenario, its timeline and the account,
 * then starts a worker thread and the pipe server; UnInit takes them down, server first. Each poll
 * through NextState returns a state of the timeline and queues the application calls of a newly
 * entered entry for the worker, while Update and TryLogin run theirs on the calling thread. m_lock
 * guards the engine's state, m_queueLock the queue with the worker's stop flag and generation; the
 * two are not held together, and neither is held during a call into the program.
 */
#include "engine.h"

#include "appcalls.h"
#include "calllog.h"
#include "pipemethods.h"
#include "pipeserver.h"
#include "recordtables.h"
#include "replyflow.h"
#include "scenario.h"
#include "scenariofile.h"
#include "shelladapter.h"

#include <rpc/ipc/ipc.h>

#include <process.h>

#include <cstring>
#include <new>

namespace velta {

using outside::BoolOf;
using outside::IntOf;
using outside::MemberOf;
using outside::TextOf;

namespace {

// UnInitZorna waits this long for the worker thread; a worker held by a call into the program
// that does not return is left behind rather than hanging the program's exit.
constexpr DWORD kWorkerStopTimeoutMs = 10000;

// Callers without arguments pass a null value, which is logged as an empty array, so "args" is an
// array in those records too.
void LogExport(const char* name, Json::Value args, HRESULT hr)
{
    Json::Value record(Json::objectValue);
    record["kind"] = "export";
    record["name"] = name;
    record["args"] = args.isNull() ? Json::Value(Json::arrayValue) : std::move(args);
    record["hr"] = outside::HrText(hr);
    outside::WriteCallLog(std::move(record));
}

void LogError(const char* name, const std::string& message)
{
    Json::Value record(Json::objectValue);
    record["kind"] = "error";
    record["name"] = name;
    record["message"] = message;
    outside::WriteCallLog(std::move(record));
}

Json::Value Args1(Json::Value a)
{
    Json::Value args(Json::arrayValue);
    args.append(std::move(a));
    return args;
}

}  // namespace

CZornaEngine& CZornaEngine::Instance()
{
    // Never destroyed: a process that ends without UnInitZorna must not join the engine's threads
    // from the loader's detach (its threads are gone by then, and the join would hang).
    static CZornaEngine* s_pEngine = new CZornaEngine;
    return *s_pEngine;
}

CZornaEngine::CZornaEngine() = default;
CZornaEngine::~CZornaEngine() = default;

// Checks everything that can be wrong in the scenario before any thread starts. The order matters:
// state first, then the worker, then the adapter, and the pipe server last, since its requests use
// all of them. *ppShellAdapter stays null unless the init counts as successful and both worker and
// adapter exist.
HRESULT CZornaEngine::Init(LPCWSTR szConfigPath, LPCWSTR szCmdLine, IShellAdapter** ppShellAdapter)
{
    Json::Value args(Json::arrayValue);
    args.append(outside::TextArg(szConfigPath));
    args.append(outside::TextArg(szCmdLine));
    if (!ppShellAdapter) {
        LogExport("InitZorna", args, E_POINTER);
        return E_POINTER;
    }
    *ppShellAdapter = nullptr;

    Json::Value scenario;
    std::string error;
    HRESULT hr = outside::LoadScenarioFile(&scenario, &error);
    if (FAILED(hr)) {
        LogError("scenario", error);
        LogExport("InitZorna", args, hr);
        return hr;
    }
    // Kept apart from hr, because one failure code still counts as an init: hr goes back to the
    // caller unchanged while bInited decides whether the engine starts.
    bool bInited = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A second init leaves the running engine, its timeline and its worker untouched.
        if (m_bRunning) {
            hr = E_UNEXPECTED;  // a second init without an uninit
        } else {
            hr = outside::ParseHr(MemberOf(MemberOf(scenario, "init"), "hr"), S_OK);
            // 0x80049001 has the failure bit set but is a successful init after which no login follows.
            bInited = SUCCEEDED(hr) || hr == kZornaInitNoLogin;
            if (bInited) {
                // The tree is replaced, not changed, so a reader that still holds the earlier one
                // can finish with it. Later edits of the file do not reach a running engine
                // through Section or Reply.
                m_pScenario = std::make_shared<const Json::Value>(scenario);
                ResetSequences();
                if (!LoadTimeline(MemberOf(scenario, "timeline"), &error)) {
                    hr = E_INVALIDARG;
                    bInited = false;
                    LogError("scenario", error);
                }
            }
            if (bInited) {
                LoadAccountAndValues(scenario);
                ResetRecordTables();
                // Set last and under the same lock as the loading, so whoever sees the engine
                // running also sees its state loaded.
                m_bRunning = true;
            }
        }
    }
    if (bInited) {
        // The new thread owns this block and frees it in WorkerProc; it is deleted here only when
        // no thread was created.
        WorkerStart* pStart = new WorkerStart{this, 0};
        {
            // Clearing the stop flag could revive a worker that an earlier uninit left behind, so
            // the generation goes up under the same lock. If the old worker has generation 1 and
            // the new one 2, the old one finds 1 != 2 and ends.
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_queue.clear();
            m_bStopWorker = false;
            pStart->nGeneration = ++m_nWorkerGeneration;
        }
        unsigned threadId = 0;
        // A failed start gives 0 and so a null handle. Otherwise the handle is ours to close,
        // which StopWorker does.
        m_hWorker = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CZornaEngine::WorkerProc, pStart, 0, &threadId));
        m_dwWorkerId = threadId;
        if (m_hWorker)
            *ppShellAdapter = new (std::nothrow) CShellAdapter(*this);
        else
            delete pStart;
        // Covers a missing thread as well as a failed allocation, as the pointer is still null in
        // both cases.
        if (!*ppShellAdapter) {
            LogError("InitZorna", "no worker thread or no adapter");
            StopWorker();
            // Locked only after StopWorker, which takes m_lock itself; a std::mutex cannot be
            // locked twice by one thread.
            std::lock_guard<std::mutex> guard(m_lock);
            m_bRunning = false;
            hr = E_OUTOFMEMORY;
        } else {
            StartPipeServer();
        }
    }
    LogExport("InitZorna", args, hr);
    return hr;
}

// Clearing m_bRunning under the lock lets just one caller do the teardown. A call without a
// running engine is only logged and gives S_OK.
HRESULT CZornaEngine::UnInit()
{
    bool bWasRunning = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bWasRunning = m_bRunning;
        m_bRunning = false;
    }
    HRESULT hr = S_OK;
    if (bWasRunning) {
        // The server first: its requests queue work for the worker.
        if (m_pPipeServer)
            m_pPipeServer->Stop();
        m_pPipeServer.reset();
        EndPushes();
        StopWorker();
        // The scenario's result changes only what is returned and logged; by now everything has
        // been stopped.
        hr = outside::ParseHr(MemberOf(Section("uninit"), "hr"), S_OK);
    }
    LogExport("UnInitZorna", Json::Value(), hr);
    return hr;
}

// Calls still queued are dropped, not run. It also works without a worker, as after a failed
// thread start in Init.
void CZornaEngine::StopWorker()
{
    {
        // The flag changes under the lock the worker waits with, so the worker cannot test it,
        // miss the notification and then sleep on.
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.clear();
        m_bStopWorker = true;
    }
    m_queueChanged.notify_all();

    HANDLE hWorker = m_hWorker;
    m_hWorker = nullptr;
    if (hWorker) {
        // The program may exit from a call the worker is making (ExitApp): the worker cannot be
        // waited for on its own thread; it ends by itself once that call returns.
        if (m_dwWorkerId != GetCurrentThreadId() && WaitForSingleObject(hWorker, kWorkerStopTimeoutMs) != WAIT_OBJECT_0)
            LogError("UnInitZorna", "the worker thread is still in a call into the program");
        // Closing the handle does not end the thread: a worker that is still in a call runs on and
        // stops at its next look at the flag or the generation.
        CloseHandle(hWorker);
    }
    // A worker still in a call holds its own reference: the last Release comes when that call returns.
    std::shared_ptr<IShellApp> spShellApp;
    {
        // Moved to a local, so that a last Release, which runs the program's code, happens after
        // the lock is gone.
        std::lock_guard<std::mutex> guard(m_lock);
        spShellApp = std::move(m_spShellApp);
    }
}

// The pipe of the first instance: "pipe.name" of the scenario (the engine's own name by default);
// "pipe.serve": false serves none. A name served already (another instance, a parallel test) is
// logged and leaves the engine without a server.
void CZornaEngine::StartPipeServer()
{
    const Json::Value pipe = Section("pipe");
    if (!outside::BoolOf(pipe, "serve", true))
        return;
    // The handler keeps a plain this pointer, which stays valid because the one engine is never
    // destroyed.
    m_pPipeServer = std::make_unique<CPipeServer>(
        [this](const std::wstring& method, CParamStream& request, CParamStream& reply, Json::Value& args) {
            return AnswerPipeMethod(*this, method, request, reply, args);
        });
    if (FAILED(m_pPipeServer->Start(outside::TextOf(pipe, "name", kSyncCenterPipeName))))
        m_pPipeServer.reset();
}

// The export is logged before its application calls run, so the log shows them after it. They run
// even when the scenario gives a failure for hr.
HRESULT CZornaEngine::Update()
{
    const bool bRunning = IsRunning();
    HRESULT hr = bRunning ? outside::ParseHr(MemberOf(Section("update"), "hr"), S_OK) : E_UNEXPECTED;
    LogExport("UpdateZorna", Json::Value(), hr);
    // The update's own calls on the application object run on the thread that called it, as
    // those of the automatic login do.
    if (bRunning)
        RunAppCallsNow(MemberOf(Section("update"), "appCalls"));
    return hr;
}

// The application calls run whether or not hr is a failure; only the final SetLoggedIn needs
// success. After a failure the account can still become logged in, when a login wizard among those
// calls succeeds and RunLogin applies its result.
HRESULT CZornaEngine::TryLogin(LPCWSTR szCmdLine)
{
    if (!IsRunning()) {
        LogExport("TryLogin", Args1(outside::TextArg(szCmdLine)), E_UNEXPECTED);
        return E_UNEXPECTED;
    }
    const Json::Value tryLogin = Section("tryLogin");
    HRESULT hr = outside::ParseHr(MemberOf(tryLogin, "hr"), S_OK);
    LogExport("TryLogin", Args1(outside::TextArg(szCmdLine)), hr);
    // The automatic login's own calls (a login wizard when it fails, say) run on this thread.
    RunAppCallsNow(MemberOf(tryLogin, "appCalls"));
    if (SUCCEEDED(hr) && BoolOf(tryLogin, "login", true))
        SetLoggedIn(true);
    return hr;
}

HRESULT CZornaEngine::EnvRebuildAfterUpdate(WCHAR cUpdateType)
{
    // A one-character text with its terminator, as the conversion for the log takes a string.
    wchar_t text[2] = {cUpdateType, L'\0'};
    HRESULT hr = (cUpdateType == L'P' || cUpdateType == L'I')
                     ? outside::ParseHr(MemberOf(ScenarioForExport("envRebuild"), "hr"), S_OK)
                     : E_INVALIDARG;
    LogExport("EnvRebuildAfterUpdate", Args1(outside::Utf8(text)), hr);
    return hr;
}

// Only logged: it needs no init and reads no scenario.
HRESULT CZornaEngine::ShowCrashReport()
{
    LogExport("ShowCrashReport", Json::Value(), S_OK);
    return S_OK;
}

HRESULT CZornaEngine::PopupDisk(WCHAR chDrive)
{
    wchar_t text[2] = {chDrive, L'\0'};
    LogExport("PopupDisk", Args1(outside::Utf8(text)), S_OK);
    return S_OK;
}

// The result text is handed out even when hr is a failure, and the caller has to free it. The log
// shows only whether a result pointer was given, as true or false.
HRESULT CZornaEngine::DoUacPrivilege(LPCWSTR szFunc, LPCWSTR szParamList, BSTR* pbstrResult)
{
    const Json::Value uac = ScenarioForExport("uac");
    HRESULT hr = outside::ParseHr(MemberOf(uac, "hr"), S_OK);
    if (pbstrResult) {
        std::wstring result = TextOf(uac, "result");
        *pbstrResult = SysAllocStringLen(result.c_str(), static_cast<UINT>(result.size()));
    }
    Json::Value args(Json::arrayValue);
    args.append(outside::TextArg(szFunc));
    args.append(outside::TextArg(szParamList));
    args.append(pbstrResult != nullptr);
    LogExport("DoUacPrivilege", args, hr);
    return hr;
}

// ---- State -------------------------------------------------------------------------------------

bool CZornaEngine::ParseTimeline(const Json::Value& timeline, std::vector<std::unique_ptr<TimelineEntry>>* pEntries,
                                 std::string* pError)
{
    // A missing timeline is no error: it gives no entries, and each caller decides what that
    // means.
    if (!timeline.isNull() && !timeline.isArray()) {
        *pError = "\"timeline\" is not an array";
        return false;
    }
    for (Json::ArrayIndex i = 0; i < timeline.size(); ++i) {
        auto entry = std::make_unique<TimelineEntry>();
        if (!StateFromJson(timeline[i], &entry->state, pError))
            return false;
        // Zero and negative counts become 1, so no entry is skipped without a poll.
        entry->nPolls = std::max(1, IntOf(timeline[i], "polls", 1));
        entry->bWaitLogin = BoolOf(timeline[i], "waitLogin", false);
        entry->appCalls = MemberOf(timeline[i], "appCalls");
        pEntries->push_back(std::move(entry));
    }
    return true;
}

// Replaces the timeline of a running engine. It is parsed into a local list without the lock, so a
// faulty or empty one changes nothing. After the swap that list holds the old entries, which are
// freed once the lock is released.
void CZornaEngine::ContinueTimeline(const Json::Value& timeline)
{
    std::vector<std::unique_ptr<TimelineEntry>> entries;
    std::string strError;
    if (!ParseTimeline(timeline, &entries, &strError) || entries.empty())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_timeline.swap(entries);
    m_nEntry = 0;
    // SIZE_MAX stands for no ongoing state reported yet; NextState then falls back to idle after a
    // notice.
    m_nOngoingEntry = SIZE_MAX;
    m_nPollsInEntry = 0;
    m_bEntered = false;
    m_pImposed.reset();
}

// Init calls this with m_lock held, so it must not lock again. A parse error can leave part of the
// entries in m_timeline, but Init then does not start the engine.
bool CZornaEngine::LoadTimeline(const Json::Value& timeline, std::string* pError)
{
    m_timeline.clear();
    m_nEntry = 0;
    m_nOngoingEntry = SIZE_MAX;
    m_nPollsInEntry = 0;
    m_bEntered = false;
    m_pImposed.reset();
    if (!ParseTimeline(timeline, &m_timeline, pError))
        return false;
    if (m_timeline.empty()) {
        // Without a timeline the engine is idle.
        auto entry = std::make_unique<TimelineEntry>();
        entry->state.eType = ZNST_Idle;
        m_timeline.push_back(std::move(entry));
    }
    return true;
}

// Also runs under Init's lock. Each value is set anew, with a default for a missing one, so
// nothing that was changed during an earlier run survives into this one.
void CZornaEngine::LoadAccountAndValues(const Json::Value& scenario)
{
    const Json::Value& account = MemberOf(scenario, "account");
    m_account.userName = TextOf(account, "userName");
    m_account.userId = TextOf(account, "userId");
    m_account.token = TextOf(account, "token");
    m_account.key = TextOf(account, "key");
    m_account.bindPath = TextOf(account, "bindPath");
    m_account.cachePath = TextOf(account, "cachePath");
    m_account.email = TextOf(account, "email");
    m_account.diskImagePath = TextOf(account, "diskImagePath");
    m_bLoggedIn = BoolOf(account, "loggedIn", false);
    // A list such as ["*.tmp", "*.bak"] becomes "*.tmp|*.bak".
    m_strFilterList = outside::JoinList(MemberOf(scenario, "filters"), L'|');
    m_userConfig.clear();
    const Json::Value& userConfig = MemberOf(scenario, "userConfig");
    if (userConfig.isObject())
        for (const std::string& key : userConfig.getMemberNames())
            m_userConfig[outside::Wide(key)] = outside::Wide(outside::AsText(userConfig[key]));
    const Json::Value& settings = MemberOf(scenario, "settings");
    m_settings = {{"syncIEFavorite", IntOf(settings, "syncIEFavorite", 0)},
                  {"syncMsnMessage", IntOf(settings, "syncMsnMessage", 0)},
                  {"loginRetryMode", IntOf(settings, "loginRetryMode", 0)},
                  {"explorerTabCount", IntOf(settings, "explorerTabCount", 1)}};
    m_hMainWnd = nullptr;
}

// A snapshot: the engine may start or stop right after the lock is released.
bool CZornaEngine::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bRunning;
}

// Needs a scenario stored by Init. The reply is copied under the lock and the sequence step is
// taken after it is released.
Json::Value CZornaEngine::Reply(const char* szOperation) const
{
    Json::Value reply;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        reply = MemberOf(MemberOf(*m_pScenario, "replies"), szOperation);
    }
    return NextInSequence(reply, szOperation);
}

Json::Value CZornaEngine::Section(const char* szName) const
{
    // MemberOf returns a reference into the tree. The temporary pointer keeps the tree alive until
    // the value has been copied for the return.
    return MemberOf(*Scenario(), szName);
}

std::shared_ptr<const Json::Value> CZornaEngine::Scenario() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pScenario;
}

Json::Value CZornaEngine::ScenarioForExport(const char* szName) const
{
    // The crash handler, the "-PopupDisk" switch and the elevated helper call exports without
    // an init: they read the scenario file themselves.
    if (IsRunning())
        return Section(szName);
    Json::Value scenario;
    std::string error;
    // A file that cannot be read is logged and the member is then missing, so the exports fall
    // back to their defaults.
    if (FAILED(outside::LoadScenarioFile(&scenario, &error)))
        LogError("scenario", error);
    return MemberOf(scenario, szName);
}

namespace {

// States that tell of one event (the program shows a balloon for each poll that returns one):
// the engine reports each for a single poll and then goes back to what it was doing.
bool IsNoticeState(int32_t type)
{
    return type == ZNST_BalloonNotify || type == ZNST_FullSpace || type == ZNST_Conflict;
}

}  // namespace

// Answers one poll: an imposed state wins, then a notice already told gives way to the last
// ongoing state, else the entry's own state is used. Take state A with "polls" 2, a notice N, then
// B: the polls return A, A, N, B. If B has "waitLogin" and nobody is logged in, A follows N until
// a login; the first poll after it still returns A and moves on, and the next returns B.
void CZornaEngine::NextState(ZornaState* pState)
{
    Json::Value appCalls;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_timeline.empty()) {
            std::memset(static_cast<void*>(pState), 0, sizeof(*pState));
            return;
        }
        TimelineEntry& entry = *m_timeline[m_nEntry];
        const bool bNotice = IsNoticeState(entry.state.eType);
        // The calls are taken at the first poll of an entry only, so a last entry that is polled
        // on and on does not repeat them.
        if (!m_bEntered) {
            m_bEntered = true;
            appCalls = entry.appCalls;
        }
        if (m_pImposed) {
            *pState = *m_pImposed;
        } else if (bNotice && m_nPollsInEntry > 0) {
            // The notice was told; until the next entry the engine is back in its ongoing state.
            if (m_nOngoingEntry < m_timeline.size()) {
                *pState = m_timeline[m_nOngoingEntry]->state;
            } else {
                std::memset(static_cast<void*>(pState), 0, sizeof(*pState));
                pState->eType = ZNST_Idle;
            }
        } else {
            *pState = entry.state;
            // A notice is not remembered here, as it must not become the state the engine goes
            // back to.
            if (!bNotice)
                m_nOngoingEntry = m_nEntry;
        }
        ++m_nPollsInEntry;
        // A notice counts as one poll whatever its "polls" says. The last entry is never left, and
        // an imposed state lasts until the entry changes, since polls are counted under it too.
        if (m_nPollsInEntry >= (bNotice ? 1 : entry.nPolls) && m_nEntry + 1 < m_timeline.size() &&
            (!m_timeline[m_nEntry + 1]->bWaitLogin || m_bLoggedIn)) {
            ++m_nEntry;
            m_nPollsInEntry = 0;
            m_bEntered = false;
            m_pImposed.reset();
        }
    }
    // Queued after the lock is released and run by the worker, so a poll does not wait for a
    // dialog that such a call opens.
    QueueAppCalls(appCalls);
}

void CZornaEngine::ImposeState(const ZornaState& state)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pImposed = std::make_unique<ZornaState>(state);
}

bool CZornaEngine::IsLoggedIn() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bLoggedIn;
}

void CZornaEngine::SetLoggedIn(bool bLoggedIn)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bLoggedIn = bLoggedIn;
}

Account CZornaEngine::GetAccount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_account;
}

// All fields change under one lock, so GetAccount cannot return a mix of two accounts. cachePath
// keeps its value. Setting the flag also lets the timeline pass an entry with "waitLogin".
void CZornaEngine::ApplyLoginResult(const LoginResult& result)
{
    const auto& login = result.Result.Login;
    std::lock_guard<std::mutex> guard(m_lock);
    m_account.userName = FieldText(login.wszUserName);
    m_account.userId = FieldText(login.wszUserID);
    m_account.token = FieldText(login.wszToken);
    m_account.key = FieldText(login.wszKey);
    m_account.bindPath = FieldText(login.wszBindPath);
    m_account.diskImagePath = FieldText(login.wszDiskImagePath);
    m_account.email = FieldText(login.wszEmail);
    m_bLoggedIn = true;
}

void CZornaEngine::SetToken(const std::wstring& strToken)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_account.token = strToken;
}

void CZornaEngine::SetEmail(const std::wstring& strEmail)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_account.email = strEmail;
}

HRESULT CZornaEngine::SetShellApp(IShellApp* pShellApp)
{
    if (!pShellApp)
        return E_POINTER;
    // The engine's own reference, given back once by the deleter; copies of the shared pointer
    // leave the object's count alone.
    pShellApp->AddRef();
    std::shared_ptr<IShellApp> spNew(pShellApp, [](IShellApp* p) { p->Release(); });
    bool bRunning = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bRunning = m_bRunning;
        // Only a running engine keeps it, because StopWorker is what drops the reference at
        // uninit.
        if (bRunning)
            std::swap(m_spShellApp, spNew);
    }
    // The replaced reference (or the new one, when there is no engine to hand it to) is dropped
    // here, outside the lock.
    return bRunning ? S_OK : E_UNEXPECTED;
}

void CZornaEngine::SetMainWnd(HWND hWnd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_hMainWnd = hWnd;
}

std::wstring CZornaEngine::GetFilterList() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strFilterList;
}

void CZornaEngine::SetFilterList(const std::wstring& strList)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_strFilterList = strList;
}

// The default stands in for a missing key only; a stored empty text is returned as it is.
std::wstring CZornaEngine::GetUserConfig(const std::wstring& strKey, const std::wstring& strDefault) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_userConfig.find(strKey);
    return it == m_userConfig.end() ? strDefault : it->second;
}

void CZornaEngine::SetUserConfig(const std::wstring& strKey, const std::wstring& strValue)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_userConfig[strKey] = strValue;
}

int CZornaEngine::GetSetting(const char* szName) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_settings.find(szName);
    return it == m_settings.end() ? 0 : it->second;
}

void CZornaEngine::SetSetting(const char* szName, int nValue)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_settings[szName] = nValue;
}

// ---- Calls on the application object ------------------------------------------------------------

std::shared_ptr<IShellApp> CZornaEngine::ShellApp() const
{
    // The copy holds a reference, so the object outlives an uninit that comes while the caller
    // uses it.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_spShellApp;
}

void CZornaEngine::QueueAppCalls(const Json::Value& calls)
{
    for (Json::ArrayIndex i = 0; calls.isArray() && i < calls.size(); ++i)
        QueueAppCall(calls[i]);
}

void CZornaEngine::QueueAppCall(const Json::Value& call)
{
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        // Once the worker is told to stop, new calls are dropped until the next init.
        if (m_bStopWorker)
            return;
        m_queue.push_back(call);
    }
    m_queueChanged.notify_all();
}

// The application object is fetched anew for each call, because the call before may have replaced
// it or shut the engine down; RunAppCall then gets null and logs an error. A failed call does not
// stop the ones after it.
void CZornaEngine::RunAppCallsNow(const Json::Value& calls)
{
    for (Json::ArrayIndex i = 0; calls.isArray() && i < calls.size(); ++i) {
        std::shared_ptr<IShellApp> spShellApp;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            spShellApp = m_spShellApp;
        }
        try {
            RunAppCall(spShellApp.get(), calls[i]);
        } catch (...) {
            LogError("appCall", "exception");  // never out of the worker or the caller's thread
        }
    }
}

unsigned __stdcall CZornaEngine::WorkerProc(void* pParam)
{
    // Takes over the block that Init allocated and frees it when the thread ends.
    std::unique_ptr<WorkerStart> pStart(static_cast<WorkerStart*>(pParam));
    pStart->pEngine->RunWorker(pStart->nGeneration);
    return 0;
}

void CZornaEngine::RunWorker(unsigned nGeneration)
{
    for (;;) {
        Json::Value call;
        {
            // A worker left behind by an earlier uninit never serves the queue of a later init.
            std::unique_lock<std::mutex> guard(m_queueLock);
            // The condition is tested again at each wake-up, so a spurious one does no harm.
            m_queueChanged.wait(guard, [&] { return m_bStopWorker || nGeneration != m_nWorkerGeneration || !m_queue.empty(); });
            if (m_bStopWorker || nGeneration != m_nWorkerGeneration)
                return;
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Wrapped in an array to go through RunAppCallsNow, which brings the reference to the
        // application object and the catch. The queue is unlocked meanwhile, so polls can add
        // calls during a long one.
        Json::Value calls(Json::arrayValue);
        calls.append(std::move(call));
        RunAppCallsNow(calls);
    }
}

}  // namespace velta
