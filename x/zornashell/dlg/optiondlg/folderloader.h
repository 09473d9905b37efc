// CFolderLoader lists the top-level folders of an account's online space on a pool thread, with
// the account's token, before the engine is logged in for the account: the first level of the
// selective-sync choice of the login wizard. Its owner (the login model) starts it as soon as it
// holds the token; the selective-sync dialog waits for it and reads its list.
//
// Calling order, on the owner's thread: SetParams, Start, poll IsBusy until false, then GetResult /
// HasResult and GetFolders. To restart a running load: Cancel, wait until IsBusy is false, then
// SetParams and Start again.
//
// Concurrency: the worker writes the result and the list, then marks the loader idle with an
// interlocked write; the owner reads them only after IsBusy has answered false. The cancel flag is
// written by the owner or the pool's stop routine and read by the engine's progress calls.
#pragma once

#include "zornahelper/zornahelper.h"

#include <atlstr.h>

#include <windows.h>

class CThreadManage;

class CFolderLoader {
public:
    // The program's gateway and thread pool.
    CFolderLoader();
    CFolderLoader(CZornahelper& gateway, CThreadManage& pool);
    // A running load is stopped and waited for.
    ~CFolderLoader();
    CFolderLoader(const CFolderLoader&) = delete;
    CFolderLoader& operator=(const CFolderLoader&) = delete;

    // The token and the second account string of the next load. Only while idle (logged otherwise,
    // and copied anyway).
    void SetParams(LPCWSTR szToken, LPCWSTR szSecond);
    // Starts a load on the pool: false, changing nothing, while one runs (or when the pool cannot
    // take it). The previous result and list are dropped first. An empty token is logged; the
    // engine's answer then decides.
    bool Start();
    bool IsBusy() const;
    // Asks a running load to stop: the engine gives it up at its next progress call. Does not wait.
    void Cancel() { InterlockedExchange(&m_lCancel, 1); }
    // The last load's result: E_FAIL until one has finished.
    HRESULT GetResult() const { return m_hr; }
    // The last load succeeded (an empty list counts).
    bool HasResult() const { return m_hr == S_OK; }
    // (name, id) per folder in the engine's order; filled only by a successful load.
    const NameIdList& GetFolders() const { return m_vecFolders; }

private:
    // The id stands in while Start hands the load to the pool: a load that ends before the pool
    // has returned its id leaves the loader idle, and the id arriving afterwards must not mark it
    // busy again.
    static constexpr LONG kStartingTaskId = -1;

    static void WorkerProc(LPVOID pLoader);
    static void StopProc(LPVOID pLoader);
    static HRESULT CALLBACK ProgressProc(LPVOID pLoader, double, double, LONGLONG, LONGLONG, LONGLONG);

    CString m_strToken;
    CString m_strSecond;
    volatile LONG m_lTaskId;  // the running load's pool task; 0 when idle
    volatile LONG m_lCancel;
    HRESULT m_hr;
    NameIdList m_vecFolders;
    CZornahelper& m_gateway;
    CThreadManage& m_pool;
};
