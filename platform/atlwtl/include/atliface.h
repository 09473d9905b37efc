// The control host's interfaces: IAxWinHostWindow (what a host window of atlhost.h answers about
// the control it holds) and IDocHostUIHandlerDispatch (the dispatch form of the browser's host UI
// handler, which the host forwards the browser's IDocHostUIHandler questions to). The system
// headers of these machines do not declare them; the interface ids are the documented ones.
#pragma once

#include <oaidl.h>
#include <objbase.h>

#include <windows.h>

// Pure virtual COM contracts with no code or state of their own: an implementing class supplies
// every body, and callers reach it through the vtable. Declaration order is therefore binary
// layout, so methods must not be reordered, inserted or given other signatures. Here the seven
// slots of IUnknown and IDispatch come first, which makes ShowContextMenu the eighth. The two
// interfaces meet in SetExternalUIHandler, whose parameter type requires this one to be declared
// first. Where a method has a dwRetVal parameter, the handler's answer travels there, apart from
// the HRESULT of the call itself.
MIDL_INTERFACE("425B5AF0-65F1-11d1-9611-0000F81E0D0D")
IDocHostUIHandlerDispatch : public IDispatch {
public:
    virtual HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD dwID, DWORD x, DWORD y, IUnknown* pcmdtReserved,
                                                      IDispatch* pdispReserved, HRESULT* dwRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHostInfo(DWORD* pdwFlags, DWORD* pdwDoubleClick) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowUI(DWORD dwID, IUnknown* pActiveObject, IUnknown* pCommandTarget,
                                             IUnknown* pFrame, IUnknown* pDoc, HRESULT* dwRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE HideUI() = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateUI() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL fEnable) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDocWindowActivate(VARIANT_BOOL fActivate) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(VARIANT_BOOL fActivate) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBorder(long left, long top, long right, long bottom, IUnknown* pUIWindow,
                                                   VARIANT_BOOL fFrameWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(DWORD_PTR hWnd, DWORD nMessage, DWORD_PTR wParam,
                                                           DWORD_PTR lParam, BSTR bstrGuidCmdGroup, DWORD nCmdID,
                                                           HRESULT* dwRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOptionKeyPath(BSTR* pbstrKey, DWORD dw) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown* pDropTarget, IUnknown** ppDropTarget) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** ppDispatch) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD dwTranslate, BSTR bstrURLIn, BSTR* pbstrURLOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE FilterDataObject(IUnknown* pDO, IUnknown** ppDORet) = 0;
};
// Ties the id to the type for __uuidof under the mingw headers, where the string given to
// MIDL_INTERFACE alone does not do so. Both spellings must stay equal: the string's fourth group,
// 9611, becomes the bytes 0x96, 0x11, and the last group supplies the remaining six.
__CRT_UUID_DECL(IDocHostUIHandlerDispatch, 0x425b5af0, 0x65f1, 0x11d1, 0x96, 0x11, 0x00, 0x00, 0xf8, 0x1e, 0x0d, 0x0d)

MIDL_INTERFACE("B6EA2050-048A-11d1-82B9-00C04FB1625D")
IAxWinHostWindow : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE CreateControl(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateControlEx(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream,
                                                      IUnknown** ppUnk, REFIID riidAdvise,
                                                      IUnknown* punkAdvise) = 0;
    virtual HRESULT STDMETHODCALLTYPE AttachControl(IUnknown* pUnkControl, HWND hWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryControl(REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExternalDispatch(IDispatch* pDisp) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExternalUIHandler(IDocHostUIHandlerDispatch* pDisp) = 0;
};
// Must follow the interface and stay at global scope, because the macro specializes a global
// template for a type already declared. The same split applies: 82B9 gives 0x82, 0xb9. A mismatch
// would still compile, but QueryInterface calls using __uuidof would then ask for a different
// interface.
__CRT_UUID_DECL(IAxWinHostWindow, 0xb6ea2050, 0x048a, 0x11d1, 0x82, 0xb9, 0x00, 0xc0, 0x4f, 0xb1, 0x62, 0x5d)
