// Fakes of the shell's window collection and of Explorer's browser objects for the Explorer
// window watcher. A fake Explorer browses a real folder: its folder object is the shell's own
// for that folder, and its selection is a real item list of names in it. The objects belong to
// the test (reference counts are kept but never free them).
#pragma once

#include <atlbase.h>
#include <atlstr.h>

#include <exdisp.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

// The stubs keep the interfaces' parameter names, which they do not use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STUB(ret, sig) \
    ret STDMETHODCALLTYPE sig override { return E_NOTIMPL; }

namespace fakeshell {

// A child item list of a real folder enumerated one by one; the items are copies.
class FakeEnum final : public IEnumIDList {
public:
    // Takes over the item lists: the destructor frees them, so the caller must not free or reuse
    // them.
    explicit FakeEnum(std::vector<PITEMID_CHILD> items) : m_items(std::move(items)) {}
    ~FakeEnum()
    {
        // These are the enumerator's own copies. What Next handed out are clones, which stay valid
        // after the enumerator is gone.
        for (PITEMID_CHILD pidl : m_items)
            ::CoTaskMemFree(pidl);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // Compares with the two interfaces the object has. IEnumIDList derives from IUnknown in a
        // single line, so one pointer serves both.
        if (riid == IID_IUnknown || riid == IID_IEnumIDList) {
            *ppv = static_cast<IEnumIDList*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_ref; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because m_ref is gone once the object has deleted
        // itself. Unlike the other fakes here, this one is made with new for each Items call and
        // frees itself.
        const ULONG n = --m_ref;
        if (n == 0)
            delete this;
        return n;
    }
    // Hands out one item per call and moves on. With two items, the first two calls return S_OK
    // and the third returns S_FALSE with a fetched count of 0. A request for more than one item is
    // answered like the end of the list, so callers have to ask for them singly.
    HRESULT STDMETHODCALLTYPE Next(ULONG celt, PITEMID_CHILD* rgelt, ULONG* pceltFetched) override
    {
        if (celt != 1 || m_next >= m_items.size()) {
            if (pceltFetched)
                *pceltFetched = 0;
            return S_FALSE;
        }
        // The caller gets a clone and has to free it. Giving out the stored pointer would free the
        // same item twice, once by the caller and once by the destructor.
        rgelt[0] = static_cast<PITEMID_CHILD>(::ILClone(m_items[m_next++]));
        if (pceltFetched)
            *pceltFetched = 1;
        return S_OK;
    }
    // Reset and Clone are stubs as well, so an enumerator can be read through once. A second pass
    // needs a new Items call.
    STUB(HRESULT, Skip(ULONG celt))
    STUB(HRESULT, Reset())
    STUB(HRESULT, Clone(IEnumIDList** ppenum))

private:
    // Starts at the creator's reference. Items passes that reference on to its caller without
    // another AddRef, so the caller's single Release frees the object.
    ULONG m_ref = 1;
    std::vector<PITEMID_CHILD> m_items;
    // Index of the item the next call returns. It only grows, and at m_items.size() the list is
    // used up.
    size_t m_next = 0;
};

// One Explorer window: its browser, top-level browser, active view and folder view in one object.
class FakeExplorer : public IWebBrowser2, public IServiceProvider, public IShellBrowser, public IShellView,
                     public IFolderView {
public:
    // Reported both as the browser's window through get_HWND and as the window of the shell
    // browser and the view through GetWindow.
    HWND hWnd = nullptr;
    // Parsed anew on each GetFolder and Items call, so a test can send the window to another
    // folder just by changing the string.
    std::wstring folder;              // the real folder it shows
    // Plain names, without a path. A name the folder cannot parse is left out of the enumeration
    // without an error.
    std::vector<std::wstring> selection;  // names in the folder
    bool failSelection = false;       // Items fails

    // The object has several base interfaces, each with its own vtable pointer, so every branch
    // must cast to the interface asked for. Handing out a pointer cast to another base would make
    // the caller call through the wrong table.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // IWebBrowser2 derives from IWebBrowserApp, IWebBrowser and IDispatch, so one pointer
        // answers them all. IUnknown is also answered with this pointer, whichever interface the
        // question came through, because COM compares IUnknown pointers to tell whether two
        // interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2 || riid == IID_IWebBrowserApp ||
            riid == IID_IWebBrowser)
            *ppv = static_cast<IWebBrowser2*>(this);
        else if (riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else if (riid == IID_IShellBrowser)
            *ppv = static_cast<IShellBrowser*>(this);
        else if (riid == IID_IShellView)
            *ppv = static_cast<IShellView*>(this);
        else if (riid == IID_IFolderView)
            *ppv = static_cast<IFolderView*>(this);
        // Still null when no branch matched. The count is raised only after this check, so a
        // refused query costs no reference.
        if (*ppv == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_ref; }
    // Counts down but never deletes, because the test owns the object. It therefore has to outlive
    // every COM pointer the watcher holds on it, or a late Release would touch a dead object.
    ULONG STDMETHODCALLTYPE Release() override { return --m_ref; }

    // SHANDLE_PTR is as wide as a pointer, so the window handle passes through whole in a 64-bit
    // build too.
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* pHWND) override
    {
        *pHWND = reinterpret_cast<SHANDLE_PTR>(hWnd);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID guidService, REFIID riid, void** ppv) override
    {
        // Gives out interfaces for the top-level browser service alone, which is the usual way
        // from an IWebBrowser2 to its IShellBrowser. For another service id the answer is
        // E_NOINTERFACE, even if the object has the interface asked for.
        if (guidService != SID_STopLevelBrowser) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // QueryInterface sets the pointer and takes the reference, so nothing more is counted
        // here.
        return QueryInterface(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE QueryActiveShellView(IShellView** ppshv) override
    {
        *ppshv = static_cast<IShellView*>(this);
        // The view is this same object. The caller releases the pointer it gets, so the reference
        // is taken here.
        AddRef();
        return S_OK;
    }
    // IShellBrowser and IShellView both inherit this method from IOleWindow. The one override
    // serves both, so browser and view report the same window.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override
    {
        *phwnd = hWnd;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFolder(REFIID riid, void** ppv) override
    {
        // A local reference that ends with the method. The caller's reference comes from the
        // QueryInterface at the end, which also decides whether the folder object has the
        // interface asked for.
        CComPtr<IShellFolder> spFolder;
        HRESULT hr = BindFolder(&spFolder);
        if (FAILED(hr))
            return hr;
        return spFolder->QueryInterface(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE Items(UINT uFlags, REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // Answers one kind of request, the selection as an IEnumIDList. Asking for all items or
        // for a data object fails just as failSelection does.
        if (failSelection || uFlags != SVGIO_SELECTION || riid != IID_IEnumIDList)
            return E_FAIL;
        CComPtr<IShellFolder> spFolder;
        HRESULT hr = BindFolder(&spFolder);
        if (FAILED(hr))
            return hr;
        // Each name is parsed by the real folder into an item list, and the vector is then moved
        // into the enumerator, which frees the items.
        std::vector<PITEMID_CHILD> items;
        for (const std::wstring& name : selection) {
            PIDLIST_RELATIVE pidl = nullptr;
            // The parse is relative to the folder, so a plain name gives a single item and the
            // cast to a child item below holds. A name with a backslash could give a longer list,
            // which is no child item. The const_cast is needed because the method takes a
            // non-const string.
            if (SUCCEEDED(spFolder->ParseDisplayName(nullptr, nullptr, const_cast<LPWSTR>(name.c_str()), nullptr,
                                                     &pidl, nullptr)))
                items.push_back(reinterpret_cast<PITEMID_CHILD>(pidl));
        }
        *ppv = static_cast<IEnumIDList*>(new FakeEnum(std::move(items)));
        // An empty selection is a success too: the caller gets an enumerator whose first Next
        // returns S_FALSE.
        return S_OK;
    }

    // The methods from here on return E_NOTIMPL and leave their output parameters untouched. If
    // the watcher comes to need one of them, it has to be taken out of this list and written
    // above. SelectItem stands here twice because IShellView and IFolderView each have one, with
    // different parameters.
    STUB(HRESULT, GetTypeInfoCount(UINT* pctinfo))
    STUB(HRESULT, GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo))
    STUB(HRESULT, GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId))
    STUB(HRESULT, Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr))
    STUB(HRESULT, GoBack())
    STUB(HRESULT, GoForward())
    STUB(HRESULT, GoHome())
    STUB(HRESULT, GoSearch())
    STUB(HRESULT, Navigate(BSTR URL, VARIANT *Flags, VARIANT *TargetFrameName, VARIANT *PostData, VARIANT *Headers))
    STUB(HRESULT, Refresh())
    STUB(HRESULT, Refresh2(VARIANT *Level))
    STUB(HRESULT, Stop())
    STUB(HRESULT, get_Application(IDispatch **ppDisp))
    STUB(HRESULT, get_Parent(IDispatch **ppDisp))
    STUB(HRESULT, get_Container(IDispatch **ppDisp))
    STUB(HRESULT, get_Document(IDispatch **ppDisp))
    STUB(HRESULT, get_TopLevelContainer(VARIANT_BOOL *pBool))
    STUB(HRESULT, get_Type(BSTR *Type))
    STUB(HRESULT, get_Left(LONG *pl))
    STUB(HRESULT, put_Left(LONG Left))
    STUB(HRESULT, get_Top(LONG *pl))
    STUB(HRESULT, put_Top(LONG Top))
    STUB(HRESULT, get_Width(LONG *pl))
    STUB(HRESULT, put_Width(LONG Width))
    STUB(HRESULT, get_Height(LONG *pl))
    STUB(HRESULT, put_Height(LONG Height))
    STUB(HRESULT, get_LocationName(BSTR *LocationName))
    STUB(HRESULT, get_LocationURL(BSTR *LocationURL))
    STUB(HRESULT, get_Busy(VARIANT_BOOL *pBool))
    STUB(HRESULT, Quit())
    STUB(HRESULT, ClientToWindow(int *pcx, int *pcy))
    STUB(HRESULT, PutProperty(BSTR Property, VARIANT vtValue))
    STUB(HRESULT, GetProperty(BSTR Property, VARIANT *pvtValue))
    STUB(HRESULT, get_Name(BSTR *Name))
    STUB(HRESULT, get_FullName(BSTR *FullName))
    STUB(HRESULT, get_Path(BSTR *Path))
    STUB(HRESULT, get_Visible(VARIANT_BOOL *pBool))
    STUB(HRESULT, put_Visible(VARIANT_BOOL Value))
    STUB(HRESULT, get_StatusBar(VARIANT_BOOL *pBool))
    STUB(HRESULT, put_StatusBar(VARIANT_BOOL Value))
    STUB(HRESULT, get_StatusText(BSTR *StatusText))
    STUB(HRESULT, put_StatusText(BSTR StatusText))
    STUB(HRESULT, get_ToolBar(int *Value))
    STUB(HRESULT, put_ToolBar(int Value))
    STUB(HRESULT, get_MenuBar(VARIANT_BOOL *Value))
    STUB(HRESULT, put_MenuBar(VARIANT_BOOL Value))
    STUB(HRESULT, get_FullScreen(VARIANT_BOOL *pbFullScreen))
    STUB(HRESULT, put_FullScreen(VARIANT_BOOL bFullScreen))
    STUB(HRESULT, Navigate2(VARIANT *URL, VARIANT *Flags, VARIANT *TargetFrameName, VARIANT *PostData, VARIANT *Headers))
    STUB(HRESULT, QueryStatusWB(OLECMDID cmdID, OLECMDF *pcmdf))
    STUB(HRESULT, ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT *pvaIn, VARIANT *pvaOut))
    STUB(HRESULT, ShowBrowserBar(VARIANT *pvaClsid, VARIANT *pvarShow, VARIANT *pvarSize))
    STUB(HRESULT, get_ReadyState(READYSTATE *plReadyState))
    STUB(HRESULT, get_Offline(VARIANT_BOOL *pbOffline))
    STUB(HRESULT, put_Offline(VARIANT_BOOL bOffline))
    STUB(HRESULT, get_Silent(VARIANT_BOOL *pbSilent))
    STUB(HRESULT, put_Silent(VARIANT_BOOL bSilent))
    STUB(HRESULT, get_RegisterAsBrowser(VARIANT_BOOL *pbRegister))
    STUB(HRESULT, put_RegisterAsBrowser(VARIANT_BOOL bRegister))
    STUB(HRESULT, get_RegisterAsDropTarget(VARIANT_BOOL *pbRegister))
    STUB(HRESULT, put_RegisterAsDropTarget(VARIANT_BOOL bRegister))
    STUB(HRESULT, get_TheaterMode(VARIANT_BOOL *pbRegister))
    STUB(HRESULT, put_TheaterMode(VARIANT_BOOL bRegister))
    STUB(HRESULT, get_AddressBar(VARIANT_BOOL *Value))
    STUB(HRESULT, put_AddressBar(VARIANT_BOOL Value))
    STUB(HRESULT, get_Resizable(VARIANT_BOOL *Value))
    STUB(HRESULT, put_Resizable(VARIANT_BOOL Value))
    STUB(HRESULT, ContextSensitiveHelp(WINBOOL fEnterMode))
    STUB(HRESULT, InsertMenusSB(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths))
    STUB(HRESULT, SetMenuSB(HMENU hmenuShared, HOLEMENU holemenuRes, HWND hwndActiveObject))
    STUB(HRESULT, RemoveMenusSB(HMENU hmenuShared))
    STUB(HRESULT, SetStatusTextSB(LPCWSTR pszStatusText))
    STUB(HRESULT, EnableModelessSB(WINBOOL fEnable))
    STUB(HRESULT, TranslateAcceleratorSB(MSG *pmsg, WORD wID))
    STUB(HRESULT, BrowseObject(PCUIDLIST_RELATIVE pidl, UINT wFlags))
    STUB(HRESULT, GetViewStateStream(DWORD grfMode, IStream **ppStrm))
    STUB(HRESULT, GetControlWindow(UINT id, HWND *phwnd))
    STUB(HRESULT, SendControlMsg(UINT id, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT *pret))
    STUB(HRESULT, OnViewWindowActive(IShellView *pshv))
    STUB(HRESULT, SetToolbarItems(LPTBBUTTONSB lpButtons, UINT nButtons, UINT uFlags))
    STUB(HRESULT, TranslateAccelerator(MSG *pmsg))
    STUB(HRESULT, EnableModeless(WINBOOL fEnable))
    STUB(HRESULT, UIActivate(UINT uState))
    STUB(HRESULT, CreateViewWindow(IShellView *psvPrevious, LPCFOLDERSETTINGS pfs, IShellBrowser *psb, RECT *prcView, HWND *phWnd))
    STUB(HRESULT, DestroyViewWindow())
    STUB(HRESULT, GetCurrentInfo(LPFOLDERSETTINGS pfs))
    STUB(HRESULT, AddPropertySheetPages(DWORD dwReserved, LPFNSVADDPROPSHEETPAGE pfn, LPARAM lparam))
    STUB(HRESULT, SaveViewState())
    STUB(HRESULT, SelectItem(PCUITEMID_CHILD pidlItem, SVSIF uFlags))
    STUB(HRESULT, GetItemObject(UINT uItem, REFIID riid, void **ppv))
    STUB(HRESULT, GetCurrentViewMode(UINT *pViewMode))
    STUB(HRESULT, SetCurrentViewMode(UINT ViewMode))
    STUB(HRESULT, Item(int iItemIndex, PITEMID_CHILD *ppidl))
    STUB(HRESULT, ItemCount(UINT uFlags, int *pcItems))
    STUB(HRESULT, GetSelectionMarkedItem(int *piItem))
    STUB(HRESULT, GetFocusedItem(int *piItem))
    STUB(HRESULT, GetItemPosition(PCUITEMID_CHILD pidl, POINT *ppt))
    STUB(HRESULT, GetSpacing(POINT *ppt))
    STUB(HRESULT, GetDefaultSpacing(POINT *ppt))
    STUB(HRESULT, GetAutoArrange())
    STUB(HRESULT, SelectItem(int iItem, DWORD dwFlags))
    STUB(HRESULT, SelectAndPositionItems(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, POINT *apt, DWORD dwFlags))

private:
    // Goes from the path to a folder object in two steps, path to absolute item list and item list
    // to IShellFolder. On success the caller owns one reference to the folder.
    HRESULT BindFolder(IShellFolder** ppFolder)
    {
        PIDLIST_ABSOLUTE pidl = nullptr;
        // A folder that does not exist fails here, and the error goes out through GetFolder or
        // Items unchanged.
        HRESULT hr = ::SHParseDisplayName(folder.c_str(), nullptr, &pidl, 0, nullptr);
        if (FAILED(hr))
            return hr;
        // An absolute item list is relative to the desktop, the root of the shell's namespace, so
        // the binding has to start from the desktop folder. The item list is freed whether or not
        // the binding works.
        CComPtr<IShellFolder> spDesktop;
        hr = ::SHGetDesktopFolder(&spDesktop);
        if (SUCCEEDED(hr))
            hr = spDesktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(ppFolder));
        ::CoTaskMemFree(pidl);
        return hr;
    }
    ULONG m_ref = 1;
};

// The collection: the windows in the list, in order.
class FakeShellWindows : public IShellWindows {
public:
    // The pointers are borrowed: the test keeps the windows alive while they are listed. Their
    // place in the vector is the index that Item takes, and the test may change the vector between
    // calls.
    std::vector<FakeExplorer*> windows;
    // No method of this class changes it; whoever hands the collection out has to count.
    int created = 0;  // how many times the watcher made it

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IShellWindows) {
            *ppv = static_cast<IShellWindows*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count is public and starts at 0, not at 1 as in FakeExplorer, so it is the number of
    // references held from outside.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Back at 0 when the references are all given up. One Release too many wraps the unsigned
    // count to 4294967295, which a test can see.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // Takes the size at the time of the call, so the count can differ from one call to the next if
    // the test changes the list in between.
    HRESULT STDMETHODCALLTYPE get_Count(LONG* Count) override
    {
        *Count = static_cast<LONG>(windows.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(VARIANT index, IDispatch** Folder) override
    {
        *Folder = nullptr;
        // Takes a VT_I4 index within the list. With two windows, 0 and 1 give a window, while 2,
        // -1 or another variant type gives S_FALSE and a null pointer. S_FALSE passes SUCCEEDED,
        // so a caller has to look at the pointer as well.
        if (index.vt != VT_I4 || index.lVal < 0 || index.lVal >= static_cast<LONG>(windows.size()))
            return S_FALSE;
        *Folder = static_cast<IWebBrowser2*>(windows[index.lVal]);
        (*Folder)->AddRef();
        // The caller gets a counted IDispatch pointer and reaches the browser interfaces from it
        // through QueryInterface.
        return S_OK;
    }
    // _NewEnum is among these stubs, so the windows can be walked by get_Count and Item but not by
    // an enumerator.
    STUB(HRESULT, GetTypeInfoCount(UINT* pctinfo))
    STUB(HRESULT, GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo))
    STUB(HRESULT, GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId))
    STUB(HRESULT, Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr))
    STUB(HRESULT, _NewEnum(IUnknown **ppunk))
    STUB(HRESULT, Register(IDispatch *pid, LONG hWnd, int swClass, LONG *plCookie))
    STUB(HRESULT, RegisterPending(LONG lThreadId, VARIANT *pvarloc, VARIANT *pvarlocRoot, int swClass, LONG *plCookie))
    STUB(HRESULT, Revoke(LONG lCookie))
    STUB(HRESULT, OnNavigate(LONG lCookie, VARIANT *pvarLoc))
    STUB(HRESULT, OnActivated(LONG lCookie, VARIANT_BOOL fActive))
    STUB(HRESULT, FindWindowSW(VARIANT *pvarLoc, VARIANT *pvarLocRoot, int swClass, LONG *phwnd, int swfwOptions, IDispatch **ppdispOut))
    STUB(HRESULT, OnCreated(LONG lCookie, IUnknown *punk))
    STUB(HRESULT, ProcessAttachDetach(VARIANT_BOOL fAttach))

    ULONG refs = 0;
};

}  // namespace fakeshell

#undef STUB
#pragma GCC diagnostic pop
