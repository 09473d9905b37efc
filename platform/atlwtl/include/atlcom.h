// COM objects: the object root with its threading model, the interface map, CComObject,
// CComObjectStack and CComCoClass; automation (IDispatchImpl) and event sinks in atldispimpl.h.
//
// A class derives from CComObjectRootEx<model> and its interfaces and lists them between
// BEGIN_COM_MAP and END_COM_MAP; the object actually created is CComObject<class>, which supplies
// IUnknown. Rules kept here:
// - QueryInterface nulls its out-pointer first; IUnknown is answered with the map's first entry,
//   so every interface of one object gives the same identity.
// - Release deletes the object when the count the model's decrement returned is 0 (never a
//   second read of the counter, which another thread may have changed).
// - Every CComObject holds a lock on the module (see CAtlModule) while it is alive.
// - Aggregation is not supported: CComCoClass::CreateInstance refuses an outer unknown.
//
// A COM server lists its classes in an object map, which the module (atlbase.h) serves:
//
//     BEGIN_OBJECT_MAP(ObjectMap)
//     OBJECT_ENTRY(CLSID_Thing, CThing)     // CThing : CComCoClass<CThing, &CLSID_Thing>, with
//     END_OBJECT_MAP()                      // DECLARE_REGISTRY_RESOURCEID(id)
//
// Each class is reached through a class factory (CComClassFactory), which like every object
// locks the module while it lives; IClassFactory::LockServer locks it too.
#pragma once

#include "atlbase.h"

#include <climits>
#include <new>

namespace ATL {

struct _ATL_INTMAP_ENTRY {
    const IID* piid;  // null ends the map
    DWORD_PTR dw;     // offset of the interface within the object
};

// Offset of base class 'base' within 'derived' (computed on a fake, non-null address).
#define _ATL_PACKING 8
#define offsetofclass(base, derived) \
    (reinterpret_cast<DWORD_PTR>(static_cast<base*>(reinterpret_cast<derived*>(_ATL_PACKING))) - _ATL_PACKING)

class CComObjectRootBase {
public:
    CComObjectRootBase() : m_dwRef(0) {}

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    void InternalFinalConstructAddRef() {}
    void InternalFinalConstructRelease() {}
    void SetVoid(void*) {}

    static HRESULT WINAPI InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID iid,
                                                 void** ppvObject)
    {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (!pThis || !pEntries || !pEntries->piid) return E_NOINTERFACE;
        const bool bUnknown = ::InlineIsEqualGUID(iid, IID_IUnknown) != 0;
        for (const _ATL_INTMAP_ENTRY* pEntry = pEntries; pEntry->piid; ++pEntry) {
            if (bUnknown || ::InlineIsEqualGUID(*pEntry->piid, iid)) {
                IUnknown* pUnk = reinterpret_cast<IUnknown*>(reinterpret_cast<DWORD_PTR>(pThis) + pEntry->dw);
                pUnk->AddRef();
                *ppvObject = pUnk;
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    }

    LONG m_dwRef;
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    typedef ThreadModel _ThreadModel;
    typedef typename ThreadModel::AutoCriticalSection _CritSec;

    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }

    // The object's own lock (a real critical section only in the multi-threaded model).
    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }

private:
    _CritSec m_critsec;
};

// The interface map. The IUnknown methods are declared pure here so that only CComObject (or
// CComObjectStack) can be instantiated.
#define BEGIN_COM_MAP(x)                                                                       \
public:                                                                                        \
    typedef x _ComMapClass;                                                                    \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject)                              \
    {                                                                                          \
        return this->InternalQueryInterface(this, _GetEntries(), iid, ppvObject);              \
    }                                                                                          \
    IUnknown* _GetRawUnknown()                                                                 \
    {                                                                                          \
        return reinterpret_cast<IUnknown*>(reinterpret_cast<DWORD_PTR>(this) + _GetEntries()->dw); \
    }                                                                                          \
    static const ATL::_ATL_INTMAP_ENTRY* WINAPI _GetEntries()                                  \
    {                                                                                          \
        static const ATL::_ATL_INTMAP_ENTRY _entries[] = {

#define COM_INTERFACE_ENTRY(x) {&__uuidof(x), offsetofclass(x, _ComMapClass)},
// An interface answered under an id given here (for interfaces without a __uuidof declaration).
#define COM_INTERFACE_ENTRY_IID(iid, x) {&(iid), offsetofclass(x, _ComMapClass)},
// Interface x answered through the base x2 (for an interface the class inherits more than once,
// such as IDispatch under several dual interfaces).
#define COM_INTERFACE_ENTRY2(x, x2)                                                                       \
    {&__uuidof(x), reinterpret_cast<DWORD_PTR>(static_cast<x*>(static_cast<x2*>(                          \
                       reinterpret_cast<_ComMapClass*>(_ATL_PACKING)))) - _ATL_PACKING},
#define END_COM_MAP()                                          \
        {nullptr, 0}};                                         \
        return _entries;                                       \
    }                                                          \
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;              \
    virtual ULONG STDMETHODCALLTYPE Release() = 0;             \
    STDMETHOD(QueryInterface)(REFIID, void**) = 0;

// The heap-allocated COM object over Base, created with a reference count of 0.
template <class Base>
class CComObject : public Base {
public:
    typedef Base _BaseClass;

    CComObject(void* = nullptr) { _AtlModuleLock(); }
    virtual ~CComObject()
    {
        this->m_dwRef = -(LONG_MAX / 2);  // a stray AddRef/Release in FinalRelease cannot delete again
        this->FinalRelease();
        _AtlModuleUnlock();
    }

    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override
    {
        const ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override
    {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp)
    {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    // A new object (count 0) whose FinalConstruct succeeded; on failure *pp is null and the object
    // is gone.
    static HRESULT WINAPI CreateInstance(CComObject<Base>** pp)
    {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        CComObject<Base>* p = new (std::nothrow) CComObject<Base>();
        if (!p) return E_OUTOFMEMORY;
        p->SetVoid(nullptr);
        p->InternalFinalConstructAddRef();
        const HRESULT hr = p->FinalConstruct();
        p->InternalFinalConstructRelease();
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        *pp = p;
        return hr;
    }
};

// An object that lives in a scope (on the stack): no reference counting and no interfaces handed
// out. AddRef and Release return 0, QueryInterface E_NOINTERFACE.
template <class Base>
class CComObjectStack : public Base {
public:
    typedef Base _BaseClass;

    CComObjectStack(void* = nullptr) { m_hResFinalConstruct = this->FinalConstruct(); }
    virtual ~CComObjectStack() { this->FinalRelease(); }

    STDMETHOD_(ULONG, AddRef)() override { return 0; }
    STDMETHOD_(ULONG, Release)() override { return 0; }
    STDMETHOD(QueryInterface)(REFIID, void** ppvObject) override
    {
        if (ppvObject) *ppvObject = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT m_hResFinalConstruct;
};

// Creation of an object of class T1 (a CComObject<...>) answering riid: pv is handed to SetVoid
// (a class factory takes its class's creation function there). On failure *ppv is null and the
// object is gone; otherwise the object's one reference is the interface handed out.
template <class T1>
class CComCreator {
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv)
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        T1* p = new (std::nothrow) T1(pv);
        if (!p) return E_OUTOFMEMORY;
        p->SetVoid(pv);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->FinalConstruct();
        p->InternalFinalConstructRelease();
        if (SUCCEEDED(hr)) hr = p->QueryInterface(riid, ppv);
        if (FAILED(hr)) delete p;
        return hr;
    }
};

template <HRESULT hr>
class CComFailCreator {
public:
    static HRESULT WINAPI CreateInstance(void*, REFIID, LPVOID* ppv)
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return hr;
    }
};

// T1 without an outer unknown, T2 with one.
template <class T1, class T2>
class CComCreator2 {
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv)
    {
        return pv == nullptr ? T1::CreateInstance(nullptr, riid, ppv) : T2::CreateInstance(pv, riid, ppv);
    }
};

// The class factory of one class (its creation function arrives through SetVoid).
class CComClassFactory : public CComObjectRootEx<CComMultiThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    CComClassFactory() : m_pfnCreateInstance(nullptr) {}
    virtual ~CComClassFactory() {}

    void SetVoid(void* pv) { m_pfnCreateInstance = reinterpret_cast<_ATL_CREATORFUNC*>(pv); }

    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObj) override
    {
        if (!ppvObj) return E_POINTER;
        *ppvObj = nullptr;
        if (!m_pfnCreateInstance) return E_UNEXPECTED;
        // Objects of the layer never take part in aggregation.
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        return m_pfnCreateInstance(nullptr, riid, ppvObj);
    }
    STDMETHOD(LockServer)(BOOL fLock) override
    {
        if (fLock)
            _AtlModuleLock();
        else
            _AtlModuleUnlock();
        return S_OK;
    }

private:
    _ATL_CREATORFUNC* m_pfnCreateInstance;
};

// In a class: the registry script resource x registers and unregisters it.
#define DECLARE_REGISTRY_RESOURCEID(x)                                                     \
    static HRESULT WINAPI UpdateRegistry(BOOL bRegister)                                   \
    {                                                                                      \
        return ATL::_pAtlModule ? ATL::_pAtlModule->UpdateRegistryFromResource(x, bRegister) \
                                : E_UNEXPECTED;                                            \
    }
// In a class that registers nothing.
#define DECLARE_NO_REGISTRY() \
    static HRESULT WINAPI UpdateRegistry(BOOL) { return S_OK; }
#define DECLARE_NOT_AGGREGATABLE(x)
#define DECLARE_PROTECT_FINAL_CONSTRUCT()

#define BEGIN_OBJECT_MAP(x) static ATL::_ATL_OBJMAP_ENTRY x[] = {
#define OBJECT_ENTRY(clsid, class) \
    {&clsid, class::UpdateRegistry, class::_ClassFactoryCreatorClass::CreateInstance, class::_CreatorClass::CreateInstance},
#define END_OBJECT_MAP() {nullptr, nullptr, nullptr, nullptr}};

// Class identity and creation of T (as CComObject<T>).
template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
public:
    typedef CComCreator2<CComCreator<CComObject<T>>, CComFailCreator<CLASS_E_NOAGGREGATION>> _CreatorClass;
    typedef CComCreator<CComObject<CComClassFactory>> _ClassFactoryCreatorClass;

    static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }

    // A new object with one reference, handed out as interface Q.
    template <class Q>
    static HRESULT CreateInstance(IUnknown* punkOuter, Q** pp)
    {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        if (punkOuter) return CLASS_E_NOAGGREGATION;
        CComObject<T>* p = nullptr;
        HRESULT hr = CComObject<T>::CreateInstance(&p);
        if (FAILED(hr)) return hr;
        p->AddRef();
        hr = p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
        p->Release();
        return hr;
    }
    template <class Q>
    static HRESULT CreateInstance(Q** pp)
    {
        return CreateInstance(nullptr, pp);
    }
};

}  // namespace ATL

#include "atldispimpl.h"

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
