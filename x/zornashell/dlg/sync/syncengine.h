// What the sync activity window asks of the rest of the program, in one small interface: the
// engine's calls, the recent-records cache, the shell opener and the confirmation box. The
// program's form (GatewaySyncActivityEngine) goes to the engine gateway; tests give their own.
#pragma once

#include "zornahelper/ishelladapter.h"

#include <atlstr.h>

#include <windows.h>

struct ISyncActivityEngine {
    // Asks the engine to synchronise the file first.
    virtual HRESULT PrioritySync(LPCWSTR szPath) = 0;
    virtual HRESULT ClearHistoryRecords() = 0;
    // The items the engine will not synchronise. Called on a pool thread.
    virtual HRESULT GetIgnoreFileCount(int* pnCount) = 0;
    virtual HRESULT GetIgnoreFiles(IgnoreFileList* pFiles) = 0;
    // The engine's cache folder (its drive is the one a full disk names).
    virtual CString GetCachePath() = 0;
    // The sync folder of the settings ("SyncRoot"), read each time; empty when none.
    virtual CString GetSyncRoot() = 0;
    // The recent-records cache: a full reload, the history's changes since the last look, the new
    // activity records, and the end of the window's interest. Reload and GetHistoryChanges give 1
    // when the engine's history is empty.
    virtual HRESULT ReloadRecords(RecentSyncRecordList* pHistory, RecentSyncRecordList* pRecent, int* pnCount1,
                                  int* pnCount2) = 0;
    virtual HRESULT GetHistoryChanges(RecentSyncRecordList* pAdded, RecentSyncRecordList* pVanished, int* pnCount1,
                                      int* pnCount2) = 0;
    virtual HRESULT GetRecentRecords(RecentSyncRecordList* pRecords) = 0;
    virtual void InvalidateRecords() = 0;
    // Shows a folder, or a file selected in its folder.
    virtual HRESULT OpenFolder(LPCWSTR szPath) = 0;
    // Asks the question modally over hOwner: TRUE when confirmed.
    virtual BOOL Confirm(HWND hOwner, LPCWSTR szText, LPCWSTR szTitle) = 0;

protected:
    ~ISyncActivityEngine() = default;
};

// The program's: the engine gateway, the recent-records cache and the shell.
ISyncActivityEngine& GatewaySyncActivityEngine();
