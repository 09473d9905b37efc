// The maker's file-dialog library marlquin.dll: its three exports and its dialog object, which
// both office add-ins use and the office suite also accepts as a replacement for its own file
// dialogs.
//
// A dialog is described by a request text and answers with a reply text; both are lines of
// key=value (the add-ins build and read them).
#pragma once

#include <oaidl.h>

inline constexpr wchar_t kDialogLibraryName[] = L"marlquin.dll";

struct ICustomInputBox : public IUnknown {
    // Shows the dialog modally as the request describes and writes the reply text to *pbstrReply.
    // Callers pass 0 as nReserved. 1: the user confirmed; any other value: cancelled.
    virtual int STDMETHODCALLTYPE ShowDialog(BSTR bstrRequest, BSTR* pbstrReply, int nReserved) = 0;
};
__CRT_UUID_DECL(ICustomInputBox, 0x30F9F6D3, 0xD3F9, 0x411F, 0xBA, 0x6F, 0xA6, 0xFC, 0x38, 0x8E, 0x64, 0x18)

inline constexpr int kDialogConfirmed = 1;

// Called once after loading; a failure means the dialogs cannot be used.
typedef HRESULT (*PFN_MarlquinInit)();
// Hands out the open and the save dialog object (each with one reference for the caller).
typedef HRESULT(__stdcall* PFN_CreateCustomInputBox)(int nKind, ICustomInputBox** ppOpen, ICustomInputBox** ppSave);
// Called before the library is freed, also after Init or CreateCustomInputBox failed.
typedef void (*PFN_MarlquinTerm)();

inline constexpr char kMarlquinInitExport[] = "Init";
inline constexpr char kCreateCustomInputBoxExport[] = "CreateCustomInputBox";
inline constexpr char kMarlquinTermExport[] = "Term";

// The dialog kinds the two add-ins ask for.
inline constexpr int kDialogKindSuite = 0;
inline constexpr int kDialogKindOffice = 1;
