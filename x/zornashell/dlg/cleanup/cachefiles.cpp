/*
 * A search of the cache folder feeds a list that is later sorted by creation time and deleted from
 * the oldest end. Start hands the folder to a worker thread, where Work adds each file to the list
 * and totals under a lock, then posts a message. GetTotals may be called during the scan, while
 * TakeList yields the files only after the thread has ended. Run then works through such a list on
 * its caller's thread and publishes its progress through two interlocked counters.
 */
#include "dlg/cleanup/cachefiles.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"

#include <algorithm>

namespace {

LONGLONG ToInt64(const FILETIME& ft)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // The result counts 100-nanosecond units, as kDay does.
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

BOOL EndsInBackslash(const CString& strFolder)
{
    return !strFolder.IsEmpty() && strFolder[strFolder.GetLength() - 1] == L'\\';
}

}  // namespace

CacheFileInfo::CacheFileInfo() : created(), size(0) {}

CacheFileInfo& CacheFileInfo::operator=(const CacheFileInfo& other)
{
    name = other.name;
    created = other.created;
    size = other.size;
    return *this;
}

CacheFileInfo::~CacheFileInfo() = default;

BOOL IsPlainFileName(LPCWSTR szName)
{
    if (IsStrEmpty(szName) || wcscmp(szName, L".") == 0 || wcscmp(szName, L"..") == 0)
        return FALSE;
    return wcspbrk(szName, L"\\/:") == nullptr;
}

// ---- Scan ----

BOOL CCacheScan::Start(LPCWSTR szFolder, HWND hNotify, UINT uDoneMessage, WPARAM wCookie)
{
    // The folder, window, message and cookie are read by the worker without the lock, so no
    // earlier worker may still run when they are rewritten below.
    Stop();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_list.clear();
        m_llCount = 0;
        m_ullSize = 0;
    }
    m_strFolder = szFolder ? szFolder : L"";
    m_hNotify = hNotify;
    m_uDoneMessage = uDoneMessage;
    m_wCookie = wCookie;
    return m_worker.Start(&CCacheScan::Work, this);
}

void CCacheScan::Stop()
{
    m_worker.RequestStop();
    m_worker.Join();
}

void CCacheScan::GetTotals(LONGLONG* pllCount, ULONGLONG* pullSize)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (pllCount)
        *pllCount = m_llCount;
    if (pullSize)
        *pullSize = m_ullSize;
}

CacheFileList CCacheScan::TakeList()
{
    if (IsRunning())
        return CacheFileList();
    std::lock_guard<std::mutex> guard(m_lock);
    return std::move(m_list);
}

void CCacheScan::Work(void* pThis)
{
    auto* pScan = static_cast<CCacheScan*>(pThis);
    if (EndsInBackslash(pScan->m_strFolder)) {
        WIN32_FIND_DATAW data = {};
        HANDLE hFind = ::FindFirstFileW(pScan->m_strFolder + L"*", &data);
        if (hFind != INVALID_HANDLE_VALUE) {
            do {
                // In a do-while loop, continue jumps to the condition, so a directory is skipped
                // and the search still moves on.
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    continue;
                CacheFileInfo info;
                info.name = data.cFileName;
                info.created = data.ftCreationTime;
                info.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
                // The lock is held for one file's update only, which keeps the count, total and
                // list in step for a caller of GetTotals.
                std::lock_guard<std::mutex> guard(pScan->m_lock);
                ++pScan->m_llCount;
                pScan->m_ullSize += info.size;
                pScan->m_list.push_back(info);
            } while (!pScan->m_worker.IsStopRequested() && ::FindNextFileW(hFind, &data));
            ::FindClose(hFind);
        }
    } else {
        ASSERT(!L"the cache scan needs a folder that ends in a backslash");
    }
    // Reached after a full, stopped or refused scan alike, so a waiting window hears of each end.
    if (pScan->m_hNotify)
        ::PostMessageW(pScan->m_hNotify, pScan->m_uDoneMessage, pScan->m_wCookie, 0);
}

// ---- Deletion ----

CCacheDeletion::CCacheDeletion() : m_deleteProc([](LPCWSTR szPath) { return ::DeleteFileW(szPath); }) {}

void CCacheDeletion::Run(CacheFileList& list, const CString& strFolder, LONGLONG llRemainSize,
                         LONGLONG llRemainCount, HANDLE hStop)
{
    ::InterlockedExchange(&m_lDone, 0);
    ::InterlockedExchange(&m_lDeleted, 0);
    if (!EndsInBackslash(strFolder)) {
        ASSERT(!L"the cache deletion needs a folder that ends in a backslash");
        return;
    }

    SYSTEMTIME stNow = {};
    FILETIME ftNow = {};
    ::GetSystemTime(&stNow);
    ::SystemTimeToFileTime(&stNow, &ftNow);
    const LONGLONG llNow = ToInt64(ftNow);
    const LONGLONG llLimit = kDay * kKeepDays;

    std::sort(list.begin(), list.end(), [](const CacheFileInfo& left, const CacheFileInfo& right) {
        return ::CompareFileTime(&left.created, &right.created) < 0;
    });

    for (size_t i = 0; i < list.size(); ++i) {
        const CacheFileInfo& info = list[i];
        const LONGLONG llAge = llNow - ToInt64(info.created);
        // The list is sorted, so the files after a young one are at least as young and the loop
        // can end. With 501 files left a two-day-old file is still deleted; at 500, and at most
        // 100 MiB, it ends the run.
        if (llAge < llLimit && llRemainSize <= kSmallSize && llRemainCount <= kSmallCount)
            break;
        // Names come from a search of the folder; one with a folder part would leave it.
        if (IsPlainFileName(info.name) && m_deleteProc(strFolder + info.name)) {
            // The sizes are subtracted as signed numbers, so a remainder that falls below zero
            // counts as small instead of wrapping to a huge value.
            llRemainSize -= static_cast<LONGLONG>(info.size);
            llRemainCount -= 1;
            ::InterlockedIncrement(&m_lDeleted);
        }
        ::InterlockedExchange(&m_lDone, static_cast<LONG>(i + 1));
        if (hStop && ::WaitForSingleObject(hStop, 0) == WAIT_OBJECT_0)
            break;
    }
}
