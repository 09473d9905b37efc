// The private messages of the photo backup: results of the tool library's scan and copy threads
// carried to the task page and its album tabs (handled on the user-interface thread). A scan
// reports thousands of albums, and a thread's queue holds a bounded number of posted messages: the
// reports that come once an album are kept by their receiver, and one notice at most stands in
// the queue for any number of them (ALBUMADDED, ALBUMREMOVED, SCANPROGRESS).
#pragma once

#include <windows.h>

// To a tab page, posted by its AddAlbum unless one is queued: 0 / 0; the page lists every album
// added since (their pictures are made when they are shown).
constexpr UINT WM_PHOTOBACKUP_ALBUMADDED = WM_USER + 41;
// To a tab page: redraw.
constexpr UINT WM_PHOTOBACKUP_REDRAW = WM_USER + 42;
// To the task page, sent when the copy has finished its list: 0 / 0.
constexpr UINT WM_PHOTOBACKUP_COPYDONE = WM_USER + 43;
// To the task page, posted when the scan has ended: 0 / 0.
constexpr UINT WM_PHOTOBACKUP_SCANDONE = WM_USER + 44;
// To the task page, posted by the search handler unless one is queued: 0 / 0; the page shows the
// totals found so far and the path of the latest album (CPhotoScanProgress).
constexpr UINT WM_PHOTOBACKUP_SCANPROGRESS = WM_USER + 45;
// To the task page, posted when the copy begins: 0 / 0.
constexpr UINT WM_PHOTOBACKUP_COPYBEGIN = WM_USER + 46;
// To the new-albums page, posted by its RemoveAlbum unless one is queued: 0 / 0; the page unlists
// every album removed since.
constexpr UINT WM_PHOTOBACKUP_ALBUMREMOVED = WM_USER + 49;
// To the wizard and on to every page, sent: 0 / the copy totals (std::vector<unsigned long long>
// of albums, photos, bytes).
constexpr UINT WM_PHOTOBACKUP_RESULT = WM_USER + 50;
// To the task page, sent at the end of a copy: the library's two end values (lParam a Windows
// error code; ERROR_DISK_FULL: the target is full).
constexpr UINT WM_PHOTOBACKUP_COPYEND = WM_USER + 51;
// From the new-albums page to its parent after a tick changed: 10005 / 1 when an album is ticked.
constexpr UINT WM_PHOTOBACKUP_SELCHANGED = WM_USER + 52;
// To a tab page from its picture maker, posted: 0 / an owned AlbumThumbnail.
constexpr UINT WM_PHOTOBACKUP_THUMBNAIL = WM_USER + 53;
// To a tab page, posted by itself while it paints: 0 / 0; the pictures the paint missed are asked for.
constexpr UINT WM_PHOTOBACKUP_WANTTHUMBNAILS = WM_USER + 54;

// What the tool library's threads post (album added and removed, scan progress and end, copy
// begin) goes through PostPhotoMessage: PostMessageW, unless a test puts in a poster that fails as
// a full queue does on Windows (Wine's queue has no bound). SetPhotoPoster(nullptr) puts
// PostMessageW back.
using PhotoPoster = BOOL (*)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void SetPhotoPoster(PhotoPoster pfnPost);
BOOL PostPhotoMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
