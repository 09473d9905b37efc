// Records the error balloons that a page's edits are asked to show (EM_SHOWBALLOONTIP), by
// control id, without showing them.
#pragma once

#include "loginmodeltest.h"

#include <windows.h>

#include <commctrl.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace logintest {

struct BalloonRecorder {
    std::map<UINT, std::vector<std::string>> shown;  // by control id

    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR dwData)
    {
        if (uMsg == EM_SHOWBALLOONTIP) {
            auto* pSelf = reinterpret_cast<BalloonRecorder*>(dwData);
            const auto* pTip = reinterpret_cast<const EDITBALLOONTIP*>(lParam);
            pSelf->shown[::GetDlgCtrlID(hWnd)].push_back(U(CString(pTip->pszText)));
            return TRUE;
        }
        return ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
    }
    void Watch(HWND hEdit) { ::SetWindowSubclass(hEdit, Proc, 1, reinterpret_cast<DWORD_PTR>(this)); }
    void Watch(HWND hPage, std::initializer_list<UINT> ids)
    {
        for (UINT nId : ids)
            Watch(::GetDlgItem(hPage, nId));
    }
};

}  // namespace logintest
