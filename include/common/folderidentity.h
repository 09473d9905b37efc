// Whether one folder lies in another, as the file system resolves them rather than as the paths
// are spelt. One folder has many names: its 8.3 short name ("D:\SYNCFO~1"), a junction or a
// symbolic link to it or to any folder above it, another letter case. A check made on path text
// lets each of these through, and whatever is deleted or written under the alias lands in the
// folder the check was meant to protect.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// S_OK and *pbWithin whether szFolder is szOuter or lies inside it, by any of their names:
// - both paths in their long form (GetLongPathNameW) compared as text;
// - the identity of the opened folder (volume serial and file index) of szFolder and of each of
//   its ancestors compared with that of szOuter, so that a link to szOuter or to a folder above it
//   is found;
// - when szOuter is the root of a local volume itself (the mount manager names a volume for it:
//   not a subst drive, a mapped drive or a share), any folder on the same volume;
// - a link into szOuter: where the system can name the final path of an opened folder (from
//   Windows Vista on), that path compared as text; elsewhere every link on szFolder's path
//   (junction, symbolic link, subst drive) replaced by its target, and the resolved path compared
//   again by text and by identity. A link that cannot be resolved (unreadable, of a kind not
//   known, on a network path, or more than kMaxLinkHops of them) fails the check.
// A folder that does not exist yet stands for itself by its nearest existing ancestor. Either
// missing altogether (szOuter, or every ancestor of szFolder up to its root): only the text counts,
// as nothing that exists can be reached through it.
// A failure (E_INVALIDARG for an empty or relative path, or the system's error) when either
// cannot be resolved: the caller refuses the folder.
HRESULT IsFolderWithin(LPCWSTR szFolder, LPCWSTR szOuter, BOOL* pbWithin);

// How many links one path may pass through before it counts as a loop (the system's own limit).
constexpr int kMaxLinkHops = 63;

// What IsFolderWithin asks the system about links; tests replace it to take the way of a system
// that cannot name a folder's final path (Windows XP), and to give the reparse data of links that
// the test machine makes in another way.
struct FolderLinkQueries {
    typedef DWORD(WINAPI* PFN_FINALPATH)(HANDLE hFile, LPWSTR szPath, DWORD cchPath, DWORD dwFlags);
    // GetFinalPathNameByHandleW; null where the system has none.
    PFN_FINALPATH pfnFinalPath = nullptr;
    // The reparse data of the reparse point at szPath itself, not followed (FSCTL_GET_REPARSE_POINT:
    // the tag, the data length, a reserved word, then the tag's data).
    std::function<HRESULT(LPCWSTR szPath, std::vector<BYTE>* pData)> fnReadReparsePoint;
};

// The system's own: GetFinalPathNameByHandleW looked up in kernel32, and the reparse point read
// with FSCTL_GET_REPARSE_POINT.
FolderLinkQueries SystemFolderLinkQueries();

// Replaces what IsFolderWithin asks from now on; set before any check runs (tests).
void SetFolderLinkQueries(const FolderLinkQueries& queries);
