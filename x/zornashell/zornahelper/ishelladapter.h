// IShellAdapter: the interface through which the program drives the engine library.
//
// InitZorna returns it; only the gateway calls it. It has 147 positions in a fixed order shared
// with the engine: the three of IUnknown, 97 operations and 47 reserved positions that are never
// called but keep their place. Never insert, remove or reorder a declaration: the position
// numbers in the comments are the contract, and a test checks them.
//
// Every operation is COM-style (__stdcall). Conventions:
// - Results are HRESULTs unless declared BOOL or int.
// - Input strings are UTF-16 pointers valid for the call only.
// - Output strings are BSTRs that the caller frees, or CString objects that the caller owns and
//   the engine assigns (both modules use the same string class, allocated on the process heap).
// - Lists come back in containers that the caller owns and the engine fills.
// - Long operations take an AdapterCallback and a context; the engine calls it while the operation
//   runs, and a failure answer makes it abort the operation.
#pragma once

#include "zornahelper/ishellapp.h"
#include "zornahelper/zornarecords.h"

#include <atlstr.h>

#include <set>
#include <utility>
#include <vector>

// The one callback type of the adapter: the caller's context followed by 40 bytes of values.
// S_OK lets the operation go on; any failure asks the engine to abort it. The values are zero
// except for DownloadUpdate, whose progress callback receives two progress figures in dValue1
// and dValue2 (the update page shows dValue2, then dValue1).
typedef HRESULT(CALLBACK* AdapterCallback)(LPVOID pContext, double dValue1, double dValue2,
                                           LONGLONG llReserved1, LONGLONG llReserved2, LONGLONG llReserved3);

// Containers of the list operations.
typedef std::vector<RecentSyncRecord> RecentSyncRecordList;
typedef std::vector<std::pair<CString, CString>> IgnoreFileList;  // (path, reason word)
typedef std::set<CString> FilterSet;

// Results of the engine that the program tests.
constexpr HRESULT kZornaInitNoLogin = static_cast<HRESULT>(0x80049001);         // InitZorna: success, no login
constexpr HRESULT kZornaAlreadyLoggedIn = static_cast<HRESULT>(0x8004103F);     // Login
constexpr HRESULT kZornaWrongDiskPassword = static_cast<HRESULT>(0x80000016);   // MountVirtualDisk
constexpr HRESULT kZornaDiskMapCompressed = static_cast<HRESULT>(0x80046006);   // MountVirtualDisk
constexpr HRESULT kZornaNoUpdate = static_cast<HRESULT>(0x80041017);            // DownloadUpdate

// The number of positions, IUnknown included.
constexpr int kShellAdapterPositions = 147;

struct IShellAdapter : public IUnknown {
    // 3: 0x8004103F when the account is already the logged-in one.
    virtual HRESULT STDMETHODCALLTYPE Login(LPCWSTR szUserName, LPCWSTR szPassword, LoginResult* pResult) = 0;
    // 4
    virtual HRESULT STDMETHODCALLTYPE UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip) = 0;
    // 5: copies the current state record.
    virtual HRESULT STDMETHODCALLTYPE GetCurState(ZornaState* pZornaState) = 0;
    // 6: imposes a state; bForce is always TRUE.
    virtual HRESULT STDMETHODCALLTYPE SetCurState(const ZornaState* pZornaState, BOOL bForce) = 0;
    // 7
    virtual HRESULT STDMETHODCALLTYPE SnapshotSync(BOOL bNeedFullSyncRemote) = 0;
    // 8
    virtual HRESULT STDMETHODCALLTYPE PrioritySync(LPCWSTR szRealPath) = 0;
    // 9: each pointer may be NULL.
    virtual HRESULT STDMETHODCALLTYPE GetUserInfo(BSTR* pbstrUserName, BSTR* pbstrToken, BSTR* pbstrUserId,
                                                  BSTR* pbstrKey) = 0;
    // 10
    virtual HRESULT STDMETHODCALLTYPE GetCachePath(BSTR* pbstrCachePath) = 0;
    // 11: total and used online space as text.
    virtual HRESULT STDMETHODCALLTYPE GetSpaceInfo(BSTR* pbstrTotalSapce, BSTR* pbstrUsedSpace) = 0;
    // 12
    virtual HRESULT STDMETHODCALLTYPE AddShare(LPCWSTR szPath, LPCWSTR szAccounts, BOOL bWrite, int nValue,
                                               LPCWSTR szMessage, AdapterCallback pfnCallback, LPVOID pContext,
                                               int nTimeoutSeconds, BSTR* pbstrResult) = 0;
    // 13
    virtual HRESULT STDMETHODCALLTYPE CancelShare(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2,
                                                  AdapterCallback pfnCallback, LPVOID pContext, int nTimeoutSeconds,
                                                  BSTR* pbstrResult) = 0;
    // 14
    virtual HRESULT STDMETHODCALLTYPE ShareRegister(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2,
                                                    LPCWSTR szMessage, AdapterCallback pfnCallback, LPVOID pContext,
                                                    int nTimeoutSeconds, BSTR* pbstrResult) = 0;
    // 15
    virtual HRESULT STDMETHODCALLTYPE GetBindPath(BSTR* bstrPath) = 0;
    // 16
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    // 17
    virtual HRESULT STDMETHODCALLTYPE SetShellApp(IShellApp* pShellApp) = 0;
    // 18
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    // 19
    virtual HRESULT STDMETHODCALLTYPE AddInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue) = 0;
    // 20
    virtual HRESULT STDMETHODCALLTYPE SendInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue) = 0;
    // 21: answered through IShellApp::OpenShareSettingDlg.
    virtual HRESULT STDMETHODCALLTYPE OpenShareSettingDlg(LPCWSTR szFileId, LPCWSTR szToken, LPCWSTR szUserName) = 0;
    // 22: answered through IShellApp::OpenPublinkDlg.
    virtual HRESULT STDMETHODCALLTYPE OpenPublinkDlg(LPCWSTR szPath, int nValue) = 0;
    // 23
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    // 24
    virtual HRESULT STDMETHODCALLTYPE Reserved24(INT_PTR) = 0;
    // 25: 0 while files are still to be synced.
    virtual BOOL STDMETHODCALLTYPE IsAllFileSynced() = 0;
    // 26: the second argument is NULL.
    virtual HRESULT STDMETHODCALLTYPE GetFileId(CString strPath, LPVOID pReserved, CString* pstrFileId) = 0;
    // 27
    virtual HRESULT STDMETHODCALLTYPE GetBalloonNotice(BOOL* pbShow, CString* pstrText) = 0;
    // 28: appends at most nMaxCount records.
    virtual HRESULT STDMETHODCALLTYPE GetHistoryRecords(RecentSyncRecordList* pRecords, int nMaxCount) = 0;
    // 29: the sum is the number of files being synced.
    virtual HRESULT STDMETHODCALLTYPE GetSyncingCount(int* pnCount1, int* pnCount2) = 0;
    // 30
    virtual HRESULT STDMETHODCALLTYPE GetRecentRecords(RecentSyncRecordList* pRecords) = 0;
    // 31
    virtual HRESULT STDMETHODCALLTYPE GetIgnoreFileCount(int* pnCount) = 0;
    // 32: reasons "TooLarge", "LongPath", "BadFile", "UserFilter", "CustomNaming".
    virtual HRESULT STDMETHODCALLTYPE GetIgnoreFiles(IgnoreFileList* pFiles) = 0;
    // 33
    virtual HRESULT STDMETHODCALLTYPE Reserved33(INT_PTR) = 0;
    // 34
    virtual HRESULT STDMETHODCALLTYPE Reserved34(INT_PTR, INT_PTR) = 0;
    // 35: the first value is the size of the recent activity list.
    virtual HRESULT STDMETHODCALLTYPE GetRecentRecordCount(int* pnCount1, int* pnCount2, int* pnCount3) = 0;
    // 36
    virtual HRESULT STDMETHODCALLTYPE Reserved36(INT_PTR) = 0;
    // 37: 0 = the network is reachable with the current proxy settings.
    virtual HRESULT STDMETHODCALLTYPE TestProxy() = 0;
    // 38: szBody NULL makes a GET.
    virtual HRESULT STDMETHODCALLTYPE HttpRequest(LPCWSTR szURL, LPCWSTR szBody, BSTR* pbstrReply, int nTimeoutSeconds,
                                                  AdapterCallback pfnCallback, LPVOID pContext, BOOL bFlag) = 0;
    // 39: '|'-separated folder paths.
    virtual HRESULT STDMETHODCALLTYPE GetFolderList(BSTR* pbstrList, AdapterCallback pfnCallback, LPVOID pContext,
                                                    LPCWSTR szToken) = 0;
    // 40: '|'-separated name:id pairs.
    virtual HRESULT STDMETHODCALLTYPE GetSubFolders(BSTR bstrPath, BSTR* pbstrList, AdapterCallback pfnCallback,
                                                    LPVOID pContext, LPCWSTR szToken, LPCWSTR szSecond) = 0;
    // 41: '|'-separated excluded entries.
    virtual HRESULT STDMETHODCALLTYPE GetFilterList(BSTR* pbstrList, LPCWSTR szAccount) = 0;
    // 42
    virtual HRESULT STDMETHODCALLTYPE SetFilterList(BSTR bstrList, LPCWSTR szAccount) = 0;
    // 43
    virtual HRESULT STDMETHODCALLTYPE ApplyFilterList(LPCWSTR szAccount) = 0;
    // 44
    virtual BOOL STDMETHODCALLTYPE IsLogined() = 0;
    // 45
    virtual HRESULT STDMETHODCALLTYPE GetToken(CString* pstrToken) = 0;
    // 46
    virtual HRESULT STDMETHODCALLTYPE SetToken(LPCWSTR szToken) = 0;
    // 47: nPage 1 = registration, 0 = login.
    virtual HRESULT STDMETHODCALLTYPE StartLogin(int nValue, int nPage) = 0;
    // 48: creates and formats the virtual-disk image.
    virtual HRESULT STDMETHODCALLTYPE FormatVolume(int nFirst, LPCWSTR szImagePath, int nValue512, int nSizeGB,
                                                   int nValue0, LPCWSTR szPassword, int nValue1, BOOL bNtfs) = 0;
    // 49
    virtual HRESULT STDMETHODCALLTYPE SetMainWnd(HWND hMainWnd) = 0;
    // 50: szDriveRoot is a buffer of MAX_PATH units.
    virtual HRESULT STDMETHODCALLTYPE MountVirtualDisk(LPCWSTR szImagePath, LPCWSTR szPassword, LPWSTR szDriveRoot) = 0;
    // 51
    virtual HRESULT STDMETHODCALLTYPE UnmountVirtualDisk(LPCWSTR szDrive) = 0;
    // 52
    virtual HRESULT STDMETHODCALLTYPE GetVirtualDiskPath(CString* pstrValue, CString* pstrImagePath) = 0;
    // 53 - 56
    virtual HRESULT STDMETHODCALLTYPE Reserved53() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved54() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved55() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved56() = 0;
    // 57
    virtual HRESULT STDMETHODCALLTYPE CreateFilePublink(LPCWSTR szPath, BSTR* pbstrResult) = 0;
    // 58
    virtual HRESULT STDMETHODCALLTYPE CreateFilePublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword,
                                                                    BSTR* pbstrValue, BSTR* pbstrResult) = 0;
    // 59
    virtual HRESULT STDMETHODCALLTYPE CreateFolderPublink(LPCWSTR szPath, BSTR* pbstrResult) = 0;
    // 60
    virtual HRESULT STDMETHODCALLTYPE CreateFolderPublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword,
                                                                      BSTR* pbstrValue, BSTR* pbstrResult) = 0;
    // 61
    virtual HRESULT STDMETHODCALLTYPE Reserved61(INT_PTR, INT_PTR, INT_PTR) = 0;
    // 62: result "ok" = a link exists; a non-empty password = the link is protected.
    virtual HRESULT STDMETHODCALLTYPE QueryPublink(LPCWSTR szPath, CString* pstrResult, CString* pstrPassword) = 0;
    // 63
    virtual HRESULT STDMETHODCALLTYPE Reserved63() = 0;
    // 64
    virtual HRESULT STDMETHODCALLTYPE ClearHistoryRecords() = 0;
    // 65
    virtual HRESULT STDMETHODCALLTYPE Reserved65() = 0;
    // 66
    virtual HRESULT STDMETHODCALLTYPE KeepSharedFiles(LPCWSTR szPath, BOOL bKeep) = 0;
    // 67: non-zero when a bound folder is known for the account.
    virtual BOOL STDMETHODCALLTYPE GetBindPathByUserId(LPCWSTR szUserId, BSTR* pbstrPath) = 0;
    // 68
    virtual HRESULT STDMETHODCALLTYPE ChangeVirtualDiskPassword(LPCWSTR szImagePath, LPCWSTR szOldPassword,
                                                                LPCWSTR szNewPassword) = 0;
    // 69 - 72
    virtual HRESULT STDMETHODCALLTYPE Reserved69(INT_PTR, INT_PTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved70(INT_PTR, INT_PTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved71() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved72(INT_PTR) = 0;
    // 73: 1 = mounted, drive returned.
    virtual int STDMETHODCALLTYPE IsVirtualDiskMounted(LPCWSTR szUserId, CString* pstrDrive) = 0;
    // 74
    virtual BOOL STDMETHODCALLTYPE GetUserNameByBindPath(LPCWSTR szPath, BSTR* pbstrUserName) = 0;
    // 75
    virtual HRESULT STDMETHODCALLTYPE Reserved75() = 0;
    // 76
    virtual HRESULT STDMETHODCALLTYPE PauseSync() = 0;
    // 77
    virtual HRESULT STDMETHODCALLTYPE RestartSync() = 0;
    // 78
    virtual HRESULT STDMETHODCALLTYPE OnSyncRootChanged(int nValue) = 0;
    // 79 - 85
    virtual HRESULT STDMETHODCALLTYPE Reserved79() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved80() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved81() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved82() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved83(INT_PTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved84(INT_PTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved85(INT_PTR, INT_PTR, INT_PTR, INT_PTR) = 0;
    // 86: Base64 of the HMAC-SHA1 digest of the data under the key.
    virtual HRESULT STDMETHODCALLTYPE HmacSha1(LPCWSTR szData, LPCWSTR szKey, BSTR* pbstrResult) = 0;
    // 87: the edited exclusion set itself.
    virtual HRESULT STDMETHODCALLTYPE SetFilterSet(const FilterSet* pFilterSet) = 0;
    // 88
    virtual HRESULT STDMETHODCALLTYPE HttpRequestEx(LPCWSTR szURL, LPCWSTR szParams, BSTR* pbstrReply,
                                                    int nTimeoutSeconds, AdapterCallback pfnCallback,
                                                    LPVOID pContext, BOOL bFlag) = 0;
    // 89: '|'-separated name:id pairs.
    virtual HRESULT STDMETHODCALLTYPE GetFolderIdMap(BSTR* pbstrList) = 0;
    // 90
    virtual HRESULT STDMETHODCALLTYPE GetFolderInfoAsync(BSTR* pbstrResult, AdapterCallback pfnCallback,
                                                         LPVOID pContext) = 0;
    // 91
    virtual HRESULT STDMETHODCALLTYPE SetUserEmail(LPCWSTR szEmail) = 0;
    // 92
    virtual HRESULT STDMETHODCALLTYPE Reserved92() = 0;
    // 93: '*'-separated records of three '|'-separated fields.
    virtual HRESULT STDMETHODCALLTYPE GetHistoryVersions(LPCWSTR szPath, CString* pstrList) = 0;
    // 94: the file's history id, '*', its full path; answered through IShellApp::OpenHistoryVersDlg.
    virtual HRESULT STDMETHODCALLTYPE OpenHistoryVersDlg(LPCWSTR szParam) = 0;
    // 95: restores the version when the save path is the file itself.
    virtual HRESULT STDMETHODCALLTYPE SaveHistoryVersion(LPCWSTR szFilePath, LPCWSTR szSavePath,
                                                         LPCWSTR szVersion) = 0;
    // 96: path relative to the sync folder.
    virtual HRESULT STDMETHODCALLTYPE GetFileHistoryId(LPCWSTR szRelPath, CString* pstrId) = 0;
    // 97
    virtual HRESULT STDMETHODCALLTYPE GetPathByFileId(LPCWSTR szId, CString* pstrPath) = 0;
    // 98
    virtual BOOL STDMETHODCALLTYPE IsFileSynced(LPCWSTR szRelPath) = 0;
    // 99: returns a string object by value.
    virtual CString STDMETHODCALLTYPE Reserved99(INT_PTR) = 0;
    // 100
    virtual BOOL STDMETHODCALLTYPE CanShare(LPCWSTR szRelPath) = 0;
    // 101 - 103
    virtual HRESULT STDMETHODCALLTYPE Reserved101(INT_PTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved102() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved103() = 0;
    // 104: offered when mounting failed with 0x80046006.
    virtual HRESULT STDMETHODCALLTYPE ShowCompressedFixDlg(LPCWSTR szMapFile) = 0;
    // 105: the argument is empty.
    virtual HRESULT STDMETHODCALLTYPE OpenClearCache(LPCWSTR szValue) = 0;
    // 106
    virtual HRESULT STDMETHODCALLTYPE Reserved106() = 0;
    // 107
    virtual HRESULT STDMETHODCALLTYPE OpenNotifySetting(int nValue) = 0;
    // 108: the engine reached idle for the first time.
    virtual HRESULT STDMETHODCALLTYPE NotifyFirstIdle() = 0;
    // 109 - 116
    virtual HRESULT STDMETHODCALLTYPE Reserved109() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved110() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved111() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved112() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved113() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved114() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved115() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved116() = 0;
    // 117
    virtual HRESULT STDMETHODCALLTYPE SetSyncIEFavorite(BOOL bSync) = 0;
    // 118
    virtual BOOL STDMETHODCALLTYPE GetSyncIEFavorite() = 0;
    // 119
    virtual HRESULT STDMETHODCALLTYPE SetSyncMsnMessage(BOOL bSync) = 0;
    // 120
    virtual BOOL STDMETHODCALLTYPE GetSyncMsnMessage() = 0;
    // 121
    virtual HRESULT STDMETHODCALLTYPE Reserved121() = 0;
    // 122
    virtual HRESULT STDMETHODCALLTYPE SetLoginRetryMode(BOOL bRetry) = 0;
    // 123
    virtual BOOL STDMETHODCALLTYPE IsLoginRetryMode() = 0;
    // 124: the current sharers of a file.
    virtual HRESULT STDMETHODCALLTYPE GetShareList(LPCWSTR szPath, BSTR* pbstrResult, AdapterCallback pfnCallback,
                                                   LPVOID pContext) = 0;
    // 125
    virtual HRESULT STDMETHODCALLTYPE ReportInfo(LPCWSTR szName, LPCWSTR szXml) = 0;
    // 126
    virtual HRESULT STDMETHODCALLTYPE ReportAction(LPCWSTR szAction) = 0;
    // 127
    virtual HRESULT STDMETHODCALLTYPE ReportSyncInfo(LPCWSTR szName, LPCWSTR szXml) = 0;
    // 128, 129
    virtual HRESULT STDMETHODCALLTYPE Reserved128() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved129() = 0;
    // 130
    virtual HRESULT STDMETHODCALLTYPE SetExplorerTabCount(int nCount) = 0;
    // 131
    virtual int STDMETHODCALLTYPE GetExplorerTabCount() = 0;
    // 132: downloads on the calling thread; 0x80041017 = no update.
    virtual HRESULT STDMETHODCALLTYPE DownloadUpdate(AdapterCallback pfnProgress, LPVOID pContext) = 0;
    // 133
    virtual HRESULT STDMETHODCALLTYPE CheckUpdate() = 0;
    // 134
    virtual HRESULT STDMETHODCALLTYPE Reserved134() = 0;
    // 135
    virtual HRESULT STDMETHODCALLTYPE FinishUpdate() = 0;
    // 136: the computer resumed from standby; the result is not used.
    virtual HRESULT STDMETHODCALLTYPE NotifyPowerUp() = 0;
    // 137: the result is not used.
    virtual HRESULT STDMETHODCALLTYPE EnableContextMenu(BOOL bEnable) = 0;
    // 138
    virtual HRESULT STDMETHODCALLTYPE GetUserConfig(LPCWSTR szKey, BSTR* pbstrValue, LPCWSTR szDefault) = 0;
    // 139
    virtual HRESULT STDMETHODCALLTYPE SetUserConfig(LPCWSTR szKey, LPCWSTR szValue) = 0;
    // 140 - 142
    virtual HRESULT STDMETHODCALLTYPE Reserved140(INT_PTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved141() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved142() = 0;
    // 143: space-award figures.
    virtual HRESULT STDMETHODCALLTYPE GetAwardInfo(int nValue1, int nValue2, CString* pstrValue1, CString* pstrValue2,
                                                   CString* pstrValue3) = 0;
    // 144: S_OK = the notice is to be shown, with a figure in the out string.
    virtual HRESULT STDMETHODCALLTYPE CheckAwardNotice(LPCWSTR szNoticeId, int nValue1, int nValue2,
                                                       CString* pstrFigure) = 0;
    // 145
    virtual HRESULT STDMETHODCALLTYPE ConfirmAwardNotice(CString strNoticeId) = 0;
    // 146: empty = no award notice.
    virtual HRESULT STDMETHODCALLTYPE GetAwardNotice(CString* pstrNoticeId) = 0;
};
