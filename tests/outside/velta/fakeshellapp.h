// A recording IShellApp for tests against the engine stand-in: every operation records its name,
// its arguments as text and the calling thread, and answers S_OK (ShowBalloon writes 1 into a
// result it is given; ShowLoginWizard and ShowWebDialog answer with the result set by
// SetLoginResult). Tests wait for calls with WaitForCalls, a bounded wait on a condition.
#pragma once

#include "zornahelper/ishellapp.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace veltatest {

// One call as Record stored it. Name and arguments are copies, so they stay valid after the caller
// has released its buffers.
struct AppCall {
    std::string name;
    std::wstring args;  // arguments joined with '|'
    // Taken on the calling thread, which lets a test tell apart calls made from different threads.
    // The system may reuse an id once its thread has ended.
    DWORD threadId;
};

// The interface methods hand their arguments to Record, which appends to m_calls under m_lock and
// wakes the waiting tests, so calls may come from any thread. The lock does not cover
// m_loginResult; SetLoginResult therefore belongs before the point where another thread can ask
// for a login.
class CFakeShellApp : public IShellApp {
public:
    // Until SetLoginResult is called, both login dialogs answer with a result of all zero bytes.
    CFakeShellApp() { std::memset(static_cast<void*>(&m_loginResult), 0, sizeof(m_loginResult)); }
    virtual ~CFakeShellApp() = default;

    // The reference count (the test owns one reference; the engine takes its own).
    LONG RefCount() const { return m_cRef; }
    // Returns a copy made under the lock, so a test can walk through it while other threads go on
    // recording.
    std::vector<AppCall> Calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    // True when at least n calls were recorded within the time-out.
    bool WaitForCalls(size_t n, DWORD timeoutMs = 10000)
    {
        // The condition is checked first, so calls that came before the wait count as well. n is
        // the total since construction: with 3 calls recorded, waiting for one more means n = 4.
        // After a time-out the result is that of a last check.
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_calls.size() >= n; });
    }
    void SetLoginResult(const LoginResult& result) { m_loginResult = result; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // COM rules: a null target gives E_POINTER, and the target is cleared before the interface
        // check so that a refused request leaves null.
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, __uuidof(IShellApp)))
            return E_NOINTERFACE;
        *ppv = static_cast<IShellApp*>(this);
        // The pointer handed out carries its own reference, which the caller has to release.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    // Reaching zero does not delete the object, as the test owns its memory. The object must
    // therefore outlive every user, and RefCount shows whether references were given back.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_cRef)); }

    HRESULT STDMETHODCALLTYPE ExitApp() override { return Record("ExitApp", {}); }
    HRESULT STDMETHODCALLTYPE ShowBalloon(int eType, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtra,
                                          DWORD dwTime, int* nWaitResult, LPVOID) override
    {
        // The answer is written before Record wakes any waiting test, so it is in place by the
        // time the call becomes visible.
        if (nWaitResult)
            *nWaitResult = 1;
        // A title "a", a message "b", type 2, time 5 and null for the rest give
        // "2|a|b|null|5|nowait". The last parameter is not recorded.
        return Record("ShowBalloon", {N(eType), S(szTile), S(szMessage), S(szExtra), N(static_cast<int>(dwTime)),
                                      nWaitResult ? L"wait" : L"nowait"});
    }
    HRESULT STDMETHODCALLTYPE OpenShareSettingDlg(LPCWSTR a, LPCWSTR b, LPCWSTR c) override
    {
        return Record("OpenShareSettingDlg", {S(a), S(b), S(c)});
    }
    HRESULT STDMETHODCALLTYPE OpenPublinkDlg(LPCWSTR a, int n) override { return Record("OpenPublinkDlg", {S(a), N(n)}); }
    HRESULT STDMETHODCALLTYPE DoCmdLineOption(LPCWSTR a) override { return Record("DoCmdLineOption", {S(a)}); }
    // Only the kind of the request is recorded, or "null" without a request; the prepared result
    // is copied out if there is a target.
    HRESULT STDMETHODCALLTYPE ShowWebDialog(LPCWSTR szUrl, const LoginRequest* pRequest, LoginResult* pResult) override
    {
        if (pResult)
            *pResult = m_loginResult;
        return Record("ShowWebDialog", {S(szUrl), pRequest ? N(pRequest->nKind) : L"null"});
    }
    // Recorded names match the method names letter for letter, so a test has to compare with this
    // spelling.
    HRESULT STDMETHODCALLTYPE ColseWebDialog() override { return Record("ColseWebDialog", {}); }
    HRESULT STDMETHODCALLTYPE ReStartTimer30min() override { return Record("ReStartTimer30min", {}); }
    HRESULT STDMETHODCALLTYPE SetTrayIconValue(int n) override { return Record("SetTrayIconValue", {N(n)}); }
    HRESULT STDMETHODCALLTYPE CheckMainWnd(LPVOID) override { return Record("CheckMainWnd", {}); }
    HRESULT STDMETHODCALLTYPE EnablePauseMenu(BOOL b) override { return Record("EnablePauseMenu", {N(b)}); }
    HRESULT STDMETHODCALLTYPE PostMainWndNotify() override { return Record("PostMainWndNotify", {}); }
    HRESULT STDMETHODCALLTYPE ShowBindEmailDlg() override { return Record("ShowBindEmailDlg", {}); }
    HRESULT STDMETHODCALLTYPE ShowAccountSetting() override { return Record("ShowAccountSetting", {}); }
    HRESULT STDMETHODCALLTYPE OpenPath(LPCWSTR a) override { return Record("OpenPath", {S(a)}); }
    HRESULT STDMETHODCALLTYPE ForceShutDownAfterSync() override { return Record("ForceShutDownAfterSync", {}); }
    HRESULT STDMETHODCALLTYPE CancelShutDown() override { return Record("CancelShutDown", {}); }
    // Answers 0 to any caller that passes a target.
    HRESULT STDMETHODCALLTYPE GetShutDownAfterSync(int* p) override
    {
        if (p)
            *p = 0;
        return Record("GetShutDownAfterSync", {});
    }
    HRESULT STDMETHODCALLTYPE OpenHistoryVersDlg(LPCWSTR a) override { return Record("OpenHistoryVersDlg", {S(a)}); }
    HRESULT STDMETHODCALLTYPE RestartSync() override { return Record("RestartSync", {}); }
    HRESULT STDMETHODCALLTYPE CloseAllWindows() override { return Record("CloseAllWindows", {}); }
    HRESULT STDMETHODCALLTYPE StartUserServices() override { return Record("StartUserServices", {}); }
    HRESULT STDMETHODCALLTYPE ApplyRunWithSys() override { return Record("ApplyRunWithSys", {}); }
    HRESULT STDMETHODCALLTYPE ShowCompressedFixDlg(LPCWSTR a) override { return Record("ShowCompressedFixDlg", {S(a)}); }
    HRESULT STDMETHODCALLTYPE ShowClearCacheDlg(LPCWSTR a) override { return Record("ShowClearCacheDlg", {S(a)}); }
    HRESULT STDMETHODCALLTYPE ShowCacheRemindDlg(int n) override { return Record("ShowCacheRemindDlg", {N(n)}); }
    HRESULT STDMETHODCALLTYPE ShowOptionDlg(int n) override { return Record("ShowOptionDlg", {N(n)}); }
    HRESULT STDMETHODCALLTYPE ShowRebindPathDlg(LPCWSTR a) override { return Record("ShowRebindPathDlg", {S(a)}); }
    // Answers with the same prepared result as ShowWebDialog, so one SetLoginResult serves both.
    HRESULT STDMETHODCALLTYPE ShowLoginWizard(const LoginRequest* pRequest, LoginResult* pResult) override
    {
        if (pResult)
            *pResult = m_loginResult;
        return Record("ShowLoginWizard", {pRequest ? N(pRequest->nKind) : L"null"});
    }
    HRESULT STDMETHODCALLTYPE ShowSelectiveDlg() override { return Record("ShowSelectiveDlg", {}); }
    void Reserved1() override { Record("Reserved1", {}); }
    // This method and its neighbours have no STDMETHODCALLTYPE. An override must use the calling
    // convention of the interface's declaration, so it cannot be added here alone.
    HRESULT DisablePauseButton() override { return Record("DisablePauseButton", {}); }
    HRESULT EnablePauseButton() override { return Record("EnablePauseButton", {}); }
    HRESULT STDMETHODCALLTYPE ShowFirstGuide(int n) override { return Record("ShowFirstGuide", {N(n)}); }
    HRESULT STDMETHODCALLTYPE RefreshHistoryRecords(int n) override { return Record("RefreshHistoryRecords", {N(n)}); }
    // The length is capped at kZornaTextLength, so a path that fills its field without a
    // terminator is not read past the end.
    HRESULT STDMETHODCALLTYPE AddRecentRecord(const RecentSyncRecord* p) override
    {
        return Record("AddRecentRecord", {p ? std::wstring(p->szPath, wcsnlen(p->szPath, kZornaTextLength)) : L"null"});
    }
    HRESULT STDMETHODCALLTYPE SetExplorerInfo(ExplorerInfo info) override
    {
        // Gives folder, item and flag, for example "D:\\A|b.txt|0". Both texts are capped in the
        // same way as the path in AddRecentRecord.
        return Record("SetExplorerInfo", {std::wstring(info.szFolderPath, wcsnlen(info.szFolderPath, kZornaTextLength)),
                                          std::wstring(info.szItemName, wcsnlen(info.szItemName, kZornaTextLength)),
                                          N(info.bIsFolder)});
    }
    HRESULT STDMETHODCALLTYPE OpenRecycleBin() override { return Record("OpenRecycleBin", {}); }
    HRESULT STDMETHODCALLTYPE ShowChooseDlg() override { return Record("ShowChooseDlg", {}); }
    HRESULT STDMETHODCALLTYPE AskKeepSharedFiles(LPCWSTR a) override { return Record("AskKeepSharedFiles", {S(a)}); }
    HRESULT STDMETHODCALLTYPE ShowMessageDlg(LPCWSTR a, LPCWSTR b, LPCWSTR c, int n1, int n2) override
    {
        return Record("ShowMessageDlg", {S(a), S(b), S(c), N(n1), N(n2)});
    }
    HRESULT STDMETHODCALLTYPE SetTrayIconFlag(BOOL b) override { return Record("SetTrayIconFlag", {N(b)}); }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return Record("Reserved2", {}); }

private:
    // Null becomes the word "null", which keeps it apart from an empty text.
    static std::wstring S(LPCWSTR text) { return text ? text : L"null"; }
    static std::wstring N(int n) { return std::to_wstring(n); }
    HRESULT Record(const char* name, std::initializer_list<std::wstring> args)
    {
        std::wstring joined;
        // The separator is added once joined holds text: "a", "" and "b" give "a||b".
        for (const std::wstring& arg : args)
            joined += (joined.empty() ? L"" : L"|") + arg;
        {
            // The inner block releases the lock before the notification, so a woken test does not
            // at once block on it again.
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back({name, joined, GetCurrentThreadId()});
        }
        // Wakes all waiters, since each may be waiting for a different count.
        m_changed.notify_all();
        return S_OK;
    }

    // Starts at 1 for the test's own reference, so a user that takes one and gives it back leaves
    // 1.
    LONG m_cRef = 1;
    LoginResult m_loginResult;
    // Mutable because Calls is const and still has to lock.
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<AppCall> m_calls;
};

}  // namespace veltatest
