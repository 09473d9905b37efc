// Runs a modal dialog of the program with a script: the script is called once from a timer inside
// the dialog's own modal loop, when the window exists, and drives it with sent and posted messages
// (it may pump the thread's queue while it waits for the dialog's workers).
#pragma once

#include "support/uitest.h"

#include <windows.h>

#include <functional>

namespace modalrun {

// Pumps the thread's queue until the condition holds; false when it did not within about 10 s.
inline bool PumpUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000; ++i) {
        uitest::PumpMessages();
        if (condition())
            return true;
        ::Sleep(5);
    }
    return false;
}

namespace detail {
inline std::function<void()>& Script()
{
    static std::function<void()> s_script;
    return s_script;
}
inline void CALLBACK OnTimer(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    ::KillTimer(nullptr, idTimer);
    std::function<void()> script = std::move(Script());
    Script() = nullptr;
    if (script)
        script();
}
}  // namespace detail

// dlg.DoModal(nullptr) with the script; the dialog's result.
template <class TDialog>
INT_PTR Run(TDialog& dlg, std::function<void()> script)
{
    detail::Script() = std::move(script);
    const UINT_PTR idTimer = ::SetTimer(nullptr, 0, 20, detail::OnTimer);
    const INT_PTR nResult = dlg.DoModal(nullptr);
    ::KillTimer(nullptr, idTimer);
    detail::Script() = nullptr;
    return nResult;
}

}  // namespace modalrun
