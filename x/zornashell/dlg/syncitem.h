// SyncItemInfo: the row of every list of files in synchronisation (the sync activity window's
// three lists and the sync-status balloon's list). A writer fills one on the stack and hands it to
// the list, which copies it whole into its rows (SyncListItem). The layout is fixed: plain data,
// zero-filled at construction, the same in both builds.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

constexpr int kSyncItemTextLength = 260;

// The row states and the picture every list draws for them (4 and 5 are not used).
enum SyncItemState : int32_t {
    kSyncItemWaitDownload = 0,
    kSyncItemWaitUpload = 1,
    kSyncItemDownload = 2,  // in the history: downloaded
    kSyncItemUpload = 3,    // in the history: uploaded
    kSyncItemFailed = 6,    // failed or too large
    kSyncItemFailedAlike = 7,
    kSyncItemDeleted = 8,
    kSyncItemBalloonFailed = 9,
};

struct SyncItemInfo {
    SyncItemInfo() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    WCHAR szName[kSyncItemTextLength];    // the file name, or the writer's own text
    WCHAR szPath[kSyncItemTextLength];    // full local path: the key of a row
    WCHAR szTime[kSyncItemTextLength];    // history rows: seconds since 1970 as decimal text
    WCHAR szReason[kSyncItemTextLength];  // not-synced rows: "TooLarge", "LongPath", "BadFile", ...
    double dSize;                         // bytes; 0 or less: unknown
    int32_t nSpeed;                       // KB/s
    int32_t nProgress;                    // percent, 0 to 100
    int32_t nState;                       // SyncItemState
    int32_t bDeleted;                     // a deletion (with state 8)
    int32_t bWaiting;                     // a waiting or batch row: no speed of its own
};

// An element of a list's rows: the writer's record and the list's own priority flag. Rows with
// the flag set stay before the others; the list sets it, a plain update clears it.
struct SyncListItem {
    SyncItemInfo info;
    int32_t bPriority = 0;
};

static_assert(std::is_standard_layout<SyncItemInfo>::value, "plain data");
static_assert(std::is_trivially_copyable<SyncItemInfo>::value, "copied whole");
static_assert(offsetof(SyncItemInfo, szName) == 0, "szName");
static_assert(offsetof(SyncItemInfo, szPath) == 520, "szPath");
static_assert(offsetof(SyncItemInfo, szTime) == 1040, "szTime");
static_assert(offsetof(SyncItemInfo, szReason) == 1560, "szReason");
static_assert(offsetof(SyncItemInfo, dSize) == 2080, "dSize");
static_assert(offsetof(SyncItemInfo, nSpeed) == 2088, "nSpeed");
static_assert(offsetof(SyncItemInfo, nProgress) == 2092, "nProgress");
static_assert(offsetof(SyncItemInfo, nState) == 2096, "nState");
static_assert(offsetof(SyncItemInfo, bDeleted) == 2100, "bDeleted");
static_assert(offsetof(SyncItemInfo, bWaiting) == 2104, "bWaiting");
static_assert(sizeof(SyncItemInfo) == 2112, "record");
static_assert(offsetof(SyncListItem, bPriority) == 2112, "bPriority");
static_assert(sizeof(SyncListItem) == 2120, "element");
