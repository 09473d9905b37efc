/*
 * Runs one file dialog of the service from loading its library to reading the answer. The save and
 * open methods build their request and pass it to Show, which owns the whole life of the library.
 * Show loads and initialises it, creates the dialog objects, shows one of them, shuts the library
 * down and then parses the reply. The runner itself holds just the library path.
 */
#include "filedialogrunner.h"

#include "addintrace.h"
#include "dialoglibrary.h"
#include "dialogrequest.h"

#include <custominputbox.h>

CString DefaultDialogLibraryPath()
{
    constexpr DWORD kModulePathChars = 1040;
    return OwnFolderPath(kDialogLibraryName, kModulePathChars);
}

CFileDialogRunner::CFileDialogRunner() : m_strLibraryPath(DefaultDialogLibraryPath()) {}

CFileDialogRunner::CFileDialogRunner(LPCWSTR szLibraryPath) : m_strLibraryPath(szLibraryPath) {}

DialogOutcome CFileDialogRunner::RunSaveDialog(IDispatch* pHostDialog, LPCWSTR szSuggestedName, int nVeltaOn,
                                               CString* pPath) const
{
    pPath->Empty();
    std::vector<CString> paths;
    const DialogOutcome outcome = Show(true, BuildDialogRequest(pHostDialog, szSuggestedName, 0, true, nVeltaOn), &paths);
    // Chosen is returned after ParseDialogReply succeeded, which guarantees at least one path, so
    // front() has an element to return.
    if (outcome == DialogOutcome::Chosen) *pPath = paths.front();
    return outcome;
}

DialogOutcome CFileDialogRunner::RunOpenDialog(IDispatch* pHostDialog, LPCWSTR szSuggestedName, int nVeltaOn,
                                               std::vector<CString>* pPaths) const
{
    return Show(false, BuildDialogRequest(pHostDialog, szSuggestedName, 1, false, nVeltaOn), pPaths);
}

// The outcome starts as Unavailable, moves to NothingChosen once the dialog objects exist and to
// Chosen when the reply yields a path.
DialogOutcome CFileDialogRunner::Show(bool bSave, const CString& strRequest, std::vector<CString>* pPaths) const
{
    pPaths->clear();
    CDialogLibrary library;
    if (!library.Load(m_strLibraryPath)) {
        // Load can fail with the library in memory; IsLoaded tells that case from a file that
        // could not be loaded.
        AddinTrace(library.IsLoaded() ? L"marlquin.dll is incomplete" : L"marlquin.dll cannot be loaded");
        return DialogOutcome::Unavailable;
    }
    if (FAILED(library.Init())) {
        AddinTrace(L"marlquin.dll Init failed");
        // Term is called even though Init failed.
        library.Term();
        return DialogOutcome::Unavailable;
    }

    DialogOutcome outcome = DialogOutcome::Unavailable;
    // Declared outside the block because the BSTR holding the reply is freed at the block's end,
    // before the text is parsed.
    CString strReply;
    {
        // Both dialog objects are let go before Term and FreeLibrary.
        CComPtr<ICustomInputBox> spOpen;
        CComPtr<ICustomInputBox> spSave;
        const HRESULT hr = library.CreateCustomInputBox(kDialogKindOffice, &spOpen, &spSave);
        if (FAILED(hr)) {
            AddinTrace(L"marlquin.dll CreateCustomInputBox failed");
        } else {
            CComBSTR bstrRequest(strRequest);
            CComBSTR bstrReply;
            // Set before the call, so that a cancelled dialog is not reported as Unavailable.
            outcome = DialogOutcome::NothingChosen;
            ICustomInputBox* pBox = bSave ? spSave.p : spOpen.p;
            if (pBox->ShowDialog(bstrRequest, &bstrReply, 0) == kDialogConfirmed && bstrReply) {
                strReply.SetString(bstrReply, static_cast<int>(bstrReply.Length()));
            }
        }
    }
    library.Term();
    // Without a confirmed reply the text is still empty; parsing then fails and the outcome stays
    // NothingChosen.
    if (outcome == DialogOutcome::NothingChosen && ParseDialogReply(strReply, pPaths)) outcome = DialogOutcome::Chosen;
    return outcome;
}
