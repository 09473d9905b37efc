// Closes the Explorer windows that show a folder, before that folder stops being the sync folder.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <functional>
#include <vector>

// An Explorer window and the file-system folder it shows (empty for a virtual location).
struct ShellWindowLocation {
    HWND hWnd = nullptr;
    CString strPath;
};

// The shell's open Explorer windows (IShellWindows), each with the folder it really shows.
std::vector<ShellWindowLocation> ListShellWindows();

class CCloseWindowHelper {
public:
    typedef std::function<std::vector<ShellWindowLocation>()> WindowSource;

    // Tests hand in the windows to consider; by default the shell's own list.
    explicit CCloseWindowHelper(WindowSource source = ListShellWindows);

    // Asks every Explorer window whose location is szFocusPath or lies below it (whole path
    // components: "d:\sync2" is not below "d:\sync") to close. Other programs' windows, file
    // dialogs included, are never touched.
    void CloseWindowsShowing(LPCWSTR szFocusPath);

private:
    WindowSource m_source;
    std::vector<HWND> m_windows;
    CString m_strFocusPath;
};
