// The stand-in WebBrowser control (webbrowserstandin.h).
#include "webbrowserstandin.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <oleidl.h>

#include "stub_IHTMLDocument2.h"
#include "stub_IWebBrowser2.h"
#include "outside/common/sinkpoint.h"

#include <shlwapi.h>

#include <fstream>
#include <mutex>
#include <new>

namespace webstandin {

// A page's functions are found by their place in m_functionOrder, so a name is listed only the
// first time it is added. Adding it again replaces the callable but keeps its place, and a
// dispatch id that a caller already holds still reaches the same name.
void CPageDouble::AddFunction(const std::wstring& name, ScriptFunction fn)
{
    if (!m_functions.count(name)) m_functionOrder.push_back(name);
    m_functions[name] = std::move(fn);
}

namespace {

// Guards the page registry, the navigation log and the settings below. It is not recursive, so a
// function that holds it must not call another that takes it. Each holder here keeps it just long
// enough to copy or change a value, and no event or page script runs under it.
std::mutex g_lock;
// Keyed by the exact address text: a different letter case or a trailing slash makes another key.
std::map<std::wstring, std::shared_ptr<CPageDouble>> g_pages;
// Addresses in the order Navigate was asked for them, written before any sink can cancel, so
// cancelled and failed navigations are listed too.
std::vector<std::wstring> g_navigations;
bool g_bServeEveryAddress = false;
bool g_bServeFiles = false;
std::wstring g_siteFolder;
// 1 << 20 is 1,048,576 bytes; what a page file holds beyond that is not read.
constexpr size_t kMaxPageFileBytes = 1 << 20;

// The shared pointer is copied under the lock, so the page stays alive for the caller even if
// ClearPages runs straight afterwards.
std::shared_ptr<CPageDouble> FindPage(const std::wstring& url)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_pages.find(url);
    return it == g_pages.end() ? nullptr : it->second;
}

bool FileExists(const std::wstring& path)
{
    const DWORD dwAttributes = ::GetFileAttributesW(path.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The page of a file address, or of the site folder's file for a web address; null when none.
std::shared_ptr<CPageDouble> PageFromFile(const std::wstring& url)
{
    std::wstring siteFolder;
    {
        // The settings are copied in a short scope of their own, so the lock is free again before
        // the slower work of finding, reading and parsing the file.
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_bServeFiles) return nullptr;
        siteFolder = g_siteFolder;
    }
    const std::wstring path = PageFileFor(url, siteFolder);
    if (path.empty()) return nullptr;
    std::ifstream file(path.c_str(), std::ios::binary);
    std::string bytes(kMaxPageFileBytes, '\0');
    file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer ends the read early, and gcount tells how many bytes really
    // came: a 300-byte file leaves a string of 300. A file that cannot be opened gives 0 and so an
    // empty page, not null.
    bytes.resize(static_cast<size_t>(file.gcount()));
    auto page = std::make_shared<CPageDouble>();
    page->SetText(ReadPageText(bytes));
    // The calls are copied and the handler captures the copy. Capturing the page pointer instead
    // would make the page own itself through its own handler, and it would never be freed.
    const std::vector<PageText::ExternalCall> calls = page->Text().calls;
    if (!calls.empty()) {
        page->OnLoaded([calls](CPageContext& context) {
            for (const PageText::ExternalCall& call : calls) context.CallExternal(call.method, call.args);
        });
    }
    return page;
}

const wchar_t kWindowClass[] = L"TessalyStandInBrowser";
constexpr UINT kMsgNavigate = WM_APP + 1;

// Reference counting shared by the small objects below.
template <class TBase>
class CRefCounted : public TBase {
public:
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(::InterlockedIncrement(&m_cRef)); }
    STDMETHOD_(ULONG, Release)() override
    {
        // The result is returned from the local copy, because after the delete the member no
        // longer exists.
        const LONG l = ::InterlockedDecrement(&m_cRef);
        if (l == 0) delete this;
        return static_cast<ULONG>(l);
    }
    virtual ~CRefCounted() = default;

private:
    LONG m_cRef = 1;
};

// IDispatch without type information (E_NOTIMPL), shared by the objects below.
template <class TBase>
class CNoTypeInfo : public CRefCounted<TBase> {
public:
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override
    {
        if (pctinfo) *pctinfo = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** ppInfo) override
    {
        if (ppInfo) *ppInfo = nullptr;
        return E_NOTIMPL;
    }
};

}  // namespace

// The script object of a page: its functions by position + 1.
class CPageScript : public CNoTypeInfo<IDispatch> {
public:
    explicit CPageScript(std::shared_ptr<CPageDouble> page) : m_page(std::move(page)) {}

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!::InlineIsEqualGUID(riid, IID_IUnknown) && !::InlineIsEqualGUID(riid, IID_IDispatch)) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override
    {
        // One name at a time: a request that also names arguments has cNames above 1 and is
        // refused.
        if (cNames != 1 || !rgszNames || !rgDispId) return E_INVALIDARG;
        const auto& order = m_page->m_functionOrder;
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == rgszNames[0]) {
                // Ids start at 1 because 0 is DISPID_VALUE, the default member, and negative ids
                // are reserved. The first function added gets 1, the second 2, and Invoke takes
                // the 1 off again.
                rgDispId[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        }
        rgDispId[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHOD(Invoke)(DISPID dispId, REFIID, LCID, WORD, DISPPARAMS* pParams, VARIANT* pResult, EXCEPINFO*,
                      UINT*) override
    {
        const auto& order = m_page->m_functionOrder;
        if (dispId < 1 || static_cast<size_t>(dispId) > order.size()) return DISP_E_MEMBERNOTFOUND;
        const std::wstring& name = order[dispId - 1];
        std::vector<std::wstring> args;
        const UINT cArgs = pParams ? pParams->cArgs : 0;
        // Automation passes arguments last first, so the walk goes from the highest index down to
        // restore the declared order. For f("a", "b") rgvarg[0] is "b" and rgvarg[1] is "a"; i
        // runs 1, 0 and args becomes "a", "b". With no arguments the body is skipped.
        for (UINT i = cArgs; i-- > 0;) {
            VARIANT v;
            ::VariantInit(&v);
            // An argument that cannot be turned into text keeps this marker, so the ones after it
            // stay in their positions. Numbers do convert: an integer 5 arrives as "5".
            std::wstring text = L"<not text>";
            if (SUCCEEDED(::VariantChangeType(&v, &pParams->rgvarg[i], 0, VT_BSTR)))
                text = v.bstrVal ? v.bstrVal : L"";
            ::VariantClear(&v);
            args.push_back(text);
        }
        std::wstring call = name + L"(";
        for (size_t i = 0; i < args.size(); ++i) call += (i ? L"," : L"") + args[i];
        // Recorded as one line such as f(a,b), before the function runs, so calls made from inside
        // it are listed after it.
        m_page->m_calls.push_back(call + L")");
        const auto& fn = m_page->m_functions[name];
        // A name registered with an empty callable is still a valid member: the call is recorded
        // and succeeds, and pResult is left as it was.
        return fn ? fn(args, pResult) : S_OK;
    }

private:
    std::shared_ptr<CPageDouble> m_page;
};

// A page's document.
class CStandInDocument : public CNoTypeInfo<StubIHTMLDocument2> {
public:
    // The page may be null when no page was registered for the address; the document then still
    // reports its URL, but has no script to give.
    CStandInDocument(std::wstring url, std::shared_ptr<CPageDouble> page) : m_url(std::move(url)), m_page(std::move(page))
    {
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!::InlineIsEqualGUID(riid, IID_IUnknown) && !::InlineIsEqualGUID(riid, IID_IDispatch) &&
            !::InlineIsEqualGUID(riid, IID_IHTMLDocument) && !::InlineIsEqualGUID(riid, IID_IHTMLDocument2))
            return E_NOINTERFACE;
        *ppv = static_cast<IHTMLDocument2*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    STDMETHOD(get_Script)(IDispatch** p) override
    {
        // Each request makes a new script object, whose first reference passes to the caller.
        // Without a page, or without memory, the caller gets null and E_FAIL.
        if (!p) return E_POINTER;
        *p = m_page ? new (std::nothrow) CPageScript(m_page) : nullptr;
        return *p ? S_OK : E_FAIL;
    }
    STDMETHOD(get_URL)(BSTR* p) override
    {
        if (!p) return E_POINTER;
        *p = ::SysAllocString(m_url.c_str());
        return S_OK;
    }

private:
    std::wstring m_url;
    std::shared_ptr<CPageDouble> m_page;
};

// A frame as the events name it (its own object, distinct from the browser).
class CStandInFrame : public CNoTypeInfo<IDispatch> {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!::InlineIsEqualGUID(riid, IID_IUnknown) && !::InlineIsEqualGUID(riid, IID_IDispatch)) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

class CStandInBrowser;

// A loaded page or frame.
class CLoadedPage : public CPageContext {
public:
    CLoadedPage(CStandInBrowser* pBrowser, std::wstring url, std::shared_ptr<CPageDouble> page, IDispatch* pFrame)
        : m_pBrowser(pBrowser), m_url(std::move(url)), m_page(std::move(page)), m_spFrame(pFrame)
    {
        // Null for the top page, which the events name by the browser itself; for a frame this
        // object holds its own reference.
        if (m_spFrame) m_spFrame->AddRef();
    }
    ~CLoadedPage() override
    {
        if (m_spFrame) m_spFrame->Release();
    }

    std::wstring Url() const override { return m_url; }
    HRESULT CallExternal(const std::wstring& method, const std::vector<std::wstring>& args, VARIANT* pResult) override;
    BOOL OpenNewWindow(const std::wstring& url) override;
    CPageContext* Frame(size_t index) override { return index < m_frames.size() ? m_frames[index].get() : nullptr; }

    // Not counted: the browser owns its loaded page, and the page owns its frames, so a reference
    // back to the browser would be a cycle that keeps them all alive.
    CStandInBrowser* m_pBrowser;
    std::wstring m_url;
    std::shared_ptr<CPageDouble> m_page;
    IDispatch* m_spFrame;
    std::vector<std::unique_ptr<CLoadedPage>> m_frames;
};

// Several COM bases share one object and one reference count. The window procedure does the
// loading: Navigate only queues an address and posts a message, and RunNextNavigation later fires
// the events and runs the page's script. The thread that creates the control must therefore pump
// messages, or no page loads.
class CStandInBrowser : public CNoTypeInfo<StubIWebBrowser2>,
                        public IOleObject,
                        public IOleInPlaceObject,
                        public IOleInPlaceActiveObject,
                        public IConnectionPointContainer {
public:
    CStandInBrowser()
        : m_point(static_cast<IConnectionPointContainer*>(this), static_cast<IConnectionPointContainer*>(this),
                  DIID_DWebBrowserEvents2)
    {
        RegisterWindowClass();
        // The window begins under HWND_MESSAGE, so it can receive the posted navigation message
        // before any host shows the control. DoVerb moves it under the host's window. The this
        // pointer travels in lpCreateParams and is stored during WM_NCCREATE.
        m_hWnd = ::CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   ::GetModuleHandleW(nullptr), this);
    }
    ~CStandInBrowser() override
    {
        // The stored pointer is cleared first, so messages sent while the window is destroyed fall
        // to the default handling and do not reach an object that is half torn down.
        if (m_hWnd) {
            ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
            ::DestroyWindow(m_hWnd);
        }
        if (m_pSite) m_pSite->Release();
        if (m_pDocument) m_pDocument->Release();
    }

    // IUnknown (one object, many faces)
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered with the same face every time, as COM tells whether two pointers
        // are one object by comparing their IUnknown.
        if (::InlineIsEqualGUID(riid, IID_IUnknown) || ::InlineIsEqualGUID(riid, IID_IDispatch) ||
            ::InlineIsEqualGUID(riid, IID_IWebBrowser) || ::InlineIsEqualGUID(riid, IID_IWebBrowserApp) ||
            ::InlineIsEqualGUID(riid, IID_IWebBrowser2))
            *ppv = static_cast<IWebBrowser2*>(this);
        else if (::InlineIsEqualGUID(riid, IID_IOleObject))
            *ppv = static_cast<IOleObject*>(this);
        else if (::InlineIsEqualGUID(riid, IID_IOleWindow) || ::InlineIsEqualGUID(riid, IID_IOleInPlaceObject))
            *ppv = static_cast<IOleInPlaceObject*>(this);
        else if (::InlineIsEqualGUID(riid, IID_IOleInPlaceActiveObject))
            *ppv = static_cast<IOleInPlaceActiveObject*>(this);
        else if (::InlineIsEqualGUID(riid, IID_IConnectionPointContainer))
            *ppv = static_cast<IConnectionPointContainer*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // These two override the versions of every base, so a reference taken through one interface
    // can be released through another.
    STDMETHOD_(ULONG, AddRef)() override { return CNoTypeInfo<StubIWebBrowser2>::AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return CNoTypeInfo<StubIWebBrowser2>::Release(); }

    // IDispatch of the browser: no members by name.
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

    // IWebBrowser2, the part the program uses
    STDMETHOD(Navigate)(BSTR URL, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        // A null address is treated as the empty string and goes through the queue like any other.
        const std::wstring url = URL ? URL : L"";
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_navigations.push_back(url);
        }
        // The new page's document is what the browser reports from now on.
        if (m_pDocument) m_pDocument->Release();
        // The document changes here, before any event fires, while get_LocationURL changes only
        // when the queued navigation runs. It looks only at registered pages. One message is
        // posted for each queued address, and each message takes one address off the front.
        m_pDocument = new (std::nothrow) CStandInDocument(url, FindPage(url));
        m_pending.push_back(url);
        ::PostMessageW(m_hWnd, kMsgNavigate, 0, 0);
        return S_OK;
    }
    STDMETHOD(get_Document)(IDispatch** ppDisp) override
    {
        if (!ppDisp) return E_POINTER;
        *ppDisp = m_pDocument;
        if (m_pDocument) m_pDocument->AddRef();
        return S_OK;
    }
    STDMETHOD(get_LocationURL)(BSTR* p) override
    {
        // Empty until a first page is found; a navigation that was cancelled or failed leaves the
        // previous address in place.
        if (!p) return E_POINTER;
        *p = ::SysAllocString(m_location.c_str());
        return S_OK;
    }
    STDMETHOD(put_Silent)(VARIANT_BOOL v) override
    {
        m_silent = v;
        return S_OK;
    }
    STDMETHOD(put_Resizable)(VARIANT_BOOL v) override
    {
        m_resizable = v;
        return S_OK;
    }
    STDMETHOD(get_HWND)(SHANDLE_PTR* pHWND) override
    {
        if (!pHWND) return E_POINTER;
        *pHWND = reinterpret_cast<SHANDLE_PTR>(m_hWnd);
        return S_OK;
    }

    // IOleObject
    STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) override
    {
        // The new site is referenced before the old one is released, so setting the same site
        // again cannot drop its last reference in between. Null detaches the control, after which
        // page calls to the program fail.
        if (pClientSite) pClientSite->AddRef();
        if (m_pSite) m_pSite->Release();
        m_pSite = pClientSite;
        return S_OK;
    }
    STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) override
    {
        if (!ppClientSite) return E_POINTER;
        *ppClientSite = m_pSite;
        if (m_pSite) m_pSite->AddRef();
        return S_OK;
    }
    STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHOD(Close)(DWORD) override
    {
        // Back under HWND_MESSAGE, the window no longer goes down with the host's window, and the
        // control can be shown again through DoVerb.
        if (m_hWnd) {
            ::ShowWindow(m_hWnd, SW_HIDE);
            ::SetParent(m_hWnd, HWND_MESSAGE);
        }
        return S_OK;
    }
    STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** ppmk) override
    {
        if (ppmk) *ppmk = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetClipboardData)(DWORD, IDataObject** ppDataObject) override
    {
        if (ppDataObject) *ppDataObject = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(DoVerb)(LONG, LPMSG, IOleClientSite*, LONG, HWND hwndParent, LPCRECT lprcPosRect) override
    {
        // The verb's number is ignored: each verb shows the control in the given parent. Without a
        // parent nothing happens, yet the call succeeds. SW_SHOWNA shows the window without
        // activating it.
        if (m_hWnd && hwndParent) {
            ::SetParent(m_hWnd, hwndParent);
            if (lprcPosRect) SetObjectRects(lprcPosRect, lprcPosRect);
            ::ShowWindow(m_hWnd, SW_SHOWNA);
        }
        return S_OK;
    }
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) override
    {
        if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(Update)() override { return S_OK; }
    STDMETHOD(IsUpToDate)() override { return S_OK; }
    STDMETHOD(GetUserClassID)(CLSID* pClsid) override
    {
        if (!pClsid) return E_POINTER;
        *pClsid = CLSID_WebBrowser;
        return S_OK;
    }
    STDMETHOD(GetUserType)(DWORD, LPOLESTR* pszUserType) override
    {
        if (pszUserType) *pszUserType = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(SetExtent)(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHOD(GetExtent)(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHOD(Advise)(IAdviseSink*, DWORD* pdwConnection) override
    {
        if (pdwConnection) *pdwConnection = 0;
        return E_NOTIMPL;
    }
    STDMETHOD(Unadvise)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) override
    {
        if (ppenumAdvise) *ppenumAdvise = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(GetMiscStatus)(DWORD, DWORD* pdwStatus) override
    {
        if (pdwStatus) *pdwStatus = 0;
        return S_OK;
    }
    STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
    STDMETHOD(GetWindow)(HWND* phwnd) override
    {
        if (!phwnd) return E_POINTER;
        *phwnd = m_hWnd;
        return S_OK;
    }
    STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
    STDMETHOD(InPlaceDeactivate)() override { return S_OK; }
    STDMETHOD(UIDeactivate)() override { return S_OK; }
    STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT) override
    {
        // The rectangle is in the parent's client coordinates, so left 10 and right 330 give x 10
        // and width 320. The clip rectangle is not used.
        if (m_hWnd && lprcPosRect)
            ::MoveWindow(m_hWnd, lprcPosRect->left, lprcPosRect->top, lprcPosRect->right - lprcPosRect->left,
                         lprcPosRect->bottom - lprcPosRect->top, TRUE);
        return S_OK;
    }
    STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }
    // A key or mouse message offered by the host: the page sees it (recorded) and takes it.
    STDMETHOD(TranslateAccelerator)(LPMSG lpmsg) override
    {
        // S_FALSE hands the message back to the host to process itself, which is the case until a
        // first page has finished loading; S_OK says it has been used up.
        if (!lpmsg || !m_pLoaded) return S_FALSE;
        m_pLoaded->m_page->m_forwarded.push_back(lpmsg->message);
        return S_OK;
    }
    STDMETHOD(OnFrameWindowActivate)(BOOL) override { return S_OK; }
    STDMETHOD(OnDocWindowActivate)(BOOL) override { return S_OK; }
    STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }

    // IConnectionPointContainer, IConnectionPoint: DWebBrowserEvents2 only.
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override
    {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override
    {
        if (!ppCP) return E_POINTER;
        *ppCP = nullptr;
        // The connection point is a member of the browser, so the reference for the pointer handed
        // out is taken on the browser.
        if (!::InlineIsEqualGUID(riid, DIID_DWebBrowserEvents2)) return CONNECT_E_NOCONNECTION;
        *ppCP = &m_point;
        AddRef();
        return S_OK;
    }

    IOleClientSite* Site() const { return m_pSite; }

    // NewWindow3 for a page's link; TRUE when a sink cancelled it.
    BOOL FireNewWindow(const std::wstring& context, const std::wstring& url)
    {
        IDispatch* pNew = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        BSTR bstrContext = ::SysAllocString(context.c_str());
        BSTR bstrUrl = ::SysAllocString(url.c_str());
        VARIANTARG args[5];
        for (auto& a : args) ::VariantInit(&a);
        // Declared order: ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl; passed last first.
        args[4].vt = VT_DISPATCH | VT_BYREF;
        args[4].ppdispVal = &pNew;
        args[3].vt = VT_BOOL | VT_BYREF;
        args[3].pboolVal = &cancel;
        args[2].vt = VT_UI4;
        args[2].ulVal = 0x6;  // NWMF_USERINITED | NWMF_FIRST
        args[1].vt = VT_BSTR;
        args[1].bstrVal = bstrContext;
        args[0].vt = VT_BSTR;
        args[0].bstrVal = bstrUrl;
        // The by-reference slots point at the locals above, so sinks write their answer straight
        // into cancel and pNew. The strings are only lent to the sinks and are freed here once all
        // have returned.
        Fire(DISPID_NEWWINDOW3, args, 5);
        ::SysFreeString(bstrContext);
        ::SysFreeString(bstrUrl);
        // An object that a sink supplied for the new window came with a reference; it is not used,
        // so that reference is dropped.
        if (pNew) pNew->Release();
        return cancel != VARIANT_FALSE;
    }

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        // This is where the window learns its object. A message that comes before it finds a null
        // pointer and gets the default handling.
        if (uMsg == WM_NCCREATE) {
            auto* pCreate = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
        }
        auto* pThis = reinterpret_cast<CStandInBrowser*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (pThis && uMsg == kMsgNavigate) {
            // A sink may release the host's last reference during the events. This extra one keeps
            // the object alive until the navigation has returned; the Release may then delete it,
            // so pThis must not be touched afterwards.
            pThis->AddRef();
            pThis->RunNextNavigation();
            pThis->Release();
            return 0;
        }
        // BeginPaint and EndPaint run even without an object, because they mark the area as drawn;
        // otherwise Windows would keep sending WM_PAINT.
        if (uMsg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC hdc = ::BeginPaint(hWnd, &ps);
            if (pThis) pThis->Paint(hWnd, hdc);
            ::EndPaint(hWnd, &ps);
            return 0;
        }
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }

private:
    static constexpr int kMargin = 8;
    // The page's body text: 9 points at 96 dots per inch. A host that does not declare itself
    // aware of the screen's resolution (DOCHOSTUIFLAG_DPI_AWARE) gets its pages laid out with a
    // page's pixel as a screen pixel, as on a screen of 96 dots per inch, whatever the screen's
    // resolution; the page keeps that size as the host window's font grows with the screen.
    static constexpr int kBodyHeight = 12;

    // The page's text in the face of the window that hosts the control, at the page's own size
    // (the title and headings in bold), or the page's address when it has no text.
    void Paint(HWND hWnd, HDC hdc) const
    {
        RECT rc;
        ::GetClientRect(hWnd, &rc);
        ::FillRect(hdc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        HFONT hHostFont = nullptr;
        // Climbs from the parent upwards until a window answers WM_GETFONT with a font; a window
        // that uses the system font answers null and is passed over.
        for (HWND hHost = ::GetParent(hWnd); hHost && !hHostFont; hHost = ::GetParent(hHost))
            hHostFont = reinterpret_cast<HFONT>(::SendMessageW(hHost, WM_GETFONT, 0, 0));
        if (!hHostFont) hHostFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        LOGFONTW lf = {};
        ::GetObjectW(hHostFont, sizeof(lf), &lf);
        // A negative height asks for the height of the characters without the font's internal
        // leading. Width 0 lets GDI pick the width that suits the new height instead of keeping
        // the host font's.
        lf.lfHeight = -kBodyHeight;
        lf.lfWidth = 0;
        HFONT hFont = ::CreateFontIndirectW(&lf);
        lf.lfWeight = FW_BOLD;
        HFONT hBold = ::CreateFontIndirectW(&lf);
        // -12 * 5 / 4 is -15, so the title is a quarter larger than the body; it stays bold, as
        // the weight was set just before.
        lf.lfHeight = lf.lfHeight * 5 / 4;
        HFONT hTitle = ::CreateFontIndirectW(&lf);
        if (!hFont) hFont = hHostFont;
        HGDIOBJ hOld = ::SelectObject(hdc, hFont);
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, RGB(0x20, 0x20, 0x20));
        ::InflateRect(&rc, -kMargin, -kMargin);
        // Null until a first page has finished loading; the address is then the only block.
        const PageText* pText = m_pLoaded ? &m_pLoaded->m_page->m_text : nullptr;
        std::vector<PageText::Block> blocks;
        if (pText && !pText->title.empty()) blocks.push_back({pText->title, true});
        if (pText) blocks.insert(blocks.end(), pText->blocks.begin(), pText->blocks.end());
        if (blocks.empty()) blocks.push_back({m_location, false});
        for (size_t i = 0; i < blocks.size(); ++i) {
            const PageText::Block& block = blocks[i];
            // A block marked as heading can only come from pText, so pText is not null where its
            // title is read. The title, when there is one, is block 0; other headings use the bold
            // font at body size.
            HFONT hBlockFont = !block.bHeading ? hFont : (i == 0 && !pText->title.empty() ? hTitle : hBold);
            ::SelectObject(hdc, hBlockFont ? hBlockFont : hFont);
            RECT rcBlock = rc;
            // The first pass only measures: DT_CALCRECT sets the rectangle's bottom, may change
            // its right edge and returns the height. The right edge is put back before drawing. A
            // block 30 pixels high moves the next one down by 30 + 8 = 38.
            const int cy = ::DrawTextW(hdc, block.text.c_str(), -1, &rcBlock,
                                       DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
            rcBlock.right = rc.right;
            ::DrawTextW(hdc, block.text.c_str(), -1, &rcBlock, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
            rc.top += cy + kMargin;
        }
        ::SelectObject(hdc, hOld);
        // The old font was selected back first, because a font must not be deleted while a device
        // context uses it. The host's font is only borrowed and is left alone.
        for (HFONT hMade : {hFont, hBold, hTitle})
            if (hMade && hMade != hHostFont) ::DeleteObject(hMade);
    }

    static void RegisterWindowClass()
    {
        // The initialiser of a local static runs once in the process, so further controls find the
        // class already registered.
        static const bool s_done = [] {
            WNDCLASSEXW wc = {};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = WindowProc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = kWindowClass;
            ::RegisterClassExW(&wc);
            return true;
        }();
        (void)s_done;
    }

    // Calls every sink with the arguments (rgvarg order: last argument first).
    void Fire(DISPID dispid, VARIANTARG* args, UINT cArgs) { m_point.Fire(dispid, args, cArgs); }
    // (pDisp, URL) events: NavigateComplete2, DocumentComplete.
    void FireUrlEvent(DISPID dispid, IDispatch* pDisp, const std::wstring& url)
    {
        VARIANT vUrl;
        vUrl.vt = VT_BSTR;
        vUrl.bstrVal = ::SysAllocString(url.c_str());
        VARIANTARG args[2];
        // Last argument first: the URL is in slot 0 and pDisp in slot 1. pDisp is lent without a
        // new reference, so the caller must hold it throughout the event.
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = pDisp;
        args[0].vt = VT_VARIANT | VT_BYREF;
        args[0].pvarVal = &vUrl;
        Fire(dispid, args, 2);
        ::VariantClear(&vUrl);
    }
    // BeforeNavigate2; TRUE when a sink cancelled.
    BOOL FireBeforeNavigate(const std::wstring& url)
    {
        VARIANT vUrl, vFlags, vFrame, vPost, vHeaders;
        for (VARIANT* p : {&vUrl, &vFlags, &vFrame, &vPost, &vHeaders}) ::VariantInit(p);
        vUrl.vt = VT_BSTR;
        vUrl.bstrVal = ::SysAllocString(url.c_str());
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANTARG args[7];
        args[6].vt = VT_DISPATCH;
        args[6].pdispVal = static_cast<IWebBrowser2*>(this);
        VARIANT* byref[5] = {&vUrl, &vFlags, &vFrame, &vPost, &vHeaders};
        // Puts the five by-reference variants in slots 5 down to 1: i = 0 places the URL in slot 5
        // and i = 4 the headers in slot 1. The browser is in slot 6 and the cancel flag in slot 0.
        // All but the URL stay empty.
        for (int i = 0; i < 5; ++i) {
            args[5 - i].vt = VT_VARIANT | VT_BYREF;
            args[5 - i].pvarVal = byref[i];
        }
        args[0].vt = VT_BOOL | VT_BYREF;
        args[0].pboolVal = &cancel;
        Fire(DISPID_BEFORENAVIGATE2, args, 7);
        ::VariantClear(&vUrl);
        return cancel != VARIANT_FALSE;
    }
    void FireNavigateError(const std::wstring& url)
    {
        VARIANT vUrl, vFrame, vStatus;
        ::VariantInit(&vFrame);
        vUrl.vt = VT_BSTR;
        vUrl.bstrVal = ::SysAllocString(url.c_str());
        vStatus.vt = VT_I4;
        vStatus.lVal = kStatusNotFound;
        // The event's declaration ends with a cancel flag, so sinks are given one; its value is
        // not read afterwards.
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANTARG args[5];
        args[4].vt = VT_DISPATCH;
        args[4].pdispVal = static_cast<IWebBrowser2*>(this);
        args[3].vt = VT_VARIANT | VT_BYREF;
        args[3].pvarVal = &vUrl;
        args[2].vt = VT_VARIANT | VT_BYREF;
        args[2].pvarVal = &vFrame;
        args[1].vt = VT_VARIANT | VT_BYREF;
        args[1].pvarVal = &vStatus;
        args[0].vt = VT_BOOL | VT_BYREF;
        args[0].pboolVal = &cancel;
        Fire(DISPID_NAVIGATEERROR, args, 5);
        ::VariantClear(&vUrl);
    }

    void RunNextNavigation()
    {
        if (m_pending.empty()) return;
        const std::wstring url = m_pending.front();
        m_pending.erase(m_pending.begin());
        // A cancelled navigation ends here, with the location and the loaded page as they were and
        // no further event.
        if (FireBeforeNavigate(url)) return;
        // A registered page wins over a file, and a file over the blank page. The blank one has no
        // text, so Paint shows its address. When none applies, sinks get NavigateError in place of
        // the completion events.
        std::shared_ptr<CPageDouble> page = FindPage(url);
        if (!page) page = PageFromFile(url);
        if (!page && g_bServeEveryAddress) page = std::make_shared<CPageDouble>();
        if (!page) {
            FireNavigateError(url);
            return;
        }
        m_location = url;
        if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
        // The new page stays in a local until the events have fired, so a paint or a key message
        // handled inside a sink still works on the previous page.
        auto loaded = std::make_unique<CLoadedPage>(this, url, page, nullptr);
        IDispatch* pSelf = static_cast<IWebBrowser2*>(this);
        FireUrlEvent(DISPID_NAVIGATECOMPLETE2, pSelf, url);
        for (const std::wstring& frameUrl : page->m_frames) {
            // The reference from new makes 1 and CLoadedPage adds another. The Release at the end
            // of the loop drops the first, and the loaded page keeps the frame alive.
            CStandInFrame* pFrame = new (std::nothrow) CStandInFrame();
            if (!pFrame) break;
            std::shared_ptr<CPageDouble> framePage = FindPage(frameUrl);
            // An unregistered frame address becomes a blank page: frames do not look for files and
            // cause no error event.
            if (!framePage) framePage = std::make_shared<CPageDouble>();
            loaded->m_frames.push_back(std::make_unique<CLoadedPage>(this, frameUrl, framePage, pFrame));
            FireUrlEvent(DISPID_NAVIGATECOMPLETE2, pFrame, frameUrl);
            FireUrlEvent(DISPID_DOCUMENTCOMPLETE, pFrame, frameUrl);
            pFrame->Release();
        }
        // Sent after every frame has completed, so a sink that waits for the event naming the
        // browser itself knows that the whole page is there.
        FireUrlEvent(DISPID_DOCUMENTCOMPLETE, pSelf, url);
        m_pLoaded = std::move(loaded);
        // A newer navigation asked for meanwhile replaces the page before its script runs.
        if (m_pending.empty() && page->m_onLoaded) {
            // Scripts run last, the top page's first and then the frames' in order, when m_pLoaded
            // is set and the sinks have seen the page complete.
            CLoadedPage* pPage = m_pLoaded.get();
            page->m_onLoaded(*pPage);
            for (auto& frame : pPage->m_frames)
                if (frame->m_page->m_onLoaded) frame->m_page->m_onLoaded(*frame);
        }
    }

    HWND m_hWnd = nullptr;
    IOleClientSite* m_pSite = nullptr;
    IDispatch* m_pDocument = nullptr;
    // Addresses asked for but not yet started, oldest first.
    std::vector<std::wstring> m_pending;
    std::wstring m_location;
    std::unique_ptr<CLoadedPage> m_pLoaded;
    VARIANT_BOOL m_silent = VARIANT_FALSE;
    VARIANT_BOOL m_resizable = VARIANT_FALSE;
    outside::CSinkPoint m_point;
};

HRESULT CLoadedPage::CallExternal(const std::wstring& method, const std::vector<std::wstring>& args, VARIANT* pResult)
{
    // The way to the program is client site, then IDocHostUIHandler, then GetExternal, the object
    // that a page knows as window.external. A failure at any step is returned to the page's
    // script, and without a site the result is E_FAIL.
    IOleClientSite* pSite = m_pBrowser->Site();
    if (!pSite) return E_FAIL;
    IDocHostUIHandler* pHandler = nullptr;
    HRESULT hr = pSite->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&pHandler));
    if (FAILED(hr)) return hr;
    IDispatch* pExternal = nullptr;
    hr = pHandler->GetExternal(&pExternal);
    // Released before hr is checked, so the error path does not leak the handler.
    pHandler->Release();
    if (FAILED(hr)) return hr;
    if (!pExternal) return E_FAIL;
    LPOLESTR name = const_cast<LPOLESTR>(method.c_str());
    DISPID dispid = DISPID_UNKNOWN;
    hr = pExternal->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid);
    if (SUCCEEDED(hr)) {
        std::vector<VARIANTARG> argv(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            // Arguments go in last first. For "adjustcontainer", "320:180" the size is 2: i = 0
            // fills slot 1 and i = 1 fills slot 0.
            VARIANTARG& a = argv[args.size() - 1 - i];
            a.vt = VT_BSTR;
            a.bstrVal = ::SysAllocString(args[i].c_str());
        }
        DISPPARAMS params = {argv.empty() ? nullptr : argv.data(), nullptr, static_cast<UINT>(argv.size()), 0};
        hr = pExternal->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, pResult, nullptr,
                               nullptr);
        // Frees the strings allocated above, whether or not the call succeeded.
        for (auto& a : argv) ::VariantClear(&a);
    }
    pExternal->Release();
    return hr;
}

BOOL CLoadedPage::OpenNewWindow(const std::wstring& url)
{
    // The page passes its own address as the context, so a link in a frame is reported with the
    // frame's address, not the top page's.
    return m_pBrowser->FireNewWindow(m_url, url);
}

namespace {

// There is one static factory, which is not destroyed by Release. The fixed results of AddRef and
// Release stand for a count that does not reach zero, and QueryInterface therefore counts nothing.
class CBrowserFactory : public IClassFactory {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!::InlineIsEqualGUID(riid, IID_IUnknown) && !::InlineIsEqualGUID(riid, IID_IClassFactory))
            return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(CreateInstance)(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (pOuter) return CLASS_E_NOAGGREGATION;
        CStandInBrowser* p = new (std::nothrow) CStandInBrowser();
        if (!p) return E_OUTOFMEMORY;
        // The new object starts with one reference and QueryInterface adds the caller's. Releasing
        // the first leaves the caller as sole owner, or destroys the object when the interface was
        // refused.
        const HRESULT hr = p->QueryInterface(riid, ppv);
        p->Release();
        return hr;
    }
    STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

CBrowserFactory g_factory;

}  // namespace

void RegisterPage(const std::wstring& url, std::shared_ptr<CPageDouble> page)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Registering an address again replaces its page for later navigations; a browser that has
    // already loaded the old one keeps it through its own pointer.
    g_pages[url] = std::move(page);
}

// Pages and navigation log go together; the two serving settings and the site folder stay as they
// are.
void ClearPages()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_pages.clear();
    g_navigations.clear();
}

std::vector<std::wstring> Navigations()
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Returns a copy, so the caller can go through it while further navigations are recorded.
    return g_navigations;
}

void ServeEveryAddress(bool bServe)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_bServeEveryAddress = bServe;
}

void ServePageFiles(bool bServe, const std::wstring& siteFolder)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_bServeFiles = bServe;
    g_siteFolder = siteFolder;
}

// Returns the file for an address, or an empty string when the address has no usable form,
// contains a parent step or names no existing file. An empty siteFolder turns web addresses off
// but leaves full paths and file addresses working.
std::wstring PageFileFor(const std::wstring& url, const std::wstring& siteFolder)
{
    std::wstring path;
    const size_t colon = url.find(L':');
    const std::wstring scheme = colon == std::wstring::npos ? std::wstring() : url.substr(0, colon);
    // A single letter before the colon is a drive, as in C:\pages\a.htm, not a scheme.
    if (scheme.size() == 1 || ::PathIsUNCW(url.c_str())) {  // a full path
        path = url;
    } else if (_wcsicmp(scheme.c_str(), L"file") == 0) {
        wchar_t szPath[MAX_PATH * 2] = {};
        DWORD cch = ARRAYSIZE(szPath);
        if (FAILED(::PathCreateFromUrlW(url.c_str(), szPath, &cch, 0))) return std::wstring();
        path = szPath;
    } else if ((_wcsicmp(scheme.c_str(), L"http") == 0 || _wcsicmp(scheme.c_str(), L"https") == 0) &&
               !siteFolder.empty() && url.compare(colon + 1, 2, L"//") == 0) {
        // Skips the colon and both slashes. Take the rest "host:8080/help/?a=1": the query is cut,
        // the port is dropped from the host, and "/help/" gains index.html. The result is
        // host\help\index.html under the site folder.
        std::wstring rest = url.substr(colon + 3);
        rest = rest.substr(0, rest.find_first_of(L"?#"));
        const size_t slash = rest.find(L'/');
        std::wstring host = rest.substr(0, slash);
        host = host.substr(0, host.find(L':'));
        std::wstring local = slash == std::wstring::npos ? L"/" : rest.substr(slash);
        if (local.back() == L'/') local += L"index.html";
        // A backslash would add a folder step through the host name, and an @ means user
        // information stands before the host; neither can name a site's folder, so there is no
        // page.
        if (host.empty() || host.find_first_of(L"\\@") != std::wstring::npos) return std::wstring();
        for (wchar_t& c : local)
            if (c == L'/') c = L'\\';
        path = siteFolder;
        if (path.back() != L'\\') path += L'\\';
        path += host + local;
    } else {
        return std::wstring();
    }
    // A page never reaches outside its folder.
    std::wstring steps = L"\\" + path + L"\\";
    // The added backslashes at both ends let one search find a ".." step at the start, middle or
    // end, while a name such as a..b passes. Slashes are turned first, because Windows accepts
    // both kinds in a path.
    for (wchar_t& c : steps)
        if (c == L'/') c = L'\\';
    if (steps.find(L"\\..\\") != std::wstring::npos) return std::wstring();
    return FileExists(path) ? path : std::wstring();
}

HRESULT GetStandInClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!::InlineIsEqualGUID(rclsid, CLSID_WebBrowser)) return CLASS_E_CLASSNOTAVAILABLE;
    // The same factory serves both ways in: this call, used by the in-process server, and the
    // registration below.
    return g_factory.QueryInterface(riid, ppv);
}

HRESULT RegisterStandInBrowser(DWORD* pdwCookie)
{
    // From here until the cookie is revoked, COM in this process creates the browser class from
    // this factory, any number of times. COM must be initialised first, and the caller must keep
    // the cookie for RevokeStandInBrowser.
    return ::CoRegisterClassObject(CLSID_WebBrowser, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, pdwCookie);
}

void RevokeStandInBrowser(DWORD dwCookie)
{
    ::CoRevokeClassObject(dwCookie);
}

}  // namespace webstandin
