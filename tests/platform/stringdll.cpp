// A DLL with a string table of its own, for the string tests: CString::LoadString called from
// code inside a DLL must read the DLL's strings, not those of the program that loaded it.
#include <atlstr.h>

#include <cwchar>

extern "C" __declspec(dllexport) BOOL LoadDllString(UINT nID, wchar_t* pszBuffer, int cchBuffer)
{
    CString text;
    if (!text.LoadString(nID) || text.GetLength() >= cchBuffer) return FALSE;
    std::wmemcpy(pszBuffer, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
    return TRUE;
}
