// Message maps written in the source file instead of the class body.
//
// The main window holds its dialogs as members, and its tests link small recording forms of them
// in place of the real ones. A class whose map lies in its header would pull every handler into
// those tests; with DECLARE_MSG_MAP in the class and BEGIN_MSG_MAP_IN_SOURCE ... END_MSG_MAP()
// in its .cpp, only the operations the main window calls need a recording form (and
// ProcessWindowMessage, which then answers FALSE).
//
//     class CMyDlg : public ATL::CDialogImpl<CMyDlg> {
//     public:
//         DECLARE_MSG_MAP()
//     };
//     // mydlg.cpp
//     BEGIN_MSG_MAP_IN_SOURCE(CMyDlg)
//         MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
//     END_MSG_MAP()
#pragma once

#include <atlwin.h>

#define DECLARE_MSG_MAP()                                                                                     \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,           \
                              DWORD dwMsgMapID = 0) override;

#define BEGIN_MSG_MAP_IN_SOURCE(theClass)                                                                     \
    BOOL theClass::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                                        DWORD dwMsgMapID)                                                     \
    {                                                                                                         \
        BOOL bHandled = TRUE;                                                                                 \
        (void)hWnd;                                                                                           \
        (void)uMsg;                                                                                           \
        (void)wParam;                                                                                         \
        (void)lParam;                                                                                         \
        (void)lResult;                                                                                        \
        (void)bHandled;                                                                                       \
        switch (dwMsgMapID) {                                                                                 \
        case 0:
