// CRecentSyncRecords: the one process-wide cache of the engine's sync activity records: the
// history of recently synchronised files (at most kMaxHistory, asked from the engine) and the list
// of recent activity records, which the engine hands out on request and also pushes one by one
// through the application object.
//
// The sync activity window reloads the cache when it opens, then asks on every refresh which
// history records appeared and vanished since its last look and which activity records are new;
// the main window refreshes the history when the engine asks it to, and logging out clears it.
//
// Threads and the lock: AddRecentRecord runs on the engine's threads, Reload on the sync activity
// window's pool thread, everything else on the main thread; the recent list is read by one of them
// at a time (the program's only read is the window's reload). m_cs guards every member, and is
// never held across a call into the engine, nor across a copy of thousands of records: the engine
// pushes records from its own thread while it holds its own lock, and would wait for m_cs while
// the thread holding m_cs waited for the engine. The engine is called with the lock free and the
// answers are swapped in under it; records pushed while the recent list was being read are kept in
// front of what the engine answered.
#pragma once

#include "zornahelper/zornahelper.h"
#include "zornahelper/zornarecords.h"

#include <atlbase.h>

#include <windows.h>

#include <vector>

class CRecentSyncRecords {
public:
    static constexpr int kMaxHistory = 200;

    // The program's cache, over the process's gateway.
    static CRecentSyncRecords& Instance();

    // Tests make their own over a gateway of their own.
    explicit CRecentSyncRecords(CZornahelper& gateway = CZornahelper::Instance());
    ~CRecentSyncRecords();
    CRecentSyncRecords(const CRecentSyncRecords&) = delete;
    CRecentSyncRecords& operator=(const CRecentSyncRecords&) = delete;

    // Makes the cache valid and reads the history, the counts and the recent list afresh; copies
    // them out (any out-pointer may be null). The result of the engine's recent-records call.
    HRESULT Reload(RecentSyncRecordList* pHistory, RecentSyncRecordList* pRecent, int* pnCount1, int* pnCount2);
    // While valid: rereads the counts and the history.
    HRESULT RefreshHistory();
    // Appends the history records that appeared and vanished since the previous call (or Reload),
    // in path order; paths compare without regard to case and a path counts once. 1 when the
    // history is empty (nothing appended), else 0.
    HRESULT GetHistoryChanges(RecentSyncRecordList* pAdded, RecentSyncRecordList* pVanished, int* pnCount1,
                              int* pnCount2);
    // Appends the new activity records (every record with bAll), newest first. While valid, the
    // records handed out lose their new-record flag. With bAll and nothing cached, the engine is
    // asked first.
    HRESULT GetRecentRecords(RecentSyncRecordList* pRecords, BOOL bAll);
    // Any thread: a copy of the engine's record (valid for the call only) goes to the front of the
    // recent list, marked new. Only the fields the engine defines are copied.
    HRESULT AddRecentRecord(const RecentSyncRecord* pRecord);
    HRESULT Invalidate();
    // Empties the three lists and the counts; the validity stays.
    HRESULT Clear();

private:
    // The engine calls, made without the lock.
    void ReadHistory(RecentSyncRecordList& vecHistory, int& nCount1, int& nCount2);
    HRESULT ReadRecent(RecentSyncRecordList& vecRecent);
    // Takes a freshly read recent list in (its records are taken over); the caller holds the lock.
    // How many records pushed during the read now stand in front of the read ones.
    size_t SwapInRecent(RecentSyncRecordList& vecRead);
    void BeginRecentRead();

    CZornahelper& m_gateway;
    CComAutoCriticalSection m_cs;
    RecentSyncRecordList m_vecHistory;
    RecentSyncRecordList m_vecLastHistory;
    RecentSyncRecordList m_vecRecent;
    int m_nSyncCount1 = 0;
    int m_nSyncCount2 = 0;
    bool m_bValid = false;
    // While the recent list is read from the engine: the records pushed meanwhile, newest first.
    bool m_bReadingRecent = false;
    RecentSyncRecordList m_vecPushedDuringRead;
};
