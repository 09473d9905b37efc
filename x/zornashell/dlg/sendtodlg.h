// The send-to command: "-SendTo" with the items chosen in Explorer's Send To menu copies or moves
// them into a folder of the sync folder that the user picks.
//
// The shell's folder browser does the picking; the command adapts its window (caption, icon, no
// context help, a taller form) and adds the panel CChooseDlg below the tree, where the user
// chooses between copying and moving. The shell's file operation then does the work with its own
// progress and conflict dialogs.
//
// IsSamePath (sendtodlg.cpp) belongs to the application core; the classes (sendtodlgimpl.cpp)
// build as the library `sendto`, which velta.exe links: the core's own tests link a recording
// CSendToDlg in its place. CChooseDlg is therefore complete here, its handlers inline, so that
// a CSendToDlg built elsewhere holds it without the library.
#pragma once

#include "commandlineoption.h"

#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>
#include <shellapi.h>

// The copy-or-move panel (dialog template 264), a child of the folder browser. Its choice is 0
// (copy) until the panel's window is destroyed, which happens with the browser's window; it then
// holds the user's last selection.
class CChooseDlg : public CDialogImpl<CChooseDlg> {
public:
    enum { IDD = 264 };
    enum { IDC_COPY = 1117, IDC_MOVE = 1118 };
    enum { kChoiceCopy = 0, kChoiceMove = 3 };

    int GetChoice() const { return m_nChoice; }

    BEGIN_MSG_MAP(CChooseDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        CenterWindow();
        CheckRadioButton(IDC_COPY, IDC_MOVE, IDC_COPY);
        m_nChoice = kChoiceCopy;
        return TRUE;
    }
    // The radio buttons still exist here: a window gets WM_DESTROY before its children do.
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        if (IsDlgButtonChecked(IDC_COPY) == BST_CHECKED)
            m_nChoice = kChoiceCopy;
        else if (IsDlgButtonChecked(IDC_MOVE) == BST_CHECKED)
            m_nChoice = kChoiceMove;
        bHandled = FALSE;
        return 0;
    }

    int m_nChoice = kChoiceCopy;
};

class CSendToDlg {
public:
    // The smallest path buffer BrowseAndTransfer works with, and what Run gives it.
    static constexpr int kMinPathChars = MAX_PATH;
    static constexpr int kRunBufferChars = 520;
    static constexpr int kRunCapacity = 518;
    // A first item longer than this is shortened in the title.
    static constexpr int kTitleMaxChars = 30;

    CSendToDlg();
    ~CSendToDlg();
    CSendToDlg(const CSendToDlg&) = delete;
    CSendToDlg& operator=(const CSendToDlg&) = delete;

    // The whole command with the program's command line; 0.
    int Run(CCommandLineOption& cmdLine);

    // Lets the user pick a folder under "SyncRoot" and copies (or moves) the values of "-SendTo"
    // there. The chosen folder's path ends up in szPath (empty when none was chosen). Always 0;
    // a null buffer or one of fewer than kMinPathChars characters does nothing. The browser and
    // the file operation have no owner window whatever hWndOwner is.
    int BrowseAndTransfer(HWND hWndOwner, CCommandLineOption& cmdLine, LPWSTR szPath, int nCapacity);

    // The text above the folder tree: the first value (a long one as its first 3 characters, "..."
    // and its last 27), then text 183 with the number of values when there are several.
    static void BuildTitle(const CCommandLineOption& cmdLine, CString& strTitle);

    // The folder browser's callback; lpData is the CChooseDlg. 0.
    static int CALLBACK BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

private:
    CChooseDlg m_chooseDlg;
};

// The shell's file operation as the command calls it; tests put a recorder in its place (null:
// SHFileOperationW).
typedef int(WINAPI* SendToFileOperation)(LPSHFILEOPSTRUCTW pOperation);
void SetSendToFileOperation(SendToFileOperation pfnOperation);

// TRUE when both name the same place: one leading and one trailing backslash are dropped from
// each, the rest is compared without case; nothing else is normalised (D:\a and D:\.\a differ).
BOOL IsSamePath(LPCWSTR szPath1, LPCWSTR szPath2);
