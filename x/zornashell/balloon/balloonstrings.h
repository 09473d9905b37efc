// String-table ids of the balloons' texts (balloon.rc holds the new ones; 981, 10006, 10007, 10021
// and 10023 are the state dispatcher's texts, which the sync-status balloon shows too).
#pragma once

#include <windows.h>

constexpr UINT IDS_BALLOON_COLSTATE = 902;        // "状態": the list's state column
constexpr UINT IDS_BALLOON_COLNAME = 903;         // "ファイル名": the list's name column
constexpr UINT IDS_BALLOON_BATCH = 921;           // format: %d files synchronised at once
constexpr UINT IDS_BALLOON_DISKFULL = 981;        // holds "%S": the drive letter, replaced as text
constexpr UINT IDS_BALLOON_SYNCING = 10000;       // format: %d files being synchronised
constexpr UINT IDS_BALLOON_ALLSYNCED = 10001;
constexpr UINT IDS_BALLOON_FAILED = 10002;        // format: %d files failed
constexpr UINT IDS_BALLOON_RETRY = 10006;         // link
constexpr UINT IDS_BALLOON_SHOWDETAILS = 10007;   // link
constexpr UINT IDS_BALLOON_FREESPACE = 10021;     // link
constexpr UINT IDS_BALLOON_SPACEFULL = 10022;
constexpr UINT IDS_BALLOON_FULLTITLE = 10023;
constexpr UINT IDS_BALLOON_TRANSFERRING = 10030;  // a waiting row's speed cell
constexpr UINT IDS_BALLOON_COLSIZE = 10034;       // the list's size-or-speed column
constexpr UINT IDS_BALLOON_SLOW = 10037;          // below 5 KB/s
constexpr UINT IDS_BALLOON_SPEEDMB = 10038;       // format: %.1f MB/s
constexpr UINT IDS_BALLOON_SPEEDKB = 10039;       // format: %.1f KB/s
constexpr UINT IDS_BALLOON_DISKISFULL = 10040;    // a failure reason: the local disk is full
constexpr UINT IDS_BALLOON_SPACESHORT = 10044;    // a failure reason: the online space is short

// WM_COMMAND ids the sync-status balloon sends its owner (the main window).
constexpr WORD kBalloonCmdShowSyncList = 10007;  // open the sync activity window
constexpr WORD kBalloonCmdSyncNow = 32828;       // start synchronising at once
