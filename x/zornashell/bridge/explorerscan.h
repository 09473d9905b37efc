// The calls into Explorer's windows that the Explorer window watcher makes, kept off the main thread.
//
// The shell's window list and every browser object in it live in Explorer's process on Windows: each
// call on them is a call into another process, which waits as long as Explorer's thread takes to
// answer. A hung Explorer window would hold the caller. So one pass over the list (CExplorerScan)
// runs on a thread of its own (CExplorerScanWorker): the main thread hands it a job, never waits for
// it, and takes what it found at a later tick. A pass that runs past its bound is abandoned: the
// main thread stops waiting for it and wakes the worker's wait inside the call, where the worker's
// message filter cancels the call (where the system honours that answer; elsewhere the call returns
// when Explorer answers). Once the call has returned the worker drops the list, so the next pass
// starts afresh.
// The worker never touches a window of this program; it reads Explorer's objects and a file's
// attributes only.
#pragma once

#include "zornahelper/zornarecords.h"

#include <atlbase.h>
#include <atlstr.h>

#include <exdisp.h>
#include <shlobj.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// What one pass is asked to do.
struct ExplorerScanJob {
    HWND hForeground = nullptr;  // the window whose selection is read, when it is tracked
    std::set<HWND> tracked;      // the watcher's window list when the pass was asked for
    bool bReleaseOnly = false;   // only drop the list
};

// What one pass found.
struct ExplorerScanResult {
    bool bHaveList = false;  // a list was held or could be made
    bool bCreated = false;   // the list was made by this pass
    long nCount = 0;         // its number of windows (0 when it could not be read)
    std::vector<std::pair<HWND, CString>> windows;  // every window whose handle and folder could be read
    bool bForegroundSeen = false;     // the foreground window was among them
    bool bForegroundTracked = false;  // ... and was in the job's window list: info holds its selection
    ExplorerInfo info = {};           // its single selection, or all zero
};

// One pass over the shell's window list, with the list it keeps between passes. Runs on one thread
// at a time: the one that holds the list.
class CExplorerScan {
public:
    using CreateList = std::function<HRESULT(IShellWindows** ppWindows)>;
    explicit CExplorerScan(CreateList create) : m_create(std::move(create)) {}

    void Run(const ExplorerScanJob& job, ExplorerScanResult& result);
    void Release() { m_spWindows.Release(); }
    bool HasList() const { return m_spWindows != nullptr; }

private:
    BOOL ReadWindow(IDispatch* pWindow, const ExplorerScanJob& job, ExplorerScanResult& result);
    static BOOL ReadSelection(const CString& strFolder, IPersistFolder2* pFolder, IFolderView* pFolderView,
                              ExplorerInfo& info);

    CreateList m_create;
    CComPtr<IShellWindows> m_spWindows;
};

// The thread that runs the passes. Owned by the main thread; every operation but the worker's own
// loop runs there. What the two threads share lives in a block that the thread keeps alive, so a
// worker left inside a call that never returns outlives its owner harmlessly.
class CExplorerScanWorker {
public:
    // How long the owner's end waits for the thread before leaving it.
    static constexpr DWORD kStopWaitMs = 2000;

    explicit CExplorerScanWorker(CExplorerScan::CreateList create);
    ~CExplorerScanWorker();
    CExplorerScanWorker(const CExplorerScanWorker&) = delete;
    CExplorerScanWorker& operator=(const CExplorerScanWorker&) = delete;

    // Hands a job to the thread (started on the first job); FALSE while one is under way, or when
    // no thread can be started.
    BOOL Start(ExplorerScanJob job);
    // TRUE while a job is under way (also one that was abandoned and has not returned).
    BOOL IsBusy() const;
    // The result of a finished job, once; FALSE while none is there. An abandoned job's result is
    // thrown away here.
    BOOL TakeResult(ExplorerScanResult& result);
    // The job under way is no longer waited for: its call is cancelled where the system can, and
    // the list is dropped when the call returns.
    void Abandon();
    // The thread holds a list.
    BOOL HasList() const;
    // Ends the thread after it has dropped its list, waiting at most dwWaitMs; a thread still in a
    // call is left (and logged). The next job starts a new thread.
    void Stop(DWORD dwWaitMs);

private:
    struct Shared;
    static DWORD WINAPI ThreadProc(LPVOID pParam);

    CExplorerScan::CreateList m_create;
    std::shared_ptr<Shared> m_shared;
    HANDLE m_hThread = nullptr;
};
