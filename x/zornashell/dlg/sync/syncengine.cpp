// The sync activity window's engine in the program: the gateway, the recent-records cache, the
// shell and the program's message dialog.
#include "dlg/sync/syncengine.h"

#include "balloon/recentsyncrecords.h"
#include "ctrl/messagedlg.h"

#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

#include <atlbase.h>

namespace {

// Holds no data of its own: calls go straight to the gateway, the records cache or the shell, so
// one instance can serve the whole program and results come back unchanged.
class CGatewaySyncActivityEngine : public ISyncActivityEngine {
public:
    HRESULT PrioritySync(LPCWSTR szPath) override { return CZornahelper::Instance().PrioritySync(szPath); }
    HRESULT ClearHistoryRecords() override { return CZornahelper::Instance().ClearHistoryRecords(); }
    HRESULT GetIgnoreFileCount(int* pnCount) override { return CZornahelper::Instance().GetIgnoreFileCount(pnCount); }
    HRESULT GetIgnoreFiles(IgnoreFileList* pFiles) override { return CZornahelper::Instance().GetIgnoreFiles(pFiles); }
    CString GetCachePath() override
    {
        // CComBSTR frees the string on either return, and the CString takes its copy before that.
        // A failed call looks to the caller like an empty path.
        CComBSTR bstrPath;
        if (FAILED(CZornahelper::Instance().GetCachePath(&bstrPath)))
            return CString();
        return CString(bstrPath);
    }
    // The leading "::" is needed: without it the name would find this member and the call would
    // recurse without end.
    CString GetSyncRoot() override { return ::GetSyncRoot(); }
    HRESULT ReloadRecords(RecentSyncRecordList* pHistory, RecentSyncRecordList* pRecent, int* pnCount1,
                          int* pnCount2) override
    {
        return CRecentSyncRecords::Instance().Reload(pHistory, pRecent, pnCount1, pnCount2);
    }
    HRESULT GetHistoryChanges(RecentSyncRecordList* pAdded, RecentSyncRecordList* pVanished, int* pnCount1,
                              int* pnCount2) override
    {
        return CRecentSyncRecords::Instance().GetHistoryChanges(pAdded, pVanished, pnCount1, pnCount2);
    }
    HRESULT GetRecentRecords(RecentSyncRecordList* pRecords) override
    {
        return CRecentSyncRecords::Instance().GetRecentRecords(pRecords, FALSE);
    }
    void InvalidateRecords() override { CRecentSyncRecords::Instance().Invalidate(); }
    HRESULT OpenFolder(LPCWSTR szPath) override { return OpenFolderInExplorer(szPath); }
    BOOL Confirm(HWND hOwner, LPCWSTR szText, LPCWSTR szTitle) override
    {
        // Any result other than IDOK counts as a refusal, so cancelling gives FALSE.
        CMessageDlg dlg;
        dlg.SetMessage(szText, szTitle, CMessageDlg::kQuestion, CMessageDlg::kOkCancel);
        return dlg.DoModal(hOwner) == IDOK;
    }
};

}  // namespace

ISyncActivityEngine& GatewaySyncActivityEngine()
{
    // Built on the first call and kept until the program ends. Callers get a reference and can't
    // delete it, since the interface's destructor is protected.
    static CGatewaySyncActivityEngine s_engine;
    return s_engine;
}
