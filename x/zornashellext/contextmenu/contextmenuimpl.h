// The "Tessaly" submenu of Explorer's context menu for items, folder backgrounds and drives in the
// sync folder: share (or end sharing), previous versions, public link, restore deleted files,
// synchronise now, priority upload, and "eject" on the sync folder itself.
//
// Which items appear is asked of the running program on Explorer's thread (all the requests of one
// menu together bounded, see rpc/shellextrpc.h); ending a share and ejecting run on workers that hold the module. Explorer
// makes one object per menu: Initialize, QueryContextMenu, then at most one InvokeCommand.
#pragma once

#include "resource.h"
#include "shellextguids.h"

#include <atlbase.h>
#include <atlcom.h>
#include <atlstr.h>

#include <shlobj.h>

#include <map>
#include <vector>

// The commands of the menu.
enum ContextCommand {
    kCommandShare = 0,  // share, end sharing, restricted share
    kCommandPublink = 1,
    kCommandSync = 2,
    kCommandPriority = 3,
    kCommandHistory = 4,
    kCommandEject = 5,
    kCommandSyncHelper = 6,  // no item produces it
    kCommandRestore = 7,
};

class ATL_NO_VTABLE CContextMenuImpl : public CComObjectRootEx<CComSingleThreadModel>,
                                       public CComCoClass<CContextMenuImpl, &CLSID_ContextMenuImpl>,
                                       public IShellExtInit,
                                       public IContextMenu3 {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_CONTEXTMENUIMPL)

    BEGIN_COM_MAP(CContextMenuImpl)
    COM_INTERFACE_ENTRY(IShellExtInit)
    COM_INTERFACE_ENTRY(IContextMenu3)
    COM_INTERFACE_ENTRY_IID(IID_IContextMenu2, IContextMenu3)
    COM_INTERFACE_ENTRY_IID(IID_IContextMenu, IContextMenu3)
    END_COM_MAP()

    CContextMenuImpl();
    virtual ~CContextMenuImpl() {}

    STDMETHOD(Initialize)(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* pdtobj, HKEY hkeyProgID) override;

    STDMETHOD(QueryContextMenu)(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) override;
    STDMETHOD(InvokeCommand)(CMINVOKECOMMANDINFO* pici) override;
    STDMETHOD(GetCommandString)(UINT_PTR idCmd, UINT uType, UINT* pReserved, CHAR* pszName, UINT cchMax) override;
    STDMETHOD(HandleMenuMsg)(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    STDMETHOD(HandleMenuMsg2)(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) override;

    // TRUE while an exit-share or eject worker runs (a second one is not started meanwhile).
    static BOOL IsExitShareRunning();
    static BOOL IsPopupDiskRunning();

private:
    // Inserting items: positions and ids move on with each item; none goes past the last id.
    struct Inserter;

    BOOL ShouldShowMenu() const;
    void AddShareItem(Inserter& popup);
    BOOL IsSingleItem() const { return m_FileList.size() == 1; }
    void ShowRestrictionMessage() const;
    void StartExitShareWorker();
    void StartPopupDiskWorker();

    std::map<UINT, int> m_commands;  // id offset -> command
    std::vector<CString> m_FileList;
    CString m_strBackgroundFolder;
    BOOL m_bBackground;
    BOOL m_bSyncRoot;  // one item, and it is the sync folder itself
    CString m_FileId;
    CString m_Sid;
    CString m_Email;
    CString m_strSelectedPath;
    HRESULT m_hrShareState;
    int m_nBitmapWidth;
    int m_nBitmapHeight;
};
