// Recording forms of the dialogs the main window owns (dlg/maindlgmembers.h): every call is
// recorded (neighbourlog.h) as "<class>::<operation> <arguments>", no window is made, and a modal
// run answers what the test chose for its class (IDCANCEL unless set).
//
// The program's message dialogs (CMessageDlg) run for real: each watched dialog that opens is
// recorded as "CMessageDlg::DoModal <text>|<title>|<detail lines, joined by line feeds>|<icon
// kind>|<button mode>|<first caption>|<second caption>" and answered with the result set for
// "CMessageDlg" through its own ways out: IDOK and IDYES press the first button, IDNO the second,
// anything else closes the box.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CMessageDlg;

namespace dialogs {

void SetResult(const std::wstring& strClass, INT_PTR nResult);
INT_PTR Result(const std::wstring& strClass);
void Reset();
// The message dialogs to record and answer (none: stop watching).
void WatchMessageDlgs(const std::vector<CMessageDlg*>& vecDialogs);

}  // namespace dialogs
