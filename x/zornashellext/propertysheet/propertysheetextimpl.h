// The "標準" page in the properties of the drive that is the sync folder and of the sync-folder
// entry under My Computer: whose online space it is and how much of it is used.
#pragma once

#include "resource.h"
#include "shellextguids.h"

#include <atlbase.h>
#include <atlcom.h>
#include <atlstr.h>

#include <shlobj.h>

#include <vector>

class ATL_NO_VTABLE CPropertySheetExtImpl : public CComObjectRootEx<CComSingleThreadModel>,
                                            public CComCoClass<CPropertySheetExtImpl, &CLSID_PropertySheetExtImpl>,
                                            public IShellExtInit,
                                            public IShellPropSheetExt {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_PROPERTYSHEETEXTIMPL)

    BEGIN_COM_MAP(CPropertySheetExtImpl)
    COM_INTERFACE_ENTRY(IShellExtInit)
    COM_INTERFACE_ENTRY(IShellPropSheetExt)
    END_COM_MAP()

    CPropertySheetExtImpl() : m_bShowPage(FALSE) {}
    virtual ~CPropertySheetExtImpl() {}

    // A sheet without a file list (the sync-folder entry) gets the page; one item gets it when it is
    // the sync folder.
    STDMETHOD(Initialize)(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* pdtobj, HKEY hkeyProgID) override;
    // Hands the page to the sheet; returns 1 (the page to show first) whether or not it was taken.
    STDMETHOD(AddPages)(LPFNSVADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) override;
    STDMETHOD(ReplacePage)(EXPPS, LPFNSVADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }

private:
    std::vector<CString> m_FileList;
    BOOL m_bShowPage;
};
