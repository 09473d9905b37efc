// The My Computer login entry "オンラインストレージ Tessaly": a folder without contents, shown while
// the user is not logged in (velta.exe adds and removes its key through the DLL's exports).
// Opening or expanding it starts velta.exe with "-Login" and gives Explorer nothing to show.
#pragma once

#include "resource.h"
#include "shellextguids.h"

#include <atlbase.h>
#include <atlcom.h>

#include <shlobj.h>

class ATL_NO_VTABLE CNameSpaceShellFolder : public CComObjectRootEx<CComSingleThreadModel>,
                                            public CComCoClass<CNameSpaceShellFolder, &CLSID_NameSpaceShellFolder>,
                                            public IShellFolder2,
                                            public IPersistFolder2,
                                            public IShellDetails {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_NAMESPACESHELLFOLDER)

    BEGIN_COM_MAP(CNameSpaceShellFolder)
    COM_INTERFACE_ENTRY(IShellFolder2)
    COM_INTERFACE_ENTRY_IID(IID_IShellFolder, IShellFolder2)
    COM_INTERFACE_ENTRY(IPersistFolder2)
    COM_INTERFACE_ENTRY_IID(IID_IPersistFolder, IPersistFolder2)
    COM_INTERFACE_ENTRY_IID(IID_IPersist, IPersistFolder2)
    COM_INTERFACE_ENTRY(IShellDetails)
    END_COM_MAP()

    CNameSpaceShellFolder();
    virtual ~CNameSpaceShellFolder();

    // IShellFolder
    STDMETHOD(ParseDisplayName)(HWND, IBindCtx*, LPWSTR, ULONG*, PIDLIST_RELATIVE*, ULONG*) override;
    STDMETHOD(EnumObjects)(HWND, SHCONTF, IEnumIDList** ppenumIDList) override;
    STDMETHOD(BindToObject)(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** ppv) override;
    STDMETHOD(BindToStorage)(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** ppv) override;
    STDMETHOD(CompareIDs)(LPARAM, PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE) override;
    STDMETHOD(CreateViewObject)(HWND, REFIID riid, void** ppv) override;
    STDMETHOD(GetAttributesOf)(UINT, PCUITEMID_CHILD_ARRAY, SFGAOF*) override;
    STDMETHOD(GetUIObjectOf)(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*, void** ppv) override;
    STDMETHOD(GetDisplayNameOf)(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET* pName) override;
    STDMETHOD(SetNameOf)(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD*) override;
    // IShellFolder2
    STDMETHOD(GetDefaultSearchGUID)(GUID*) override;
    STDMETHOD(EnumSearches)(IEnumExtraSearch** ppenum) override;
    STDMETHOD(GetDefaultColumn)(DWORD, ULONG* pSort, ULONG* pDisplay) override;
    STDMETHOD(GetDefaultColumnState)(UINT iColumn, SHCOLSTATEF* pcsFlags) override;
    STDMETHOD(GetDetailsEx)(PCUITEMID_CHILD, const SHCOLUMNID*, VARIANT*) override;
    STDMETHOD(GetDetailsOf)(PCUITEMID_CHILD, UINT, SHELLDETAILS*) override;
    STDMETHOD(MapColumnToSCID)(UINT, SHCOLUMNID*) override;
    // IPersist, IPersistFolder, IPersistFolder2
    STDMETHOD(GetClassID)(CLSID* pClassID) override;
    STDMETHOD(Initialize)(PCIDLIST_ABSOLUTE pidl) override;
    STDMETHOD(GetCurFolder)(PIDLIST_ABSOLUTE* ppidl) override;
    // IShellDetails (GetDetailsOf is shared with IShellFolder2's, which has the same signature)
    STDMETHOD(ColumnClick)(UINT) override;

private:
    PIDLIST_ABSOLUTE m_pidl;  // the folder's own item id list, from the shell allocator
};

// Starts velta.exe with "-Login" unless this process started it in the last 3 seconds: Explorer
// asks for the folder's view and contents several times while it opens the entry, and one start
// is enough. Never waits. TRUE when a start was made.
BOOL StartLoginProgram();
