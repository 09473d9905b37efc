// CSetFilterFileDlg: the file types that are never synchronised. It shows the "*.ext" patterns of
// the engine's filter list, lets the user add and remove extensions, and on OK writes the whole
// list back, the folder entries of the selective-sync dialog unchanged. Patterns compare without
// regard to case. Engine mode only.
//
// Openers (the sync page, the virtual-disk page, the photo backup wizard) construct one and call
// DoModal(parent); IDOK after OK, IDCANCEL otherwise. When the list could not be read, OK writes
// nothing and says so. User-interface thread only.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "ctrl/normalbtn.h"
#include "zornahelper/zornahelper.h"

#include <atlctrls.h>
#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <functional>

class CSetFilterFileDlg : public ATL::CDialogImpl<CSetFilterFileDlg>, public WTL::CDoubleBufferImpl<CSetFilterFileDlg> {
public:
    enum { IDD = 627 };
    enum Control { kAdd = IDOK, kRemove = 1251, kWrite = 1250, kExtension = 1351, kList = 1262 };

    CSetFilterFileDlg();
    explicit CSetFilterFileDlg(CZornahelper& gateway);

    INT_PTR DoModal(HWND hParent = ::GetActiveWindow());
    // Where the duplicate and not-saved messages go (tests answer them). Default: a message box
    // over the dialog.
    void SetMessageSink(std::function<void(LPCWSTR, int)> fnSink) { m_fnMessage = std::move(fnSink); }

    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CSetFilterFileDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(kAdd, OnAdd)
        COMMAND_ID_HANDLER(kRemove, OnRemove)
        COMMAND_ID_HANDLER(kWrite, OnWrite)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CSetFilterFileDlg>)
    END_MSG_MAP()

private:
    // The entry of m_setFilters equal to strPattern without regard to case, or end.
    FilterSet::const_iterator FindPattern(const CString& strPattern) const;

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAdd(WORD, WORD, HWND, BOOL&);
    LRESULT OnRemove(WORD, WORD, HWND, BOOL&);
    LRESULT OnWrite(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    CZornahelper& m_gateway;
    CNormalBtn m_btnAdd;
    CNormalBtn m_btnCancel;
    CNormalBtn m_btnWrite;
    CNormalBtn m_btnRemove;
    CDlgFontScaler m_fontScaler;
    CString m_strExt;
    WTL::CListBox m_lbFilters;
    FilterSet m_setFiltersAtLoad;
    FilterSet m_setFilters;
    bool m_bRead = false;
    std::function<void(LPCWSTR, int)> m_fnMessage;  // text, CMessageDlg icon kind
};
