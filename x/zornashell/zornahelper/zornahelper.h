// CZornahelper: the one gateway between the program and the engine library velta.dll.
//
// It loads the library from the program's folder (and never frees it), starts the engine on two
// worker threads, holds the engine's only adapter reference, offers one method per adapter
// operation the program uses, wraps the tool library zornatool.dll, and stops the engine at exit.
//
// Start-up, as the application object drives it:
//   Init(pShellApp)   main thread: library loaded, exports resolved, the init thread started; it
//                     runs InitZorna and then hands the engine the application object.
//   SetMainWnd(hWnd)  main thread, after the main window exists: waits (no time-out) until the
//                     init thread has ended, then gives the engine the window.
//   StartTryLogin()   starts the try-login thread: UpdateZorna, then TryLogin unless InitZorna
//                     answered kZornaInitNoLogin. It starts only after the init thread has ended,
//                     so the two engine threads never run at the same time.
//   UnInit()          at exit: UnInitZorna, then waits for both threads (within the exit's
//                     bound, threadmanage/exitwait.h; a thread that has not ended is left), except
//                     for the thread it runs on itself (an engine that ends the program from
//                     inside InitZorna or TryLogin). The engine is never shut down under an
//                     adapter call of another thread of ours: UnInit first waits for such calls
//                     to return, at most kCallsEndWaitMs; when one is still inside the engine
//                     then, it logs that and leaves the engine as it is (S_FALSE): the end of the
//                     process ends that thread.
//
// Members of the adapter family check that the engine is bound before the call, make the one
// call, log a failure and return; none retries. The gateway takes no lock: the adapter accepts
// calls from several threads. m_lInited and m_lSkipTryLogin are written with interlocked
// exchanges and read plainly.
#pragma once

#include "recordtree/recordtree.h"
#include "threadmanage/exitwait.h"
#include "zornahelper/zornaexports.h"
#include "zornahelper/zornastate.h"

#include <atlbase.h>
#include <atlstr.h>

#include <windows.h>

#include <map>
#include <utility>
#include <vector>

// The adapter calls that threads of ours have inside the engine.
class CEngineCalls {
public:
    CEngineCalls();
    ~CEngineCalls();
    CEngineCalls(const CEngineCalls&) = delete;
    CEngineCalls& operator=(const CEngineCalls&) = delete;

    void Enter();
    void Leave();
    // TRUE once no thread but the calling one is inside a call; FALSE when dwMs ran out first.
    // Messages sent to the calling thread are handled meanwhile (a call may be waiting on one).
    BOOL WaitForOthers(DWORD dwMs);

private:
    CRITICAL_SECTION m_lock;
    LONG m_lCount = 0;  // under m_lock
    HANDLE m_hIdle;     // manual reset; set while m_lCount is 0
};

// The engine's adapter reference. A call made through -> is counted in the calls from before it
// starts until the end of the full expression that makes it.
class CCountedAdapter {
public:
    class CCall {
    public:
        CCall(CEngineCalls& calls, IShellAdapter* pAdapter) : m_calls(calls), m_pAdapter(pAdapter) { m_calls.Enter(); }
        ~CCall() { m_calls.Leave(); }
        CCall(const CCall&) = delete;
        CCall& operator=(const CCall&) = delete;
        IShellAdapter* operator->() const { return m_pAdapter; }

    private:
        CEngineCalls& m_calls;
        IShellAdapter* m_pAdapter;
    };

    explicit CCountedAdapter(CEngineCalls& calls) : m_calls(calls) {}
    CCall operator->() const { return CCall(m_calls, m_spAdapter); }
    operator IShellAdapter*() const { return m_spAdapter; }
    IShellAdapter** operator&() { return &m_spAdapter.p; }
    void Release() { m_spAdapter.Release(); }
    // Lets go of the reference without releasing it (a call still inside the engine needs it).
    void Abandon() { m_spAdapter.Detach(); }

private:
    CEngineCalls& m_calls;
    CComPtr<IShellAdapter> m_spAdapter;
};

// Reply lists of the folder operations.
typedef std::vector<CString> FolderList;                       // paths
typedef std::vector<std::pair<CString, CString>> NameIdList;   // (name, id)
// (parent folder path, child folder path), every child of a parent kept, in the engine's order.
typedef std::multimap<CString, CString> FolderIdMap;

// Everything RemoveUserRegInfo does to the disk goes through this: a folder's attributes reset,
// a folder to the shell's recycle bin, a file deleted for good. The program's own remover (the
// default) uses SetFileAttributesW, DeleteFileToRecycleBin and ForceDeleteFile; tests put in one
// that records the requests, so that no path outside their own temp folder ever reaches the disk.
class IFileRemover {
public:
    virtual void SetNormalAttributes(LPCWSTR szPath) = 0;
    virtual HRESULT ToRecycleBin(LPCWSTR szPath) = 0;
    virtual HRESULT Delete(LPCWSTR szPath) = 0;

protected:
    ~IFileRemover() = default;
};

// One remembered binding of the login wizard's disk list (the registry value "HistoryBindPath").
struct CBindInfo {
    CString strUserName;  // a folder: the account the engine reports for it; a virtual disk: the id in its image name
    CString strType;      // the kind as stored: "f" folder, "v" virtual disk
    CString strUserId;
    CString strPath;      // every backslash doubled (the list's owner halves them again)
};

class CZornahelper {
public:
    static CZornahelper& Instance();

    // The program uses the one object of Instance(); tests make their own.
    CZornahelper();
    ~CZornahelper();
    CZornahelper(const CZornahelper&) = delete;
    CZornahelper& operator=(const CZornahelper&) = delete;

    // What InitZorna and TryLogin receive: the configuration folder and the command-line text after
    // the program name, exactly as the program received it (empty for a plain start; the engine
    // reads switches such as "-ckud" and "-AutoRun" from it). The application core sets them
    // before Init; until it does, the configured folder of the settings (GetConfigPath) and an
    // empty command line are used. A null argument keeps the current value.
    void SetStartupInfo(LPCWSTR szConfigPath, LPCWSTR szCmdLine);
    // The folder velta.dll is loaded from, with its trailing backslash: the program's own folder
    // unless set (tests load stand-ins from folders of their own). Before Init only.
    void SetEngineFolder(LPCWSTR szFolder);

    // ---- Binding and lifecycle ----
    HRESULT Init(IShellApp* pShellApp);
    HRESULT SetMainWnd(HWND hMainWnd);
    HRESULT StartTryLogin();
    HRESULT UnInit();
    int IsInited() const { return m_lInited; }
    // How long UnInit waits for adapter calls of other threads to return (kCallsEndWaitMs unless set).
    static constexpr DWORD kCallsEndWaitMs = kExitWaitMs;
    void SetCallsEndWait(DWORD dwMs) { m_dwCallsEndWaitMs = dwMs; }
    HRESULT Update();
    HRESULT EnvRebuildAfterUpdate(WCHAR cUpdateType);
    HRESULT ShowBalloon(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtraParams,
                        DWORD dwShowingTime, int* nWaitResult);
    HRESULT SetExplorerInfo(ExplorerInfo info);

    // ---- State record ----
    HRESULT GetCurState(ZornaState* pZornaState);
    HRESULT SetCurState(const ZornaState* pZornaState, BOOL bForce);
    BOOL IsUnBindState();

    // ---- Adapter operations (position in the adapter) ----
    HRESULT Login(LPCWSTR szUserName, LPCWSTR szPassword, LoginResult* pResult);              // 3
    HRESULT UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip);                               // 4
    HRESULT SnapshotSync(BOOL bNeedFullSyncRemote);                                           // 7
    HRESULT PrioritySync(LPCWSTR szRealPath);                                                 // 8
    HRESULT GetUserInfo(BSTR* pbstrUserName, BSTR* pbstrToken, BSTR* pbstrUserId, BSTR* pbstrKey);  // 9
    HRESULT GetCachePath(BSTR* pbstrCachePath);                                               // 10
    HRESULT GetSpaceInfo(BSTR* pbstrTotalSapce, BSTR* pbstrUsedSpace);                        // 11
    HRESULT AddShare(LPCWSTR szPath, LPCWSTR szAccounts, BOOL bWrite, int nValue, LPCWSTR szMessage,
                     AdapterCallback pfnCallback, LPVOID pContext, int nTimeoutSeconds, BSTR* pbstrResult);  // 12
    HRESULT CancelShare(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2, AdapterCallback pfnCallback,
                        LPVOID pContext, int nTimeoutSeconds, BSTR* pbstrResult);             // 13
    HRESULT ShareRegister(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2, LPCWSTR szMessage,
                          AdapterCallback pfnCallback, LPVOID pContext, int nTimeoutSeconds,
                          BSTR* pbstrResult);                                                 // 14
    HRESULT GetBindPath(BSTR* bstrPath);                                                      // 15
    HRESULT AddInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue);                // 19
    HRESULT SendInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue);               // 20
    HRESULT OpenShareSettingDlg(LPCWSTR szFileId, LPCWSTR szToken, LPCWSTR szUserName);       // 21
    HRESULT OpenPublinkDlg(LPCWSTR szPath, int nValue);                                       // 22
    BOOL IsAllFileSynced();                                                                   // 25
    // Unbound: S_OK without a call, the id untouched.
    HRESULT GetFileId(CString strPath, CString* pstrFileId);                                  // 26
    HRESULT GetBalloonNotice(BOOL* pbShow, CString* pstrText);                                // 27
    HRESULT GetHistoryRecords(RecentSyncRecordList* pRecords, int nMaxCount);                 // 28
    // Both counts are 0 first; S_OK whenever the engine is bound, whatever it answers.
    HRESULT GetSyncingCount(int* pnCount1, int* pnCount2);                                    // 29
    HRESULT GetRecentRecords(RecentSyncRecordList* pRecords);                                 // 30
    HRESULT GetIgnoreFileCount(int* pnCount);                                                 // 31
    HRESULT GetIgnoreFiles(IgnoreFileList* pFiles);                                           // 32
    HRESULT GetRecentRecordCount(int* pnCount1, int* pnCount2, int* pnCount3);                // 35
    HRESULT TestProxy();                                                                      // 37
    // Appends the '|'-separated paths of the reply.
    HRESULT GetFolderList(FolderList& vecFolders, AdapterCallback pfnCallback, LPVOID pContext,
                          LPCWSTR szToken);                                                   // 39
    // Appends the (name, id) pairs of the reply; a piece that is not "name:id" is skipped.
    HRESULT GetSubFolders(LPCWSTR szPath, NameIdList& vecFolders, AdapterCallback pfnCallback, LPVOID pContext,
                          LPCWSTR szToken, LPCWSTR szSecond);                                 // 40
    // Inserts the '|'-separated entries of the reply; entries already in the set stay.
    HRESULT GetFilterList(FilterSet& setFilters, LPCWSTR szAccount);                          // 41
    // Joins the set in its order with '|'.
    HRESULT SetFilterList(const FilterSet& setFilters, LPCWSTR szAccount);                    // 42
    HRESULT ApplyFilterList(LPCWSTR szAccount);                                               // 43
    BOOL IsLogined();                                                                         // 44
    // Empty unless the engine answered exactly S_OK.
    CString GetToken();                                                                       // 45
    HRESULT SetToken(LPCWSTR szToken);                                                        // 46
    HRESULT StartLogin(int nValue, int nPage);                                                // 47
    HRESULT FormatVolume(int nFirst, LPCWSTR szImagePath, int nValue512, int nSizeGB, int nValue0,
                         LPCWSTR szPassword, int nValue1, BOOL bNtfs);                        // 48
    HRESULT MountVirtualDisk(LPCWSTR szImagePath, LPCWSTR szPassword, LPWSTR szDriveRoot);    // 50
    HRESULT UnmountVirtualDisk(LPCWSTR szDrive);                                              // 51
    HRESULT GetVirtualDiskPath(CString* pstrValue, CString* pstrImagePath);                   // 52
    HRESULT CreateFilePublink(LPCWSTR szPath, BSTR* pbstrResult);                             // 57
    HRESULT CreateFilePublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword, BSTR* pbstrValue,
                                          BSTR* pbstrResult);                                 // 58
    HRESULT CreateFolderPublink(LPCWSTR szPath, BSTR* pbstrResult);                           // 59
    HRESULT CreateFolderPublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword, BSTR* pbstrValue,
                                            BSTR* pbstrResult);                               // 60
    HRESULT QueryPublink(LPCWSTR szPath, CString* pstrResult, CString* pstrPassword);         // 62
    HRESULT ClearHistoryRecords();                                                            // 64
    HRESULT KeepSharedFiles(LPCWSTR szPath, BOOL bKeep);                                      // 66
    BOOL GetBindPathByUserId(LPCWSTR szUserId, BSTR* pbstrPath);                              // 67
    HRESULT ChangeVirtualDiskPassword(LPCWSTR szImagePath, LPCWSTR szOldPassword, LPCWSTR szNewPassword);  // 68
    int IsVirtualDiskMounted(LPCWSTR szUserId, CString* pstrDrive);                           // 73
    BOOL GetUserNameByBindPath(LPCWSTR szPath, BSTR* pbstrUserName);                          // 74
    HRESULT PauseSync();                                                                      // 76
    HRESULT RestartSync();                                                                    // 77
    HRESULT OnSyncRootChanged(int nValue);                                                    // 78
    // The signature as OAuth 1.0's HMAC-SHA1 method writes it (Base64 of the digest).
    HRESULT HmacSha1(LPCWSTR szData, LPCWSTR szKey, BSTR* pbstrResult);                       // 86
    HRESULT SetFilterSet(const FilterSet& setFilters);                                        // 87
    // Adds every (parent, child) pair of the reply; a parent keeps all its children.
    HRESULT GetFolderIdMap(FolderIdMap& mapFolders);                                          // 89
    HRESULT GetFolderInfoAsync(BSTR* pbstrResult, AdapterCallback pfnCallback, LPVOID pContext);  // 90
    HRESULT SetUserEmail(LPCWSTR szEmail);                                                    // 91
    HRESULT GetHistoryVersions(LPCWSTR szPath, CString* pstrList);                            // 93
    HRESULT OpenHistoryVersDlg(LPCWSTR szParam);                                              // 94
    HRESULT SaveHistoryVersion(LPCWSTR szFilePath, LPCWSTR szSavePath, LPCWSTR szVersion);    // 95
    HRESULT GetFileHistoryId(LPCWSTR szRelPath, CString* pstrId);                             // 96
    HRESULT GetPathByFileId(LPCWSTR szId, CString* pstrPath);                                 // 97
    BOOL IsFileSynced(LPCWSTR szRelPath);                                                     // 98
    // Unbound: 1.
    BOOL CanShare(LPCWSTR szRelPath);                                                         // 100
    HRESULT ShowCompressedFixDlg(LPCWSTR szMapFile);                                          // 104
    HRESULT OpenClearCache();                                                                 // 105
    HRESULT OpenNotifySetting(int nValue);                                                    // 107
    HRESULT NotifyFirstIdle();                                                                // 108
    HRESULT SetSyncIEFavorite(BOOL bSync);                                                    // 117
    BOOL GetSyncIEFavorite();                                                                 // 118
    HRESULT SetSyncMsnMessage(BOOL bSync);                                                    // 119
    BOOL GetSyncMsnMessage();                                                                 // 120
    HRESULT SetLoginRetryMode(BOOL bRetry);                                                   // 122
    BOOL IsLoginRetryMode();                                                                  // 123
    HRESULT GetShareList(LPCWSTR szPath, BSTR* pbstrResult, AdapterCallback pfnCallback, LPVOID pContext);  // 124
    // The tree is named "info" (the caller's tree changes) and sent as XML with the name.
    HRESULT ReportInfo(LPCWSTR szName, CRecordTree& tree);                                    // 125
    HRESULT ReportAction(LPCWSTR szAction);                                                   // 126
    // As ReportInfo, but a tree without items sends an empty text and keeps its name.
    HRESULT ReportSyncInfo(LPCWSTR szName, CRecordTree& tree);                                // 127
    HRESULT SetExplorerTabCount(int nCount);                                                  // 130
    // Unbound: 1.
    int GetExplorerTabCount();                                                                // 131
    HRESULT DownloadUpdate(AdapterCallback pfnProgress, LPVOID pContext);                     // 132
    HRESULT CheckUpdate();                                                                    // 133
    HRESULT FinishUpdate();                                                                   // 135
    // The engine's result is not used: S_OK when bound.
    HRESULT NotifyPowerUp();                                                                  // 136
    HRESULT EnableContextMenu(BOOL bEnable);                                                  // 137
    // On success the value is copied into strValue.
    HRESULT GetUserConfig(LPCWSTR szKey, CString& strValue, LPCWSTR szDefault);               // 138
    HRESULT SetUserConfig(LPCWSTR szKey, LPCWSTR szValue);                                    // 139
    HRESULT GetAwardInfo(int nValue1, int nValue2, CString* pstrValue1, CString* pstrValue2,
                         CString* pstrValue3);                                                // 143
    HRESULT CheckAwardNotice(LPCWSTR szNoticeId, int nValue1, int nValue2, CString* pstrFigure);  // 144
    HRESULT ConfirmAwardNotice(CString strNoticeId);                                          // 145
    HRESULT GetAwardNotice(CString* pstrNoticeId);                                            // 146

    // ---- Web requests through the engine ----
    // The engine sends them within the time-out and gives back the reply text, which belongs to the
    // caller. A request that carries the account's token goes to an https address.
    //
    // vecParams: the URL, the mode (the program always passes "2"), the body. The body is posted
    // to the URL; an empty one goes as no body. Fewer than three elements: E_INVALIDARG.
    HRESULT HttpRequestByParams(const std::vector<CString>& vecParams, BSTR* pbstrReply, int nTimeoutSeconds,
                                AdapterCallback pfnCallback, LPVOID pContext);                // 38
    // Mode "1" (any case): szPost is posted to szURL, the flag sent is TRUE. Any other mode: a GET
    // of szURL followed directly by szPost (the caller writes the "?" or "&"), with bFlag.
    HRESULT HttpRequest(LPCWSTR szURL, LPCWSTR szPost, LPCWSTR szMode, BSTR* pbstrReply, int nTimeoutSeconds,
                        BOOL bFlag);                                                          // 38
    HRESULT HttpRequestEx(LPCWSTR szURL, LPCWSTR szParams, BSTR* pbstrReply, int nTimeoutSeconds,
                          AdapterCallback pfnCallback, LPVOID pContext, BOOL bFlag);          // 88
    // The daily check-in of the points service. The status is empty on success (then the increase
    // and the reward size are set), "havegot" when the day's reward was taken already, else
    // "error"; S_OK whenever a reply in JSON came back.
    HRESULT CheckIn(CString& strIncrease, CString& strRewardSize, CString& strStatus, AdapterCallback pfnCallback,
                    LPVOID pContext);
    // The account's open missions, as the reply text.
    HRESULT QueryMission(CString& strReply, AdapterCallback pfnCallback, LPVOID pContext);

    // ---- Account history in the registry ----
    // "HistoryBindPath": records joined by "*", each "user id|path|kind" (kind "f" folder, "v"
    // virtual disk); "RecycleHistory": the records of accounts removed from it.
    //
    // Appends one entry per record whose account name is known; S_OK.
    HRESULT GetHistoryBindInfos(std::vector<CBindInfo>& vecInfos);
    // Removes the user's record (ids compare with case; E_FAIL when there is none) and rewrites the
    // list, dropping malformed records. With bDeleteLocal, the bound folder goes to the recycle bin,
    // or the disk image is deleted; without it, the folder's ".velta" goes to the recycle bin and
    // the record is remembered in "RecycleHistory". Nothing is moved or deleted unless the stored
    // path is a full path of its own: never a drive root, never a relative or wildcard path.
    HRESULT RemoveUserRegInfo(LPCWSTR szUserId, BOOL bDeleteLocal);
    // The remover RemoveUserRegInfo uses; the caller keeps it alive. Null: the program's own again.
    void SetFileRemover(IFileRemover* pRemover);
    // Puts szItem in place of the user's records of "RecycleHistory", or appends it.
    HRESULT _AddRecycleUser(LPCWSTR szUserId, LPCWSTR szItem);
    // The login type, recycle and history records of the id: removed, or moved to the new id.
    HRESULT DelOldUIDInfo(LPCWSTR szUserId);
    HRESULT ChangeOldUidInfoToNew(LPCWSTR szOldUserId, LPCWSTR szNewUserId);

    // ---- Error report ----
    // Writes a ZIP archive of the 7 newest log files and the 3 newest crash dumps of the
    // configuration folder, logs first, each under its bare name. S_OK when every file went in;
    // after a failed one the archive is still completed with the files before it.
    HRESULT GenerateLogFile(LPCWSTR szZipPath);

    // ---- The tool library zornatool.dll (no engine needed) ----
    // Non-zero: the tool library did not start.
    int ToolRun();
    HRESULT ToolExit();
    int ToolCanSyncIEFavorite();
    int ToolCanSyncMsnMessage();
    // Switch the favourites or messenger-history sync on or off: 0 = done.
    int ToolSyncIEFavorite(BOOL bOn);
    int ToolSyncMsnMessage(BOOL bOn);
    // Unbound: 0.
    BOOL IsToolRun();
    void SetToolRun(BOOL bToolRun) { m_bToolRun = bToolRun; }

    // ---- Transfer figures and size texts (no engine call) ----
    // The sum of the speeds of all 20 transfer entries, KB per second.
    static float GetTotalSpeed(const ZornaState* pZornaState);
    // The remaining time of the active transfers: "%H:%M:%S", "1日以上" from 24 hours on, empty
    // when nothing remains.
    static CString GetRemainTimeText(const ZornaState* pZornaState);
    // "0KB", else KB, MB or GB with nDecimals decimals; the larger unit starts at 1000 of the
    // smaller one.
    static CString FormatSize(ULONGLONG ullSize, int nDecimals);

private:
    HRESULT LoadEngine();
    HRESULT IsLoaded() const;
    HRESULT _StartInitZorna();
    HRESULT _ZornaInit();
    HRESULT _StartTryLogin();
    HRESULT _TryLogin();
    HRESULT _UnInitZorna();
    HRESULT _WaitInitThread();
    HRESULT _WaitTryLoginThread();
    static unsigned __stdcall _InitZornaThreadProc(void* pData);
    static unsigned __stdcall _TryLoginThreadProc(void* pData);

    HMODULE m_hMod;
    PFN_InitZorna m_pfnInitZorna;
    PFN_UnInitZorna m_pfnTermZorna;
    PFN_EnvRebuildAfterUpdate m_pfnEnvRebuldAfterUpdate;
    PFN_TryLogin m_pfnTryLogin;
    PFN_UpdateZorna m_pfnUpdateZorna;
    CEngineCalls m_calls;
    CCountedAdapter m_spShellAdapter;
    DWORD m_dwCallsEndWaitMs = kCallsEndWaitMs;
    IShellApp* m_pShellApp;         // the application object; no reference is taken
    volatile LONG m_lInited;        // 1 once InitZorna and SetShellApp have succeeded
    volatile LONG m_lSkipTryLogin;  // 1 when InitZorna answered kZornaInitNoLogin
    HANDLE m_hInitZornaThread;      // NULL once waited for
    HANDLE m_hTryLoginThread;       // NULL once waited for
    BOOL m_bToolRun;                // the tool library has been started

    // The ids of the two threads: UnInit can run on either of them (an engine that ends the
    // program from inside its own call), and a thread never waits for itself.
    unsigned m_uInitZornaThreadId;
    unsigned m_uTryLoginThreadId;
    CString m_strConfigPath;
    CString m_strCmdLine;
    CString m_strEngineFolder;
    IFileRemover* m_pFileRemover;  // never null
};
