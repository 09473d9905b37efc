// The plug-in interfaces of the maker's office suite: the plug-in object the suite creates through
// the export CreateNaskPlugin, the command handlers of the commands the suite shows for it, the
// suite's plug-in host with its registry of file-dialog replacements, and the ids of the suite's
// application objects.
//
// The suite defines these; only the operations the plug-in calls are given their meaning here.
// Its application objects are automation objects (reached through IDispatch by member name).
#pragma once

#include "custominputbox.h"

#include <oaidl.h>

struct ICmdButtonEvent : public IUnknown {
    // The command was chosen. The argument (the command's control) is not used.
    virtual HRESULT STDMETHODCALLTYPE OnClick(IUnknown* pSender) = 0;
};
__CRT_UUID_DECL(ICmdButtonEvent, 0xC39928B5, 0x5429, 0x49EC, 0xA4, 0xDE, 0x1B, 0xC4, 0x07, 0x8D, 0x98, 0x34)

// Called by the suite in this order: Init, CreateCommandHandler once per command it shows, Term.
struct INaskPlugin : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Init(DWORD dwReserved, IUnknown* pHost) = 0;
    virtual HRESULT STDMETHODCALLTYPE Term(DWORD dwReserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCommandHandler(REFGUID guidCommand, DWORD dwReserved,
                                                           ICmdButtonEvent** ppHandler) = 0;
};
__CRT_UUID_DECL(INaskPlugin, 0xB189B06E, 0x8DEE, 0x4154, 0xAF, 0x25, 0x80, 0x09, 0x29, 0x2D, 0x86, 0x5D)

// The suite's registry of file-dialog replacements: while a dialog id is registered, the suite
// shows that dialog through the registered object, with a request text of its own.
struct INaskDialogRegistry : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RegisterDialog(UINT nDialogId, ICustomInputBox* pBox) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterDialog(UINT nDialogId) = 0;
};
__CRT_UUID_DECL(INaskDialogRegistry, 0xD260CAD9, 0xF342, 0x46C7, 0xB6, 0xD5, 0xD4, 0xCF, 0x64, 0xD5, 0x2C, 0xB2)

struct INaskPluginHost : public IUnknown {
    // The suite's own first operation; the plug-in does not call it.
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
    // The host's service with the given id (the dialog registry: __uuidof(INaskDialogRegistry)).
    virtual HRESULT STDMETHODCALLTYPE GetService(REFGUID guidService, void** ppService) = 0;
};
__CRT_UUID_DECL(INaskPluginHost, 0xF98041CE, 0xC666, 0x4B7E, 0x8D, 0x16, 0x91, 0x9F, 0xA1, 0xC4, 0x83, 0xF5)

// The suite's three application interfaces (the writer is the first). The third id is the one the
// suite gives its third application.
inline constexpr IID IID_NaskApplication1 = {
    0x00020970, 0x0000, 0x4B30, {0xA9, 0x77, 0xD2, 0x14, 0x85, 0x20, 0x36, 0xFE}};
inline constexpr IID IID_NaskApplication2 = {
    0x44720442, 0x94BF, 0x4940, {0x92, 0x6D, 0x4F, 0x38, 0xFE, 0xCF, 0x2A, 0x47}};
inline constexpr IID IID_NaskApplication3 = {
    0x10EAD60E, 0x4B98, 0x40A0, {0xA6, 0x91, 0xC4, 0x44, 0x06, 0x33, 0xB0, 0x9B}};

// Members of the application objects: the plug-in host object and the command bars (an
// Office-like collection: CommandBars("Menu Bar").Controls, each control with Caption, Controls
// for a pop-up, and Execute).
inline constexpr wchar_t kNaskPluginHostProperty[] = L"PluginHost";
inline constexpr wchar_t kNaskCommandBarsProperty[] = L"CommandBars";

// The export the suite calls to create the plug-in (__stdcall).
typedef HRESULT(__stdcall* PFN_CreateNaskPlugin)(INaskPlugin** ppPlugin);
inline constexpr char kCreateNaskPluginExport[] = "CreateNaskPlugin";
