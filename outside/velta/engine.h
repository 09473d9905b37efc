// The stand-in engine behind velta.dll's exports and adapter: one process-wide object that holds
// the scenario, the timeline of state records, the account and the values the engine keeps, the
// application object and the worker thread that makes the engine's calls on it.
//
// Rules the real engine keeps and so does this one:
// - no call into the program during InitZorna or UnInitZorna (the application object is only
//   called by the worker thread, by TryLogin, and never while any lock of the engine is held);
// - the calls on IShellApp run on the engine's own threads, never on the caller's, except those
//   that TryLogin makes on the thread that called it (the automatic login's own wizard);
// - nothing downloaded is ever run (nothing is downloaded at all).
//
// Lock discipline: m_lock guards every member below it; it is held only to copy values in or out,
// never across a call into the program or a callback.
#pragma once

#include "zornahelper/zornaexports.h"

#include <json/json.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velta {

class CPipeServer;

struct Account {
    std::wstring userName;
    std::wstring userId;
    std::wstring token;
    std::wstring key;
    std::wstring bindPath;
    std::wstring cachePath;
    std::wstring email;
    std::wstring diskImagePath;
};

class CZornaEngine {
public:
    static CZornaEngine& Instance();
    ~CZornaEngine();

    // The exports.
    HRESULT Init(LPCWSTR szConfigPath, LPCWSTR szCmdLine, IShellAdapter** ppShellAdapter);
    HRESULT UnInit();
    HRESULT Update();
    HRESULT TryLogin(LPCWSTR szCmdLine);
    HRESULT EnvRebuildAfterUpdate(WCHAR cUpdateType);
    HRESULT ShowCrashReport();
    HRESULT PopupDisk(WCHAR chDrive);
    HRESULT DoUacPrivilege(LPCWSTR szFunc, LPCWSTR szParamList, BSTR* pbstrResult);

    // What the adapter and the pipe server read and change.
    bool IsRunning() const;
    Json::Value Reply(const char* szOperation) const;  // the scenario's "replies" entry (null when none)
    Json::Value Section(const char* szName) const;     // a top-level member of the scenario
    // The whole scenario, read without a copy (a member of tens of thousands of records takes tens of
    // milliseconds to copy): it is never changed in place, only replaced by the next init.
    std::shared_ptr<const Json::Value> Scenario() const;
    void NextState(ZornaState* pState);                // the current record; one poll of the timeline
    void ImposeState(const ZornaState& state);
    bool IsLoggedIn() const;
    void SetLoggedIn(bool bLoggedIn);
    Account GetAccount() const;
    void ApplyLoginResult(const LoginResult& result);
    void SetToken(const std::wstring& strToken);
    void SetEmail(const std::wstring& strEmail);
    HRESULT SetShellApp(IShellApp* pShellApp);
    std::shared_ptr<IShellApp> ShellApp() const;
    void SetMainWnd(HWND hWnd);
    std::wstring GetFilterList() const;
    void SetFilterList(const std::wstring& strList);
    std::wstring GetUserConfig(const std::wstring& strKey, const std::wstring& strDefault) const;
    void SetUserConfig(const std::wstring& strKey, const std::wstring& strValue);
    int GetSetting(const char* szName) const;  // "syncIEFavorite", "syncMsnMessage", "loginRetryMode", "explorerTabCount"
    void SetSetting(const char* szName, int nValue);

    // From the next poll on the engine runs these timeline entries instead of what is left of its
    // own (the last of them stays); an entry that cannot be read leaves the timeline as it is.
    void ContinueTimeline(const Json::Value& timeline);

    // Queues calls on the application object ({"call": name, "args": [...]}) for the worker.
    void QueueAppCalls(const Json::Value& calls);
    void QueueAppCall(const Json::Value& call);

private:
    struct TimelineEntry {
        ZornaState state;
        int nPolls = 1;          // polls that return this record before the next entry (notices: 1)
        bool bWaitLogin = false; // the entry is not reached before a login
        Json::Value appCalls;    // queued when the entry is first polled
    };

    CZornaEngine();
    void StartPipeServer();
    static bool ParseTimeline(const Json::Value& timeline, std::vector<std::unique_ptr<TimelineEntry>>* pEntries,
                              std::string* pError);
    bool LoadTimeline(const Json::Value& timeline, std::string* pError);
    void LoadAccountAndValues(const Json::Value& scenario);
    Json::Value ScenarioForExport(const char* szName) const;
    void StopWorker();
    struct WorkerStart {
        CZornaEngine* pEngine;
        unsigned nGeneration;
    };
    static unsigned __stdcall WorkerProc(void* pParam);
    void RunWorker(unsigned nGeneration);
    void RunAppCallsNow(const Json::Value& calls);

    mutable std::mutex m_lock;
    bool m_bRunning = false;
    std::shared_ptr<const Json::Value> m_pScenario = std::make_shared<const Json::Value>();
    std::vector<std::unique_ptr<TimelineEntry>> m_timeline;
    size_t m_nEntry = 0;
    size_t m_nOngoingEntry = SIZE_MAX;  // the last entry returned that is not a notice; none: idle
    int m_nPollsInEntry = 0;
    bool m_bEntered = false;
    std::unique_ptr<ZornaState> m_pImposed;  // SetCurState's record until the timeline moves on
    bool m_bLoggedIn = false;
    Account m_account;
    std::wstring m_strFilterList;
    std::map<std::wstring, std::wstring> m_userConfig;
    std::map<std::string, int> m_settings;
    std::shared_ptr<IShellApp> m_spShellApp;  // holds one reference; its deleter releases it
    HWND m_hMainWnd = nullptr;

    // The worker's queue; m_queueLock is taken without m_lock held.
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<Json::Value> m_queue;
    bool m_bStopWorker = false;
    unsigned m_nWorkerGeneration = 0;
    HANDLE m_hWorker = nullptr;
    DWORD m_dwWorkerId = 0;

    // Started by Init, stopped by UnInit, both on the caller's thread.
    std::unique_ptr<CPipeServer> m_pPipeServer;
};

}  // namespace velta
