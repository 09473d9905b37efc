// What the pending forms share: the notice that a function is not available yet.
#pragma once

#include <windows.h>

// A dialog the user asked for: logged, and the program's message box says that the function is
// not available yet. IDCANCEL, as a dialog the user closed.
INT_PTR PendingNotice(LPCWSTR szDialog);
// A step that runs by itself (a timer, a state change): logged once per name, nothing shown.
void PendingLog(LPCWSTR szWhat);
