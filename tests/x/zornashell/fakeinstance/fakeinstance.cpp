// Another running instance of the program, as far as ending it is concerned: a hidden top-level
// window with the main window's title, in a process whose file name the test chooses (it copies
// this program under that name).
//
//   fakeinstance <obey|ignore> <event name>
// obey: WM_CLOSE ends the process with exit code kObeyExitCode; ignore: WM_CLOSE is ignored.
// The event is set once the window exists.
#include <windows.h>

#include <cwchar>

namespace {

constexpr int kObeyExitCode = 7;
bool g_bObey = false;

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_CLOSE) {
        if (g_bObey)
            PostQuitMessage(kObeyExitCode);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    g_bObey = wcscmp(argv[1], L"obey") == 0;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TessalyFakeInstance";
    RegisterClassW(&wc);
    HWND hWnd = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"Brenmoor_Zorna_Mainwnd", WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (!hWnd)
        return 3;
    HANDLE hReady = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (hReady) {
        SetEvent(hReady);
        CloseHandle(hReady);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return static_cast<int>(msg.wParam);
}
