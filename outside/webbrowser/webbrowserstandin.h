// Development stand-in of the WebBrowser control (not product): Wine has no HTML engine, so tests
// register this class for the browser's class id in their own process (RegisterStandInBrowser)
// and the program's dialogs create it as they would create the real control.
//
// It answers what the program uses of IWebBrowser2 (Navigate, get_Document, Silent, Resizable,
// LocationURL), fires DWebBrowserEvents2 (BeforeNavigate2, NavigateComplete2, DocumentComplete,
// NavigateError, NewWindow3) after Navigate has returned, as the real control does, and gives each
// page a document (IHTMLDocument2: get_URL, get_Script).
//
// Pages are page doubles registered by address. A page has script functions (what the program
// calls through the document's script object; every call is recorded), frames (addresses loaded
// as frames of the page, each with its own frame object in the events), and an action run once the
// page is complete, which may call window.external the way a page script does: the external
// object is asked of the host's IDocHostUIHandler::GetExternal, names are looked up with
// GetIDsOfNames and called with Invoke (arguments in reverse order). An address without a page
// fires NavigateError with the status INET_E_RESOURCE_NOT_FOUND.
//
// The control's window paints the page's text (pagetext.h) in its host window's font, or the
// page's address when the page has no text, so that a screenshot tells what it shows.
// scripts/run registers the stand-in's server DLL (webbrowserstandin.dll) in the Wine prefix's
// classes for the browser's class id; there the pages come from files (ServePageFiles).
#pragma once

#include "pagetext.h"

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace webstandin {

class CPageContext;

// What one address shows. Shared: a page registered once serves every navigation to it.
class CPageDouble {
public:
    using ScriptFunction = std::function<HRESULT(const std::vector<std::wstring>& args, VARIANT* pResult)>;

    // A page function the program may call; unknown names fail their name lookup.
    void AddFunction(const std::wstring& name, ScriptFunction fn = nullptr);
    // Addresses loaded as frames of this page, in order.
    void AddFrame(const std::wstring& url) { m_frames.push_back(url); }
    // Run once the page is complete (after DocumentComplete), with the page's context.
    void OnLoaded(std::function<void(CPageContext&)> fn) { m_onLoaded = std::move(fn); }
    // What the control's window shows of the page (none: its address).
    void SetText(PageText text) { m_text = std::move(text); }
    const PageText& Text() const { return m_text; }

    // The calls made on the page's script, as "name(a,b)", in order.
    std::vector<std::wstring> ScriptCalls() const { return m_calls; }
    // The messages the control was offered (WM_FORWARDMSG of its host), as message ids.
    std::vector<UINT> ForwardedMessages() const { return m_forwarded; }

private:
    friend class CStandInDocument;
    friend class CStandInBrowser;
    friend class CPageScript;
    std::map<std::wstring, ScriptFunction> m_functions;  // names compared as given
    std::vector<std::wstring> m_functionOrder;
    std::vector<std::wstring> m_frames;
    std::function<void(CPageContext&)> m_onLoaded;
    std::vector<std::wstring> m_calls;
    std::vector<UINT> m_forwarded;
    PageText m_text;  // what the control's window shows
};

// A loaded page (or frame) as its script sees the world.
class CPageContext {
public:
    virtual ~CPageContext() = default;
    // The page's address.
    virtual std::wstring Url() const = 0;
    // window.external.<method>(args...): the result of GetExternal, GetIDsOfNames or Invoke,
    // whichever failed first; the method's answer in *pResult when given.
    virtual HRESULT CallExternal(const std::wstring& method, const std::vector<std::wstring>& args,
                                 VARIANT* pResult = nullptr) = 0;
    // The page opens an address in a new window (a link with a target): NewWindow3. TRUE when the
    // host cancelled the new window.
    virtual BOOL OpenNewWindow(const std::wstring& url) = 0;
    // The frames' contexts, in the order of the page's frames.
    virtual CPageContext* Frame(size_t index) = 0;
};

// The pages of the process, by address (compared as given).
void RegisterPage(const std::wstring& url, std::shared_ptr<CPageDouble> page);
void ClearPages();

// Every navigation the stand-ins of the process were asked for, in order (their addresses).
std::vector<std::wstring> Navigations();

// With the flag, an address without a page is shown as an empty page instead of failing (the
// stand-in's server DLL sets it for scripts/run, where there are no page doubles).
void ServeEveryAddress(bool bServe);

// Pages from files, for an address without a page double: a file address (a full path or a file:
// address) shows that file; a web address (http or https) the file <siteFolder>\<host>\<path>,
// "index.html" where the path ends in "/" (no site folder: none). An address whose path climbs
// out ("..") or whose file is missing has no page. The page shows its text, and its literal calls
// on window.external are made once it is complete (pagetext.h).
void ServePageFiles(bool bServe, const std::wstring& siteFolder = std::wstring());
// The file that serves the address (empty: none), as ServePageFiles finds it.
std::wstring PageFileFor(const std::wstring& url, const std::wstring& siteFolder);

// The stand-in's class object, for the server DLL's DllGetClassObject.
HRESULT GetStandInClassObject(REFCLSID rclsid, REFIID riid, void** ppv);

// Registers the stand-in class object for CLSID_WebBrowser in this process (in-process use);
// Revoke undoes it.
HRESULT RegisterStandInBrowser(DWORD* pdwCookie);
void RevokeStandInBrowser(DWORD dwCookie);

// The status code of a navigation to an address without a page.
constexpr LONG kStatusNotFound = static_cast<LONG>(0x800C0005);

}  // namespace webstandin
