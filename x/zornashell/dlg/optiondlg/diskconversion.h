// The file work behind the change from a virtual disk to a plain sync folder: sizing the mounted
// drive, copying it into the chosen folder, and the end of the change, which deletes the disk
// image. The image holds the user's only local copy of files not yet uploaded, so it goes only
// after a copy that is proven complete:
//   - the size count must have walked every folder (a folder that cannot be listed makes the
//     count incomplete, and an incomplete count never leads to a deletion);
//   - every entry the copy met was copied, a file with exactly the size the walk reported, and
//     nothing is left at the destination that was there before (an existing file is a conflict);
//   - the entries and bytes copied equal the count.
// Anything short of that keeps the image and the history untouched and says what failed.
//
// Threads: Count and Copy run on pool threads and touch no window; their progress is in atomics
// that the user-interface thread reads. Finish runs on the user-interface thread.
#pragma once

#include "zornahelper/zornahelper.h"

#include <atlstr.h>

#include <windows.h>

#include <atomic>
#include <vector>

// The size count of the drive, published to the user-interface thread.
struct DiskCount {
    std::atomic<LONG> lFolders{0};
    std::atomic<LONG> lFiles{0};
    std::atomic<ULONGLONG> ullBytes{0};
    // Set last, with release order, once the other values are final: then whether every folder
    // could be listed, and the walk was not stopped.
    std::atomic<bool> bDone{false};
    std::atomic<bool> bComplete{false};

    LONG Entries() const { return lFolders + lFiles; }
};

// What the copy did.
struct DiskCopyResult {
    LONG lEntries = 0;        // folders created or found, files copied whole
    ULONGLONG ullBytes = 0;   // bytes of the files copied whole
    LONG lFailed = 0;         // entries that could not be copied
    // The first failed entries (paths on the drive), for the message to the user.
    std::vector<CString> vecFailed;
    static constexpr size_t kMaxListed = 5;
};

class CDiskConversion {
public:
    enum Outcome {
        kConverted = 0,        // history written, image deleted
        kIncomplete,           // the copy does not match the count: nothing changed
        kBadHistory,           // a history record without three fields: nothing changed
        kHistoryNotWritten,    // the history could not be written: the image stays
        kImageNotDeleted,      // history written, the image could not be deleted
    };
    enum TargetCheck {
        kTargetOk = 0,
        kTargetEmpty,          // no folder chosen
        kTargetDriveRoot,      // a drive root
        kTargetOnSource,       // on the mounted drive itself, by any of its names
        kTargetUnresolved,     // a folder the file system cannot resolve
    };

    // Walks szRoot and counts folders, files and bytes into count, checking that every folder can
    // be listed; stops early (incomplete) when *pbStop becomes true. bDone is set at the end in
    // every case.
    static void Count(LPCWSTR szRoot, DiskCount& count, const std::atomic<bool>* pbStop);

    // Copies everything under szSource into szTarget (a folder with its trailing backslash, which
    // is created first). llCopied grows by the bytes of every file copied whole.
    static void Copy(LPCWSTR szSource, LPCWSTR szTarget, DiskCopyResult& result, std::atomic<ULONGLONG>& llCopied);

    // Whether the copy may lead to the deletion of the image.
    static bool IsVerified(const DiskCount& count, const DiskCopyResult& result);

    // TRUE for the full path of an existing disk image file (".vdi", not a folder): the only kind of
    // file the virtual-disk actions ever delete.
    static bool IsDiskImagePath(LPCWSTR szPath);

    // Whether szFolder may receive the drive's files: compared with the drive by what both resolve
    // to (folderidentity.h), not by the text of the path.
    static TargetCheck CheckTarget(LPCWSTR szFolder, LPCWSTR szDrive);

    // The registry value "HistoryBindPath" after the change: the records of szUserId ("f" and
    // "v") and folder records of szTarget removed (both without regard to case), the others kept
    // in order, then "user id|target|f". E_FAIL, strOut unchanged, when a record has not exactly
    // three fields.
    static HRESULT RewriteHistory(LPCWSTR szValue, LPCWSTR szUserId, LPCWSTR szTarget, CString& strOut);

    // The end of the change, after the copy: unmounts the drive, and when the copy is verified,
    // rewrites "HistoryBindPath", deletes the image and reports the action.
    static Outcome Finish(CZornahelper& gateway, LPCWSTR szDrive, LPCWSTR szImagePath, LPCWSTR szUserId,
                          LPCWSTR szTarget, const DiskCount& count, const DiskCopyResult& result);
};
