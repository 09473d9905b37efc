// A stand-in for Explorer's desktop in a process of its own: the window tree "Progman" "Program
// Manager" > "SHELLDLL_DefView" > "SysListView32" "FolderView", an icon-view list holding the items
// of the command line at the given positions.
//
//   fakedesktop <ready event> <rects file> <name> <x> <y> [<name> <x> <y> ...]
//
// When the list is filled it writes each item's bounds ("left top right bottom" per line, in item
// order) to the rects file, signals the event and runs until its windows are closed or the parent
// test ends it.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <initializer_list>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3 || (argc - 3) % 3 != 0)
        return 2;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    const HINSTANCE hInstance = ::GetModuleHandleW(nullptr);
    for (const wchar_t* szClass : {L"Progman", L"SHELLDLL_DefView"}) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = hInstance;
        wc.lpszClassName = szClass;
        ::RegisterClassW(&wc);
    }
    const int cx = ::GetSystemMetrics(SM_CXSCREEN);
    const int cy = ::GetSystemMetrics(SM_CYSCREEN);
    const HWND hProgman = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Progman", L"Program Manager", WS_POPUP, 0, 0, cx, cy,
                                            nullptr, nullptr, hInstance, nullptr);
    const HWND hView = ::CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, 0, 0, cx, cy, hProgman,
                                         nullptr, hInstance, nullptr);
    const HWND hList = ::CreateWindowExW(0, WC_LISTVIEWW, L"FolderView", WS_CHILD | WS_VISIBLE | LVS_ICON, 0, 0, cx,
                                         cy, hView, nullptr, hInstance, nullptr);
    if (hList == nullptr)
        return 3;
    const int nItems = (argc - 3) / 3;
    for (int i = 0; i < nItems; ++i) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = argv[3 + 3 * i];
        const int nIndex = static_cast<int>(::SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        ::SendMessageW(hList, LVM_SETITEMPOSITION, nIndex,
                       MAKELPARAM(_wtoi(argv[4 + 3 * i]), _wtoi(argv[5 + 3 * i])));
    }
    FILE* pFile = _wfopen(argv[2], L"w");
    if (pFile == nullptr)
        return 4;
    for (int i = 0; i < nItems; ++i) {
        RECT rc = {LVIR_BOUNDS, 0, 0, 0};
        ::SendMessageW(hList, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rc));
        fwprintf(pFile, L"%ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
    }
    fclose(pFile);

    const HANDLE hReady = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (hReady != nullptr) {
        ::SetEvent(hReady);
        ::CloseHandle(hReady);
    }
    MSG msg;
    while (::IsWindow(hProgman) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
