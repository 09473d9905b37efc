// The COM add-in interfaces of the Office applications: the connection interface of the add-in
// designer library and the ribbon extension interface of the Office library, with their
// documented ids, dispatch ids and the constants the add-in passes to the host.
//
// Both are dual interfaces. The host calls them through their tables; their IDispatch side is
// answered from the platform's type libraries (LIBIDs below), which Office registers.
#pragma once

#include <oaidl.h>

// The add-in designer type library (version 1.0) and the Office type library (version 2.4, the
// first with the ribbon).
inline constexpr GUID LIBID_AddInDesignerObjects = {
    0xAC0714F2, 0x3D04, 0x11D1, {0xAE, 0x7D, 0x00, 0xA0, 0xC9, 0x0F, 0x26, 0xF4}};
inline constexpr WORD kAddInDesignerVersionMajor = 1;
inline constexpr WORD kAddInDesignerVersionMinor = 0;
inline constexpr GUID LIBID_Office = {0x2DF8D04C, 0x5BFA, 0x101B, {0xBD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0xDE, 0x52}};
inline constexpr WORD kOfficeVersionMajor = 2;
inline constexpr WORD kOfficeVersionMinor = 4;

enum ext_ConnectMode {
    ext_cm_AfterStartup = 0,
    ext_cm_Startup = 1,
    ext_cm_External = 2,
    ext_cm_CommandLine = 3,
};

enum ext_DisconnectMode {
    ext_dm_HostShutdown = 0,
    ext_dm_UserClosed = 1,
};

// Dispatch ids 1 to 5, in table order.
struct _IDTExtensibility2 : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* Application, ext_ConnectMode ConnectMode,
                                                   IDispatch* AddInInst, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection(ext_DisconnectMode RemoveMode, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) = 0;
};
__CRT_UUID_DECL(_IDTExtensibility2, 0xB65AD801, 0xABAF, 0x11D0, 0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44)

// Dispatch id 1. The host asks once per ribbon it builds; the add-in returns a customUI document.
struct IRibbonExtensibility : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GetCustomUI(BSTR RibbonID, BSTR* RibbonXml) = 0;
};
__CRT_UUID_DECL(IRibbonExtensibility, 0x000C0396, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

// The namespace of the Office 2007 ribbon schema (customUI).
inline constexpr wchar_t kCustomUINamespace2006[] = L"http://schemas.microsoft.com/office/2006/01/customui";

// Application.FileDialog kinds.
enum MsoFileDialogType {
    msoFileDialogOpen = 1,
    msoFileDialogSaveAs = 2,
};

enum MsoTriState {
    msoTrue = -1,
    msoFalse = 0,
};
