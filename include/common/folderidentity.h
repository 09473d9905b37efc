// Whether one folder lies in another, as the file system resolves them rather than as the paths
// are spelt. One folder has many names: its 8.3 short name ("D:\SYNCFO~1"), a junction or a
// symbolic link to it or to any folder above it, another letter case. A check made on path text
// lets each of these through, and whatever is deleted or written under the alias lands in the
// folder the check was meant to protect.
#pragma once

#include <windows.h>

// S_OK and *pbWithin whether szFolder is szOuter or lies inside it, by any of their names:
// - both paths in their long form (GetLongPathNameW) compared as text;
// - the identity of the opened folder (volume serial and file index) of szFolder and of each of
//   its ancestors compared with that of szOuter, so that a link to szOuter or to a folder above it
//   is found;
// - when szOuter is a drive root, any folder on the same volume;
// - where the system can name the final path of an opened folder (from Windows Vista on), that
//   path compared as text, so that a link into szOuter is found.
// A folder that does not exist yet stands for itself by its nearest existing ancestor. Either
// missing altogether (szOuter, or every ancestor of szFolder up to its root): only the text counts,
// as nothing that exists can be reached through it.
// A failure (E_INVALIDARG for an empty or relative path, or the system's error) when either
// cannot be resolved: the caller refuses the folder.
HRESULT IsFolderWithin(LPCWSTR szFolder, LPCWSTR szOuter, BOOL* pbWithin);
