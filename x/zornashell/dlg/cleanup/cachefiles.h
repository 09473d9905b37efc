// The cache clean-up's work, apart from its windows: one cached file (CacheFileInfo), the scan of
// the cache folder on a worker thread (CCacheScan) and the deletion of the oldest files
// (CCacheDeletion). The folders they are given have passed CheckCacheFolder (cachefolder.h) and end
// in a backslash; both refuse any other.
#pragma once

#include "dlg/cleanup/workerthread.h"

#include <atlstr.h>

#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

// One cached file: its name in the cache folder, creation time (UTC) and size.
struct CacheFileInfo {
    CacheFileInfo();
    CacheFileInfo(const CacheFileInfo& other) = default;
    CacheFileInfo& operator=(const CacheFileInfo& other);
    ~CacheFileInfo();

    CString name;
    FILETIME created;
    ULONGLONG size;
};

typedef std::vector<CacheFileInfo> CacheFileList;

// A file name as a folder search reports it: not empty, no folder part, no stream, not "." or "..".
BOOL IsPlainFileName(LPCWSTR szName);

// Counts the files directly in the cache folder (sub-folders are neither counted nor entered) on a
// thread of its own. The count and total are published after every file; the list is handed over
// once the scan has ended.
class CCacheScan {
public:
    CCacheScan() = default;
    ~CCacheScan() { Stop(); }

    // Stops an earlier scan, then scans szFolder. When it ends (also when stopped) uDoneMessage is
    // posted to hNotify unless that is null, with wCookie as wParam (so that a message of an earlier
    // scan can be told apart). FALSE when the thread could not start.
    BOOL Start(LPCWSTR szFolder, HWND hNotify, UINT uDoneMessage, WPARAM wCookie = 0);
    // Signals the scan and waits for it.
    void Stop();
    // Waits for the scan to end by itself.
    void Wait() { m_worker.Join(); }
    BOOL IsRunning() const { return m_worker.IsRunning(); }
    void GetTotals(LONGLONG* pllCount, ULONGLONG* pullSize);
    // The files found, once the scan has ended (empty while it runs).
    CacheFileList TakeList();

private:
    static void Work(void* pThis);

    CWorkerThread m_worker;
    CString m_strFolder;
    HWND m_hNotify = nullptr;
    UINT m_uDoneMessage = 0;
    WPARAM m_wCookie = 0;
    std::mutex m_lock;  // the three below
    CacheFileList m_list;
    LONGLONG m_llCount = 0;
    ULONGLONG m_ullSize = 0;
};

// Deletes cached files, oldest first: a file three days old or older always goes; a younger one
// only while the cache is still above 100 MiB or 500 files, and the first young file met once it
// is below both ends the run. Only files actually deleted lower the remaining size and count and
// are counted as deleted; a file that cannot be deleted is passed over.
class CCacheDeletion {
public:
    static constexpr LONGLONG kDay = 864000000000LL;  // FILETIME units
    static constexpr int kKeepDays = 3;
    static constexpr LONGLONG kSmallSize = 104857600LL;  // 100 MiB
    static constexpr LONGLONG kSmallCount = 500;

    // Deletes one file; the program's is DeleteFileW.
    typedef std::function<BOOL(LPCWSTR szPath)> DeleteProc;

    CCacheDeletion();
    void SetDeleteProc(DeleteProc proc) { m_deleteProc = std::move(proc); }

    // Sorts the list in place and works through it; hStop (a manual-reset event, may be null) is
    // read after every file. The folder must end in a backslash.
    void Run(CacheFileList& list, const CString& strFolder, LONGLONG llRemainSize, LONGLONG llRemainCount,
             HANDLE hStop);

    // Files handled (looked at and deleted or passed over) and files deleted so far; readable from
    // any thread while Run works.
    LONG GetDone() const { return m_lDone; }
    LONG GetDeleted() const { return m_lDeleted; }

private:
    DeleteProc m_deleteProc;
    volatile LONG m_lDone = 0;
    volatile LONG m_lDeleted = 0;
};
