// The dialogs and windows that the main window owns as members and that other subsystems build:
// declared here with what the main window uses of them. Each is a window object whose window
// exists only while it is shown (CWindow's operations: IsWindow, ShowWindow, SendMessage, ...).
// The tests link recording forms of them.
#pragma once

#include "zornahelper/zornarecords.h"
#include "zornahelper/zornastate.h"
#include "bridge/bridgepanel.h"
#include "bridge/tabposition.h"
#include "ctrl/messagedlg.h"
#include "dlg/aboutdlg.h"
#include "dlg/account/bindemaildlg.h"
#include "dlg/account/loginwizard.h"
#include "dlg/account/rebindpathdlg.h"
#include "dlg/account/reloginwnd.h"
#include "dlg/explorerdlg/compressedfixdlg.h"
#include "dlg/historyversdlg.h"
#include "dlg/cleanup/cachefullreminddlg.h"
#include "dlg/cleanup/cleanspacedlgs.h"
#include "dlg/cleanup/clearcachedlg.h"
#include "dlg/ie/dlgcheckin.h"
#include "dlg/ie/updateballoon.h"
#include "dlg/ie/whatsnewdlg.h"
#include "dlg/optiondlg/optionsheet.h"
#include "dlg/optiondlg/selectivedlg.h"
#include "dlg/sync/synclistdlg.h"
#include "dlg/publinkdlg.h"
#include "dlg/share/sharewizard.h"
#include "dlg/photobackup/backupdlg.h"
#include "dlg/photobackup/photobackupdlg.h"

#include <atlbase.h>
#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

class CZornaStateDispatch;

// The main window as other windows reach it: id 0 the main window object, id 2 the option sheet's
// IOptionSheetWindow part; other ids leave the pointer as it was. Both return 0.
struct IMainWindow {
    virtual HRESULT GetObject(int nId, void** ppObj) = 0;
    virtual HRESULT ReStartTimer30min() = 0;

protected:
    ~IMainWindow() = default;
};

// ---- Windows of the main window's own subsystem that come later ----

// The first-run guide: constructed and destroyed with the main window, never shown here.
class CNewUserGuidWnd : public ATL::CWindow {};
