// The system DLLs that velta.exe loads at the first call of one of their functions: none is loaded
// before that call, and the call does what the system's function does.
#include <windows.h>

#include <atldlgs.h>
#include <commdlg.h>
#include <psapi.h>
#include <wincrypt.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

namespace {

bool ListsThisProcess()
{
    DWORD adwIds[4096] = {};
    DWORD cbNeeded = 0;
    if (!EnumProcesses(adwIds, sizeof(adwIds), &cbNeeded))
        return false;
    DWORD* pEnd = adwIds + cbNeeded / sizeof(DWORD);
    return std::find(adwIds, pEnd, GetCurrentProcessId()) != pEnd;
}

bool ReadsThisProgramsPath()
{
    WCHAR szOwn[MAX_PATH] = {}, szRead[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szOwn, MAX_PATH);
    return GetModuleFileNameExW(GetCurrentProcess(), nullptr, szRead, MAX_PATH) != 0 && lstrcmpiW(szOwn, szRead) == 0;
}

bool ProtectsAndUnprotects()
{
    char szSecret[] = "secret";
    DATA_BLOB in = {sizeof(szSecret), reinterpret_cast<BYTE*>(szSecret)}, sealed = {}, opened = {};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed))
        return false;
    const bool bOpened = CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &opened) &&
                         opened.cbData == in.cbData && std::memcmp(opened.pbData, szSecret, in.cbData) == 0;
    LocalFree(sealed.pbData);
    LocalFree(opened.pbData);
    return bOpened;
}

// A dialog that cannot start (no structure size) returns at once instead of waiting for a user.
// The file dialogs are loaded by the platform layer's dialog runner, in every binary.
bool RefusesABadDialog()
{
    OPENFILENAMEW ofn = {};
    return !WTL::RunFileDialog(FALSE, &ofn) && GetLastError() != ERROR_PROC_NOT_FOUND &&
           GetLastError() != ERROR_MOD_NOT_FOUND;
}

bool AnswersTheOnlineCheck()
{
    DWORD dwFlags = 0;
    SetLastError(0);
    return InternetGetConnectedState(&dwFlags, 0) || GetLastError() != ERROR_PROC_NOT_FOUND;
}

// A vertical gradient from black to white over a 1 x 4 bitmap: darker at the top than below.
bool PaintsAGradient()
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DWORD* pBits = nullptr;
    HDC hDC = CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = CreateDIBSection(hDC, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&pBits), nullptr, 0);
    HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    TRIVERTEX vertices[2] = {{0, 0, 0, 0, 0, 0}, {1, 4, 0xff00, 0xff00, 0xff00, 0}};
    GRADIENT_RECT rect = {0, 1};
    const bool bPainted = GradientFill(hDC, vertices, 2, &rect, 1, GRADIENT_FILL_RECT_V) && (pBits[0] & 0xff) < (pBits[3] & 0xff);
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hDC);
    return bPainted;
}

TEST(LateImports, EachDllLoadsAtTheFirstCallAndTheCallWorks)
{
    const struct Row {
        const wchar_t* szDll;
        const char* szCall;
        std::function<bool()> call;
    } rows[] = {
        {L"psapi.dll", "EnumProcesses", ListsThisProcess},
        {L"psapi.dll", "GetModuleFileNameExW", ReadsThisProgramsPath},
        {L"crypt32.dll", "CryptProtectData, CryptUnprotectData", ProtectsAndUnprotects},
        {L"comdlg32.dll", "GetSaveFileNameW (through the dialog runner)", RefusesABadDialog},
        {L"wininet.dll", "InternetGetConnectedState", AnswersTheOnlineCheck},
        {L"msimg32.dll", "GradientFill", PaintsAGradient},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        if (i == 0 || lstrcmpiW(rows[i - 1].szDll, row.szDll) != 0)
            EXPECT_EQ(nullptr, GetModuleHandleW(row.szDll)) << row.szCall;
        EXPECT_TRUE(row.call()) << row.szCall;
        EXPECT_NE(nullptr, GetModuleHandleW(row.szDll)) << row.szCall;
    }
}

}  // namespace
