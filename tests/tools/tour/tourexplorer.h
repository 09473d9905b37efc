// An Explorer window of the tour, browsing a folder: Wine's shell has none. It is built of the
// windows Explorer (Windows 7 and later) is built of, by their class names: the frame
// "CabinetWClass" (its caption the folder's full path), "ShellTabWindowClass", "DUIViewWndClassName"
// and the view container "DirectUIHWND", holding the navigation pane ("NamespaceTreeControl" with
// the folder tree) and the file view ("SHELLDLL_DefView" with a "SysListView32" of the folder's
// items). The shell-window list the tour registers (shellwindowsstandin.dll) lists it, so that
// velta.exe finds it, reads its folder and selection and puts its side window into the container,
// as it does in Explorer.
//
// On Windows Explorer is a process of its own. Wine does not draw a child window that belongs to
// another process than its parent (its pixels go to no window surface), so the probe builds this
// window inside velta.exe, on the thread it is hooked into (tourprobe.h, kExplorerMessageName):
// the program still finds it only through the shell-window list and Explorer's window classes.
#pragma once

#include <windows.h>

#include <string>

namespace tour {

class ExplorerWindow {
public:
    ExplorerWindow() = default;
    ~ExplorerWindow() { Close(); }
    ExplorerWindow(const ExplorerWindow&) = delete;
    ExplorerWindow& operator=(const ExplorerWindow&) = delete;

    // Opens the window on the folder and brings it to the front.
    bool Open(const std::wstring& strFolder);
    // Selects the item of that name in the file view, as a click on it does.
    bool Select(const std::wstring& strName);
    // Closes the window, as its close box does.
    void Close();

    HWND Frame() const { return m_hFrame; }

private:
    HWND m_hFrame = nullptr;
    HWND m_hList = nullptr;
};

}  // namespace tour
