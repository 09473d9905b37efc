// The two directions between the program and the pages it hosts.
//
// Page → program: window.external is an IDispatch whose methods come from a fixed table of the
// dialog class (IDispatchSimpleImpl<T> over T's DISPSIMPLE_ENTRY table). Names are looked up
// without regard to case; a method's DISPID is its position in the table plus 1. A table method
// receives the page's argument count, the arguments last first (the page's first argument at
// index cArgs - 1) and the result VARIANT (which may be NULL); its HRESULT goes back to the page.
//
// Before any name is looked up or any method runs, T is asked whether the page in its browser may
// reach the program at all (T::IsExternalCallAllowed): a page from elsewhere gets E_ACCESSDENIED.
//
// Program → page: CJScriptCallHelper calls a function of the page's script by name, with text
// arguments in their natural order, through the document taken at the last navigation.
#pragma once

#include <atlbase.h>
#include <atlstr.h>

#include <mshtml.h>
#include <oaidl.h>

#include <vector>

template <class T>
struct DISPSIMPLE_ENTRY {
    LPCWSTR szName;
    HRESULT (T::*pfn)(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);
};

// window.external of a dialog. It holds no state and counts no references: it lives exactly as
// long as the dialog. T supplies
//     static const DISPSIMPLE_ENTRY<T>* GetDispatchMap(int* pnCount);   // table, end entry NULL
//     bool IsExternalCallAllowed();                                     // the page may call us
template <class T>
class IDispatchSimpleImpl : public IDispatch {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override
    {
        if (!::InlineIsEqualGUID(riid, IID_IUnknown) && !::InlineIsEqualGUID(riid, IID_IDispatch))
            return E_NOINTERFACE;
        if (!ppvObject) return E_POINTER;
        *ppvObject = static_cast<IDispatch*>(this);
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 1; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override
    {
        if (cNames == 0) return E_NOTIMPL;
        if (!rgszNames || !rgDispId) return E_POINTER;
        if (!static_cast<T*>(this)->IsExternalCallAllowed()) return E_ACCESSDENIED;
        for (UINT i = 0; i < cNames; ++i) {
            const DISPID id = FindDispId(rgszNames[i]);
            if (id == E_FAIL) return E_FAIL;
            rgDispId[i] = id;
        }
        return S_OK;
    }

    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                      EXCEPINFO*, UINT*) override
    {
        int nCount = 0;
        const DISPSIMPLE_ENTRY<T>* pMap = T::GetDispatchMap(&nCount);
        if (dispIdMember < 1 || dispIdMember > nCount) return E_INVALIDARG;
        if (!static_cast<T*>(this)->IsExternalCallAllowed()) return E_ACCESSDENIED;
        const UINT cArgs = pDispParams ? pDispParams->cArgs : 0;
        VARIANTARG* pArgs = pDispParams ? pDispParams->rgvarg : nullptr;
        return (static_cast<T*>(this)->*pMap[dispIdMember - 1].pfn)(cArgs, pArgs, pVarResult);
    }

    // The DISPID of a name (position + 1, compared without case), E_FAIL when T has no such name.
    static DISPID FindDispId(LPCWSTR szName)
    {
        int nCount = 0;
        const DISPSIMPLE_ENTRY<T>* pMap = T::GetDispatchMap(&nCount);
        for (int i = 0; szName && i < nCount; ++i) {
            if (::lstrcmpiW(pMap[i].szName, szName) == 0) return i + 1;
        }
        return E_FAIL;
    }
};

// The argument a table method reads: the page's argument `index` (0 = its first) of cArgs, as
// text. Empty when the argument is missing or cannot be read as text.
CString GetScriptArg(UINT cArgs, VARIANTARG* pArgs, UINT index);
// A text answer into the result VARIANT (nothing when it is NULL).
void SetScriptResult(VARIANT* pResult, LPCWSTR szText);

// A page that the program answers by calling its script (the login pages).
struct IJScriptCaller {
    virtual ~IJScriptCaller() = default;
    virtual HRESULT CallJScript(LPCWSTR szFuncName, const std::vector<CString>& vecArgs) = 0;
};

// Calls into a page's script through the document taken at the page's navigation.
class CJScriptCallHelper {
public:
    CJScriptCallHelper() = default;
    CJScriptCallHelper(const CJScriptCallHelper&) = delete;
    CJScriptCallHelper& operator=(const CJScriptCallHelper&) = delete;

    // Holds the document (IHTMLDocument2 of the dispatch); the one held before is let go first.
    HRESULT Attach(IDispatch* pDisp);
    void Detach() { m_spDoc.Release(); }
    // Runs the page function with the arguments in their order; the function's answer in *pResult
    // when given. E_FAIL when no document is held. A failed copy of the answer throws.
    HRESULT CallJScript(LPCWSTR szFuncName, const std::vector<CString>& vecArgs, CComVariant* pResult);

private:
    CComPtr<IHTMLDocument2> m_spDoc;
};
