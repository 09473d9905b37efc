// Closes the Explorer windows that show a folder, before that folder stops being the sync folder.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <functional>
#include <vector>

// The longest wait for one window to give its text. Explorer's windows live in another process: a
// window whose thread does not answer must not stall the program that closes them (the
// "-ChangeDir" process waits for this before it moves the sync folder).
constexpr UINT kWindowTextWaitMs = 100;

// An Explorer window and the texts of its child windows (its address bar among them).
struct ShellWindowTexts {
    HWND hWnd = nullptr;
    std::vector<CString> texts;
};

// The open Explorer windows (top-level windows of the classes "CabinetWClass" and
// "ExploreWClass"), each child's text read with a send that gives up after kWindowTextWaitMs, at
// once when the system already counts the window as hung. The first child that does not answer
// ends the reading of that window: its other children belong to the same stalled thread.
std::vector<ShellWindowTexts> ListExplorerWindows();

class CCloseWindowHelper {
public:
    typedef std::function<std::vector<ShellWindowTexts>()> WindowSource;

    // Tests hand in the windows to consider; by default the open Explorer windows.
    explicit CCloseWindowHelper(WindowSource source = ListExplorerWindows);

    // Asks every Explorer window that shows szFocusPath or a folder below it in one of its
    // children's texts (whole path components: "d:\sync2" is not below "d:\sync") to close. Other
    // programs' windows, file dialogs included, are never touched.
    void CloseWindowsShowing(LPCWSTR szFocusPath);

private:
    WindowSource m_source;
    std::vector<HWND> m_windows;
    CString m_strFocusPath;
};
