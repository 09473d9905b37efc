// The "AtlAxWin" host window and its site object (atlhost.h).
#include "atlhost.h"

#include "atlcom.h"

#include <mshtmhst.h>
#include <ocidl.h>
#include <oleidl.h>

#include <new>
#include <string>

namespace ATL {
namespace {

// Hosts one COM control in a window. AtlAxWinInit registers the class; on WM_CREATE the window
// makes its site object, keeps it in its extra bytes and treats its own text as the name of the
// control to create. The site then answers the control's questions, while the window passes it
// size changes and forwarded keys. On WM_DESTROY control and site let go of each other, and on
// WM_NCDESTROY the window gives up its reference. Outside code reaches the site through a
// registered message, which AtlAxGetHost sends and AtlAxGetControl builds on.
const wchar_t kHostClass[] = L"AtlAxWin";
// Asks a host window for its site object: wParam points to an IUnknown* that receives it.
UINT HostQueryMessage()
{
    // The system gives the same number for the same string, so sender and window procedure agree
    // without a fixed constant. It is asked for once and kept.
    static const UINT s_msg = ::RegisterWindowMessageW(L"TessalyAxHostQuery");
    return s_msg;
}

// The control's site: client site, in-place site and frame of the control, and the host UI
// handler that a web browser asks (forwarded to the IDocHostUIHandlerDispatch set on the host).
// Reference counted; the host window holds one reference while it lives.
class CAxHostSite final : public IOleClientSite,
                    public IOleInPlaceSite,
                    public IOleInPlaceFrame,
                    public IDocHostUIHandler,
                    public IAxWinHostWindow {
public:
    // The window is borrowed: the site never destroys it, and Detach clears the handle when the
    // window goes.
    explicit CAxHostSite(HWND hWnd) : m_hWnd(hWnd) {}

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered with the same base each time, because COM compares these pointers
        // to tell whether two interfaces belong to one object. The casts matter throughout: each
        // base has its own address inside the object, so a plain this would hand out the wrong
        // table.
        if (::InlineIsEqualGUID(riid, IID_IUnknown) || ::InlineIsEqualGUID(riid, IID_IOleClientSite))
            *ppv = static_cast<IOleClientSite*>(this);
        else if (::InlineIsEqualGUID(riid, IID_IOleWindow) || ::InlineIsEqualGUID(riid, IID_IOleInPlaceSite))
            *ppv = static_cast<IOleInPlaceSite*>(this);
        else if (::InlineIsEqualGUID(riid, IID_IOleInPlaceUIWindow) || ::InlineIsEqualGUID(riid, IID_IOleInPlaceFrame))
            *ppv = static_cast<IOleInPlaceFrame*>(this);
        else if (::InlineIsEqualGUID(riid, IID_IDocHostUIHandler))
            *ppv = static_cast<IDocHostUIHandler*>(this);
        else if (::InlineIsEqualGUID(riid, __uuidof(IAxWinHostWindow)))
            *ppv = static_cast<IAxWinHostWindow*>(this);
        else
            return E_NOINTERFACE;
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(::InterlockedIncrement(&m_cRef)); }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const LONG l = ::InterlockedDecrement(&m_cRef);
        if (l == 0) delete this;
        return static_cast<ULONG>(l);
    }

    // IOleClientSite
    STDMETHOD(SaveObject)() override { return S_OK; }
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** ppmk) override
    {
        // The result is cleared although the call fails, so a caller that ignores the code finds
        // null and not garbage.
        if (ppmk) *ppmk = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(GetContainer)(IOleContainer** ppContainer) override
    {
        if (ppContainer) *ppContainer = nullptr;
        // The control is alone in its host: there is no container through which it could list
        // neighbours.
        return E_NOINTERFACE;
    }
    STDMETHOD(ShowObject)() override { return S_OK; }
    STDMETHOD(OnShowWindow)(BOOL) override { return S_OK; }
    STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }

    // IOleWindow (of both the in-place site and the frame)
    STDMETHOD(GetWindow)(HWND* phwnd) override
    {
        if (!phwnd) return E_POINTER;
        *phwnd = m_hWnd;
        // A control may keep its reference to the site after the window has gone; it then gets a
        // null handle and E_FAIL.
        return m_hWnd ? S_OK : E_FAIL;
    }
    STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHOD(CanInPlaceActivate)() override { return S_OK; }
    STDMETHOD(OnInPlaceActivate)() override { return S_OK; }
    STDMETHOD(OnUIActivate)() override { return S_OK; }
    // Tells the control where it may live: the whole client area of the host, with nothing clipped
    // away. The same object serves as frame.
    STDMETHOD(GetWindowContext)(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                                LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) override
    {
        if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect || !lpFrameInfo) return E_POINTER;
        *ppFrame = static_cast<IOleInPlaceFrame*>(this);
        // This reference belongs to the caller. The null document window set next means, by the
        // OLE convention, that frame and document window are the same.
        AddRef();
        *ppDoc = nullptr;
        ::GetClientRect(m_hWnd, lprcPosRect);
        *lprcClipRect = *lprcPosRect;
        lpFrameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
        lpFrameInfo->fMDIApp = FALSE;
        // The frame window is the top-level window above the host, usually a dialog, whereas
        // GetWindow returns the host itself.
        lpFrameInfo->hwndFrame = ::GetAncestor(m_hWnd, GA_ROOT);
        lpFrameInfo->haccel = NULL;
        lpFrameInfo->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHOD(Scroll)(SIZE) override { return E_NOTIMPL; }
    STDMETHOD(OnUIDeactivate)(BOOL) override { return S_OK; }
    STDMETHOD(OnInPlaceDeactivate)() override { return S_OK; }
    STDMETHOD(DiscardUndoState)() override { return E_NOTIMPL; }
    STDMETHOD(DeactivateAndUndo)() override { return E_NOTIMPL; }
    STDMETHOD(OnPosRectChange)(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow, IOleInPlaceFrame: the host has no menus, tools or status line.
    STDMETHOD(GetBorder)(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    // Refusing the space tells a control not to place toolbars around the host.
    STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHOD(InsertMenus)(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHOD(SetMenu)(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHOD(RemoveMenus)(HMENU) override { return S_OK; }
    STDMETHOD(SetStatusText)(LPCOLESTR) override { return S_OK; }
    STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }
    // S_FALSE means the key was not used, so the control goes on handling it. This is the frame's
    // version; the browser's has a command group and is further down.
    STDMETHOD(TranslateAccelerator)(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler: each question goes to the UI handler when one is set; without one (or
    // when it does not answer) the browser's defaults apply.
    STDMETHOD(ShowContextMenu)(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved, IDispatch* pdispReserved) override
    {
        if (m_spUIHandler) {
            // Two results are kept apart: whether the call worked, and what the handler answered.
            // Starting from S_FALSE, a handler that succeeds without writing an answer counts as
            // not having handled the menu.
            HRESULT hrRet = S_FALSE;
            const POINT pt = ppt ? *ppt : POINT{0, 0};
            if (SUCCEEDED(m_spUIHandler->ShowContextMenu(dwID, pt.x, pt.y, pcmdtReserved, pdispReserved, &hrRet)))
                return hrRet;
        }
        // S_FALSE lets the browser show its own menu.
        return S_FALSE;
    }
    STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* pInfo) override
    {
        if (!pInfo) return E_POINTER;
        if (!m_spUIHandler) return E_NOTIMPL;
        DWORD dwFlags = 0, dwDoubleClick = 0;
        const HRESULT hr = m_spUIHandler->GetHostInfo(&dwFlags, &dwDoubleClick);
        if (SUCCEEDED(hr)) {
            // Just these two fields are carried over, since the handler's interface has no others;
            // the rest of the structure stays as the browser filled it.
            pInfo->dwFlags = dwFlags;
            pInfo->dwDoubleClick = dwDoubleClick;
        }
        return hr;
    }
    STDMETHOD(ShowUI)(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                      IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc) override
    {
        if (m_spUIHandler) {
            HRESULT hrRet = S_FALSE;
            if (SUCCEEDED(m_spUIHandler->ShowUI(dwID, pActiveObject, pCommandTarget, pFrame, pDoc, &hrRet)))
                return hrRet;
        }
        return S_FALSE;
    }
    STDMETHOD(HideUI)() override { return m_spUIHandler ? m_spUIHandler->HideUI() : S_OK; }
    STDMETHOD(UpdateUI)() override { return m_spUIHandler ? m_spUIHandler->UpdateUI() : S_OK; }
    STDMETHOD(OnDocWindowActivate)(BOOL fActivate) override
    {
        // The flag is translated, not cast: TRUE is 1 but VARIANT_TRUE is -1, and a handler may
        // compare with the latter.
        return m_spUIHandler ? m_spUIHandler->OnDocWindowActivate(fActivate ? VARIANT_TRUE : VARIANT_FALSE) : S_OK;
    }
    STDMETHOD(OnFrameWindowActivate)(BOOL fActivate) override
    {
        return m_spUIHandler ? m_spUIHandler->OnFrameWindowActivate(fActivate ? VARIANT_TRUE : VARIANT_FALSE) : S_OK;
    }
    STDMETHOD(ResizeBorder)(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) override
    {
        if (!m_spUIHandler || !prcBorder) return S_OK;
        // The handler's interface takes plain numbers, so the rectangle goes over as four edges.
        // Without a rectangle there is nothing to pass on, and the call counts as done.
        return m_spUIHandler->ResizeBorder(prcBorder->left, prcBorder->top, prcBorder->right, prcBorder->bottom,
                                           pUIWindow, fFrameWindow ? VARIANT_TRUE : VARIANT_FALSE);
    }
    STDMETHOD(TranslateAccelerator)(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) override
    {
        if (m_spUIHandler && lpMsg) {
            HRESULT hrRet = S_FALSE;
            CComBSTR bstrGroup;
            if (pguidCmdGroup) {
                // A GUID in text form takes 38 characters with its braces, plus the terminator, so
                // 40 is enough. Without a command group the string stays empty.
                WCHAR szGuid[40] = {};
                ::StringFromGUID2(*pguidCmdGroup, szGuid, ARRAYSIZE(szGuid));
                bstrGroup = szGuid;
            }
            // The message is passed field by field, with the window as a number; its time and
            // cursor position are not part of the call.
            if (SUCCEEDED(m_spUIHandler->TranslateAccelerator(reinterpret_cast<DWORD_PTR>(lpMsg->hwnd), lpMsg->message,
                                                               lpMsg->wParam, lpMsg->lParam, bstrGroup, nCmdID,
                                                               &hrRet)))
                return hrRet;
        }
        return S_FALSE;
    }
    STDMETHOD(GetOptionKeyPath)(LPOLESTR* pchKey, DWORD) override
    {
        if (pchKey) *pchKey = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(GetDropTarget)(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) override
    {
        if (!ppDropTarget) return E_POINTER;
        *ppDropTarget = nullptr;
        if (!m_spUIHandler) return E_NOTIMPL;
        CComPtr<IUnknown> spUnk;
        HRESULT hr = m_spUIHandler->GetDropTarget(pDropTarget, &spUnk);
        if (FAILED(hr)) return hr;
        // A handler that succeeds without naming a target is treated like no handler, and the
        // browser keeps its own drop target.
        if (!spUnk) return E_NOTIMPL;
        // The query gives the caller its own reference, while spUnk drops the handler's on return.
        return spUnk->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(ppDropTarget));
    }
    STDMETHOD(GetExternal)(IDispatch** ppDispatch) override
    {
        if (!ppDispatch) return E_POINTER;
        *ppDispatch = nullptr;
        if (m_spUIHandler) {
            // The UI handler is asked first. The object from SetExternalDispatch is used only when
            // the handler fails or returns null.
            const HRESULT hr = m_spUIHandler->GetExternal(ppDispatch);
            if (SUCCEEDED(hr) && *ppDispatch) return hr;
            *ppDispatch = nullptr;
        }
        if (!m_spExternal) return E_NOTIMPL;
        *ppDispatch = m_spExternal;
        (*ppDispatch)->AddRef();
        return S_OK;
    }
    STDMETHOD(TranslateUrl)(DWORD, LPWSTR, LPWSTR* ppchURLOut) override
    {
        if (ppchURLOut) *ppchURLOut = nullptr;
        // S_FALSE with a null result leaves the address as it is.
        return S_FALSE;
    }
    STDMETHOD(FilterDataObject)(IDataObject*, IDataObject** ppDORet) override
    {
        if (ppDORet) *ppDORet = nullptr;
        return S_FALSE;
    }

    // IAxWinHostWindow
    STDMETHOD(CreateControl)(LPCOLESTR lpTricsData, HWND hWnd, IStream* pStream) override
    {
        CComPtr<IUnknown> spUnk;
        // The reference received in spUnk is dropped on return; the control lives on because the
        // site holds its own. IID_NULL asks for no event connection.
        return CreateControlEx(lpTricsData, hWnd, pStream, &spUnk, IID_NULL, nullptr);
    }
    STDMETHOD(CreateControlEx)(LPCOLESTR lpTricsData, HWND hWnd, IStream*, IUnknown** ppUnk, REFIID riidAdvise,
                               IUnknown* punkAdvise) override
    {
        if (ppUnk) *ppUnk = nullptr;
        if (!lpTricsData || !*lpTricsData) return E_INVALIDARG;
        if (hWnd != m_hWnd) return E_INVALIDARG;
        // A site takes one control in its life with the window; a second attempt is refused, not
        // swapped in.
        if (m_spControl) return E_UNEXPECTED;
        CLSID clsid;
        // A leading brace marks a class id in text form; anything else is looked up as a ProgID. A
        // failure up to and including the creation leaves the site empty, so another name can be
        // tried.
        HRESULT hr = lpTricsData[0] == L'{' ? ::CLSIDFromString(lpTricsData, &clsid)
                                            : ::CLSIDFromProgID(lpTricsData, &clsid);
        if (FAILED(hr)) return hr;
        CComPtr<IUnknown> spControl;
        // Only in-process servers are accepted, so the control's code runs in this process.
        hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&spControl));
        if (FAILED(hr)) return hr;
        hr = AttachControl(spControl, hWnd);
        if (FAILED(hr)) return hr;
        // Events are connected only after the control is attached, and only when both a sink and a
        // real interface id are given.
        if (punkAdvise && !::InlineIsEqualGUID(riidAdvise, IID_NULL)) {
            DWORD dwCookie = 0;
            AtlAdvise(spControl, punkAdvise, riidAdvise, &dwCookie);
        }
        // Hands the local reference to the caller without a further AddRef; m_spControl keeps the
        // control alive for the site.
        if (ppUnk) *ppUnk = spControl.Detach();
        return S_OK;
    }
    STDMETHOD(AttachControl)(IUnknown* pUnkControl, HWND hWnd) override
    {
        if (!pUnkControl) return E_INVALIDARG;
        if (hWnd != m_hWnd || m_spControl) return E_UNEXPECTED;
        // Stored before the control is told about the site, because it may call back during the
        // next steps and QueryControl must then find it.
        m_spControl = pUnkControl;
        CComPtr<IOleObject> spOle;
        // An object without IOleObject is still kept and can be queried, but it is neither given a
        // site nor activated.
        if (SUCCEEDED(m_spControl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&spOle)))) {
            // The site must be set before activation: the control asks it for the in-place site
            // and the window to live in.
            spOle->SetClientSite(static_cast<IOleClientSite*>(this));
            RECT rc = {};
            ::GetClientRect(m_hWnd, &rc);
            spOle->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, m_hWnd, &rc);
        }
        return S_OK;
    }
    STDMETHOD(QueryControl)(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        // An empty host answers E_FAIL, for instance after its name could not be turned into a
        // control.
        if (!m_spControl) return E_FAIL;
        return m_spControl->QueryInterface(riid, ppvObject);
    }
    STDMETHOD(SetExternalDispatch)(IDispatch* pDisp) override
    {
        m_spExternal = pDisp;
        return S_OK;
    }
    STDMETHOD(SetExternalUIHandler)(IDocHostUIHandlerDispatch* pDisp) override
    {
        // The smart pointer takes a reference and drops the previous handler's; null brings back
        // the browser's defaults.
        m_spUIHandler = pDisp;
        return S_OK;
    }

    // Window side.
    void Resize()
    {
        CComPtr<IOleInPlaceObject> spInPlace;
        if (m_spControl &&
            SUCCEEDED(m_spControl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&spInPlace)))) {
            RECT rc = {};
            ::GetClientRect(m_hWnd, &rc);
            // Position and clipping are both the full client area, in the host's coordinates,
            // matching what GetWindowContext reports.
            spInPlace->SetObjectRects(&rc, &rc);
        }
    }
    // 1 when the control's in-place active object took the message.
    LRESULT Forward(const MSG* pMsg)
    {
        CComPtr<IOleInPlaceActiveObject> spActive;
        if (!pMsg || !m_spControl ||
            FAILED(m_spControl->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&spActive))))
            return 0;
        // Works on a copy, since the control receives a writable message and the caller's is
        // const.
        MSG msg = *pMsg;
        // Only S_OK means the key was used. S_FALSE is a success code too, so testing with
        // SUCCEEDED would swallow each key the control declined.
        return spActive->TranslateAccelerator(&msg) == S_OK ? 1 : 0;
    }
    // The window goes: the control is closed and lets go of the site; the handlers are let go.
    void Detach()
    {
        // Site and control hold references to each other, and this is where that circle is broken.
        // The control is closed while the site is still set and the window handle still valid, so
        // it can call back during its shutdown; the handle is cleared last.
        if (m_spControl) {
            CComPtr<IOleObject> spOle;
            if (SUCCEEDED(m_spControl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&spOle)))) {
                spOle->Close(OLECLOSE_NOSAVE);
                spOle->SetClientSite(nullptr);
            }
            m_spControl.Release();
        }
        m_spUIHandler.Release();
        m_spExternal.Release();
        m_hWnd = NULL;
    }
    // The pointer is lent without AddRef and is valid only while the site holds the control.
    IUnknown* Control() const { return m_spControl; }

private:
    // Private, so that the object can end only through Release and never on the stack or by an
    // outside delete.
    ~CAxHostSite() = default;

    // Starts at 1: that is the window's reference, given up in WM_NCDESTROY.
    LONG m_cRef = 1;
    HWND m_hWnd;
    CComPtr<IUnknown> m_spControl;
    CComPtr<IDocHostUIHandlerDispatch> m_spUIHandler;
    CComPtr<IDispatch> m_spExternal;
};

CAxHostSite* SiteOf(HWND hWnd)
{
    // The slot is zero until WM_CREATE fills it and again after WM_NCDESTROY. Messages do arrive
    // before WM_CREATE, so callers must test for null.
    return reinterpret_cast<CAxHostSite*>(::GetWindowLongPtrW(hWnd, 0));
}

LRESULT CALLBACK HostWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE: {
        CAxHostSite* pSite = new (std::nothrow) CAxHostSite(hWnd);
        // Returning -1 makes the window's creation fail.
        if (!pSite) return -1;
        ::SetWindowLongPtrW(hWnd, 0, reinterpret_cast<LONG_PTR>(pSite));
        // The site is already in its slot here, because making the control can send messages back
        // to this window.
        const int cch = ::GetWindowTextLengthW(hWnd);
        if (cch > 0) {
            std::wstring name(static_cast<size_t>(cch) + 1, L'\0');
            ::GetWindowTextW(hWnd, &name[0], cch + 1);
            // A control that cannot be made leaves an empty host: the dialog still comes up.
            pSite->CreateControl(name.c_str(), hWnd, nullptr);
        }
        return 0;
    }
    case WM_SIZE:
        if (CAxHostSite* pSite = SiteOf(hWnd)) pSite->Resize();
        break;
    case WM_FORWARDMSG:
        // lParam points to the message to translate; the result 1 tells the sender not to process
        // it further.
        if (CAxHostSite* pSite = SiteOf(hWnd)) return pSite->Forward(reinterpret_cast<const MSG*>(lParam));
        return 0;
    case WM_ERASEBKGND:
        // A control covers the whole client area, so erasing beneath it would only flicker. An
        // empty host still gets the class background.
        if (CAxHostSite* pSite = SiteOf(hWnd); pSite && pSite->Control()) return 1;
        break;
    case WM_DESTROY:
        // WM_DESTROY comes before the child windows are destroyed, so the control can close while
        // its own window still exists.
        if (CAxHostSite* pSite = SiteOf(hWnd)) pSite->Detach();
        break;
    case WM_NCDESTROY:
        // The last message of the window. The slot is emptied before the release, and the site
        // itself may live on if the control still holds a reference.
        if (CAxHostSite* pSite = SiteOf(hWnd)) {
            ::SetWindowLongPtrW(hWnd, 0, 0);
            pSite->Release();
        }
        break;
    default:
        // The number is known only at run time, so it cannot be a case label. The pointer in
        // wParam is valid only within this process.
        if (uMsg == HostQueryMessage() && wParam) {
            CAxHostSite* pSite = SiteOf(hWnd);
            if (!pSite) return 0;
            // The site inherits IUnknown along several paths, so the cast must name one of them to
            // be unambiguous.
            IUnknown* pUnk = static_cast<IAxWinHostWindow*>(pSite);
            // This reference belongs to the receiver of the pointer.
            pUnk->AddRef();
            *reinterpret_cast<IUnknown**>(wParam) = pUnk;
            return 1;
        }
        break;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

}  // namespace

BOOL AtlAxWinInit()
{
    // The registration runs once, on the first call, and later calls return the kept result.
    static const BOOL s_registered = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = HostWindowProc;
        // Room for the one pointer SiteOf reads at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kHostClass;
        // Registered for the process (CS_GLOBALCLASS) so that dialog templates of any module find it.
        wc.style |= CS_GLOBALCLASS;
        // A class that is already registered under this name counts as success.
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return s_registered;
}

HRESULT AtlAxGetHost(HWND hWnd, IUnknown** ppUnk)
{
    if (!ppUnk) return E_POINTER;
    *ppUnk = nullptr;
    if (!::IsWindow(hWnd)) return E_FAIL;
    IUnknown* pUnk = nullptr;
    // A window of another class normally leaves the unknown message to the default procedure,
    // which returns 0, so it is reported as no host.
    if (!::SendMessageW(hWnd, HostQueryMessage(), reinterpret_cast<WPARAM>(&pUnk), 0) || !pUnk) return E_FAIL;
    *ppUnk = pUnk;
    return S_OK;
}

HRESULT AtlAxGetControl(HWND hWnd, IUnknown** ppUnk)
{
    if (!ppUnk) return E_POINTER;
    *ppUnk = nullptr;
    CComPtr<IUnknown> spHost;
    HRESULT hr = AtlAxGetHost(hWnd, &spHost);
    if (FAILED(hr)) return hr;
    CComPtr<IAxWinHostWindow> spAx;
    hr = spHost->QueryInterface(__uuidof(IAxWinHostWindow), reinterpret_cast<void**>(&spAx));
    if (FAILED(hr)) return hr;
    // The caller gets a reference to the control itself; those to the host are dropped on return.
    // An empty host gives E_FAIL from QueryControl.
    return spAx->QueryControl(IID_IUnknown, reinterpret_cast<void**>(ppUnk));
}

}  // namespace ATL
