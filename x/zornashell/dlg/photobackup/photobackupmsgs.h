// The private messages of the photo backup: results of the tool library's scan and copy threads
// carried to the task page and its album tabs (handled on the user-interface thread).
#pragma once

#include <windows.h>

// To a tab page, posted by its AddAlbum: wParam 0 (the album's picture is made when it is shown),
// lParam the album's index in the page's album vector.
constexpr UINT WM_PHOTOBACKUP_ALBUMADDED = WM_USER + 41;
// To a tab page: redraw.
constexpr UINT WM_PHOTOBACKUP_REDRAW = WM_USER + 42;
// To the task page, sent when the copy has finished its list: 0 / 0.
constexpr UINT WM_PHOTOBACKUP_COPYDONE = WM_USER + 43;
// To the task page, posted when the scan has ended: 0 / 0.
constexpr UINT WM_PHOTOBACKUP_SCANDONE = WM_USER + 44;
// To the task page, posted: 0 / the path of the new album just found (a posted owned text) or 0.
constexpr UINT WM_PHOTOBACKUP_SCANPROGRESS = WM_USER + 45;
// To the task page, posted when the copy begins: 0 / 0.
constexpr UINT WM_PHOTOBACKUP_COPYBEGIN = WM_USER + 46;
// To the new-albums page, posted by its RemoveAlbum: 0 / the copied album's record.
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
