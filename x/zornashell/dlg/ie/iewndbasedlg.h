// The embedded web page dialog: every page of the service that the program shows inside one of
// its own windows is shown by a dialog built on CIEWndBaseDlg<T, IDD>. The dialog template IDD
// holds one WebBrowser control in an "AtlAxWin" host; InitIECtrl binds it to the program (host
// UI handler, window.external = T's script table, browser events, keyboard forwarding),
// Navigate shows a page with an optional fallback page for navigation errors, CallJScript calls
// the page's script, UnInitIECtrl takes it all down again.
//
// window.external answers only pages that are the program's own (pageorigin.h): the dialog
// follows every page and frame the browser completes and refuses the script table, with a log
// line, while the page or any of its frames comes from elsewhere.
//
// Everything runs on the thread that owns the dialog and the main message loop.
#pragma once

#include "dlg/ie/dispatchsimpleimpl.h"
#include "dlg/ie/pageorigin.h"
#include "dlg/ie/webbrowserhostuihandler.h"
#include "errorcheck/errorcheck.h"
#include "messageloop.h"
#include "zornashell_hlp.h"

#include <atlapp.h>
#include <atlbase.h>
#include <atlcom.h>
#include <atlhost.h>
#include <atlstr.h>
#include <atlwin.h>

#include <exdisp.h>
#include <exdispid.h>

#include <set>
#include <stdexcept>

// The event signatures of the browser events the dialog listens to.
extern ATL::_ATL_FUNC_INFO g_ieNavigateErrorInfo;
extern ATL::_ATL_FUNC_INFO g_ieUrlEventInfo;
extern ATL::_ATL_FUNC_INFO g_ieNewWindow3Info;

template <class T, int t_nIDD>
class ATL_NO_VTABLE CIEWndBaseDlg : public ATL::CAxDialogImpl<CIEWndBaseDlg<T, t_nIDD>>,
                                    public ATL::IDispEventSimpleImpl<1, CIEWndBaseDlg<T, t_nIDD>, &DIID_DWebBrowserEvents2>,
                                    public IDispatchSimpleImpl<T>,
                                    public WTL::CMessageFilter {
public:
    enum { IDD = t_nIDD };
    typedef CIEWndBaseDlg<T, t_nIDD> thisClass;

    CIEWndBaseDlg() = default;
    ~CIEWndBaseDlg() override = default;

    BEGIN_SINK_MAP(thisClass)
        SINK_ENTRY_INFO(1, DIID_DWebBrowserEvents2, DISPID_NAVIGATEERROR, &thisClass::OnNavigateError,
                        &g_ieNavigateErrorInfo)
        SINK_ENTRY_INFO(1, DIID_DWebBrowserEvents2, DISPID_NAVIGATECOMPLETE2, &thisClass::OnNavigateComplete2,
                        &g_ieUrlEventInfo)
        SINK_ENTRY_INFO(1, DIID_DWebBrowserEvents2, DISPID_DOCUMENTCOMPLETE, &thisClass::OnDocumentComplete,
                        &g_ieUrlEventInfo)
        SINK_ENTRY_INFO(1, DIID_DWebBrowserEvents2, DISPID_NEWWINDOW3, &thisClass::OnNewWindow3, &g_ieNewWindow3Info)
    END_SINK_MAP()

    // The template's own map: reached when T passes a message on; it handles nothing itself.
    BEGIN_MSG_MAP(thisClass)
    END_MSG_MAP()

    HRESULT InitIECtrl(UINT nCtrlId, LPCWSTR szFallbackUrl, IDispatch* pExternal)
    {
        HRESULT hr = E_FAIL;
        ATL::CAxWindow ieCtrl;
        CComPtr<IAxWinHostWindow> spHost;
        CComPtr<IWebBrowser2> spBrowser;

        m_nCtrlId = static_cast<int>(nCtrlId);
        if (szFallbackUrl) m_strFallbackUrl = szFallbackUrl;
        if (WTL::CMessageLoop* pLoop = GetMainMessageLoop()) pLoop->AddMessageFilter(this);
        if (m_origins.vecHosts.empty() && m_origins.vecFolders.empty()) m_origins = DefaultPageOrigins();
        m_bTopTrusted = false;  // nothing is trusted before the first page has arrived
        m_foreignFrames.clear();
        if (pExternal) m_hostHandler.SetExternal(pExternal);

        ieCtrl = this->GetDlgItem(m_nCtrlId);
        ERROR_CHECK_BOOLEX(ieCtrl.IsWindow(), E_FAIL);
        hr = ieCtrl.QueryHost(&spHost);
        ERROR_CHECK_COM(hr);
        hr = spHost->SetExternalUIHandler(&m_hostHandler);
        ERROR_CHECK_COM(hr);
        hr = ieCtrl.QueryControl(&spBrowser);
        ERROR_CHECK_COM(hr);
        spBrowser->put_Silent(VARIANT_FALSE);
        spBrowser->put_Resizable(VARIANT_TRUE);
        hr = this->DispEventAdvise(spBrowser);
        ERROR_CHECK_COM(hr);
    Exit0:
        return hr;
    }

    HRESULT UnInitIECtrl()
    {
        HRESULT hr = E_FAIL;
        ATL::CAxWindow ieCtrl;
        CComPtr<IWebBrowser2> spBrowser;

        if (WTL::CMessageLoop* pLoop = GetMainMessageLoop()) pLoop->RemoveMessageFilter(this);
        ieCtrl = this->GetDlgItem(m_nCtrlId);
        ERROR_CHECK_BOOLEX(ieCtrl.IsWindow(), E_FAIL);
        hr = ieCtrl.QueryControl(&spBrowser);
        ERROR_CHECK_COM(hr);
        hr = this->DispEventUnadvise(spBrowser);
        ERROR_CHECK_COM(hr);
    Exit0:
        m_scriptCall.Detach();
        return hr;
    }

    HRESULT Navigate(LPCWSTR szURL, BOOL bKeepDocument)
    {
        HRESULT hr = E_FAIL;
        const CString strTrace = L"szURL = " + UrlForLog(szURL);
        CTraceStack trace(__FILE__, __LINE__, L"CIEWndBaseDlg::Navigate", &hr, strTrace, TRUE);
        ASSERT(!IsStrEmpty(szURL));
        m_bNavigateError = false;
        OnBeforeNavigate();
        hr = NavigateToUrl(szURL, bKeepDocument);
        ERROR_CHECK_COM(hr);
    Exit0:
        return hr;
    }

    HRESULT NavigateToUrl(LPCWSTR szURL, BOOL bKeepDocument)
    {
        HRESULT hr = E_FAIL;
        ATL::CAxWindow ieCtrl;
        CComPtr<IWebBrowser2> spBrowser;
        CComPtr<IDispatch> spDoc;
        CComBSTR bstrUrl(szURL ? szURL : L"");
        CComVariant vEmpty;

        ieCtrl = this->GetDlgItem(m_nCtrlId);
        ERROR_CHECK_BOOLEX(ieCtrl.IsWindow(), E_FAIL);
        hr = ieCtrl.QueryControl(&spBrowser);
        ERROR_CHECK_COM(hr);
        hr = spBrowser->Navigate(bstrUrl, &vEmpty, &vEmpty, &vEmpty, &vEmpty);
        ERROR_CHECK_COM(hr);
        if (bKeepDocument) {
            hr = spBrowser->get_Document(&spDoc);
            ERROR_CHECK_COM(hr);
            hr = m_scriptCall.Attach(spDoc);
            ERROR_CHECK_COM(hr);
        }
    Exit0:
        return hr;
    }

    HRESULT CallJScript(LPCWSTR szFuncName, const std::vector<CString>& vecArgs, CComVariant* pResult)
    {
        try {
            m_scriptCall.CallJScript(szFuncName, vecArgs, pResult);
        } catch (...) {
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"CallJScript(%s) failed", szFuncName ? szFuncName : L"");
        }
        return S_OK;
    }

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        const UINT msg = pMsg->message;
        if (!((msg >= WM_KEYFIRST && msg <= 0x109) || (msg >= WM_MOUSEFIRST && msg <= 0x20D))) return FALSE;
        HWND hFocus = ::GetFocus();
        HWND hTarget = hFocus;
        if (hFocus && ::IsChild(this->m_hWnd, hFocus)) {
            while (hTarget && ::GetParent(hTarget) != this->m_hWnd) hTarget = ::GetParent(hTarget);
        }
        if (hTarget && ::SendMessageW(hTarget, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(pMsg)) == 1) return TRUE;
        return this->m_hWnd && ::IsDialogMessageW(this->m_hWnd, pMsg);
    }

    // The hooks T may override.
    virtual void OnDocumentLoaded() {}
    virtual void OnBeforeNavigate() {}
    virtual void OnNavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT* pvStatusCode, VARIANT_BOOL*)
    {
        if (m_bNavigateError || m_strFallbackUrl.IsEmpty()) return;
        LONG nStatus = 0;
        if (pvStatusCode) {
            CComVariant v;
            if (SUCCEEDED(::VariantChangeType(&v, pvStatusCode, 0, VT_I4))) nStatus = v.lVal;
        }
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"OnNavigateError(): StasusCode: %d", nStatus);
        m_bNavigateError = true;
        NavigateToUrl(m_strFallbackUrl, FALSE);
    }
    virtual void OnDocumentComplete(IDispatch*, VARIANT*) { OnDocumentLoaded(); }
    virtual void OnNewWindow3(IDispatch**, VARIANT_BOOL*, DWORD, BSTR, BSTR) {}
    // Every page or frame the browser arrived at, after the dialog has taken note of its origin.
    virtual void OnNavigateComplete(IDispatch*, LPCWSTR) {}

    // May the page now in the browser reach the program? Logged when it may not.
    bool IsExternalCallAllowed()
    {
        if (m_bTopTrusted && m_foreignFrames.empty()) return true;
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"window.external refused for %s",
                  (LPCWSTR)UrlForLog(m_strUntrusted));
        return false;
    }
    // Which addresses count as the program's own (tests give their own; by default the settings').
    void SetPageOrigins(const PageOrigins& origins) { m_origins = origins; }

protected:
    // A page or frame is in the browser: follow whether it is ours.
    void OnNavigateComplete2(IDispatch* pDisp, VARIANT* pvURL)
    {
        CString strUrl;
        if (pvURL) {
            CComVariant v;
            if (SUCCEEDED(::VariantChangeType(&v, pvURL, 0, VT_BSTR)) && v.bstrVal) strUrl = v.bstrVal;
        }
        const bool bOurs = IsOurPageAddress(strUrl, m_origins) != FALSE;
        if (IsTopBrowser(pDisp)) {
            m_bTopTrusted = bOurs;
            m_foreignFrames.clear();
        } else if (bOurs) {
            m_foreignFrames.erase(Identity(pDisp));
        } else {
            m_foreignFrames.insert(Identity(pDisp));
        }
        if (!bOurs) m_strUntrusted = strUrl;
        OnNavigateComplete(pDisp, strUrl);
    }

    static IUnknown* Identity(IDispatch* pDisp)
    {
        CComPtr<IUnknown> spUnk;
        if (pDisp) pDisp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&spUnk));
        return spUnk;  // compared only, never used
    }
    bool IsTopBrowser(IDispatch* pDisp)
    {
        CComPtr<IUnknown> spBrowser;
        ATL::CAxWindow ieCtrl(this->GetDlgItem(m_nCtrlId));
        if (FAILED(ieCtrl.QueryControl(&spBrowser))) return false;
        return Identity(pDisp) == spBrowser.p;
    }
    static bool IsStrEmpty(LPCWSTR sz) { return !sz || !*sz; }

    CComObjectNoRef<CWebBrowserHostUIHandlerT> m_hostHandler;
    int m_nCtrlId = -1;
    CString m_strFallbackUrl;
    bool m_bNavigateError = false;
    CJScriptCallHelper m_scriptCall;

private:
    PageOrigins m_origins;
    bool m_bTopTrusted = false;
    std::set<IUnknown*> m_foreignFrames;
    CString m_strUntrusted;
};
