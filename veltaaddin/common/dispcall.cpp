/*
 * Turns a member name and a list of variants into an IDispatch::Invoke call, and the answer into a
 * plain C++ value. Property reads, property puts and method calls differ only in the flags they
 * hand to InvokeByName, which looks the name up afresh on each call, so nothing is cached between
 * calls. The typed readers add a conversion through GetAs, while DispGetObject takes the object
 * reference out of the returned variant.
 */
#include "dispcall.h"

#include <vector>

namespace {

HRESULT IdOf(IDispatch* pObject, LPCOLESTR szName, DISPID* pDispId)
{
    // GetIDsOfNames wants an array of non-const strings; the cast fits the name to that signature
    // as an array of one.
    LPOLESTR pszName = const_cast<LPOLESTR>(szName);
    return pObject->GetIDsOfNames(IID_NULL, &pszName, 1, LOCALE_USER_DEFAULT, pDispId);
}

// Invokes the member with the arguments (declaration order) and, for a property put, the new value.
HRESULT InvokeByName(IDispatch* pObject, LPCOLESTR szName, WORD wFlags, std::initializer_list<CComVariant> args,
                     VARIANT* pResult)
{
    // Done before the first check, so the caller may clear the result after any failure.
    // VariantInit frees nothing: pResult must not come in holding a string or an object.
    if (pResult) ::VariantInit(pResult);
    if (!pObject || !szName) return E_POINTER;
    DISPID dispid = DISPID_UNKNOWN;
    HRESULT hr = IdOf(pObject, szName, &dispid);
    if (FAILED(hr)) return hr;

    // DISPPARAMS holds the arguments last first.
    std::vector<VARIANTARG> reversed;
    reversed.reserve(args.size());
    // Walks from the end to the beginning: {path, format} becomes [format, path].
    for (auto it = args.end(); it != args.begin();) {
        --it;
        reversed.push_back(*it);  // a shallow copy: the caller's variants own the values
    }
    DISPID dispidPut = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A put must pass its new value as an argument named DISPID_PROPERTYPUT, and named arguments
    // come first in the array. The value is last in declaration order, so after the reversal it
    // stands at index 0, where this single name applies to it.
    if (wFlags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &dispidPut;
        params.cNamedArgs = 1;
    }
    // Zeroed so that the strings freed below are null, which SysFreeString accepts, when Invoke
    // fills in nothing.
    EXCEPINFO excep = {};
    UINT uArgErr = 0;
    hr = pObject->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params, pResult, &excep, &uArgErr);
    if (hr == DISP_E_EXCEPTION) {
        // A server may put off filling the structure until asked, so scode can only be read after
        // this call.
        if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
        // The server's own failure code is more telling than DISP_E_EXCEPTION, which stays when
        // scode holds no failure.
        if (FAILED(excep.scode)) hr = excep.scode;
    }
    ::SysFreeString(excep.bstrSource);
    ::SysFreeString(excep.bstrDescription);
    ::SysFreeString(excep.bstrHelpFile);
    return hr;
}

// A property converted to the given type.
HRESULT GetAs(IDispatch* pObject, LPCOLESTR szName, VARTYPE vt, CComVariant* pValue)
{
    CComVariant value;
    HRESULT hr = DispGet(pObject, szName, &value);
    if (FAILED(hr)) return hr;
    // The conversion lets a Long of -1 (msoTrue) read as VT_BOOL come out as VARIANT_TRUE.
    return pValue->ChangeType(vt, &value);
}

}  // namespace

CComVariant MissingArg()
{
    CComVariant missing;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    return missing;
}

HRESULT DispGet(IDispatch* pObject, LPCOLESTR szName, VARIANT* pResult, std::initializer_list<CComVariant> args)
{
    if (!pResult) return E_POINTER;
    // With arguments, a late-bound caller cannot tell a parameterised property from a method, so
    // both flags are given and the object picks the one that fits.
    const WORD wFlags = args.size() ? DISPATCH_PROPERTYGET | DISPATCH_METHOD : DISPATCH_PROPERTYGET;
    return InvokeByName(pObject, szName, wFlags, args, pResult);
}

HRESULT DispGetObject(IDispatch* pObject, LPCOLESTR szName, IDispatch** ppResult,
                      std::initializer_list<CComVariant> args)
{
    if (!ppResult) return E_POINTER;
    *ppResult = nullptr;
    CComVariant value;
    HRESULT hr = DispGet(pObject, szName, &value, args);
    if (FAILED(hr)) return hr;
    // Success does not promise an object: callers must test the pointer as well as the HRESULT.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return S_OK;
    if (value.vt == VT_DISPATCH) {
        *ppResult = value.pdispVal;
        // Otherwise the destructor of value would release the reference just handed out.
        value.vt = VT_EMPTY;  // the reference moves to the caller
        return S_OK;
    }
    if (value.vt == VT_UNKNOWN) {
        if (!value.punkVal) return S_OK;
        // QueryInterface adds a reference for the caller; the variant still releases its own.
        return value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(ppResult));
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT DispGetText(IDispatch* pObject, LPCOLESTR szName, CString* pResult)
{
    if (!pResult) return E_POINTER;
    pResult->Empty();
    CComVariant value;
    HRESULT hr = GetAs(pObject, szName, VT_BSTR, &value);
    if (FAILED(hr)) return hr;
    // A null BSTR counts as empty text. Taking the length from the BSTR keeps any embedded null
    // characters.
    if (value.bstrVal) pResult->SetString(value.bstrVal, static_cast<int>(::SysStringLen(value.bstrVal)));
    return S_OK;
}

// A failed read leaves false, whatever the caller had stored there, so only the HRESULT tells a
// failure from a real false.
HRESULT DispGetBool(IDispatch* pObject, LPCOLESTR szName, bool* pResult)
{
    if (!pResult) return E_POINTER;
    *pResult = false;
    CComVariant value;
    HRESULT hr = GetAs(pObject, szName, VT_BOOL, &value);
    if (FAILED(hr)) return hr;
    *pResult = value.boolVal != VARIANT_FALSE;
    return S_OK;
}

HRESULT DispGetLong(IDispatch* pObject, LPCOLESTR szName, long* pResult)
{
    if (!pResult) return E_POINTER;
    *pResult = 0;
    CComVariant value;
    HRESULT hr = GetAs(pObject, szName, VT_I4, &value);
    if (FAILED(hr)) return hr;
    *pResult = value.lVal;
    return S_OK;
}

HRESULT DispPut(IDispatch* pObject, LPCOLESTR szName, const CComVariant& value)
{
    return InvokeByName(pObject, szName, DISPATCH_PROPERTYPUT, {value}, nullptr);
}

HRESULT DispCall(IDispatch* pObject, LPCOLESTR szName, std::initializer_list<CComVariant> args, VARIANT* pResult)
{
    // Receives a result nobody asked for and frees it on return, so a returned object or string is
    // not leaked.
    CComVariant ignored;
    return InvokeByName(pObject, szName, DISPATCH_METHOD, args, pResult ? pResult : &ignored);
}
