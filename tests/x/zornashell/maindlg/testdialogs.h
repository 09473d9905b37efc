// Recording forms of the dialogs the main window owns (dlg/maindlgmembers.h): every call is
// recorded (neighbourlog.h) as "<class>::<operation> <arguments>", no window is made, and a modal
// run answers what the test chose for its class (IDCANCEL unless set).
#pragma once

#include <windows.h>

#include <string>

namespace dialogs {

void SetResult(const std::wstring& strClass, INT_PTR nResult);
INT_PTR Result(const std::wstring& strClass);
void Reset();

}  // namespace dialogs
