// Recording forms of the dialogs the main window owns (dlg/maindlgmembers.h): every call is
// recorded (neighbourlog.h) as "<class>::<operation> <arguments>", no window is made, and a modal
// run answers what the test chose for its class (IDCANCEL unless set).
//
// The dialogs that the main window runs for real (its message dialogs, the sharing dialogs) are
// watched instead: a finder of the test's says which one has just opened.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace dialogs {

void SetResult(const std::wstring& strClass, INT_PTR nResult);
INT_PTR Result(const std::wstring& strClass);
void Reset();
// A real dialog that has opened: its record ("<class>::DoModal <arguments>"; empty: not one the
// test watches) and the control whose click answers it (0: it is closed with WM_CLOSE).
struct OpenedDialog {
    std::wstring strRecord;
    int nButton = 0;
};
typedef std::function<OpenedDialog(HWND hDlg)> DialogFinder;
// Every dialog that opens on this thread goes to the finder, when its WM_INITDIALOG is done (an
// empty finder: stop watching).
void WatchDialogs(DialogFinder finder);

}  // namespace dialogs
