// The sync-folder entry's own class. The system's folder-shortcut class serves the entry in
// Explorer; this object exists only for a client that asks the module for the class directly. It
// stands for the sync folder (or a folder below it) and hands every request to that folder's real
// shell folder, wrapping the sub-folders it binds to in the same way.
#pragma once

#include "resource.h"
#include "shellextguids.h"

#include <atlbase.h>
#include <atlcom.h>
#include <atlstr.h>

#include <shlobj.h>

class ATL_NO_VTABLE CShellFolderImpl : public CComObjectRootEx<CComSingleThreadModel>,
                                       public CComCoClass<CShellFolderImpl, &CLSID_ShellFolderImpl>,
                                       public IShellFolder2,
                                       public IPersistFolder,
                                       public IShellIconOverlay,
                                       public IQueryInfo {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_SHELLFOLDERIMPL)

    BEGIN_COM_MAP(CShellFolderImpl)
    COM_INTERFACE_ENTRY(IShellFolder2)
    COM_INTERFACE_ENTRY_IID(IID_IShellFolder, IShellFolder2)
    COM_INTERFACE_ENTRY(IPersistFolder)
    COM_INTERFACE_ENTRY_IID(IID_IPersist, IPersistFolder)
    COM_INTERFACE_ENTRY(IShellIconOverlay)
    COM_INTERFACE_ENTRY(IQueryInfo)
    END_COM_MAP()

    CShellFolderImpl() {}
    virtual ~CShellFolderImpl() {}

    // Binds the object to a folder. E_INVALIDARG for a path that is not a folder or has
    // MAX_PATH (260) characters or more; otherwise the shell's result for that folder.
    HRESULT Init(LPCWSTR pwszFolderPath);

    // IShellFolder
    STDMETHOD(ParseDisplayName)(HWND hwnd, IBindCtx* pbc, LPWSTR pszDisplayName, ULONG* pchEaten,
                                PIDLIST_RELATIVE* ppidl, ULONG* pdwAttributes) override;
    STDMETHOD(EnumObjects)(HWND hwnd, SHCONTF grfFlags, IEnumIDList** ppenumIDList) override;
    STDMETHOD(BindToObject)(PCUIDLIST_RELATIVE pidl, IBindCtx* pbc, REFIID riid, void** ppv) override;
    STDMETHOD(BindToStorage)(PCUIDLIST_RELATIVE pidl, IBindCtx* pbc, REFIID riid, void** ppv) override;
    STDMETHOD(CompareIDs)(LPARAM lParam, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2) override;
    STDMETHOD(CreateViewObject)(HWND hwndOwner, REFIID riid, void** ppv) override;
    STDMETHOD(GetAttributesOf)(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, SFGAOF* rgfInOut) override;
    STDMETHOD(GetUIObjectOf)(HWND hwndOwner, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, REFIID riid, UINT* rgfReserved,
                             void** ppv) override;
    STDMETHOD(GetDisplayNameOf)(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET* pName) override;
    STDMETHOD(SetNameOf)(HWND hwnd, PCUITEMID_CHILD pidl, LPCWSTR pszName, SHGDNF uFlags,
                         PITEMID_CHILD* ppidlOut) override;
    // IShellFolder2
    STDMETHOD(GetDefaultSearchGUID)(GUID* pguid) override;
    STDMETHOD(EnumSearches)(IEnumExtraSearch** ppenum) override;
    STDMETHOD(GetDefaultColumn)(DWORD dwRes, ULONG* pSort, ULONG* pDisplay) override;
    STDMETHOD(GetDefaultColumnState)(UINT iColumn, SHCOLSTATEF* pcsFlags) override;
    STDMETHOD(GetDetailsEx)(PCUITEMID_CHILD pidl, const SHCOLUMNID* pscid, VARIANT* pv) override;
    STDMETHOD(GetDetailsOf)(PCUITEMID_CHILD pidl, UINT iColumn, SHELLDETAILS* psd) override;
    STDMETHOD(MapColumnToSCID)(UINT iColumn, SHCOLUMNID* pscid) override;
    // IPersist, IPersistFolder: Initialize binds to the "SyncRoot" folder (E_FAIL when unset).
    STDMETHOD(GetClassID)(CLSID* pClassID) override;
    STDMETHOD(Initialize)(PCIDLIST_ABSOLUTE pidl) override;
    // IShellIconOverlay: the inner folder's badges; S_FALSE when it has none.
    STDMETHOD(GetOverlayIndex)(PCUITEMID_CHILD pidl, int* pIndex) override;
    STDMETHOD(GetOverlayIconIndex)(PCUITEMID_CHILD pidl, int* pIconIndex) override;
    // IQueryInfo
    STDMETHOD(GetInfoTip)(DWORD dwFlags, WCHAR** ppwszTip) override;
    STDMETHOD(GetInfoFlags)(DWORD* pdwFlags) override;

private:
    CComPtr<IShellIconOverlay> InnerOverlay();

    CString m_strFolderPath;  // with a trailing backslash
    CComPtr<IShellFolder2> m_pDefShellFolder2;
};
