/*
 * Answers the panels' questions by passing each one on to the engine's gateway or the settings,
 * and turns failed calls and COM strings into the plain values the panels work with. It keeps no
 * state, so a repeated question is a fresh call.
 */
#include "bridge/panelengine.h"

#include "mainwndhlp.h"
#include "recordtree/recordtree.h"
#include "zornahelper/zornahelper.h"

namespace {

class CGatewayPanelEngine : public IPanelEngine {
public:
    void ReportSyncFailed() override
    {
        CRecordTree tree(L"");
        CZornahelper::Instance().ReportSyncInfo(L"SyncFailed", tree);
    }
    BOOL IsLogined() override { return CZornahelper::Instance().IsLogined(); }
    CString GetUserName() override
    {
        CComBSTR bstrName;
        if (FAILED(CZornahelper::Instance().GetUserInfo(&bstrName, nullptr, nullptr, nullptr)))
            return CString();
        return CString(bstrName);
    }
    CString GetUserConfig(LPCWSTR szKey, LPCWSTR szDefault) override
    {
        CString strValue;
        // On failure strValue is ignored and the caller gets its own default back.
        if (FAILED(CZornahelper::Instance().GetUserConfig(szKey, strValue, szDefault)))
            return CString(szDefault);
        return strValue;
    }
    HRESULT SetUserConfig(LPCWSTR szKey, LPCWSTR szValue) override
    {
        return CZornahelper::Instance().SetUserConfig(szKey, szValue);
    }
    HRESULT GetSpaceInfo(CString& strTotal, CString& strUsed) override
    {
        CComBSTR bstrTotal;
        CComBSTR bstrUsed;
        const HRESULT hr = CZornahelper::Instance().GetSpaceInfo(&bstrTotal, &bstrUsed);
        // The outputs are written only on success, so a caller's earlier figures survive a failed
        // call.
        if (SUCCEEDED(hr)) {
            strTotal = bstrTotal;
            strUsed = bstrUsed;
        }
        return hr;
    }
    CString GetBindEmail() override { return GetSettingBindEmail(); }
};

}  // namespace

IPanelEngine& GatewayPanelEngine()
{
    // Built on the first call and shared by later callers.
    static CGatewayPanelEngine s_engine;
    return s_engine;
}
