// A test build of veltashellext.dll with the exports the program calls. Each call is appended to
// the file that TESSALY_SHELLEXT_LOG names ("SetBindData <path>", ...). TESSALY_SHELLEXT_MODE
// chooses the answer: "fail" (FALSE / E_FAIL), "fault" (an access violation inside
// RemoveShellNameSpaceLink), "raise" (a raised exception there and in AddShellNameSpaceLink);
// otherwise success. SetBindData
// writes "SyncRoot" like the real one does.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

std::wstring Variable(const wchar_t* szName)
{
    wchar_t szValue[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(szName, szValue, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(szValue) : std::wstring();
}

void Log(const std::wstring& strEntry)
{
    std::wstring strPath = Variable(L"TESSALY_SHELLEXT_LOG");
    if (strPath.empty())
        return;
    HANDLE hFile = CreateFileW(strPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    int n = WideCharToMultiByte(CP_UTF8, 0, strEntry.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string line(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, strEntry.c_str(), -1, &line[0], n, nullptr, nullptr);
    line += "\n";
    DWORD dwWritten = 0;
    WriteFile(hFile, line.data(), static_cast<DWORD>(line.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
}

bool Mode(const wchar_t* szMode)
{
    return Variable(L"TESSALY_SHELLEXT_MODE") == szMode;
}

}  // namespace

extern "C" BOOL __cdecl SetBindData(LPCWSTR szPath)
{
    Log(std::wstring(L"SetBindData ") + (szPath ? szPath : L"(null)"));
    if (Mode(L"fail"))
        return FALSE;
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Velta", 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) ==
        ERROR_SUCCESS) {
        const wchar_t* szValue = szPath ? szPath : L"";
        RegSetValueExW(hKey, L"SyncRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(szValue),
                       static_cast<DWORD>((wcslen(szValue) + 1) * sizeof(wchar_t)));
        RegCloseKey(hKey);
    }
    return TRUE;
}

extern "C" HRESULT __cdecl AddShellNameSpaceLink(int nValue)
{
    Log(L"AddShellNameSpaceLink " + std::to_wstring(nValue));
    if (Mode(L"raise"))
        RaiseException(0xE0001234, 0, 0, nullptr);
    return Mode(L"fail") ? E_FAIL : S_OK;
}

extern "C" HRESULT __cdecl RemoveShellNameSpaceLink()
{
    Log(L"RemoveShellNameSpaceLink");
    if (Mode(L"fault")) {
        volatile int* pNull = nullptr;
        *pNull = 1;
    }
    if (Mode(L"raise"))
        RaiseException(0xE0001234, 0, 0, nullptr);
    return Mode(L"fail") ? E_FAIL : S_OK;
}
