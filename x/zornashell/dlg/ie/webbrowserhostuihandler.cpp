// The program's web browser host UI handler (webbrowserhostuihandler.h).
#include "dlg/ie/webbrowserhostuihandler.h"

#include "errorcheck/errorcheck.h"

// Answers the browser's host questions from fixed values and one stored pointer. SetExternal keeps
// the page's script object without counting it, so that object must outlive its use here, and
// GetExternal adds a reference for each caller. GetDropTarget hands out this same object, which
// brings drags to DragEnter, DragOver and Drop, where the effect is set to none.
HRESULT CWebBrowserHostUIHandlerT::SetExternal(IDispatch* pExternal)
{
    ASSERT(pExternal);
    m_pExternal = pExternal;
    return S_OK;
}

STDMETHODIMP CWebBrowserHostUIHandlerT::GetHostInfo(DWORD* pdwFlags, DWORD* pdwDoubleClick)
{
    if (!pdwFlags || !pdwDoubleClick) return E_POINTER;
    *pdwFlags = kWebHostFlags;
    *pdwDoubleClick = 0;
    return S_OK;
}

STDMETHODIMP CWebBrowserHostUIHandlerT::GetDropTarget(IUnknown*, IUnknown** ppDropTarget)
{
    if (!ppDropTarget) return E_POINTER;
    // The host takes this handler's IDropTarget in place of the browser's own.
    return QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ppDropTarget));
}

STDMETHODIMP CWebBrowserHostUIHandlerT::GetExternal(IDispatch** ppDispatch)
{
    if (!ppDispatch) return E_POINTER;
    *ppDispatch = m_pExternal;
    // The out pointer is already written, so without a script object the caller gets null together
    // with E_NOTIMPL.
    if (!m_pExternal) return E_NOTIMPL;
    m_pExternal->AddRef();
    return S_OK;
}

STDMETHODIMP CWebBrowserHostUIHandlerT::DragEnter(IDataObject*, DWORD, POINTL, DWORD* pdwEffect)
{
    if (!pdwEffect) return E_INVALIDARG;
    *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
}

STDMETHODIMP CWebBrowserHostUIHandlerT::DragOver(DWORD, POINTL, DWORD* pdwEffect)
{
    if (!pdwEffect) return E_INVALIDARG;
    *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
}

STDMETHODIMP CWebBrowserHostUIHandlerT::Drop(IDataObject*, DWORD, POINTL, DWORD* pdwEffect)
{
    if (!pdwEffect) return E_INVALIDARG;
    *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
}
