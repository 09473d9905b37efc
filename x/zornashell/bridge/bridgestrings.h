// The string and picture ids of the side window (bridgepanel.rc).
#pragma once

#include <windows.h>

namespace bridgeres {

// Texts.
constexpr UINT IDS_UPDATING = 154;        // "ファイルを更新しています"
constexpr UINT IDS_RETRY = 239;           // "再試行"
constexpr UINT IDS_HELP = 244;
constexpr UINT IDS_SETTINGS = 246;
// The share, history and public link pairs are the two lines of text on the command panel's
// buttons, taken from here by its kButtons table.
constexpr UINT IDS_SHARE_TITLE = 813;
constexpr UINT IDS_SHARE_NOTE = 814;
// Here the note has the lower id and the title the higher, the reverse of the pairs on both sides,
// so a note's id cannot be computed from its title's.
constexpr UINT IDS_HISTORY_NOTE = 815;
constexpr UINT IDS_HISTORY_TITLE = 816;
constexpr UINT IDS_PUBLINK_TITLE = 817;
constexpr UINT IDS_PUBLINK_NOTE = 818;
constexpr UINT IDS_HIDE_PANEL = 823;
constexpr UINT IDS_SHOW_PANEL = 824;
constexpr UINT IDS_SYNCING = 825;
constexpr UINT IDS_SPEED_MB = 826;
constexpr UINT IDS_SPEED_KB = 827;
constexpr UINT IDS_FILE_COUNT = 828;
constexpr UINT IDS_DETAILS = 829;
constexpr UINT IDS_SYNC_DONE = 830;
constexpr UINT IDS_SYNC_ERROR = 831;
constexpr UINT IDS_PAUSED = 832;
constexpr UINT IDS_RESUMING = 833;
constexpr UINT IDS_NETWORK_ERROR = 834;
constexpr UINT IDS_CHANGE_PASSWORD = 837;
constexpr UINT IDS_SPACE_FULL = 989;
constexpr UINT IDS_DISK_FULL = 990;
constexpr UINT IDS_FREE_SPACE = 991;
constexpr UINT IDS_NO_EMAIL = 10035;
constexpr UINT IDS_ERR_DISK_FULL = 10040;
constexpr UINT IDS_ERR_SPACE_FULL = 10044;

// Pictures (RCDATA PNG).
constexpr UINT IDR_SYNC_LEFT = 642;
constexpr UINT IDR_SYNC_RIGHT = 643;
constexpr UINT IDR_SYNC_WARNING = 644;
// The ids are not in ascending order: an index into the array is not an offset from its first id.
constexpr UINT IDR_PAUSE_IMAGES[] = {651, 652, 649, 650};
constexpr UINT IDR_CHECKIN_IMAGES[] = {663, 665, 664, 666};
constexpr UINT IDR_SETTINGS_ICON = 661;
constexpr UINT IDR_HELP_ICON = 662;
constexpr UINT IDR_NO_EMAIL_TIP = 731;

}  // namespace bridgeres
