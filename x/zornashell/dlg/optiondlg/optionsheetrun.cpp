// What the main window calls on the option sheet; alone in this file so that the main window's
// tests can link forms of their own.
#include "dlg/optiondlg/optionsheet.h"

#include "zorna/zorna_hlp.h"

void COptionSheet::SetPageMode(int nMode)
{
    m_nPageMode = nMode == kNetworkOnly ? kNetworkOnly : kAllPages;
}

void COptionSheet::SetTitle(LPCWSTR szTitle)
{
    CPropertySheetImpl::SetTitle(szTitle);
}

void COptionSheet::SetOwner(IMainWindow* pMainWindow, HWND hOwner)
{
    m_pageAccount.SetOwner(pMainWindow, hOwner);
}

INT_PTR COptionSheet::Run(HWND hParent, int nPage)
{
    RemoveAllPages();
    m_bVirtualDrive = GetDiskType() != 0;
    m_pageDisk.ClearPendingAction();
    int nStartPage = 0;
    if (m_nPageMode == kNetworkOnly) {
        AddPage(m_pageProxy);
    } else {
        for (int i = 0; i < kPageCount; ++i)
            AddPage(Slot(i).pPage);
        nStartPage = nPage >= 0 && nPage < kPageCount ? nPage : 0;
    }
    SetActivePage(nStartPage);
    m_psh.hwndParent = hParent;
    const INT_PTR nResult = DoModal(hParent);
    // Whatever way the sheet ended, the hook goes with it.
    RemoveKeyboardHook();
    m_bCentred = FALSE;
    // The sheet is gone and its owner enabled again: now the dialogs of a disk action may run.
    m_pageDisk.RunPendingAction();
    return nResult;
}
