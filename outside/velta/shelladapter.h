// The stand-in engine's adapter: all 147 positions of IShellAdapter. Every call is written to the
// call log (kind "adapter", "pos", "name", "args", and "hr" or "result"); the answers come from the
// engine (account, state, values it keeps) and from the scenario's "replies" object, one entry
// per operation name. Reserved positions answer E_NOTIMPL.
#pragma once

#include "zornahelper/ishelladapter.h"

#include <json/json.h>

#include <initializer_list>

namespace velta {

// A forward declaration is enough, since this header only refers to the engine by reference. Code
// that calls the engine through m_engine has to include the engine's own header.
class CZornaEngine;

// IShellAdapter fixes the order of positions, not this list: an overriding method takes the slot
// of the method it overrides, so moving a line here changes nothing for a caller. The list still
// follows the positions, counted from QueryInterface as 0. Login is then 3, Reserved16 comes out
// at 16 and GetAwardNotice at 146, which makes 147. The number in a Reserved name is thus a check
// on the list, and override makes the compiler refuse a signature that the interface does not
// have.
class CShellAdapter : public IShellAdapter {
public:
    // The engine comes by reference and is not owned, so it must outlive the adapter, including
    // the time that outside callers still hold references to it. The keyword explicit stops an
    // engine from turning into an adapter by implicit conversion.
    explicit CShellAdapter(CZornaEngine& engine);
    // A copy would take over the number in m_cRef although nobody holds those references to the
    // new object, so its count would not match its holders.
    CShellAdapter(const CShellAdapter&) = delete;
    CShellAdapter& operator=(const CShellAdapter&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    // By the IUnknown rules a caller balances each AddRef, and each successful QueryInterface,
    // with one Release. The creator owes one as well, because m_cRef starts at 1.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IShellAdapter
    HRESULT STDMETHODCALLTYPE Login(LPCWSTR szUserName, LPCWSTR szPassword, LoginResult* pResult) override;
    HRESULT STDMETHODCALLTYPE UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip) override;
    HRESULT STDMETHODCALLTYPE GetCurState(ZornaState* pZornaState) override;
    HRESULT STDMETHODCALLTYPE SetCurState(const ZornaState* pZornaState, BOOL bForce) override;
    HRESULT STDMETHODCALLTYPE SnapshotSync(BOOL bNeedFullSyncRemote) override;
    HRESULT STDMETHODCALLTYPE PrioritySync(LPCWSTR szRealPath) override;
    // Four outputs of the same type stand side by side, so the compiler accepts them in any order.
    // Keep the order of user name, token, user id and key, or a caller gets the token where it
    // expects the id.
    HRESULT STDMETHODCALLTYPE GetUserInfo(BSTR* pbstrUserName, BSTR* pbstrToken, BSTR* pbstrUserId,
                                          BSTR* pbstrKey) override;
    HRESULT STDMETHODCALLTYPE GetCachePath(BSTR* pbstrCachePath) override;
    HRESULT STDMETHODCALLTYPE GetSpaceInfo(BSTR* pbstrTotalSapce, BSTR* pbstrUsedSpace) override;
    // AddShare and ShareRegister have the same parameter types, because BOOL is an int. Mixing up
    // the two therefore compiles; the log tells them apart by position, 12 against 14. CancelShare
    // differs in that it takes no message.
    HRESULT STDMETHODCALLTYPE AddShare(LPCWSTR szPath, LPCWSTR szAccounts, BOOL bWrite, int nValue, LPCWSTR szMessage,
                                       AdapterCallback pfnCallback, LPVOID pContext, int nTimeoutSeconds,
                                       BSTR* pbstrResult) override;
    HRESULT STDMETHODCALLTYPE CancelShare(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2,
                                          AdapterCallback pfnCallback, LPVOID pContext, int nTimeoutSeconds,
                                          BSTR* pbstrResult) override;
    HRESULT STDMETHODCALLTYPE ShareRegister(LPCWSTR szPath, LPCWSTR szAccounts, int nValue1, int nValue2,
                                            LPCWSTR szMessage, AdapterCallback pfnCallback, LPVOID pContext,
                                            int nTimeoutSeconds, BSTR* pbstrResult) override;
    HRESULT STDMETHODCALLTYPE GetBindPath(BSTR* bstrPath) override;
    HRESULT STDMETHODCALLTYPE Reserved16() override;
    HRESULT STDMETHODCALLTYPE SetShellApp(IShellApp* pShellApp) override;
    HRESULT STDMETHODCALLTYPE Reserved18() override;
    HRESULT STDMETHODCALLTYPE AddInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue) override;
    HRESULT STDMETHODCALLTYPE SendInformation(LPCWSTR szAction, LPCWSTR szName, LPCWSTR szValue) override;
    HRESULT STDMETHODCALLTYPE OpenShareSettingDlg(LPCWSTR szFileId, LPCWSTR szToken, LPCWSTR szUserName) override;
    HRESULT STDMETHODCALLTYPE OpenPublinkDlg(LPCWSTR szPath, int nValue) override;
    HRESULT STDMETHODCALLTYPE Reserved23() override;
    // The number of INT_PTR placeholders matters even if their values are not used. With __stdcall
    // on 32-bit x86 the called method removes its arguments from the stack: Reserved24 removes 8
    // bytes, the this pointer and one argument, while Reserved23 removes 4. A placeholder too many
    // or too few would leave the caller's stack pointer wrong.
    HRESULT STDMETHODCALLTYPE Reserved24(INT_PTR) override;
    // The return value is the answer itself: nonzero is yes, 0 is no. Do not test it with
    // SUCCEEDED or against S_OK, which is 0 and would make a no look like success. The same goes
    // for the other methods here that return BOOL.
    BOOL STDMETHODCALLTYPE IsAllFileSynced() override;
    // strPath is a CString object passed by value, not a character pointer. Caller and adapter
    // must agree on the layout of CString, and with MSVC the called method destroys the argument.
    HRESULT STDMETHODCALLTYPE GetFileId(CString strPath, LPVOID pReserved, CString* pstrFileId) override;
    HRESULT STDMETHODCALLTYPE GetBalloonNotice(BOOL* pbShow, CString* pstrText) override;
    HRESULT STDMETHODCALLTYPE GetHistoryRecords(RecentSyncRecordList* pRecords, int nMaxCount) override;
    HRESULT STDMETHODCALLTYPE GetSyncingCount(int* pnCount1, int* pnCount2) override;
    HRESULT STDMETHODCALLTYPE GetRecentRecords(RecentSyncRecordList* pRecords) override;
    HRESULT STDMETHODCALLTYPE GetIgnoreFileCount(int* pnCount) override;
    HRESULT STDMETHODCALLTYPE GetIgnoreFiles(IgnoreFileList* pFiles) override;
    HRESULT STDMETHODCALLTYPE Reserved33(INT_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved34(INT_PTR, INT_PTR) override;
    HRESULT STDMETHODCALLTYPE GetRecentRecordCount(int* pnCount1, int* pnCount2, int* pnCount3) override;
    HRESULT STDMETHODCALLTYPE Reserved36(INT_PTR) override;
    HRESULT STDMETHODCALLTYPE TestProxy() override;
    HRESULT STDMETHODCALLTYPE HttpRequest(LPCWSTR szURL, LPCWSTR szBody, BSTR* pbstrReply, int nTimeoutSeconds,
                                          AdapterCallback pfnCallback, LPVOID pContext, BOOL bFlag) override;
    HRESULT STDMETHODCALLTYPE GetFolderList(BSTR* pbstrList, AdapterCallback pfnCallback, LPVOID pContext,
                                            LPCWSTR szToken) override;
    // bstrPath has to be a real BSTR. A plain wide string can have the same C++ type but lacks the
    // length stored in front of the text, which SysStringLen reads.
    HRESULT STDMETHODCALLTYPE GetSubFolders(BSTR bstrPath, BSTR* pbstrList, AdapterCallback pfnCallback,
                                            LPVOID pContext, LPCWSTR szToken, LPCWSTR szSecond) override;
    HRESULT STDMETHODCALLTYPE GetFilterList(BSTR* pbstrList, LPCWSTR szAccount) override;
    HRESULT STDMETHODCALLTYPE SetFilterList(BSTR bstrList, LPCWSTR szAccount) override;
    HRESULT STDMETHODCALLTYPE ApplyFilterList(LPCWSTR szAccount) override;
    BOOL STDMETHODCALLTYPE IsLogined() override;
    HRESULT STDMETHODCALLTYPE GetToken(CString* pstrToken) override;
    HRESULT STDMETHODCALLTYPE SetToken(LPCWSTR szToken) override;
    HRESULT STDMETHODCALLTYPE StartLogin(int nValue, int nPage) override;
    HRESULT STDMETHODCALLTYPE FormatVolume(int nFirst, LPCWSTR szImagePath, int nValue512, int nSizeGB, int nValue0,
                                           LPCWSTR szPassword, int nValue1, BOOL bNtfs) override;
    HRESULT STDMETHODCALLTYPE SetMainWnd(HWND hMainWnd) override;
    // szDriveRoot is a caller's buffer that gets written to, and no length comes with it. Its size
    // is therefore an agreement between the caller and the method body, to be kept in mind when
    // what is written there changes.
    HRESULT STDMETHODCALLTYPE MountVirtualDisk(LPCWSTR szImagePath, LPCWSTR szPassword, LPWSTR szDriveRoot) override;
    HRESULT STDMETHODCALLTYPE UnmountVirtualDisk(LPCWSTR szDrive) override;
    HRESULT STDMETHODCALLTYPE GetVirtualDiskPath(CString* pstrValue, CString* pstrImagePath) override;
    HRESULT STDMETHODCALLTYPE Reserved53() override;
    HRESULT STDMETHODCALLTYPE Reserved54() override;
    HRESULT STDMETHODCALLTYPE Reserved55() override;
    HRESULT STDMETHODCALLTYPE Reserved56() override;
    HRESULT STDMETHODCALLTYPE CreateFilePublink(LPCWSTR szPath, BSTR* pbstrResult) override;
    // pbstrValue comes before pbstrResult, and both are BSTR*, so swapped arguments compile
    // without a warning. The folder variant at position 60 keeps the same order.
    HRESULT STDMETHODCALLTYPE CreateFilePublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword, BSTR* pbstrValue,
                                                            BSTR* pbstrResult) override;
    HRESULT STDMETHODCALLTYPE CreateFolderPublink(LPCWSTR szPath, BSTR* pbstrResult) override;
    HRESULT STDMETHODCALLTYPE CreateFolderPublinkWithPassword(LPCWSTR szPath, LPCWSTR szPassword, BSTR* pbstrValue,
                                                              BSTR* pbstrResult) override;
    HRESULT STDMETHODCALLTYPE Reserved61(INT_PTR, INT_PTR, INT_PTR) override;
    HRESULT STDMETHODCALLTYPE QueryPublink(LPCWSTR szPath, CString* pstrResult, CString* pstrPassword) override;
    HRESULT STDMETHODCALLTYPE Reserved63() override;
    HRESULT STDMETHODCALLTYPE ClearHistoryRecords() override;
    HRESULT STDMETHODCALLTYPE Reserved65() override;
    HRESULT STDMETHODCALLTYPE KeepSharedFiles(LPCWSTR szPath, BOOL bKeep) override;
    // Success is a BOOL next to an output string, so a caller checks for nonzero, not for S_OK,
    // before it uses the path. GetUserNameByBindPath has the same form.
    BOOL STDMETHODCALLTYPE GetBindPathByUserId(LPCWSTR szUserId, BSTR* pbstrPath) override;
    HRESULT STDMETHODCALLTYPE ChangeVirtualDiskPassword(LPCWSTR szImagePath, LPCWSTR szOldPassword,
                                                        LPCWSTR szNewPassword) override;
    HRESULT STDMETHODCALLTYPE Reserved69(INT_PTR, INT_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved70(INT_PTR, INT_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved71() override;
    HRESULT STDMETHODCALLTYPE Reserved72(INT_PTR) override;
    int STDMETHODCALLTYPE IsVirtualDiskMounted(LPCWSTR szUserId, CString* pstrDrive) override;
    BOOL STDMETHODCALLTYPE GetUserNameByBindPath(LPCWSTR szPath, BSTR* pbstrUserName) override;
    HRESULT STDMETHODCALLTYPE Reserved75() override;
    HRESULT STDMETHODCALLTYPE PauseSync() override;
    HRESULT STDMETHODCALLTYPE RestartSync() override;
    HRESULT STDMETHODCALLTYPE OnSyncRootChanged(int nValue) override;
    HRESULT STDMETHODCALLTYPE Reserved79() override;
    HRESULT STDMETHODCALLTYPE Reserved80() override;
    HRESULT STDMETHODCALLTYPE Reserved81() override;
    HRESULT STDMETHODCALLTYPE Reserved82() override;
    HRESULT STDMETHODCALLTYPE Reserved83(INT_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved84(INT_PTR) override;
    // Four placeholders and the this pointer make 20 bytes of arguments on 32-bit x86.
    HRESULT STDMETHODCALLTYPE Reserved85(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override;
    HRESULT STDMETHODCALLTYPE HmacSha1(LPCWSTR szData, LPCWSTR szKey, BSTR* pbstrResult) override;
    HRESULT STDMETHODCALLTYPE SetFilterSet(const FilterSet* pFilterSet) override;
    HRESULT STDMETHODCALLTYPE HttpRequestEx(LPCWSTR szURL, LPCWSTR szParams, BSTR* pbstrReply, int nTimeoutSeconds,
                                            AdapterCallback pfnCallback, LPVOID pContext, BOOL bFlag) override;
    HRESULT STDMETHODCALLTYPE GetFolderIdMap(BSTR* pbstrList) override;
    HRESULT STDMETHODCALLTYPE GetFolderInfoAsync(BSTR* pbstrResult, AdapterCallback pfnCallback,
                                                 LPVOID pContext) override;
    HRESULT STDMETHODCALLTYPE SetUserEmail(LPCWSTR szEmail) override;
    HRESULT STDMETHODCALLTYPE Reserved92() override;
    HRESULT STDMETHODCALLTYPE GetHistoryVersions(LPCWSTR szPath, CString* pstrList) override;
    HRESULT STDMETHODCALLTYPE OpenHistoryVersDlg(LPCWSTR szParam) override;
    HRESULT STDMETHODCALLTYPE SaveHistoryVersion(LPCWSTR szFilePath, LPCWSTR szSavePath, LPCWSTR szVersion) override;
    HRESULT STDMETHODCALLTYPE GetFileHistoryId(LPCWSTR szRelPath, CString* pstrId) override;
    HRESULT STDMETHODCALLTYPE GetPathByFileId(LPCWSTR szId, CString* pstrPath) override;
    BOOL STDMETHODCALLTYPE IsFileSynced(LPCWSTR szRelPath) override;
    // This reserved position returns an object, not an HRESULT. The caller passes a hidden address
    // where the CString is to be built, so on 32-bit x86 the arguments take 12 bytes: this, the
    // hidden address and the placeholder. Changing the return type to HRESULT would break that.
    CString STDMETHODCALLTYPE Reserved99(INT_PTR) override;
    BOOL STDMETHODCALLTYPE CanShare(LPCWSTR szRelPath) override;
    HRESULT STDMETHODCALLTYPE Reserved101(INT_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved102() override;
    HRESULT STDMETHODCALLTYPE Reserved103() override;
    HRESULT STDMETHODCALLTYPE ShowCompressedFixDlg(LPCWSTR szMapFile) override;
    HRESULT STDMETHODCALLTYPE OpenClearCache(LPCWSTR szValue) override;
    HRESULT STDMETHODCALLTYPE Reserved106() override;
    HRESULT STDMETHODCALLTYPE OpenNotifySetting(int nValue) override;
    HRESULT STDMETHODCALLTYPE NotifyFirstIdle() override;
    HRESULT STDMETHODCALLTYPE Reserved109() override;
    HRESULT STDMETHODCALLTYPE Reserved110() override;
    HRESULT STDMETHODCALLTYPE Reserved111() override;
    HRESULT STDMETHODCALLTYPE Reserved112() override;
    HRESULT STDMETHODCALLTYPE Reserved113() override;
    HRESULT STDMETHODCALLTYPE Reserved114() override;
    HRESULT STDMETHODCALLTYPE Reserved115() override;
    HRESULT STDMETHODCALLTYPE Reserved116() override;
    HRESULT STDMETHODCALLTYPE SetSyncIEFavorite(BOOL bSync) override;
    // The value is the return value, so a getter of this form has no separate way to report an
    // error; its setter has an HRESULT for that.
    BOOL STDMETHODCALLTYPE GetSyncIEFavorite() override;
    HRESULT STDMETHODCALLTYPE SetSyncMsnMessage(BOOL bSync) override;
    BOOL STDMETHODCALLTYPE GetSyncMsnMessage() override;
    HRESULT STDMETHODCALLTYPE Reserved121() override;
    HRESULT STDMETHODCALLTYPE SetLoginRetryMode(BOOL bRetry) override;
    BOOL STDMETHODCALLTYPE IsLoginRetryMode() override;
    HRESULT STDMETHODCALLTYPE GetShareList(LPCWSTR szPath, BSTR* pbstrResult, AdapterCallback pfnCallback,
                                           LPVOID pContext) override;
    HRESULT STDMETHODCALLTYPE ReportInfo(LPCWSTR szName, LPCWSTR szXml) override;
    HRESULT STDMETHODCALLTYPE ReportAction(LPCWSTR szAction) override;
    HRESULT STDMETHODCALLTYPE ReportSyncInfo(LPCWSTR szName, LPCWSTR szXml) override;
    HRESULT STDMETHODCALLTYPE Reserved128() override;
    HRESULT STDMETHODCALLTYPE Reserved129() override;
    HRESULT STDMETHODCALLTYPE SetExplorerTabCount(int nCount) override;
    int STDMETHODCALLTYPE GetExplorerTabCount() override;
    HRESULT STDMETHODCALLTYPE DownloadUpdate(AdapterCallback pfnProgress, LPVOID pContext) override;
    HRESULT STDMETHODCALLTYPE CheckUpdate() override;
    HRESULT STDMETHODCALLTYPE Reserved134() override;
    HRESULT STDMETHODCALLTYPE FinishUpdate() override;
    HRESULT STDMETHODCALLTYPE NotifyPowerUp() override;
    HRESULT STDMETHODCALLTYPE EnableContextMenu(BOOL bEnable) override;
    HRESULT STDMETHODCALLTYPE GetUserConfig(LPCWSTR szKey, BSTR* pbstrValue, LPCWSTR szDefault) override;
    HRESULT STDMETHODCALLTYPE SetUserConfig(LPCWSTR szKey, LPCWSTR szValue) override;
    HRESULT STDMETHODCALLTYPE Reserved140(INT_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved141() override;
    HRESULT STDMETHODCALLTYPE Reserved142() override;
    HRESULT STDMETHODCALLTYPE GetAwardInfo(int nValue1, int nValue2, CString* pstrValue1, CString* pstrValue2,
                                           CString* pstrValue3) override;
    HRESULT STDMETHODCALLTYPE CheckAwardNotice(LPCWSTR szNoticeId, int nValue1, int nValue2,
                                               CString* pstrFigure) override;
    // The notice id is a CString by value here but an LPCWSTR in CheckAwardNotice. The two are
    // passed differently, so do not align them without changing the interface and its callers.
    HRESULT STDMETHODCALLTYPE ConfirmAwardNotice(CString strNoticeId) override;
    HRESULT STDMETHODCALLTYPE GetAwardNotice(CString* pstrNoticeId) override;

private:
    // Being private, the destructor keeps outside code from deleting an adapter or putting one on
    // the stack; its end is left to the class's own reference counting. A virtual that first
    // appears in this class is placed after the inherited slots, so it does not shift the
    // interface's positions.
    virtual ~CShellAdapter() = default;
    // An operation whose only answer is its result.
    HRESULT Answer(int nPos, const char* szName, std::initializer_list<Json::Value> args);
    // Takes the position alone, so the placeholder values of a reserved call do not get here.
    HRESULT Reserved(int nPos);
    // szName and szSetting are separate because a setter and its getter are two operations on one
    // setting. BOOL settings fit nValue unchanged, as BOOL is an int.
    HRESULT SetSettingCall(int nPos, const char* szName, const char* szSetting, int nValue);
    // Returns int so that it can serve both the BOOL getters and GetExplorerTabCount.
    int GetSettingCall(int nPos, const char* szName, const char* szSetting);
    // Takes the parameters that positions 58 and 60 share, with nPos and szName in front to keep
    // the file and folder calls apart.
    HRESULT PublinkWithPassword(int nPos, const char* szName, LPCWSTR szPath, LPCWSTR szPassword, BSTR* pbstrValue,
                                BSTR* pbstrResult);
    // HttpRequest (38) and HttpRequestEx (88) have the same parameter types in the same order.
    // This takes that set plus nPos and szName, so one body can serve both and still log each
    // under its own position.
    HRESULT WebRequest(int nPos, const char* szName, LPCWSTR szURL, LPCWSTR szBody, BSTR* pbstrReply,
                       int nTimeoutSeconds, AdapterCallback pfnCallback, LPVOID pContext, BOOL bFlag);

    // Starts at 1 for the creator's reference. LONG is the type that the Interlocked functions
    // work on.
    LONG m_cRef = 1;
    // A reference cannot be pointed at another object, so an adapter stays with one engine for its
    // whole life.
    CZornaEngine& m_engine;
};

}  // namespace velta
