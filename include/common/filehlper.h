// File and string helpers used all over the program. Failures are logged and reported as E_FAIL
// or FALSE; none throws.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <vector>

// TRUE for a null pointer or an empty string.
BOOL IsStrEmpty(LPCWSTR psz);

// Appends to vecOut (which it does not clear) every piece of szText that ends at a separator,
// empty pieces included, and then the rest after the last separator unless that rest is empty:
// "a**b" gives a, "", b; "a*" gives a; "*" gives one empty piece; "" gives nothing.
void SplitString(LPCWSTR szText, WCHAR chSeparator, std::vector<CString>& vecOut);

// A display form of a file name of at most about nMaxLength characters: the first nHeadLength
// characters of its base, "...", the base's last 3 characters and the extension (cut to its last 4
// characters when longer); a name without "." becomes its first 5 characters and "...".
CString CompactFileName(LPCWSTR szFileName, int nMaxLength, int nHeadLength);

// "%.2fGB" from 1 GiB on, "%.2fKB" below 1 MiB (negative counts included), else "%.2fMB".
CString FormatFileSize(LONGLONG llSize);

// Moves the file to the recycle bin without asking; E_FAIL for a path of MAX_PATH characters or more.
HRESULT DeleteFileToRecycleBin(LPCWSTR szFilePath);

// Clears the file's attributes and deletes it for good (long paths included).
HRESULT ForceDeleteFile(LPCWSTR szFilePath);

// Copies one file in 64 KiB blocks into a new file: the destination must not exist (an existing
// one is never overwritten: E_FAIL). Long paths are taken through their long form. The new file
// takes the security its folder passes on. A partly written destination stays after a failed read
// or write. pullCopied (optional) receives the bytes written, also after a failure.
HRESULT BlockCopyFile(LPCWSTR szSource, LPCWSTR szDest, ULONGLONG* pullCopied = nullptr);

// The bytes free to the caller on the volume of szDrive ("D:\"); 0 when they cannot be read.
ULONGLONG GetFreeDiskSpace(LPCWSTR szDrive);

// The long-path prefix: a path longer than 259 characters gets "\\?\" ("\\?\UNC\" for a network
// path); MakeLongPath(path, out) appends the result to out.
void MakeLongPath(LPCWSTR szPath, CString& strOut);
CString MakeLongPath(LPCWSTR szPath);

// The callback of EnumFolder: the folder's path (with a trailing backslash), the entry's name, its
// find record and the caller's data. FALSE stops the whole walk.
typedef BOOL (*ENUMFOLDERPROC)(LPCWSTR szFolder, LPCWSTR szName, const WIN32_FIND_DATAW& findData, LPVOID pUserData);

// Walks szRoot breadth first with the pattern "*.*": every file and sub-folder (not "." and "..")
// is reported, a sub-folder before its contents, and queued when bRecurse is set. In a drive's root
// "RECYCLER", "$RECYCLE.BIN", "Recycled" and "System Volume Information" are skipped. With
// pvecLongPaths, a sub-folder whose path would be longer than 260 characters goes to that list
// instead of being reported or entered. FALSE when a callback stopped the walk, else TRUE.
BOOL EnumFolder(LPCWSTR szRoot, ENUMFOLDERPROC pfnCallback, LPVOID pUserData, BOOL bRecurse,
                std::vector<CString>* pvecLongPaths);

// The nMax entries of szFolder (0: all) with the greatest names, greatest first, into vecOut. The
// callback gets a std::vector<CString>* as user data and appends the entries it accepts; without
// one, every entry's full path is taken. Daily log files so come out newest first.
BOOL FindNewestFiles(LPCWSTR szFolder, int nMax, std::vector<CString>& vecOut, ENUMFOLDERPROC pfnCallback = nullptr);

// The folder part of a full path: one trailing backslash is dropped first, then the last element
// ("D:\a\b.txt" and "D:\a\b\" both give "D:\a"). A null path is logged and gives an empty text.
CString GetFileDir(LPCWSTR szFullPath);
// The part after the last backslash, after dropping one trailing backslash ("D:\a\b\" gives "b");
// the whole text when it has no backslash. A null path is logged and gives an empty text.
CString GetFileName(LPCWSTR szFullPath);

// The full path of a library in the system folder ("C:\Windows\system32\<name>"): libraries are
// loaded by full path, so that a copy planted beside the program is never picked up. Empty when the
// system folder cannot be read.
CString GetSystemLibraryPath(LPCWSTR szName);

// The ends of a path: with bLeading a leading backslash is added when the path is empty or lacks
// one, without it one leading backslash is removed; bTrailing likewise for the trailing one.
void NormalizePathEnds(CString& strPath, BOOL bLeading, BOOL bTrailing);
// TRUE when szPath lies in szFolder: both get a leading backslash, the folder a trailing one and
// the path one exactly when bTrailing is set (so with it a folder lies in itself, without it only
// what is inside does); ASCII letters compare without regard to case, every other character
// exactly. "D:\Sync2\a" does not lie in "D:\Sync".
BOOL IsPathUnder(LPCWSTR szPath, LPCWSTR szFolder, BOOL bTrailing);
