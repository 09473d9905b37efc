// The engine's state record and its state types.
//
// The record is filled whole by the engine library (IShellAdapter::GetCurState) and written back
// by the program (IShellAdapter::SetCurState): its layout is fixed by the engine, little endian,
// the same in the 32-bit and the 64-bit build. Every field is a fixed-width type and every offset
// and size is checked below, so a change that moves a byte fails to compile in both toolchains.
//
// Byte 0 holds the state type; bytes 4 to 7 are not read; from byte 8 on the record is a union
// whose meaning depends on the type. Text fields are zero-terminated UTF-16 in fixed arrays of
// kZornaTextLength units. A record the engine filled is not trusted to be terminated: read texts
// with a bound (wcsnlen over the array), never with plain wcslen.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(sizeof(WCHAR) == 2, "the engine's texts are UTF-16");

// Units of the fixed text fields of the engine's records.
constexpr int kZornaTextLength = 260;

enum eZornaStateType : int32_t {
    ZNST_Initialize = 1,
    ZNST_Logining = 2,
    ZNST_UnBind = 3,
    ZNST_IndexingFile = 5,
    ZNST_IndexFileFinished = 6,
    ZNST_Sync = 7,
    ZNST_AllFileHasSync = 8,
    ZNST_Idle = 9,
    ZNST_Pause = 10,
    ZNST_Restart = 11,
    ZNST_Conflict = 12,
    ZNST_TaskFailed = 13,
    ZNST_BalloonNotify = 14,
    ZNST_ForceVeltaUpdate = 15,
    ZNST_Update = 16,
    ZNST_UpdateFinish = 17,
    ZNST_NeedRelogin = 18,
    ZNST_TryingLogin = 20,
    ZNST_Exit = 22,
    ZNST_DbError = 23,
    ZNST_Connecting = 0x10000,
    ZNST_Maintain = 0x20000,
    ZNST_DisConnect = 0x20001,
    ZNST_MountingDisk = 0x20002,
    ZNST_DiskToFolder = 0x20003,
    ZNST_FullSpace = 0x20004,
    ZNST_FullDisk = 0x20005,
};
static_assert(sizeof(eZornaStateType) == 4, "the state type is a 32-bit field");

// One transfer in progress (state ZNST_Sync).
struct ZornaTransferInfo {
    int32_t bActive;                    // non-zero when the entry holds a transfer
    int32_t nDirection;                 // non-zero: sync-list item state 2, zero: 3
    double dSize;                       // size of the file in bytes
    double dDone;                       // bytes transferred so far
    double dSpeed;                      // KB per second
    int32_t nFileCount;                 // files of a batch entry (path = the sync folder)
    WCHAR szName[kZornaTextLength];     // name shown for the entry
    WCHAR szPath[kZornaTextLength];
    WCHAR szAction[kZornaTextLength];   // the engine's action; "DelFile" marks a deletion
    uint8_t byReserved[4];
};

constexpr int kZornaTransferCount = 20;

// State ZNST_Sync: the transfer figures.
struct ZornaSyncInfo {
    int32_t nUploadCount;
    int32_t nDownloadCount;
    int32_t nExtraSeconds;  // added to the remaining-time estimates
    uint8_t byReserved1[4];
    int64_t llRemainBytes;  // the estimates subtract dDone of the active transfers from this
    uint8_t byReserved2[8];
    ZornaTransferInfo Transfers[kZornaTransferCount];
};

// One file that could not be synchronised (state ZNST_TaskFailed).
struct ZornaFailedFileInfo {
    WCHAR szName[kZornaTextLength];
    uint8_t byReserved[2048];
    WCHAR szReason[kZornaTextLength];  // the engine's reason text
};

constexpr int kZornaFailedFileCount = 5;

struct ZornaTaskFailedInfo {
    int32_t nFailedCount;
    ZornaFailedFileInfo Files[kZornaFailedFileCount];
};

// One entry of the conflict list (state ZNST_Conflict): a 3,160-byte sync activity record of which
// the conflict handler reads the two texts below.
struct ZornaConflictInfo {
    uint8_t byReserved1[4];
    WCHAR szConflictPath[kZornaTextLength];  // the conflicting file
    WCHAR szSavedPath[kZornaTextLength];     // where it was saved instead, relative to the sync folder
    uint8_t byReserved2[2116];
};

constexpr int kZornaConflictCount = 50;

// State ZNST_NeedRelogin: the two values handed to the re-login window.
struct ZornaReloginInfo {
    uint8_t byReserved[1040];
    int32_t nReloginInfo1;
    int32_t nReloginInfo2;
};

// State ZNST_UnBind.
struct ZornaUnBindInfo {
    int32_t bStartLogin;      // non-zero: start the login flow
    int32_t bNoLoginBalloon;  // non-zero: set the tray default command instead of the login balloon
};

constexpr std::size_t kZornaStatePayloadSize = 158000;

struct ZornaState {
    // Every byte zero: type 0, no state.
    ZornaState() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    eZornaStateType eType;
    int32_t nReserved;
    union {
        ZornaSyncInfo Sync;                                  // ZNST_Sync
        ZornaTaskFailedInfo TaskFailed;                      // ZNST_TaskFailed
        ZornaConflictInfo Conflicts[kZornaConflictCount];    // ZNST_Conflict
        ZornaReloginInfo Relogin;                            // ZNST_NeedRelogin
        WCHAR szBalloonText[kZornaTextLength];               // ZNST_BalloonNotify
        WCHAR szDbError[kZornaTextLength];                   // ZNST_DbError: "DB_Full", "Db_Damage"
        WCHAR chUpdateType;                                  // ZNST_Update, ZNST_ForceVeltaUpdate: 'P', 'I'
        ZornaUnBindInfo UnBind;                              // ZNST_UnBind
        uint8_t byPayload[kZornaStatePayloadSize];
    };
};

// ---- Layout, checked in both toolchains -------------------------------------------------------

static_assert(std::is_standard_layout<ZornaState>::value, "the record is plain data");
static_assert(std::is_trivially_copyable<ZornaState>::value, "the record is copied bytewise");

static_assert(sizeof(ZornaTransferInfo) == 1600, "transfer entry");
static_assert(offsetof(ZornaTransferInfo, bActive) == 0, "bActive");
static_assert(offsetof(ZornaTransferInfo, nDirection) == 4, "nDirection");
static_assert(offsetof(ZornaTransferInfo, dSize) == 8, "dSize");
static_assert(offsetof(ZornaTransferInfo, dDone) == 16, "dDone");
static_assert(offsetof(ZornaTransferInfo, dSpeed) == 24, "dSpeed");
static_assert(offsetof(ZornaTransferInfo, nFileCount) == 32, "nFileCount");
static_assert(offsetof(ZornaTransferInfo, szName) == 36, "szName");
static_assert(offsetof(ZornaTransferInfo, szPath) == 556, "szPath");
static_assert(offsetof(ZornaTransferInfo, szAction) == 1076, "szAction");

static_assert(sizeof(ZornaFailedFileInfo) == 3088, "failed file entry");
static_assert(offsetof(ZornaFailedFileInfo, szName) == 0, "szName");
static_assert(offsetof(ZornaFailedFileInfo, szReason) == 2568, "szReason");

static_assert(sizeof(ZornaConflictInfo) == 3160, "conflict entry");
static_assert(offsetof(ZornaConflictInfo, szConflictPath) == 4, "szConflictPath");
static_assert(offsetof(ZornaConflictInfo, szSavedPath) == 524, "szSavedPath");

static_assert(sizeof(ZornaState) == 158008, "state record");
static_assert(offsetof(ZornaState, eType) == 0, "eType");
static_assert(offsetof(ZornaState, Sync) == 8, "union");
static_assert(offsetof(ZornaState, Sync.nUploadCount) == 8, "nUploadCount");
static_assert(offsetof(ZornaState, Sync.nDownloadCount) == 12, "nDownloadCount");
static_assert(offsetof(ZornaState, Sync.nExtraSeconds) == 16, "nExtraSeconds");
static_assert(offsetof(ZornaState, Sync.llRemainBytes) == 24, "llRemainBytes");
static_assert(offsetof(ZornaState, Sync.Transfers) == 40, "Transfers");
static_assert(offsetof(ZornaState, Sync.Transfers[19]) == 40 + 19 * 1600, "last transfer");
static_assert(offsetof(ZornaState, TaskFailed.nFailedCount) == 8, "nFailedCount");
static_assert(offsetof(ZornaState, TaskFailed.Files) == 12, "failed files");
static_assert(offsetof(ZornaState, TaskFailed.Files[4]) == 12 + 4 * 3088, "last failed file");
static_assert(offsetof(ZornaState, Conflicts[0].szConflictPath) == 12, "conflict path");
static_assert(offsetof(ZornaState, Conflicts[0].szSavedPath) == 532, "saved path");
static_assert(offsetof(ZornaState, Conflicts[49]) + sizeof(ZornaConflictInfo) == sizeof(ZornaState),
              "the conflict list fills the record");
static_assert(offsetof(ZornaState, Relogin.nReloginInfo1) == 1048, "nReloginInfo1");
static_assert(offsetof(ZornaState, Relogin.nReloginInfo2) == 1052, "nReloginInfo2");
static_assert(offsetof(ZornaState, szBalloonText) == 8, "szBalloonText");
static_assert(offsetof(ZornaState, szDbError) == 8, "szDbError");
static_assert(offsetof(ZornaState, chUpdateType) == 8, "chUpdateType");
static_assert(offsetof(ZornaState, UnBind.bStartLogin) == 8, "bStartLogin");
static_assert(offsetof(ZornaState, UnBind.bNoLoginBalloon) == 12, "bNoLoginBalloon");
