// The modal run of the selective-sync dialog, apart from the rest of the class: the main window's
// tests link a recording form of it instead (tests/x/zornashell/maindlg/testdialogs.cpp).
#include "dlg/optiondlg/selectivedlg.h"

INT_PTR CSelectiveDlg::DoModal(HWND hParent)
{
    return CDialogImpl::DoModal(hParent);
}
