// The program's answers to the web browser's host questions (the control host forwards them
// through IDocHostUIHandlerDispatch): pages are drawn without the 3-D border, with UTF-8 address
// encoding and the system's visual theme; window.external is the dialog's script object; and the
// handler stands in as the page's drop target.
//
// Dragging over a page is refused (DROPEFFECT_NONE): the browser would otherwise open a dropped
// file in place of the page, and the dragged data is never put on the user's clipboard.
#pragma once

#include <atlbase.h>
#include <atlcom.h>
#include <atliface.h>

#include <oleidl.h>

// The host flags of every embedded page.
constexpr DWORD kWebHostFlags = 0x42004;  // DOCHOSTUIFLAG_NO3DBORDER | _URL_ENCODING_ENABLE_UTF8 | _THEME

class ATL_NO_VTABLE CWebBrowserHostUIHandlerT : public CComObjectRootEx<CComSingleThreadModel>,
                                                public CComCoClass<CWebBrowserHostUIHandlerT>,
                                                public IDocHostUIHandlerDispatch,
                                                public IDropTarget {
public:
    BEGIN_COM_MAP(CWebBrowserHostUIHandlerT)
        COM_INTERFACE_ENTRY(IDocHostUIHandlerDispatch)
        COM_INTERFACE_ENTRY2(IDispatch, IDocHostUIHandlerDispatch)
        COM_INTERFACE_ENTRY(IDropTarget)
    END_COM_MAP()

    // The page's window.external (owned by the dialog that also owns the handler; not counted).
    HRESULT SetExternal(IDispatch* pExternal);

    // IDispatch
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IDocHostUIHandlerDispatch
    STDMETHOD(ShowContextMenu)(DWORD, DWORD, DWORD, IUnknown*, IDispatch*, HRESULT*) override { return E_NOTIMPL; }
    STDMETHOD(GetHostInfo)(DWORD* pdwFlags, DWORD* pdwDoubleClick) override;
    STDMETHOD(ShowUI)(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return E_NOTIMPL; }
    STDMETHOD(HideUI)() override { return E_NOTIMPL; }
    STDMETHOD(UpdateUI)() override { return E_NOTIMPL; }
    STDMETHOD(EnableModeless)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(OnDocWindowActivate)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(OnFrameWindowActivate)(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(ResizeBorder)(long, long, long, long, IUnknown*, VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHOD(TranslateAccelerator)(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) override
    {
        return E_NOTIMPL;
    }
    STDMETHOD(GetOptionKeyPath)(BSTR*, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetDropTarget)(IUnknown* pDropTarget, IUnknown** ppDropTarget) override;
    STDMETHOD(GetExternal)(IDispatch** ppDispatch) override;
    STDMETHOD(TranslateUrl)(DWORD, BSTR, BSTR*) override { return E_NOTIMPL; }
    STDMETHOD(FilterDataObject)(IUnknown*, IUnknown**) override { return E_NOTIMPL; }

    // IDropTarget: every drag is refused; the data is not looked at.
    STDMETHOD(DragEnter)(IDataObject*, DWORD, POINTL, DWORD* pdwEffect) override;
    STDMETHOD(DragOver)(DWORD, POINTL, DWORD* pdwEffect) override;
    STDMETHOD(DragLeave)() override { return S_OK; }
    STDMETHOD(Drop)(IDataObject*, DWORD, POINTL, DWORD* pdwEffect) override;

private:
    IDispatch* m_pExternal = nullptr;
};

// An object held by value inside its owner: an IUnknown without reference counting (AddRef and
// Release answer 1), QueryInterface from the interface map. It lives and dies with its owner.
template <class Base>
class CComObjectNoRef : public Base {
public:
    STDMETHOD_(ULONG, AddRef)() override { return 1; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject) override
    {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
};
