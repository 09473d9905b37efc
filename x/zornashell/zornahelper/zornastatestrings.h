// String-table ids of the state dispatcher's texts (zornastatedispatch.rc holds the texts).
#pragma once

#include <windows.h>

constexpr UINT IDS_STATE_APPNAME = 146;          // "Tessaly"
constexpr UINT IDS_STATE_INITIALIZING = 152;     // tooltip while the engine starts
constexpr UINT IDS_STATE_LOGINING = 153;         // tooltip while logging in
constexpr UINT IDS_STATE_INDEXING = 154;         // tooltip while indexing
constexpr UINT IDS_STATE_PLEASELOGIN = 156;      // tooltip and balloon of an unbound account
constexpr UINT IDS_STATE_CONNECTING = 157;
constexpr UINT IDS_STATE_SYNCED = 162;
constexpr UINT IDS_STATE_UPTODATE = 163;         // balloon after an update
constexpr UINT IDS_STATE_MAINTENANCE = 175;
constexpr UINT IDS_STATE_CONFLICT = 176;         // format: conflicting name, saved name
constexpr UINT IDS_STATE_FILESREADY = 205;
constexpr UINT IDS_STATE_DRIVELOADED = 324;
constexpr UINT IDS_STATE_DETAILS = 829;          // link
constexpr UINT IDS_STATE_PAUSED = 832;
constexpr UINT IDS_STATE_DISKFULL = 981;         // format: "%S", the drive letter as a narrow text
constexpr UINT IDS_STATE_OFFLINE = 984;
constexpr UINT IDS_STATE_OK = 988;               // link
constexpr UINT IDS_STATE_SPACEFULL = 989;
constexpr UINT IDS_STATE_RETRY = 10006;          // link
constexpr UINT IDS_STATE_SHOWDETAILS = 10007;    // link
constexpr UINT IDS_STATE_SPACE = 10017;
constexpr UINT IDS_STATE_DBDAMAGE = 10020;
constexpr UINT IDS_STATE_FREESPACE = 10021;      // link
constexpr UINT IDS_STATE_DISKFULLTITLE = 10023;
constexpr UINT IDS_STATE_DBDAMAGETITLE = 10024;
constexpr UINT IDS_STATE_AWARDWON = 10093;
constexpr UINT IDS_STATE_AWARDMORE = 10094;
constexpr UINT IDS_STATE_AWARDCONTINUE = 10104;  // link
constexpr UINT IDS_STATE_AWARDTITLE = 10105;
constexpr UINT IDS_STATE_LOGIN = 10118;          // link
