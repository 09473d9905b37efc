/*
 * Loads the option dialogs' strings and icons from the module's resources and opens their message
 * boxes and shared dialogs. Both message functions take their caption from the string table
 * through LoadText. The shared dialogs are objects on the stack, so each lives just as long as its
 * modal loop.
 */
#include "dlg/optiondlg/optiondlghlp.h"

#include "ctrl/messagedlg.h"
#include "dlg/optiondlg/selectivedlg.h"
#include "dlg/optiondlg/setfilterfiledlg.h"

#include <atlbase.h>

namespace {

constexpr UINT kProgramIconId = 128;
constexpr UINT kCaptionId = 146;

HICON ProgramIcon(int nMetricX, int nMetricY)
{
    // LR_SHARED leaves the icon in the system's cache, so no caller destroys the handle.
    return static_cast<HICON>(::LoadImageW(ATL::_AtlBaseModule.GetResourceInstance(), MAKEINTRESOURCEW(kProgramIconId),
                                           IMAGE_ICON, ::GetSystemMetrics(nMetricX), ::GetSystemMetrics(nMetricY),
                                           LR_SHARED));
}

}  // namespace

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

void SetProgramIcons(HWND hDlg)
{
    ::SendMessageW(hDlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXICON, SM_CYICON)));
    ::SendMessageW(hDlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXSMICON, SM_CYSMICON)));
}

void ShowMessage(HWND hOwner, LPCWSTR szText, int nIconKind)
{
    CMessageDlg dlg;
    dlg.SetMessage(szText, LoadText(kCaptionId), nIconKind, CMessageDlg::kOk);
    dlg.DoModal(hOwner);
}

int ShowOptionMessage(HWND hOwner, LPCWSTR szText, UINT uStyle)
{
    return ::MessageBoxW(hOwner, szText, LoadText(kCaptionId), uStyle);
}

void OpenSelectiveSyncDlg(HWND hOwner)
{
    CSelectiveDlg dlg;
    dlg.SetSyncInfo(FALSE, L"", L"", L"");
    dlg.DoModal(hOwner);
}

void OpenFileFilterDlg(HWND hOwner)
{
    CSetFilterFileDlg dlg;
    dlg.DoModal(hOwner);
}
