/*
 * Checks a window in two ways: from outside, by copying its pixels off the screen, and from
 * inside, by sending a registered message while a hook DLL sits on the window's thread.
 * SettledPicture repeats Grab until two pictures agree, and the result can be handed to SavePng
 * and ClientIsFlat. TextsThatDoNotFit and AskExplorer both go through SendThroughProbe, which
 * hooks, sends and unhooks within one call. Sends to the window are bounded by a timeout, so a
 * hung window delays the tour but does not stop it.
 */
#include "tourshot.h"

#include "tourprobe.h"
#include "../pngencoder.h"

#include <gdiplus.h>

#include <cwchar>
#include <memory>

namespace tour {

namespace {

constexpr UINT kAskMs = 1000;          // a window that does not answer a question this long is hung
constexpr DWORD kBetweenPicturesMs = 120;
constexpr UINT kProbeMs = 5000;

struct ScreenDc {
    HDC hdc = GetDC(nullptr);
    ~ScreenDc() { ReleaseDC(nullptr, hdc); }
};

// Reads the screen, not the window, so anything covering the window ends up in the picture. A
// picture without pixels means that the window or the bitmap could not be had.
Picture Grab(HWND hWnd)
{
    Picture picture;
    RECT rc = {};
    if (!GetWindowRect(hWnd, &rc) || rc.right <= rc.left || rc.bottom <= rc.top)
        return picture;
    picture.width = rc.right - rc.left;
    picture.height = rc.bottom - rc.top;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = picture.width;
    // A negative height makes the rows run top down, so pixel (x, y) lies at y * width + x, as
    // ClientIsFlat reads it.
    bmi.bmiHeader.biHeight = -picture.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    ScreenDc screen;
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateDIBSection(screen.hdc, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HDC hMemory = CreateCompatibleDC(screen.hdc);
    if (hBitmap && hMemory) {
        HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
        BitBlt(hMemory, 0, 0, picture.width, picture.height, screen.hdc, rc.left, rc.top, SRCCOPY);
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(hMemory, hOld);
        // GDI may batch its drawing; the bits must not be read directly before the batch is
        // flushed.
        GdiFlush();
        const DWORD* p = static_cast<const DWORD*>(pBits);
        picture.pixels.assign(p, p + static_cast<size_t>(picture.width) * picture.height);
        // SavePng writes these values as ARGB, where a zero top byte means transparent: 0x00336699
        // becomes 0xFF336699.
        for (DWORD& px : picture.pixels)
            px |= 0xFF000000;  // the screen has no alpha
    }
    if (hMemory)
        DeleteDC(hMemory);
    if (hBitmap)
        DeleteObject(hBitmap);
    return picture;
}


struct WindowSearch {
    DWORD dwProcessId;
    std::vector<HWND>* pWindows;
};

// Returns TRUE for skipped windows too, because FALSE would end the enumeration.
BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<WindowSearch*>(lParam);
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hWnd, &dwPid);
    if (dwPid != pSearch->dwProcessId || !IsWindowVisible(hWnd))
        return TRUE;
    RECT rc = {};
    GetWindowRect(hWnd, &rc);
    wchar_t szClass[64] = {};
    GetClassNameW(hWnd, szClass, _countof(szClass));
    // Tool tips come and go with the mouse; they are no window of their own.
    if (rc.right - rc.left <= 1 || rc.bottom - rc.top <= 1 || lstrcmpW(szClass, L"tooltips_class32") == 0)
        return TRUE;
    pSearch->pWindows->push_back(hWnd);
    return TRUE;
}

}  // namespace

// The passed time is an unsigned difference, so it stays right when the tick count wraps: from
// 0xFFFFFFF0 to 0x10 is 32 ms. A dwMs of 0 returns at once without handling messages.
void Pause(DWORD dwMs)
{
    const DWORD dwStart = GetTickCount();
    for (DWORD dwPassed = 0; dwPassed < dwMs; dwPassed = GetTickCount() - dwStart) {
        // A message ends this wait early, so the loop waits again for the rest: woken after 50 of
        // 120 ms, it waits 70 more.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, dwMs - dwPassed, QS_ALLINPUT);
        MSG msg;
        // The queue is emptied on each pass, because the wait does not wake for messages that were
        // already seen and left there.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Returns an empty string both for a window without text and for one that does not answer within
// kAskMs. Text beyond 1023 characters is cut.
std::wstring TextOf(HWND hWnd)
{
    wchar_t szText[1024] = {};
    DWORD_PTR result = 0;
    // Sent, not GetWindowText: that one only reads another process's window caption.
    if (!SendMessageTimeoutW(hWnd, WM_GETTEXT, _countof(szText), reinterpret_cast<LPARAM>(szText), SMTO_ABORTIFHUNG,
                             kAskMs, &result))
        return std::wstring();
    szText[_countof(szText) - 1] = L'\0';
    return szText;
}

std::vector<HWND> VisibleWindowsOf(DWORD dwProcessId)
{
    std::vector<HWND> windows;
    WindowSearch search = {dwProcessId, &windows};
    // EnumWindows returns after the last callback, so search and windows can live on this stack
    // frame.
    EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&search));
    return windows;
}

// Takes at least one picture, even with a bound of 0. When the time is up or the window is gone,
// the last picture is returned although it may still have been changing, or may be empty.
Picture SettledPicture(HWND hWnd, DWORD dwBoundMs)
{
    // Grab would copy a covering window, so this one is raised first, without taking the
    // activation.
    SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Picture last;
    const DWORD dwStart = GetTickCount();
    for (;;) {
        DWORD_PTR result = 0;
        // WM_NULL asks for nothing; its answer shows that the window's thread is handling messages
        // again. The outcome is ignored, so a hung window is still pictured.
        SendMessageTimeoutW(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAskMs, &result);
        Picture now = Grab(hWnd);
        // Two failed grabs are equal as well, so empty pictures must not count as settled.
        if (!now.pixels.empty() && now == last)
            return now;
        last = std::move(now);
        if (!IsWindow(hWnd) || GetTickCount() - dwStart >= dwBoundMs)
            return last;
        Pause(kBetweenPicturesMs);
    }
}

bool SavePng(const Picture& picture, const std::wstring& strPath)
{
    CLSID png;
    if (picture.pixels.empty() || !PngEncoder(&png))
        return false;
    // The bitmap uses the picture's own memory without copying it, so the pixels must outlive
    // image. A row is width * 4 bytes, without padding.
    Gdiplus::Bitmap image(picture.width, picture.height, picture.width * 4, PixelFormat32bppARGB,
                          reinterpret_cast<BYTE*>(const_cast<DWORD*>(picture.pixels.data())));
    return image.Save(strPath.c_str(), &png, nullptr) == Gdiplus::Ok;
}

bool ClientIsFlat(HWND hWnd, const Picture& picture)
{
    RECT rcWindow = {}, rcClient = {};
    GetWindowRect(hWnd, &rcWindow);
    GetClientRect(hWnd, &rcClient);
    POINT origin = {0, 0};
    ClientToScreen(hWnd, &origin);
    // The picture starts at the window's frame, so the client area is shifted: a window at left
    // 100 whose client area starts at 108 gives x0 = 8. The window must not have been resized
    // since the picture was taken.
    const int x0 = origin.x - rcWindow.left, y0 = origin.y - rcWindow.top;
    const int x1 = x0 + rcClient.right < picture.width ? x0 + rcClient.right : picture.width;
    const int y1 = y0 + rcClient.bottom < picture.height ? y0 + rcClient.bottom : picture.height;
    // With no client area inside the picture there is nothing to see, which counts as flat.
    if (x0 < 0 || y0 < 0 || x0 >= x1 || y0 >= y1)
        return true;
    const DWORD first = picture.pixels[static_cast<size_t>(y0) * picture.width + x0];
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (picture.pixels[static_cast<size_t>(y) * picture.width + x] != first)
                return false;
    return true;
}

namespace {

// NotSet means that nothing was sent; NotAnswered means that the message was sent but the send
// failed or timed out.
enum class ProbeCall { NotSet, NotAnswered, Answered };

// Sends the message to hWnd while the probe is hooked into the window's thread.
ProbeCall SendThroughProbe(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Runs on the first call and keeps its result for the life of the process, a failed load
    // included. The DLL is looked for beside the running program.
    static HMODULE hProbe = [] {
        wchar_t szPath[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, szPath, MAX_PATH);
        std::wstring strPath(szPath);
        return LoadLibraryW((strPath.substr(0, strPath.find_last_of(L'\\') + 1) + L"tourprobe.dll").c_str());
    }();
    auto pfnHook = hProbe ? reinterpret_cast<HOOKPROC>(GetProcAddress(hProbe, kProbeHookExport)) : nullptr;
    // This kind of hook sees messages that are sent, not posted, before the window procedure gets
    // them. It is limited to the window's own thread.
    HHOOK hHook = pfnHook ? SetWindowsHookExW(WH_CALLWNDPROC, pfnHook, hProbe, GetWindowThreadProcessId(hWnd, nullptr))
                          : nullptr;
    if (!hHook)
        return ProbeCall::NotSet;
    DWORD_PTR result = 0;
    const BOOL bAnswered = SendMessageTimeoutW(hWnd, uMsg, wParam, lParam, SMTO_ABORTIFHUNG, kProbeMs, &result);
    UnhookWindowsHookEx(hHook);
    return bAnswered ? ProbeCall::Answered : ProbeCall::NotAnswered;
}

HWND ChildOf(HWND hParent, const wchar_t* szClass)
{
    // A null parent would make FindWindowExW search the top-level windows, so a missing link in
    // ExplorerGuest's chain has to stay null.
    return hParent ? FindWindowExW(hParent, nullptr, szClass, nullptr) : nullptr;
}

}  // namespace

bool AskExplorer(HWND hProgramWnd, ExplorerCommand eCommand, const std::wstring& strText)
{
    // A string pointer means nothing in another process, while a global atom can be read there.
    // Empty text is sent as 0.
    const ATOM atom = strText.empty() ? 0 : GlobalAddAtomW(strText.c_str());
    const ProbeCall call =
        SendThroughProbe(hProgramWnd, RegisterWindowMessageW(kExplorerMessageName), eCommand, atom);
    if (atom)
        GlobalDeleteAtom(atom);
    return call == ProbeCall::Answered;
}

HWND FindExplorer(const std::wstring& strFolder)
{
    // The frame is found by its caption, which must be the same text as strFolder.
    const HWND hFrame = FindWindowW(L"CabinetWClass", strFolder.c_str());
    return hFrame && IsWindowVisible(hFrame) ? hFrame : nullptr;
}

HWND ExplorerGuest(HWND hFrame)
{
    const HWND hContainer =
        ChildOf(ChildOf(ChildOf(hFrame, L"ShellTabWindowClass"), L"DUIViewWndClassName"), L"DirectUIHWND");
    for (HWND hChild = hContainer ? GetWindow(hContainer, GW_CHILD) : nullptr; hChild;
         hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        wchar_t szClass[32] = {};
        GetClassNameW(hChild, szClass, _countof(szClass));
        // CtrlNotifySink children are passed over; the first other visible child is taken as the
        // guest.
        if (IsWindowVisible(hChild) && lstrcmpW(szClass, L"CtrlNotifySink") != 0)
            return hChild;
    }
    return nullptr;
}

std::vector<std::wstring> TextsThatDoNotFit(HWND hWnd, const std::wstring& strProbeFile)
{
    // A file left by an earlier probe would otherwise be read as this one's answer.
    DeleteFileW(strProbeFile.c_str());
    const ProbeCall call = SendThroughProbe(hWnd, RegisterWindowMessageW(kProbeMessageName), 0, 0);
    if (call == ProbeCall::NotSet)
        return {L"the text probe could not be set on the window's thread"};
    HANDLE hFile = CreateFileW(strProbeFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (call != ProbeCall::Answered || hFile == INVALID_HANDLE_VALUE) {
        if (hFile != INVALID_HANDLE_VALUE)
            CloseHandle(hFile);
        return {L"the text probe did not answer"};
    }
    // The file is UTF-16, so 24 bytes are 12 characters.
    std::wstring strText(GetFileSize(hFile, nullptr) / sizeof(wchar_t), L'\0');
    DWORD dwRead = 0;
    ReadFile(hFile, &strText[0], static_cast<DWORD>(strText.size() * sizeof(wchar_t)), &dwRead, nullptr);
    CloseHandle(hFile);
    std::vector<std::wstring> problems;
    // A line counts once its line feed is found, so text after the last one is dropped. An empty
    // file gives an empty list: everything fits.
    for (size_t nStart = 0, nEnd; (nEnd = strText.find(L'\n', nStart)) != std::wstring::npos; nStart = nEnd + 1)
        problems.push_back(strText.substr(nStart, nEnd - nStart));
    return problems;
}

}  // namespace tour
