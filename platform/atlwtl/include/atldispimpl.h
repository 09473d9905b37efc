// Automation on top of the COM objects of atlcom.h (which includes this file): IDispatch answered
// from a type library (CComTypeInfoHolder, IDispatchImpl), connection-point helpers (AtlAdvise,
// AtlUnadvise) and event sinks described by a sink map (IDispEventSimpleImpl).
//
// Type information comes from the registered type library named by its LIBID and version; when
// that is not registered and the library asked for is the one built into this binary (resource
// TYPELIB 1), it comes from there, so an object works before and without registration.
//
// Event sinks: a class derives from IDispEventSimpleImpl<id, itself, &DIID_events> once per event
// interface and lists its handlers between BEGIN_SINK_MAP and END_SINK_MAP:
//
//     SINK_ENTRY_INFO(1, DIID_AppEvents, 0x622, &CMine::OnClose, &s_closeInfo)
//
// where the _ATL_FUNC_INFO gives the automation type of each argument in declaration order
// (VT_BOOL | VT_BYREF for an argument passed by reference). Handlers are ordinary member
// functions returning void or HRESULT whose parameter types match those automation types (a
// pointer for a by-reference argument). The sink converts each argument to its declared type
// (by-value arguments are coerced, by-reference ones must match exactly), calls the handler and
// ignores events the map does not list.
//
// Differences from the platform's classes, deliberate:
// - The sink's AddRef and Release count on the owning object: a host that still holds an advised
//   sink keeps the owner alive, so it can never call into a destroyed object. The owner is freed
//   once it has unadvised (or the host has let go of the sink).
// - DispEventAdvise on a sink that is already advised fails with E_FAIL instead of losing the
//   first cookie; DispEventUnadvise marks the sink as not advised whatever the source answers.
#pragma once

#include "atlbase.h"

#include <ocidl.h>
#include <oleauto.h>

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ATL {

// ---------------------------------------------------------------------------------------------
// Connection points

// The source's connection point for the event interface iid.
inline HRESULT AtlFindConnectionPoint(IUnknown* pUnkCP, const IID& iid, IConnectionPoint** ppPoint)
{
    *ppPoint = nullptr;
    if (!pUnkCP) return E_INVALIDARG;
    CComPtr<IConnectionPointContainer> spContainer;
    HRESULT hr = pUnkCP->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&spContainer));
    if (FAILED(hr)) return hr;
    hr = spContainer->FindConnectionPoint(iid, ppPoint);
    if (SUCCEEDED(hr) && !*ppPoint) return E_UNEXPECTED;
    return hr;
}

inline HRESULT AtlAdvise(IUnknown* pUnkCP, IUnknown* pUnk, const IID& iid, LPDWORD pdw)
{
    if (!pdw) return E_POINTER;
    *pdw = 0;
    if (!pUnk) return E_INVALIDARG;
    CComPtr<IConnectionPoint> spPoint;
    const HRESULT hr = AtlFindConnectionPoint(pUnkCP, iid, &spPoint);
    return FAILED(hr) ? hr : spPoint->Advise(pUnk, pdw);
}

inline HRESULT AtlUnadvise(IUnknown* pUnkCP, const IID& iid, DWORD dw)
{
    CComPtr<IConnectionPoint> spPoint;
    const HRESULT hr = AtlFindConnectionPoint(pUnkCP, iid, &spPoint);
    return FAILED(hr) ? hr : spPoint->Unadvise(dw);
}

// ---------------------------------------------------------------------------------------------
// Type information

// The type library built into the module this code is linked into, when its LIBID is libid.
inline HRESULT AtlLoadOwnTypeLib(const GUID& libid, ITypeLib** ppLib)
{
    if (!ppLib) return E_POINTER;
    *ppLib = nullptr;
    WCHAR szPath[MAX_PATH * 4];
    const DWORD cch = ::GetModuleFileNameW(_AtlBaseModule.GetModuleInstance(), szPath, ARRAYSIZE(szPath));
    if (cch == 0 || cch >= ARRAYSIZE(szPath)) return TYPE_E_CANTLOADLIBRARY;
    CComPtr<ITypeLib> spLib;
    HRESULT hr = ::LoadTypeLibEx(szPath, REGKIND_NONE, &spLib);
    if (FAILED(hr)) return hr;
    TLIBATTR* pAttr = nullptr;
    hr = spLib->GetLibAttr(&pAttr);
    if (FAILED(hr)) return hr;
    const bool bSame = ::InlineIsEqualGUID(pAttr->guid, libid) != 0;
    spLib->ReleaseTLibAttr(pAttr);
    if (!bSame) return TYPE_E_LIBNOTREGISTERED;
    *ppLib = spLib.Detach();
    return S_OK;
}

// The type information of one interface, loaded on first use and kept for the life of the module.
class CComTypeInfoHolder {
public:
    CComTypeInfoHolder(const GUID* pguid, const GUID* plibid, WORD wMajor, WORD wMinor) noexcept
        : m_pguid(pguid), m_plibid(plibid), m_wMajor(wMajor), m_wMinor(wMinor), m_pInfo(nullptr)
    {
    }
    ~CComTypeInfoHolder()
    {
        if (m_pInfo) m_pInfo->Release();
    }
    CComTypeInfoHolder(const CComTypeInfoHolder&) = delete;
    CComTypeInfoHolder& operator=(const CComTypeInfoHolder&) = delete;

    HRESULT GetTI(LCID lcid, ITypeInfo** ppInfo)
    {
        if (!ppInfo) return E_POINTER;
        *ppInfo = nullptr;
        ITypeInfo* pInfo = static_cast<ITypeInfo*>(
            ::InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&m_pInfo), nullptr, nullptr));
        if (!pInfo) {
            const HRESULT hr = LoadTypeInfo(lcid, &pInfo);
            if (FAILED(hr)) return hr;
            // Another thread may have loaded it meanwhile: keep the first one.
            void* pOld = ::InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&m_pInfo), pInfo, nullptr);
            if (pOld) {
                pInfo->Release();
                pInfo = static_cast<ITypeInfo*>(pOld);
            }
        }
        pInfo->AddRef();
        *ppInfo = pInfo;
        return S_OK;
    }

    HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo)
    {
        if (!pptinfo) return E_POINTER;
        *pptinfo = nullptr;
        if (itinfo != 0) return DISP_E_BADINDEX;
        return GetTI(lcid, pptinfo);
    }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid)
    {
        CComPtr<ITypeInfo> spInfo;
        const HRESULT hr = GetTI(lcid, &spInfo);
        if (FAILED(hr)) return hr;
        return ::DispGetIDsOfNames(spInfo, rgszNames, cNames, rgdispid);
    }

    HRESULT Invoke(IDispatch* p, DISPID dispidMember, REFIID, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                   VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr)
    {
        CComPtr<ITypeInfo> spInfo;
        const HRESULT hr = GetTI(lcid, &spInfo);
        if (FAILED(hr)) return hr;
        return spInfo->Invoke(p, dispidMember, wFlags, pdispparams, pvarResult, pexcepinfo, puArgErr);
    }

private:
    HRESULT LoadTypeInfo(LCID lcid, ITypeInfo** ppInfo)
    {
        CComPtr<ITypeLib> spLib;
        HRESULT hr = ::LoadRegTypeLib(*m_plibid, m_wMajor, m_wMinor, lcid, &spLib);
        if (FAILED(hr) && FAILED(AtlLoadOwnTypeLib(*m_plibid, &spLib))) return hr;
        return spLib->GetTypeInfoOfGuid(*m_pguid, ppInfo);
    }

    const GUID* m_pguid;
    const GUID* m_plibid;
    WORD m_wMajor;
    WORD m_wMinor;
    ITypeInfo* m_pInfo;
};

// IDispatch of the dual interface T, answered through its type information.
template <class T, const IID* piid = &__uuidof(T), const GUID* plibid = nullptr, WORD wMajor = 1, WORD wMinor = 0,
          class tihclass = CComTypeInfoHolder>
class ATL_NO_VTABLE IDispatchImpl : public T {
public:
    typedef tihclass _tihclass;
    static_assert(plibid != nullptr, "IDispatchImpl needs the LIBID of the interface's type library");

    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override
    {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override
    {
        return _tih.GetTypeInfo(itinfo, lcid, pptinfo);
    }
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid) override
    {
        return _tih.GetIDsOfNames(riid, rgszNames, cNames, lcid, rgdispid);
    }
    STDMETHOD(Invoke)(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                      VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) override
    {
        return _tih.Invoke(static_cast<IDispatch*>(static_cast<T*>(this)), dispidMember, riid, lcid, wFlags,
                           pdispparams, pvarResult, pexcepinfo, puArgErr);
    }

    static inline _tihclass _tih{piid, plibid, wMajor, wMinor};
};

// ---------------------------------------------------------------------------------------------
// Event sinks

constexpr int _ATL_MAX_VARTYPES = 8;

struct _ATL_FUNC_INFO {
    CALLCONV cc;
    VARTYPE vtReturn;
    SHORT nParams;
    VARTYPE pVarTypes[_ATL_MAX_VARTYPES];
};

template <class T>
struct _ATL_EVENT_ENTRY {
    UINT nControlID;
    const IID* piid;
    DISPID dispid;
    HRESULT (*pfnInvoke)(T* pThis, DISPPARAMS* pdp, const _ATL_FUNC_INFO* pInfo, UINT* puArgErr);
    const _ATL_FUNC_INFO* pInfo;
};

// Bytes a by-value automation type occupies at the start of VARIANT's value union (0: unknown).
inline size_t _AtlVarTypeSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: case VT_R4: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    default: return 0;
    }
}

// One handler argument taken from its VARIANTARG: a by-value argument is coerced to the declared
// type (the coerced copy lives here until the handler returns); a by-reference one must be
// passed with exactly the declared type, possibly inside a VT_VARIANT reference.
template <class A>
struct _AtlSinkArg {
    CComVariant m_holder;
    A m_value{};

    HRESULT From(VARIANTARG& arg, VARTYPE vt)
    {
        if (vt & VT_BYREF) {
            VARIANTARG* pArg = &arg;
            if (pArg->vt == (VT_VARIANT | VT_BYREF) && vt != (VT_VARIANT | VT_BYREF) && pArg->pvarVal)
                pArg = pArg->pvarVal;
            if (pArg->vt != vt) return DISP_E_TYPEMISMATCH;
            if constexpr (std::is_pointer_v<A>) {
                m_value = static_cast<A>(pArg->byref);
                return S_OK;
            } else {
                return E_UNEXPECTED;  // the handler takes a value where the declaration says reference
            }
        }
        if (vt == VT_VARIANT) {
            if constexpr (std::is_same_v<A, VARIANT*>) {
                m_value = &arg;
                return S_OK;
            } else {
                return E_UNEXPECTED;
            }
        }
        if (_AtlVarTypeSize(vt) != sizeof(A)) return E_UNEXPECTED;  // declaration and handler disagree
        const VARIANT* pSrc = &arg;
        if (arg.vt != vt) {
            if (FAILED(::VariantChangeType(&m_holder, &arg, 0, vt))) return DISP_E_TYPEMISMATCH;
            pSrc = &m_holder;
        }
        std::memcpy(&m_value, &pSrc->llVal, sizeof(A));
        return S_OK;
    }
};

template <class T, class F, F pfn>
struct _AtlSinkCall;

template <class T, class C, class R, class... A, R (C::*pfn)(A...)>
struct _AtlSinkCall<T, R (C::*)(A...), pfn> {
    static_assert(std::is_void_v<R> || std::is_same_v<R, HRESULT>, "event handlers return void or HRESULT");
    static_assert(sizeof...(A) <= _ATL_MAX_VARTYPES, "too many event arguments");

    static HRESULT Invoke(T* pThis, DISPPARAMS* pdp, const _ATL_FUNC_INFO* pInfo, UINT* puArgErr)
    {
        constexpr UINT nArgs = static_cast<UINT>(sizeof...(A));
        if (!pInfo || pInfo->nParams != static_cast<SHORT>(nArgs)) return E_UNEXPECTED;
        const UINT cArgs = pdp ? pdp->cArgs : 0;
        if (pdp && pdp->cNamedArgs) return DISP_E_NONAMEDARGS;
        if (cArgs != nArgs) return DISP_E_BADPARAMCOUNT;
        try {
            std::tuple<_AtlSinkArg<A>...> args;
            HRESULT hr = Convert(args, pdp, pInfo, puArgErr, std::index_sequence_for<A...>());
            if (FAILED(hr)) return hr;
            return Call(pThis, args, std::index_sequence_for<A...>());
        } catch (...) {
            return DISP_E_EXCEPTION;  // nothing is thrown back into the event source
        }
    }

private:
    template <size_t... I>
    static HRESULT Convert(std::tuple<_AtlSinkArg<A>...>& args, DISPPARAMS* pdp, const _ATL_FUNC_INFO* pInfo,
                           UINT* puArgErr, std::index_sequence<I...>)
    {
        HRESULT hr = S_OK;
        // Arguments arrive last first: declared argument i is rgvarg[cArgs - 1 - i].
        auto one = [&](auto& arg, UINT i) {
            if (FAILED(hr)) return;
            const UINT pos = static_cast<UINT>(sizeof...(A)) - 1 - i;
            hr = arg.From(pdp->rgvarg[pos], pInfo->pVarTypes[i]);
            if (FAILED(hr) && puArgErr) *puArgErr = pos;
        };
        (one(std::get<I>(args), static_cast<UINT>(I)), ...);
        return hr;
    }

    template <size_t... I>
    static HRESULT Call(T* pThis, std::tuple<_AtlSinkArg<A>...>& args, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>) {
            (pThis->*pfn)(std::get<I>(args).m_value...);
            return S_OK;
        } else {
            return (pThis->*pfn)(std::get<I>(args).m_value...);
        }
    }
};

#define BEGIN_SINK_MAP(_class)                                               \
    typedef _class _atl_event_classtype;                                     \
    static const ATL::_ATL_EVENT_ENTRY<_class>* _GetSinkMap()                \
    {                                                                        \
        static const ATL::_ATL_EVENT_ENTRY<_class> _sinkmap[] = {
#define SINK_ENTRY_INFO(id, iid, dispid, fn, info) \
    {id, &(iid), dispid, &ATL::_AtlSinkCall<_atl_event_classtype, decltype(fn), fn>::Invoke, info},
#define END_SINK_MAP()                  \
        {0, nullptr, 0, nullptr, nullptr}}; \
        return _sinkmap;                    \
    }

// The sink's face towards the event source: IDispatch's seven methods in IDispatch's order, under
// names of their own so that the owning object's IUnknown methods (CComObject) and its own
// IDispatch implementations do not override them.
class ATL_NO_VTABLE _IDispEvent {
public:
    STDMETHOD(_LocDEQueryInterface)(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE _LocDEAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE _LocDERelease() = 0;
    STDMETHOD(_LocDEGetTypeInfoCount)(UINT* pctinfo) = 0;
    STDMETHOD(_LocDEGetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) = 0;
    STDMETHOD(_LocDEGetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid) = 0;
    STDMETHOD(_LocDEInvoke)(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                            VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) = 0;
};

template <UINT nID, class T, const IID* pdiid>
class ATL_NO_VTABLE IDispEventSimpleImpl : public _IDispEvent {
public:
    static constexpr DWORD kNotAdvised = 0xFEFEFEFE;

    IDispEventSimpleImpl() noexcept : m_dwEventCookie(kNotAdvised) {}

    STDMETHOD(_LocDEQueryInterface)(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (::InlineIsEqualGUID(riid, IID_IUnknown) || ::InlineIsEqualGUID(riid, IID_IDispatch) ||
            ::InlineIsEqualGUID(riid, *pdiid)) {
            *ppvObject = static_cast<_IDispEvent*>(this);
            _LocDEAddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE _LocDEAddRef() override { return static_cast<T*>(this)->AddRef(); }
    ULONG STDMETHODCALLTYPE _LocDERelease() override { return static_cast<T*>(this)->Release(); }
    STDMETHOD(_LocDEGetTypeInfoCount)(UINT* pctinfo) override
    {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHOD(_LocDEGetTypeInfo)(UINT, LCID, ITypeInfo** pptinfo) override
    {
        if (pptinfo) *pptinfo = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(_LocDEGetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(_LocDEInvoke)(DISPID dispidMember, REFIID, LCID, WORD, DISPPARAMS* pdispparams, VARIANT*,
                            EXCEPINFO*, UINT* puArgErr) override
    {
        for (const _ATL_EVENT_ENTRY<T>* pEntry = T::_GetSinkMap(); pEntry->piid; ++pEntry) {
            if (pEntry->nControlID == nID && pEntry->dispid == dispidMember &&
                ::InlineIsEqualGUID(*pEntry->piid, *pdiid))
                return pEntry->pfnInvoke(static_cast<T*>(this), pdispparams, pEntry->pInfo, puArgErr);
        }
        return S_OK;  // an event the map does not list is ignored
    }

    HRESULT DispEventAdvise(IUnknown* pUnk, const IID* piid = pdiid)
    {
        if (m_dwEventCookie != kNotAdvised) return E_FAIL;
        DWORD dwCookie = 0;
        const HRESULT hr =
            AtlAdvise(pUnk, reinterpret_cast<IUnknown*>(static_cast<_IDispEvent*>(this)), *piid, &dwCookie);
        if (SUCCEEDED(hr)) m_dwEventCookie = dwCookie;
        return hr;
    }
    HRESULT DispEventUnadvise(IUnknown* pUnk, const IID* piid = pdiid)
    {
        if (m_dwEventCookie == kNotAdvised) return S_FALSE;
        const HRESULT hr = AtlUnadvise(pUnk, *piid, m_dwEventCookie);
        m_dwEventCookie = kNotAdvised;
        return hr;
    }
    bool IsAdvised() const noexcept { return m_dwEventCookie != kNotAdvised; }

    DWORD m_dwEventCookie;
};

}  // namespace ATL
