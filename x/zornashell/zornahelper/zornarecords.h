// Records that cross the boundary between the program and the engine library besides the state
// record: they are passed by address or by value through IShellAdapter and IShellApp, so their
// layout is fixed (fixed-width fields, offsets checked below in both toolchains).
//
// Texts are zero-terminated UTF-16 in fixed arrays of kZornaTextLength units; a record that the
// other side filled is read with a bound, never with plain wcslen.
#pragma once

#include "zornahelper/zornastate.h"

// One sync activity record: the engine fills vectors of them (the history and the recent
// activity) and hands single ones to IShellApp::AddRecentRecord. 3,160 bytes, zero-filled when
// created.
struct RecentSyncRecord {
    RecentSyncRecord() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    WCHAR szName[kZornaTextLength];    // display name of the file
    WCHAR szPath[kZornaTextLength];    // full local path; the record's identity (compared without case)
    WCHAR szAction[kZornaTextLength];  // "DelFile", "DelDir", "DeleteVerTree", "TooLarge", ...
    WCHAR szTime[kZornaTextLength];    // time of the activity as decimal text
    uint8_t byReserved1[520];
    double dSize;                      // bytes
    int32_t bUpload;                   // non-zero: upload, zero: download
    int32_t nReserved2;
    int32_t bNew;                      // 1: arrived through AddRecentRecord and not yet handed out
    int32_t nReserved3;
    int32_t nDeleteState;              // 2 when the file was deleted
    int32_t nSyncState;                // 2: cannot be synchronised; other non-zero: waiting
    int32_t nBatchCount;               // 1 or more: the record stands for a batch of files
    WCHAR szReserved4[262];
};

// The engine's login request, handed to the login wizard (IShellApp::ShowLoginWizard).
struct LoginRequest {
    int32_t nKind;  // 1 choose a remembered binding, 3 log in again, 4 open the virtual disk, 5 login type
    WCHAR szUserName[kZornaTextLength];
    WCHAR szUserId[kZornaTextLength];
    WCHAR szLoginType[kZornaTextLength];
    WCHAR szExtra1[kZornaTextLength];
    WCHAR szExtra2[kZornaTextLength];
    uint8_t byReserved[12];
};

// The answer of a login to the engine (IShellAdapter::Login, IShellApp::ShowLoginWizard).
struct LoginResult {
    uint32_t dwReserved;
    int32_t bCancelled;
    int32_t bSucceeded;
    union {
        struct {
            WCHAR wszUserName[kZornaTextLength];
            WCHAR wszUserID[kZornaTextLength];
            WCHAR wszToken[kZornaTextLength];
            WCHAR wszKey[kZornaTextLength];
            WCHAR wszBindPath[kZornaTextLength];
            WCHAR wszDiskImagePath[kZornaTextLength];
            WCHAR wszBindType[kZornaTextLength];  // "f" folder, "v" virtual disk
            WCHAR wszLoginType[kZornaTextLength];
            WCHAR wszLoginExtra[kZornaTextLength];
            WCHAR wszDisplayName[kZornaTextLength];
            WCHAR wszEmail[kZornaTextLength];
            WCHAR wszEmailStatus[kZornaTextLength];
        } Login;
    } Result;
};

// The selection of the foreground Explorer window, passed by value to IShellApp::SetExplorerInfo.
// All zero: no single selection.
struct ExplorerInfo {
    WCHAR szFolderPath[kZornaTextLength];  // current folder of the Explorer window
    WCHAR szItemName[kZornaTextLength];    // in-folder name of the single selected item
    int32_t bIsFolder;                     // 1 when the item is a folder
};

// ---- Layout, checked in both toolchains -------------------------------------------------------

static_assert(std::is_trivially_copyable<RecentSyncRecord>::value, "copied bytewise");
static_assert(sizeof(RecentSyncRecord) == 3160, "sync activity record");
static_assert(offsetof(RecentSyncRecord, szName) == 0, "szName");
static_assert(offsetof(RecentSyncRecord, szPath) == 520, "szPath");
static_assert(offsetof(RecentSyncRecord, szAction) == 1040, "szAction");
static_assert(offsetof(RecentSyncRecord, szTime) == 1560, "szTime");
static_assert(offsetof(RecentSyncRecord, byReserved1) == 2080, "byReserved1");
static_assert(offsetof(RecentSyncRecord, dSize) == 2600, "dSize");
static_assert(offsetof(RecentSyncRecord, bUpload) == 2608, "bUpload");
static_assert(offsetof(RecentSyncRecord, nReserved2) == 2612, "nReserved2");
static_assert(offsetof(RecentSyncRecord, bNew) == 2616, "bNew");
static_assert(offsetof(RecentSyncRecord, nReserved3) == 2620, "nReserved3");
static_assert(offsetof(RecentSyncRecord, nDeleteState) == 2624, "nDeleteState");
static_assert(offsetof(RecentSyncRecord, nSyncState) == 2628, "nSyncState");
static_assert(offsetof(RecentSyncRecord, nBatchCount) == 2632, "nBatchCount");
static_assert(offsetof(RecentSyncRecord, szReserved4) == 2636, "szReserved4");

static_assert(std::is_trivially_copyable<LoginRequest>::value, "copied bytewise");
static_assert(sizeof(LoginRequest) == 2616, "login request");
static_assert(offsetof(LoginRequest, nKind) == 0, "nKind");
static_assert(offsetof(LoginRequest, szUserName) == 4, "szUserName");
static_assert(offsetof(LoginRequest, szUserId) == 524, "szUserId");
static_assert(offsetof(LoginRequest, szLoginType) == 1044, "szLoginType");
static_assert(offsetof(LoginRequest, szExtra1) == 1564, "szExtra1");
static_assert(offsetof(LoginRequest, szExtra2) == 2084, "szExtra2");
static_assert(offsetof(LoginRequest, byReserved) == 2604, "byReserved");

static_assert(std::is_trivially_copyable<LoginResult>::value, "copied bytewise");
static_assert(sizeof(LoginResult) == 6252, "login result");
static_assert(offsetof(LoginResult, dwReserved) == 0, "dwReserved");
static_assert(offsetof(LoginResult, bCancelled) == 4, "bCancelled");
static_assert(offsetof(LoginResult, bSucceeded) == 8, "bSucceeded");
static_assert(offsetof(LoginResult, Result.Login.wszUserName) == 12, "wszUserName");
static_assert(offsetof(LoginResult, Result.Login.wszUserID) == 12 + 1 * 520, "wszUserID");
static_assert(offsetof(LoginResult, Result.Login.wszToken) == 12 + 2 * 520, "wszToken");
static_assert(offsetof(LoginResult, Result.Login.wszKey) == 12 + 3 * 520, "wszKey");
static_assert(offsetof(LoginResult, Result.Login.wszBindPath) == 12 + 4 * 520, "wszBindPath");
static_assert(offsetof(LoginResult, Result.Login.wszDiskImagePath) == 12 + 5 * 520, "wszDiskImagePath");
static_assert(offsetof(LoginResult, Result.Login.wszBindType) == 12 + 6 * 520, "wszBindType");
static_assert(offsetof(LoginResult, Result.Login.wszLoginType) == 12 + 7 * 520, "wszLoginType");
static_assert(offsetof(LoginResult, Result.Login.wszLoginExtra) == 12 + 8 * 520, "wszLoginExtra");
static_assert(offsetof(LoginResult, Result.Login.wszDisplayName) == 12 + 9 * 520, "wszDisplayName");
static_assert(offsetof(LoginResult, Result.Login.wszEmail) == 12 + 10 * 520, "wszEmail");
static_assert(offsetof(LoginResult, Result.Login.wszEmailStatus) == 12 + 11 * 520, "wszEmailStatus");

static_assert(std::is_trivially_copyable<ExplorerInfo>::value, "passed by value");
static_assert(sizeof(ExplorerInfo) == 1044, "Explorer selection record");
static_assert(offsetof(ExplorerInfo, szFolderPath) == 0, "szFolderPath");
static_assert(offsetof(ExplorerInfo, szItemName) == 520, "szItemName");
static_assert(offsetof(ExplorerInfo, bIsFolder) == 1040, "bIsFolder");
