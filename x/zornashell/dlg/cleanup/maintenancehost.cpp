/*
 * Connects the maintenance dialogs to the running program: the default host passes requests on to
 * the engine gateway, the settings helpers and Windows. Dialogs reach it through MaintenanceHost,
 * which prefers an installed replacement. The engine calls hand back the gateway's HRESULT
 * unchanged, so judging a failure is left to the caller.
 */
#include "dlg/cleanup/maintenancehost.h"

#include "dlg/maindlgmembers.h"
#include "zornahelper/zornahelper.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <atlbase.h>
#include <shellapi.h>

namespace {

class CProgramHost : public IMaintenanceHost {
public:
    HRESULT GetCachePath(CString* pstrPath) override
    {
        if (!pstrPath)
            return E_POINTER;
        CComBSTR bstrPath;
        // The output is written on failure too, as an empty string, so no earlier path survives in
        // it. A success without a string also gives an empty path, which callers must expect
        // beside S_OK.
        const HRESULT hr = CZornahelper::Instance().GetCachePath(&bstrPath);
        *pstrPath = (SUCCEEDED(hr) && bstrPath.m_str) ? CString(bstrPath.m_str) : CString();
        return hr;
    }
    HRESULT ReportAction(LPCWSTR szAction) override { return CZornahelper::Instance().ReportAction(szAction); }
    HRESULT OpenClearCache() override { return CZornahelper::Instance().OpenClearCache(); }
    HRESULT OpenNotifySetting(int nValue) override { return CZornahelper::Instance().OpenNotifySetting(nValue); }
    HRESULT StartLogin(int nValue, int nPage) override { return CZornahelper::Instance().StartLogin(nValue, nPage); }
    HRESULT UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip) override
    {
        return CZornahelper::Instance().UnBind(bShowLoginPage, bOnlyShowToolTip);
    }

    // The leading :: selects the global function; without it the method would call itself.
    CString GetSyncRoot() override { return ::GetSyncRoot(); }
    HRESULT SetSyncRoot(LPCWSTR szPath) override { return SetRegString(L"SyncRoot", szPath); }
    CString GetProgramFolder() override { return GetExeDir(); }
    CString GetConfigFolder() override { return GetConfigPath(); }

    int MessageBox(HWND hOwner, LPCWSTR szText, LPCWSTR szCaption, UINT uType) override
    {
        return ::MessageBoxW(hOwner, szText, szCaption, uType);
    }
    INT_PTR AskYesNo(HWND hOwner, LPCWSTR szText, LPCWSTR szTitle) override
    {
        CMessageDlg dlg;
        dlg.SetMessage(szText, szTitle, 0, 2);
        return dlg.DoModal(hOwner);
    }
    HINSTANCE ShellExecute(HWND hWnd, LPCWSTR szVerb, LPCWSTR szFile, LPCWSTR szParameters, int nShow) override
    {
        return ::ShellExecuteW(hWnd, szVerb, szFile, szParameters, L"", nShow);
    }
};

CProgramHost g_programHost;
IMaintenanceHost* g_pHost = nullptr;

}  // namespace

// The choice is made at each call, so a replacement takes effect from the next call on.
IMaintenanceHost& MaintenanceHost()
{
    return g_pHost ? *g_pHost : static_cast<IMaintenanceHost&>(g_programHost);
}

// Passing the returned value back restores the earlier state: after installing A over the default
// the result is null, and null brings the default back. The host is not owned and must outlive its
// use here.
IMaintenanceHost* SetMaintenanceHost(IMaintenanceHost* pHost)
{
    IMaintenanceHost* pPrevious = g_pHost;
    g_pHost = pHost;
    return pPrevious;
}
