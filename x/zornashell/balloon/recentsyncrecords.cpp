/*
 * Caches the engine's history list, its recent records and two counts, and tells callers what
 * changed since they last asked. Engine reads fill local lists without the lock, which is then
 * taken to swap them in, so pushes from the engine are not held up by a read. Records pushed while
 * a recent read runs are noted separately and merged into the answer. BeginRecentRead must
 * therefore come before ReadRecent, and SwapInRecent after it with the lock held. History changes
 * are measured against a baseline that Reload and GetHistoryChanges move forward.
 */
#include "balloon/recentsyncrecords.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {

// The records' texts are fixed arrays the engine filled: compared within their bounds.
int ComparePath(const RecentSyncRecord& a, const RecentSyncRecord& b)
{
    // Case is ignored, so paths that differ only in case count as one file in sorting, duplicate
    // removal and comparison.
    return _wcsnicmp(a.szPath, b.szPath, kZornaTextLength);
}

bool PathLess(const RecentSyncRecord& a, const RecentSyncRecord& b)
{
    return ComparePath(a, b) < 0;
}

bool SamePath(const RecentSyncRecord& a, const RecentSyncRecord& b)
{
    return ComparePath(a, b) == 0;
}

// One activity: the same file, action and time.
bool SameActivity(const RecentSyncRecord& a, const RecentSyncRecord& b)
{
    return SamePath(a, b) && wcsncmp(a.szAction, b.szAction, kZornaTextLength) == 0 &&
           wcsncmp(a.szTime, b.szTime, kZornaTextLength) == 0;
}

// Sorted by path, each path once.
void SortUnique(RecentSyncRecordList& vec)
{
    // The stable sort keeps records of equal path in their earlier order, so the one that survives
    // is the one that stood first in the list.
    std::stable_sort(vec.begin(), vec.end(), PathLess);
    vec.erase(std::unique(vec.begin(), vec.end(), SamePath), vec.end());
}

// A null pOut means the caller does not want this value.
template <class T>
void CopyOut(T* pOut, const T& value)
{
    if (pOut)
        *pOut = value;
}

typedef CComCritSecLock<CComAutoCriticalSection> CLock;

}  // namespace

CRecentSyncRecords& CRecentSyncRecords::Instance()
{
    static CRecentSyncRecords instance;
    return instance;
}

CRecentSyncRecords::CRecentSyncRecords(CZornahelper& gateway) : m_gateway(gateway) {}

CRecentSyncRecords::~CRecentSyncRecords() = default;

// Asks the engine without taking the lock; the results go to the caller's locals, to be swapped in
// afterwards.
void CRecentSyncRecords::ReadHistory(RecentSyncRecordList& vecHistory, int& nCount1, int& nCount2)
{
    vecHistory.clear();
    vecHistory.reserve(kMaxHistory + 1);
    m_gateway.GetSyncingCount(&nCount1, &nCount2);
    m_gateway.GetHistoryRecords(&vecHistory, kMaxHistory);
}

HRESULT CRecentSyncRecords::ReadRecent(RecentSyncRecordList& vecRecent)
{
    int nCount = 0, nUnused2 = 0, nUnused3 = 0;
    vecRecent.clear();
    m_gateway.GetRecentRecordCount(&nCount, &nUnused2, &nUnused3);
    // Room is reserved up front because the records are large and regrowing the list would copy
    // them.
    if (nCount > 0)
        vecRecent.reserve(2 * static_cast<size_t>(nCount));
    return m_gateway.GetRecentRecords(&vecRecent);
}

// From here until SwapInRecent, AddRecentRecord also notes each push in m_vecPushedDuringRead;
// without that, swapping in the answer would lose pushes it does not contain.
void CRecentSyncRecords::BeginRecentRead()
{
    CLock lock(m_cs);
    m_bReadingRecent = true;
    m_vecPushedDuringRead.clear();
}

// The caller must hold m_cs. Returns how many records were put in front of the answer. If A and
// then B were pushed during the read and the answer holds only A, B goes in front and the result
// is 1. On return vecRead holds the previous list.
size_t CRecentSyncRecords::SwapInRecent(RecentSyncRecordList& vecRead)
{
    // A record pushed while the engine was answering is in its answer when the push came first;
    // otherwise it goes in front, as it would have without the read. The answer itself is taken
    // over, not copied: thousands of records are megabytes.
    RecentSyncRecordList vecFront;
    for (const RecentSyncRecord& pushed : m_vecPushedDuringRead) {
        auto isPushed = [&pushed](const RecentSyncRecord& read) { return SameActivity(read, pushed); };
        if (std::none_of(vecRead.begin(), vecRead.end(), isPushed))
            vecFront.push_back(pushed);
    }
    vecRead.insert(vecRead.begin(), vecFront.begin(), vecFront.end());
    m_vecRecent.swap(vecRead);
    m_bReadingRecent = false;
    m_vecPushedDuringRead.clear();
    return vecFront.size();
}

// Reads everything anew and makes the cache valid. Each output pointer may be null. The result is
// that of the recent read alone; the lists are taken over whatever it says.
HRESULT CRecentSyncRecords::Reload(RecentSyncRecordList* pHistory, RecentSyncRecordList* pRecent, int* pnCount1,
                                   int* pnCount2)
{
    RecentSyncRecordList vecHistory;
    RecentSyncRecordList vecRecent;
    int nCount1 = 0, nCount2 = 0;
    ReadHistory(vecHistory, nCount1, nCount2);
    BeginRecentRead();
    HRESULT hr = ReadRecent(vecRecent);
    // The caller's copy of the answer is made without the lock: thousands of records take long
    // enough to copy to hold up the engine's pushes, and the engine with them.
    if (pRecent)
        *pRecent = vecRecent;

    // Declared after the local lists, so it is released before they are destroyed: the old records
    // swapped into them are freed without the lock.
    CLock lock(m_cs);
    m_bValid = true;
    m_vecHistory.swap(vecHistory);
    m_nSyncCount1 = nCount1;
    m_nSyncCount2 = nCount2;
    // The records pushed during the read stand in front of the answer, in the caller's copy too.
    const size_t nPushed = SwapInRecent(vecRecent);
    // The first nPushed records of m_vecRecent are exactly those the earlier copy lacks, so only
    // they are copied under the lock.
    if (pRecent && nPushed > 0)
        pRecent->insert(pRecent->begin(), m_vecRecent.begin(), m_vecRecent.begin() + static_cast<ptrdiff_t>(nPushed));
    CopyOut(pHistory, m_vecHistory);
    CopyOut(pnCount1, m_nSyncCount1);
    CopyOut(pnCount2, m_nSyncCount2);
    // The caller has just received the full history, so the next GetHistoryChanges reports only
    // what differs from it.
    m_vecLastHistory = m_vecHistory;
    return hr;
}

// Does nothing until a Reload has made the cache valid. m_vecLastHistory stays untouched, which is
// what lets GetHistoryChanges find the difference afterwards.
HRESULT CRecentSyncRecords::RefreshHistory()
{
    {
        CLock lock(m_cs);
        if (!m_bValid)
            return S_OK;
    }
    RecentSyncRecordList vecHistory;
    int nCount1 = 0, nCount2 = 0;
    ReadHistory(vecHistory, nCount1, nCount2);
    CLock lock(m_cs);
    m_vecHistory.swap(vecHistory);
    m_nSyncCount1 = nCount1;
    m_nSyncCount2 = nCount2;
    return S_OK;
}

// Compares by path only: {b, A} against a baseline of {a, c} reports b as added and c as vanished.
// Results are appended to the caller's lists. An empty history returns 1 and leaves both lists
// alone, but the counts are still given.
HRESULT CRecentSyncRecords::GetHistoryChanges(RecentSyncRecordList* pAdded, RecentSyncRecordList* pVanished,
                                              int* pnCount1, int* pnCount2)
{
    CLock lock(m_cs);
    HRESULT hr = 1;
    if (!m_vecHistory.empty()) {
        // std::set_difference needs both ranges sorted by the predicate it is given. This reorders
        // the cached history itself, not a copy.
        SortUnique(m_vecHistory);
        SortUnique(m_vecLastHistory);
        if (pAdded)
            std::set_difference(m_vecHistory.begin(), m_vecHistory.end(), m_vecLastHistory.begin(),
                                m_vecLastHistory.end(), std::back_inserter(*pAdded), PathLess);
        if (pVanished)
            std::set_difference(m_vecLastHistory.begin(), m_vecLastHistory.end(), m_vecHistory.begin(),
                                m_vecHistory.end(), std::back_inserter(*pVanished), PathLess);
        hr = S_OK;
    }
    CopyOut(pnCount1, m_nSyncCount1);
    CopyOut(pnCount2, m_nSyncCount2);
    // Moves the baseline forward, so a change is reported once. After an empty history the
    // baseline is empty too, and the next non-empty one counts as wholly added.
    m_vecLastHistory = m_vecHistory;
    return hr;
}

// With bAll, returns every cached record, reading from the engine first if there are none;
// otherwise only those still marked new. Records are appended to pRecords; a null pRecords still
// clears the marks.
HRESULT CRecentSyncRecords::GetRecentRecords(RecentSyncRecordList* pRecords, BOOL bAll)
{
    bool bRead = false;
    if (bAll) {
        CLock lock(m_cs);
        // Only the decision is made under the lock; the read below runs without it.
        bRead = m_vecRecent.empty();
    }
    if (bRead) {
        RecentSyncRecordList vecRecent;
        BeginRecentRead();
        ReadRecent(vecRecent);
        CLock lock(m_cs);
        SwapInRecent(vecRecent);
    }

    CLock lock(m_cs);
    for (RecentSyncRecord& record : m_vecRecent) {
        if (!record.bNew && !bAll)
            continue;
        // While the cache is invalid the marks stay, so the same records are returned as new again
        // next time. The mark is cleared before the copy, so the caller's record has bNew at 0.
        if (m_bValid)
            record.bNew = 0;
        if (pRecords)
            pRecords->push_back(record);
    }
    return S_OK;
}

HRESULT CRecentSyncRecords::AddRecentRecord(const RecentSyncRecord* pRecord)
{
    if (!pRecord)
        return E_POINTER;
    // The engine's fields only: the 520 bytes it does not define stay zero.
    RecentSyncRecord record;
    std::copy(std::begin(pRecord->szName), std::end(pRecord->szName), record.szName);
    std::copy(std::begin(pRecord->szPath), std::end(pRecord->szPath), record.szPath);
    std::copy(std::begin(pRecord->szAction), std::end(pRecord->szAction), record.szAction);
    std::copy(std::begin(pRecord->szTime), std::end(pRecord->szTime), record.szTime);
    std::copy(std::begin(pRecord->szReserved4), std::end(pRecord->szReserved4), record.szReserved4);
    record.dSize = pRecord->dSize;
    record.bUpload = pRecord->bUpload;
    record.nReserved2 = pRecord->nReserved2;
    record.nReserved3 = pRecord->nReserved3;
    record.nDeleteState = pRecord->nDeleteState;
    record.nSyncState = pRecord->nSyncState;
    record.nBatchCount = pRecord->nBatchCount;
    // Marks the record for the next GetRecentRecords call without bAll.
    record.bNew = 1;

    CLock lock(m_cs);
    // Newest first; the list noted during a read keeps the same order, so SwapInRecent can put it
    // in front as it is.
    m_vecRecent.insert(m_vecRecent.begin(), record);
    if (m_bReadingRecent)
        m_vecPushedDuringRead.insert(m_vecPushedDuringRead.begin(), record);
    return S_OK;
}

// Keeps the lists but stops RefreshHistory from reading and GetRecentRecords from clearing marks
// until the next Reload.
HRESULT CRecentSyncRecords::Invalidate()
{
    CLock lock(m_cs);
    m_bValid = false;
    return S_OK;
}

// Empties the baseline along with the history, so old files are not reported as vanished later.
// m_bValid keeps its value.
HRESULT CRecentSyncRecords::Clear()
{
    CLock lock(m_cs);
    m_vecHistory.clear();
    m_vecLastHistory.clear();
    m_vecRecent.clear();
    m_nSyncCount1 = 0;
    m_nSyncCount2 = 0;
    return S_OK;
}
