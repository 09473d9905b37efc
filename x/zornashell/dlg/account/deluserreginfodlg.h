// The question before a remembered account leaves the bindings list: only from the list (its
// local data stays), or from the computer (its sync folder or disk image is deleted too, after a
// second question). DoModal: 1 when the account was removed, 2 when the user cancelled.
#pragma once

#include "ctrl/normalbtn.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinbutton.h"

#include <atlframe.h>
#include <atlwin.h>

class CZornahelper;

class CDelUserRegInfoDlg : public ATL::CDialogImpl<CDelUserRegInfoDlg>,
                           public WTL::CDoubleBufferImpl<CDelUserRegInfoDlg> {
public:
    enum { IDD = 501 };
    static constexpr UINT kIdListOnly = 1326;
    static constexpr UINT kIdWithData = 1295;
    static constexpr UINT kIdNote = 1327;

    explicit CDelUserRegInfoDlg(CZornahelper& gateway) : m_gateway(gateway) {}
    ~CDelUserRegInfoDlg() override = default;

    BEGIN_MSG_MAP(CDelUserRegInfoDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CDelUserRegInfoDlg>)
    END_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);
    // The question of the second choice (tests replace it).
    void SetMessageBox(int(WINAPI* pfn)(HWND, LPCWSTR, LPCWSTR, UINT)) { m_pfnMessageBox = pfn; }
    // The modal run over the parent for the user id (the page's default deletion dialog).
    static INT_PTR Run(HWND hParent, LPCWSTR szUserId, CZornahelper& gateway);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&);

    CGdiPlusBitmapResource m_background;
    CGdiPlusBitmapResource m_icon;
    SKINGUI::CSkinButton m_listOnly;
    SKINGUI::CSkinButton m_withData;
    CNormalBtn m_ok;
    CNormalBtn m_cancel;
    CString m_strUserId;
    CZornahelper& m_gateway;
    int(WINAPI* m_pfnMessageBox)(HWND, LPCWSTR, LPCWSTR, UINT) = ::MessageBoxW;
};
