// The service's file dialog for one save or open: marlquin.dll is loaded from the add-in's own
// folder, initialised, asked for its two dialog objects, one of them shown with the request, and
// everything is given back (both objects released, then Term, then the library freed) before the
// call returns. Nothing is kept between dialogs.
#pragma once

#include <atlbase.h>
#include <atlstr.h>

#include <vector>

enum class DialogOutcome {
    Chosen,         // the user confirmed at least one file
    NothingChosen,  // cancelled, or confirmed without a file
    Unavailable,    // the library is missing or incomplete, or failed to start: no dialog was shown
};

// The full path of marlquin.dll beside the module this code is linked into; empty when the
// module's path does not fit the 1,040-character buffer.
CString DefaultDialogLibraryPath();

class CFileDialogRunner {
public:
    CFileDialogRunner();                               // the library beside this module
    explicit CFileDialogRunner(LPCWSTR szLibraryPath);  // another one (tests)

    // A save dialog over the host's Save As dialog object (whose filters it offers): the first
    // chosen path.
    DialogOutcome RunSaveDialog(IDispatch* pHostDialog, LPCWSTR szSuggestedName, int nVeltaOn, CString* pPath) const;
    // An open dialog over the host's Open dialog object: every chosen path, in the reply's order.
    DialogOutcome RunOpenDialog(IDispatch* pHostDialog, LPCWSTR szSuggestedName, int nVeltaOn,
                                std::vector<CString>* pPaths) const;

private:
    DialogOutcome Show(bool bSave, const CString& strRequest, std::vector<CString>* pPaths) const;

    CString m_strLibraryPath;
};
