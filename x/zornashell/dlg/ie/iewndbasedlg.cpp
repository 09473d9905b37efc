// The browser event signatures of the embedded web page dialog (iewndbasedlg.h).
#include "dlg/ie/iewndbasedlg.h"

ATL::_ATL_FUNC_INFO g_ieNavigateErrorInfo = {
    CC_STDCALL, VT_EMPTY, 5,
    {VT_DISPATCH, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_VARIANT | VT_BYREF, VT_BOOL | VT_BYREF}};
ATL::_ATL_FUNC_INFO g_ieUrlEventInfo = {CC_STDCALL, VT_EMPTY, 2, {VT_DISPATCH, VT_VARIANT | VT_BYREF}};
ATL::_ATL_FUNC_INFO g_ieNewWindow3Info = {
    CC_STDCALL, VT_EMPTY, 5, {VT_DISPATCH | VT_BYREF, VT_BOOL | VT_BYREF, VT_UI4, VT_BSTR, VT_BSTR}};
