/*
 * Builds the path of a file beside the module this code is linked into, and loads a library from a
 * given path, keeping its handle and three entry points together. The pointers are valid only
 * while the library is loaded, so Free clears them with the handle, and Load starts with Free to
 * drop an earlier library.
 */
#include "dialoglibrary.h"

#include <atlcore.h>

namespace {

template <class PFN>
PFN ExportOf(HMODULE hModule, const char* szName)
{
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(::GetProcAddress(hModule, szName)));
}

}  // namespace

CString OwnFolderPath(LPCWSTR szFileName, DWORD cchBuffer)
{
    CString strPath;
    wchar_t* pBuffer = strPath.GetBuffer(static_cast<int>(cchBuffer));
    const DWORD cch = ::GetModuleFileNameW(_AtlBaseModule.GetModuleInstance(), pBuffer, cchBuffer);
    // A path that is cut off returns the buffer size itself, so only a smaller length is a whole
    // path: a buffer of 10 holds at most 9 characters and the null.
    strPath.ReleaseBuffer(cch < cchBuffer ? static_cast<int>(cch) : 0);
    if (cch == 0 || cch >= cchBuffer) return CString();
    const int nSlash = strPath.ReverseFind(L'\\');
    if (nSlash < 0) return CString();
    // Keeps the backslash, so the file name can be appended directly.
    strPath.Truncate(nSlash + 1);
    strPath += szFileName;
    return strPath;
}

bool CDialogLibrary::Load(LPCWSTR szPath)
{
    Free();
    if (!szPath || !*szPath) return false;
    m_hModule = ::LoadLibraryExW(szPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_hModule) return false;
    m_pfnInit = ExportOf<PFN_MarlquinInit>(m_hModule, kMarlquinInitExport);
    m_pfnCreateCustomInputBox = ExportOf<PFN_CreateCustomInputBox>(m_hModule, kCreateCustomInputBoxExport);
    m_pfnTerm = ExportOf<PFN_MarlquinTerm>(m_hModule, kMarlquinTermExport);
    return m_pfnInit && m_pfnCreateCustomInputBox && m_pfnTerm;
}

HRESULT CDialogLibrary::CreateCustomInputBox(int nKind, ICustomInputBox** ppOpen, ICustomInputBox** ppSave) const
{
    if (!m_pfnCreateCustomInputBox) return E_UNEXPECTED;
    const HRESULT hr = m_pfnCreateCustomInputBox(nKind, ppOpen, ppSave);
    if (SUCCEEDED(hr) && (!*ppOpen || !*ppSave)) return E_UNEXPECTED;  // both objects or none
    return hr;
}

void CDialogLibrary::Free()
{
    if (m_hModule) ::FreeLibrary(m_hModule);
    m_hModule = nullptr;
    m_pfnInit = nullptr;
    m_pfnCreateCustomInputBox = nullptr;
    m_pfnTerm = nullptr;
}
