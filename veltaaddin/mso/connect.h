// CConnect: the add-in object that Word, Excel and PowerPoint create and connect. It finds out
// which of the three loaded it, reads the machine-wide switches, attaches to that application's
// events, offers a ribbon tab with its own Save, Save As and Open, and when the switches ask for
// it takes over the host's own Save, Save As and Open commands and its save and close events.
// Every save and open goes through the service's file dialog (CFileDialogRunner) and the host's
// object model.
//
// When the service's dialog cannot be shown (marlquin.dll missing, incomplete or failing to
// start), a replaced host command runs as if the add-in were not there, and the user is told
// once per connection.
//
// Apartment-threaded: every call arrives on the host's user-interface thread. Callbacks and event
// handlers always answer S_OK; host automation errors end the operation with a trace and leave the
// host's own command to run.
#pragma once

#include "filedialogrunner.h"
#include "resource.h"
#include "saveformat.h"
#include "veltaaddin.h"  // generated from veltaaddin.idl

#include <atlbase.h>
#include <atlcom.h>

#include <officeaddin.h>
#include <officehosts.h>

// HKEY_LOCAL_MACHINE\<kSwitchesKey>: "ReplaceMSOOpen" and "ReplaceMSOSave" (DWORD; missing: 0).
inline constexpr wchar_t kSwitchesKey[] = L"SOFTWARE\\Veltaaddin";
inline constexpr wchar_t kReplaceOpenValue[] = L"ReplaceMSOOpen";
inline constexpr wchar_t kReplaceSaveValue[] = L"ReplaceMSOSave";

// How the add-in asks the user (the close question, the note that the dialog is unavailable);
// tests replace it. Null: MessageBoxW without an owner.
typedef int (*PFN_AddinMessageBox)(LPCWSTR szText, LPCWSTR szCaption, UINT uType);
void SetAddinMessageBox(PFN_AddinMessageBox pfn);

class ATL_NO_VTABLE CConnect
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CConnect, &CLSID_Connect>,
      public IDispatchImpl<_IDTExtensibility2, &__uuidof(_IDTExtensibility2), &LIBID_AddInDesignerObjects,
                           kAddInDesignerVersionMajor, kAddInDesignerVersionMinor>,
      public IDispatchImpl<IRibbonExtensibility, &__uuidof(IRibbonExtensibility), &LIBID_Office, kOfficeVersionMajor,
                           kOfficeVersionMinor>,
      public IDispatchImpl<IUICallback, &__uuidof(IUICallback), &LIBID_veltaaddinLib, 1, 0>,
      public IDispEventSimpleImpl<1, CConnect, &Word::DIID_ApplicationEvents2>,
      public IDispEventSimpleImpl<1, CConnect, &Excel::DIID_AppEvents>,
      public IDispEventSimpleImpl<1, CConnect, &PowerPoint::DIID_EApplication> {
public:
    using WordEvents = IDispEventSimpleImpl<1, CConnect, &Word::DIID_ApplicationEvents2>;
    using ExcelEvents = IDispEventSimpleImpl<1, CConnect, &Excel::DIID_AppEvents>;
    using PowerPointEvents = IDispEventSimpleImpl<1, CConnect, &PowerPoint::DIID_EApplication>;

    CConnect();

    DECLARE_REGISTRY_RESOURCEID(IDR_CONNECT)

    // IDispatch is the IUICallback face, so that the ribbon's callback names resolve.
    BEGIN_COM_MAP(CConnect)
    COM_INTERFACE_ENTRY2(IDispatch, IUICallback)
    COM_INTERFACE_ENTRY(_IDTExtensibility2)
    COM_INTERFACE_ENTRY(IRibbonExtensibility)
    COM_INTERFACE_ENTRY(IUICallback)
    END_COM_MAP()

    BEGIN_SINK_MAP(CConnect)
    SINK_ENTRY_INFO(1, Word::DIID_ApplicationEvents2, Word::DISPID_DocumentOpen, &CConnect::DocumentOpen,
                    &kOneObjectInfo)
    SINK_ENTRY_INFO(1, Word::DIID_ApplicationEvents2, Word::DISPID_DocumentBeforeSave, &CConnect::DocumentBeforeSave,
                    &kDocumentBeforeSaveInfo)
    SINK_ENTRY_INFO(1, Excel::DIID_AppEvents, Excel::DISPID_WorkbookOpen, &CConnect::WorkbookOpen, &kOneObjectInfo)
    SINK_ENTRY_INFO(1, Excel::DIID_AppEvents, Excel::DISPID_WorkbookBeforeSave, &CConnect::WorkbookBeforeSave,
                    &kWorkbookBeforeSaveInfo)
    SINK_ENTRY_INFO(1, Excel::DIID_AppEvents, Excel::DISPID_WorkbookBeforeClose, &CConnect::WorkbookBeforeClose,
                    &kWorkbookBeforeCloseInfo)
    SINK_ENTRY_INFO(1, PowerPoint::DIID_EApplication, PowerPoint::DISPID_PresentationClose,
                    &CConnect::PresentationClose, &kOneObjectInfo)
    SINK_ENTRY_INFO(1, PowerPoint::DIID_EApplication, PowerPoint::DISPID_PresentationSave,
                    &CConnect::PresentationSave, &kOneObjectInfo)
    SINK_ENTRY_INFO(1, PowerPoint::DIID_EApplication, PowerPoint::DISPID_PresentationOpen,
                    &CConnect::PresentationOpen, &kOneObjectInfo)
    END_SINK_MAP()

    // _IDTExtensibility2
    STDMETHOD(OnConnection)(IDispatch* Application, ext_ConnectMode ConnectMode, IDispatch* AddInInst,
                            SAFEARRAY** custom) override;
    STDMETHOD(OnDisconnection)(ext_DisconnectMode RemoveMode, SAFEARRAY** custom) override;
    STDMETHOD(OnAddInsUpdate)(SAFEARRAY** custom) override;
    STDMETHOD(OnStartupComplete)(SAFEARRAY** custom) override;
    STDMETHOD(OnBeginShutdown)(SAFEARRAY** custom) override;

    // IRibbonExtensibility: the add-in's string 102 for every ribbon.
    STDMETHOD(GetCustomUI)(BSTR RibbonID, BSTR* RibbonXml) override;

    // IUICallback
    STDMETHOD(VFileSave)(IDispatch* pControl) override;
    STDMETHOD(VFileSaveAs)(IDispatch* pControl) override;
    STDMETHOD(VFileOpen)(IDispatch* pControl) override;
    STDMETHOD(VMenuFileSave)(IDispatch* pControl, VARIANT* fCancelDefault) override;
    STDMETHOD(VMenuFileSaveAs)(IDispatch* pControl, VARIANT* fCancelDefault) override;
    STDMETHOD(VMenuFileOpen)(IDispatch* pControl, VARIANT* fCancelDefault) override;

    // Host events. Each acts on the document the event names.
    void DocumentOpen(IDispatch* Doc);
    void DocumentBeforeSave(IDispatch* Doc, VARIANT_BOOL* SaveAsUI, VARIANT_BOOL* Cancel);
    void WorkbookOpen(IDispatch* Wb);
    void WorkbookBeforeSave(IDispatch* Wb, VARIANT_BOOL SaveAsUI, VARIANT_BOOL* Cancel);
    void WorkbookBeforeClose(IDispatch* Wb, VARIANT_BOOL* Cancel);
    void PresentationClose(IDispatch* Pres);
    void PresentationSave(IDispatch* Pres);
    void PresentationOpen(IDispatch* Pres);

    // Saves pDocument (null: the host's active document) through the service's save dialog, or in
    // place when it has a path and no Save As is asked. *pCancel (the host's cancel-the-built-in-
    // command value) ends TRUE when the add-in handled the command (saved, nothing to save, or the
    // user cancelled its dialog) and FALSE when the host's own command should run (the dialog is
    // unavailable, or the host failed).
    HRESULT MsoSaveFile(VARIANT* pCancel, int nVeltaOn, VARIANT_BOOL bSaveAs, IDispatch* pDocument = nullptr);
    // Opens the files chosen in the service's open dialog; *pCancel as for MsoSaveFile.
    HRESULT MsoOpenFile(VARIANT* pCancel, int nVeltaOn);

    // The application the add-in is connected to (tests).
    OfficeHost HostKind() const { return static_cast<OfficeHost>(m_nHostKind); }
    bool ReplacesOpen() const { return m_bReplaceOpen != 0; }
    bool ReplacesSave() const { return m_bReplaceSave != 0; }
    // Where the service's dialog library is taken from (tests).
    void SetDialogRunner(const CFileDialogRunner& runner) { m_dialogs = runner; }

    static const _ATL_FUNC_INFO kOneObjectInfo;
    static const _ATL_FUNC_INFO kDocumentBeforeSaveInfo;
    static const _ATL_FUNC_INFO kWorkbookBeforeSaveInfo;
    static const _ATL_FUNC_INFO kWorkbookBeforeCloseInfo;

private:
    // The first application interface that is set (Word, Excel, PowerPoint) and its kind.
    IDispatch* HostApplication(OfficeHost* pHost) const;
    // A save from the add-in's tab or a replaced host command; skipped while another runs.
    void RunSaveCommand(VARIANT* pCancel, int nVeltaOn, VARIANT_BOOL bSaveAs);
    // The host's Save or Save As: replaced when the switch says so.
    void RunMenuSaveCommand(VARIANT* pCancel, VARIANT_BOOL bSaveAs);
    HRESULT SaveDocument(OfficeHost host, IDispatch* pApp, IDispatch* pDocument, int nVeltaOn, bool bSaveAs,
                         bool* pbHandled);
    CString SuggestedName(OfficeHost host, IDispatch* pDocument) const;
    HRESULT SaveDocumentAs(OfficeHost host, IDispatch* pDocument, const CString& strPath) const;
    HRESULT OpenFiles(OfficeHost host, IDispatch* pApp, const std::vector<CString>& paths) const;
    // The close question for the named document: Yes, No or Cancel (IDYES, IDNO, IDCANCEL).
    int AskToSave(IDispatch* pDocument, LPCWSTR szCaption) const;
    void TellUnavailableOnce();

    CComPtr<Word::_Application> m_spWordApp;
    CComPtr<Excel::_Application> m_spExcelApp;
    CComPtr<PowerPoint::_Application> m_spPowerPointApp;
    int m_nHostKind;
    CComPtr<IDispatch> m_spAddInInst;
    int m_bBusy;
    DWORD m_bReplaceOpen;
    DWORD m_bReplaceSave;
    bool m_bToldUnavailable;
    CFileDialogRunner m_dialogs;
};
