// The main window's texts (dlg/maindlg.rc) and its pictures' resource ids.
#pragma once

#include <windows.h>

constexpr UINT IDS_MAIN_OPENFOLDER = 143;         // menu item of the sync folder
constexpr UINT IDS_MAIN_APPNAME = 146;            // "Tessaly": captions
constexpr UINT IDS_MAIN_RELOGIN = 158;            // tooltip after the engine asked for a new login
constexpr UINT IDS_MAIN_SYNCINGCOUNT = 179;       // "%d個のファイルを同期しています"
constexpr UINT IDS_MAIN_SYNCING = 180;
constexpr UINT IDS_MAIN_SETTINGS = 200;           // the option sheet's title
constexpr UINT IDS_MAIN_SPACEUSAGE = 201;         // "%s/%.2fGB 使用領域%.1f%%"
constexpr UINT IDS_MAIN_SPACECALCULATING = 202;
constexpr UINT IDS_MAIN_CHANGEPASSWORD = 247;
constexpr UINT IDS_MAIN_UPLOADING = 254;          // "%d個のファイルをアップロードしています"
constexpr UINT IDS_MAIN_DOWNLOADING = 255;
constexpr UINT IDS_MAIN_INVITE = 302;
constexpr UINT IDS_MAIN_FAMILYEXPRESS = 303;
constexpr UINT IDS_MAIN_LOGFILETITLE = 694;
constexpr UINT IDS_MAIN_LOGOUTDETAIL = 716;       // two lines
constexpr UINT IDS_MAIN_LOGOUTQUESTION = 718;
constexpr UINT IDS_MAIN_LOGOUTTITLE = 719;
constexpr UINT IDS_MAIN_EXITINDEXING = 720;
constexpr UINT IDS_MAIN_EXITSYNCING = 721;        // "%d個の更新を同期しています。..."
constexpr UINT IDS_MAIN_EXITFAILED = 722;
constexpr UINT IDS_MAIN_EXITPAUSED = 723;
constexpr UINT IDS_MAIN_MOUNTINGDISK = 724;
constexpr UINT IDS_MAIN_EXITTITLE = 725;
constexpr UINT IDS_MAIN_ACCOUNTDETAIL1 = 727;
constexpr UINT IDS_MAIN_ACCOUNTDETAIL2 = 728;
constexpr UINT IDS_MAIN_ACCOUNTTITLE = 729;
constexpr UINT IDS_MAIN_ACCOUNTTEXT = 730;
constexpr UINT IDS_MAIN_ACCOUNTBUTTON = 731;
constexpr UINT IDS_MAIN_KEEP = 732;
constexpr UINT IDS_MAIN_DONTKEEP = 733;
constexpr UINT IDS_MAIN_KEEPQUESTION = 734;
constexpr UINT IDS_MAIN_KEEPTITLE = 735;
constexpr UINT IDS_MAIN_REMAINING = 736;          // " 残り時間:"
constexpr UINT IDS_MAIN_OVERADAY = 737;
constexpr UINT IDS_MAIN_HOURS = 738;
constexpr UINT IDS_MAIN_MINUTES = 739;
constexpr UINT IDS_MAIN_SECONDS = 740;
constexpr UINT IDS_MAIN_SPEED = 741;              // ", スピード:"
constexpr UINT IDS_MAIN_SHOWDETAIL = 742;         // a line feed, then "詳細を表示"
constexpr UINT IDS_MAIN_AUTOSHUTDOWN = 743;
constexpr UINT IDS_MAIN_DISKTOFOLDER = 10032;
constexpr UINT IDS_MAIN_PENDING = 57001;          // a function that is not available yet

// Menus and pictures.
constexpr UINT IDR_TRAYMENU = 202;
constexpr UINT IDR_TRAYMENU_SUB = 276;
constexpr UINT IDB_MENU_SETTINGS = 498;
constexpr UINT IDB_MENU_PAUSE = 499;
constexpr UINT IDB_MENU_RESUME = 500;
constexpr UINT IDB_MENU_SYNC = 501;
constexpr UINT IDB_MENU_LOGOUT = 587;
