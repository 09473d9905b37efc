// The maker's file-dialog library marlquin.dll, loaded by full path from the add-in's own folder,
// with its three exports. Freed when the object goes (or by Free); whoever holds dialog objects
// from it releases them before Term and Free.
#pragma once

#include <atlstr.h>

#include <custominputbox.h>

// The full path of szFileName in the folder of the module this code is linked into; empty when
// the module's path does not fit a buffer of cchBuffer characters.
CString OwnFolderPath(LPCWSTR szFileName, DWORD cchBuffer);

class CDialogLibrary {
public:
    CDialogLibrary() = default;
    ~CDialogLibrary() { Free(); }
    CDialogLibrary(const CDialogLibrary&) = delete;
    CDialogLibrary& operator=(const CDialogLibrary&) = delete;

    // Loads the library (its own dependencies are looked up beside it, not beside the host
    // program) and looks up Init, CreateCustomInputBox and Term. False when it cannot be loaded or
    // lacks one of them; an incomplete library stays loaded until Free.
    bool Load(LPCWSTR szPath);
    bool IsLoaded() const { return m_hModule != nullptr; }

    HRESULT Init() const { return m_pfnInit ? m_pfnInit() : E_UNEXPECTED; }
    HRESULT CreateCustomInputBox(int nKind, ICustomInputBox** ppOpen, ICustomInputBox** ppSave) const;
    void Term() const
    {
        if (m_pfnTerm) m_pfnTerm();
    }
    void Free();

private:
    HMODULE m_hModule = nullptr;
    PFN_MarlquinInit m_pfnInit = nullptr;
    PFN_CreateCustomInputBox m_pfnCreateCustomInputBox = nullptr;
    PFN_MarlquinTerm m_pfnTerm = nullptr;
};
