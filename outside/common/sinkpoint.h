// One connection point of a stand-in object: the sinks advised on one event interface, by cookie.
// Its references are its owner's, so it lives as long as anyone holds either.
#pragma once

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <map>
#include <vector>

namespace outside {

class CSinkPoint : public IConnectionPoint {
public:
    // pOwner: the object whose reference count this point shares; pContainer: the face that
    // GetConnectionPointContainer hands out (a face of the owner).
    CSinkPoint(IUnknown* pOwner, IConnectionPointContainer* pContainer, const IID& iid)
        : m_pOwner(pOwner), m_pContainer(pContainer), m_iid(iid)
    {
    }
    virtual ~CSinkPoint()
    {
        for (auto& sink : m_sinks) sink.second->Release();
    }
    CSinkPoint(const CSinkPoint&) = delete;
    CSinkPoint& operator=(const CSinkPoint&) = delete;

    const IID& Iid() const { return m_iid; }
    size_t SinkCount() const { return m_sinks.size(); }
    size_t AdviseCount() const { return m_advised; }
    size_t UnadviseCount() const { return m_unadvised; }

    // Calls every sink (rgvarg order: last argument first); a sink may unadvise while it runs.
    // The last sink's result, S_FALSE when there is none.
    HRESULT Fire(DISPID dispid, VARIANTARG* args, UINT cArgs)
    {
        std::vector<IDispatch*> sinks;
        for (auto& sink : m_sinks) {
            sink.second->AddRef();
            sinks.push_back(sink.second);
        }
        HRESULT hr = S_FALSE;
        for (IDispatch* pSink : sinks) {
            DISPPARAMS params = {cArgs ? args : nullptr, nullptr, cArgs, 0};
            hr = pSink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                               nullptr);
            pSink->Release();
        }
        return hr;
    }

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!::InlineIsEqualGUID(riid, IID_IUnknown) && !::InlineIsEqualGUID(riid, IID_IConnectionPoint))
            return E_NOINTERFACE;
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return m_pOwner->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return m_pOwner->Release(); }

    // IConnectionPoint
    STDMETHOD(GetConnectionInterface)(IID* pIID) override
    {
        if (!pIID) return E_POINTER;
        *pIID = m_iid;
        return S_OK;
    }
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override
    {
        if (!ppCPC) return E_POINTER;
        *ppCPC = m_pContainer;
        m_pContainer->AddRef();
        return S_OK;
    }
    // The sink answers the event interface (a dispatch interface) or IDispatch itself.
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override
    {
        if (!pdwCookie) return E_POINTER;
        *pdwCookie = 0;
        if (!pUnkSink) return E_POINTER;
        ++m_advised;
        IDispatch* pDisp = nullptr;
        if (FAILED(pUnkSink->QueryInterface(m_iid, reinterpret_cast<void**>(&pDisp))) &&
            FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDisp))))
            return CONNECT_E_CANNOTCONNECT;
        *pdwCookie = ++m_lastCookie;
        m_sinks[*pdwCookie] = pDisp;
        return S_OK;
    }
    STDMETHOD(Unadvise)(DWORD dwCookie) override
    {
        ++m_unadvised;
        auto it = m_sinks.find(dwCookie);
        if (it == m_sinks.end()) return CONNECT_E_NOCONNECTION;
        IDispatch* pDisp = it->second;
        m_sinks.erase(it);
        pDisp->Release();
        return S_OK;
    }
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override
    {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }

private:
    IUnknown* m_pOwner;
    IConnectionPointContainer* m_pContainer;
    IID m_iid;
    DWORD m_lastCookie = 0;
    size_t m_advised = 0;
    size_t m_unadvised = 0;
    std::map<DWORD, IDispatch*> m_sinks;
};

}  // namespace outside
