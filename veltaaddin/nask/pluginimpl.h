// CPluginImpl: the plug-in object the office suite creates through CreateNaskPlugin. Init finds
// the suite's plug-in host, loads the service's file-dialog library and registers its dialogs in
// place of the suite's open dialog (0x3000) and save dialogs (0x3001, 0x3008); Term undoes that.
// The two commands it creates (open from and save to the service) run the suite's own File menu
// commands with the service's view armed for that one dialog.
//
// Every call arrives on the suite's user-interface thread.
#pragma once

#include "inputboxwrapper.h"

#include <atlbase.h>
#include <atlcom.h>

#include <dialoglibrary.h>
#include <naskplugin.h>

inline constexpr UINT kSuiteOpenDialog = 0x3000;
inline constexpr UINT kSuiteSaveDialog = 0x3001;
inline constexpr UINT kSuiteSaveDialog2 = 0x3008;

// The commands the suite shows for the plug-in.
inline constexpr GUID kOpenVeltaFileCommand = {
    0x342D2D8C, 0xB6DF, 0x41CB, {0x94, 0xA6, 0x53, 0x53, 0x7A, 0xFB, 0x06, 0x35}};
inline constexpr GUID kSaveVeltaFileCommand = {
    0x005080A6, 0xE8EF, 0x4F3E, {0xAD, 0x61, 0x6B, 0x7A, 0x28, 0x71, 0xA8, 0x8F}};

class ATL_NO_VTABLE CPluginImpl : public CComObjectRootEx<CComSingleThreadModel>, public INaskPlugin {
public:
    BEGIN_COM_MAP(CPluginImpl)
    COM_INTERFACE_ENTRY(INaskPlugin)
    END_COM_MAP()

    // A new plug-in with one reference for the caller; null without memory.
    static CPluginImpl* Create();
    // Everything it still holds goes with it, the dialog library last.
    void FinalRelease();

    STDMETHOD(Init)(DWORD dwReserved, IUnknown* pHost) override;
    STDMETHOD(Term)(DWORD dwReserved) override;
    STDMETHOD(CreateCommandHandler)(REFGUID guidCommand, DWORD dwReserved, ICmdButtonEvent** ppHandler) override;

    // Arms the wrapper of the suite's open or save dialog for its next dialog (the commands); no
    // wrapper (Init failed): nothing.
    void ArmDialog(bool bSave);
    void DisarmDialog(bool bSave);

    // Where the service's dialog library is taken from (tests; default: beside this module).
    void SetDialogLibraryPath(LPCWSTR szPath) { m_strLibraryPath = szPath; }

private:
    HRESULT FindPluginHost(IUnknown* pHost);
    HRESULT GetRegistry(INaskDialogRegistry** ppRegistry) const;
    // Drops every dialog object of marlquin.dll, then terminates and frees it.
    void ReleaseDialogLibrary();

    CComPtr<IUnknown> m_spHost;
    CComPtr<INaskPluginHost> m_spPluginHost;
    CComPtr<COpenFileDlg> m_spOpenDlg;
    CComPtr<CSaveFileDlg> m_spSaveDlg;
    CDialogLibrary m_dialogLib;
    CComPtr<ICustomInputBox> m_spOpenBox;
    CComPtr<ICustomInputBox> m_spSaveBox;
    CString m_strLibraryPath;
};
