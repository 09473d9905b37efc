// Calls into page script and the argument helpers of the page methods (dispatchsimpleimpl.h).
#include "dlg/ie/dispatchsimpleimpl.h"

#include "errorcheck/errorcheck.h"

#include <stdexcept>

// Moves text between the program and page script. The argument helpers read a page method's
// parameters as text and hand a text back as its result; the call helper goes the other way.
// Attach must have stored the page's document before CallJScript can work, since each call fetches
// the script object from that document, looks the function up by name and invokes it.
CString GetScriptArg(UINT cArgs, VARIANTARG* pArgs, UINT index)
{
    if (!pArgs || index >= cArgs) return CString();
    // COM passes arguments last first: with cArgs 3, index 0 reads pArgs[2].
    VARIANTARG& arg = pArgs[cArgs - 1 - index];
    const VARIANT* pSrc = &arg;
    // Script may pass a variable by reference; the value is then one level down.
    if (arg.vt == (VT_VARIANT | VT_BYREF) && arg.pvarVal) pSrc = arg.pvarVal;
    if (pSrc->vt == VT_BSTR) return CString(pSrc->bstrVal);
    CComVariant text;
    if (FAILED(::VariantChangeType(&text, const_cast<VARIANT*>(pSrc), 0, VT_BSTR)) || text.vt != VT_BSTR) return CString();
    return CString(text.bstrVal);
}

void SetScriptResult(VARIANT* pResult, LPCWSTR szText)
{
    if (!pResult) return;
    ::VariantClear(pResult);
    pResult->vt = VT_BSTR;
    pResult->bstrVal = ::SysAllocString(szText ? szText : L"");
}

HRESULT CJScriptCallHelper::Attach(IDispatch* spDisp)
{
    HRESULT hr = E_FAIL;
    // Released before the check, so a failed Attach leaves no earlier document behind and later
    // calls answer E_FAIL.
    m_spDoc.Release();
    ERROR_CHECK_BOOLEX(spDisp, E_FAIL);
    hr = spDisp->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&m_spDoc));
    ERROR_CHECK_COM(hr);
Exit0:
    return hr;
}

HRESULT CJScriptCallHelper::CallJScript(LPCWSTR szFuncName, const std::vector<CString>& vecArgs, CComVariant* pResult)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrFuncName(szFuncName);
    CComPtr<IDispatch> spScript;
    DISPID dispid = DISPID_UNKNOWN;
    std::vector<VARIANTARG> vecParams(vecArgs.size());
    DISPPARAMS params = {};
    CComVariant varResult;
    EXCEPINFO excepInfo = {};
    UINT nArgErr = static_cast<UINT>(-1);
    LPOLESTR pName = bstrFuncName.m_str;

    ASSERT(!bstrFuncName.Length() == 0);
    ERROR_CHECK_BOOLEX(m_spDoc, E_FAIL);
    hr = m_spDoc->get_Script(&spScript);
    ERROR_CHECK_COM(hr);
    ERROR_CHECK_BOOLEX(spScript, E_FAIL);
    hr = spScript->GetIDsOfNames(IID_NULL, &pName, 1, LOCALE_SYSTEM_DEFAULT, &dispid);
    ERROR_CHECK_COM(hr);

    // The page receives the arguments in the vector's order: the last goes first.
    for (size_t i = 0; i < vecArgs.size(); ++i) {
        // With three arguments, i = 0 fills slot 2 and i = 2 fills slot 0.
        VARIANTARG& arg = vecParams[vecArgs.size() - 1 - i];
        ::VariantInit(&arg);
        arg.vt = VT_BSTR;
        arg.bstrVal = ::SysAllocString(vecArgs[i]);
    }
    params.rgvarg = vecParams.empty() ? nullptr : vecParams.data();
    params.cArgs = static_cast<UINT>(vecParams.size());
    hr = spScript->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, &varResult, &excepInfo, &nArgErr);
    // Invoke leaves the arguments and the exception texts to the caller, so both are freed before
    // hr is checked; a jump to Exit0 on failure would otherwise leak them.
    for (VARIANTARG& arg : vecParams) ::VariantClear(&arg);
    ::SysFreeString(excepInfo.bstrSource);
    ::SysFreeString(excepInfo.bstrDescription);
    ::SysFreeString(excepInfo.bstrHelpFile);
    ERROR_CHECK_COM(hr);

    if (pResult && FAILED(pResult->Copy(&varResult))) throw std::runtime_error("script result copy failed");
Exit0:
    return hr;
}
