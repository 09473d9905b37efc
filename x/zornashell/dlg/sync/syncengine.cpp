// The sync activity window's engine in the program: the gateway, the shell and the message box.
#include "dlg/sync/syncengine.h"

#include "zorna/zorna_hlp.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

#include <atlbase.h>

namespace {

class CGatewaySyncActivityEngine : public ISyncActivityEngine {
public:
    HRESULT PrioritySync(LPCWSTR szPath) override { return CZornahelper::Instance().PrioritySync(szPath); }
    HRESULT ClearHistoryRecords() override { return CZornahelper::Instance().ClearHistoryRecords(); }
    HRESULT GetIgnoreFileCount(int* pnCount) override { return CZornahelper::Instance().GetIgnoreFileCount(pnCount); }
    HRESULT GetIgnoreFiles(IgnoreFileList* pFiles) override { return CZornahelper::Instance().GetIgnoreFiles(pFiles); }
    CString GetCachePath() override
    {
        CComBSTR bstrPath;
        if (FAILED(CZornahelper::Instance().GetCachePath(&bstrPath)))
            return CString();
        return CString(bstrPath);
    }
    CString GetSyncRoot() override { return ::GetSyncRoot(); }
    // The recent-records cache is the balloons' (CRecentSyncRecords); until it is in the program the
    // window has no records to show.
    HRESULT ReloadRecords(RecentSyncRecordList*, RecentSyncRecordList*, int*, int*) override { return E_NOTIMPL; }
    HRESULT GetHistoryChanges(RecentSyncRecordList*, RecentSyncRecordList*, int*, int*) override { return E_NOTIMPL; }
    HRESULT GetRecentRecords(RecentSyncRecordList*) override { return E_NOTIMPL; }
    void InvalidateRecords() override {}
    HRESULT OpenFolder(LPCWSTR szPath) override { return OpenFolderInExplorer(szPath); }
    BOOL Confirm(HWND hOwner, LPCWSTR szText, LPCWSTR szTitle) override
    {
        return ::MessageBoxW(hOwner, szText, szTitle, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    }
};

}  // namespace

ISyncActivityEngine& GatewaySyncActivityEngine()
{
    static CGatewaySyncActivityEngine s_engine;
    return s_engine;
}
