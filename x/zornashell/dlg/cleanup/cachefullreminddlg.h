// CCacheFullRemindDlg: a small modeless window saying that the cache has grown past the threshold
// (velta.ini [VeltaShell] "CacheThreshold", 500 MB when absent). Its clear button asks the engine
// to open the clear-cache dialog; its link opens the notification settings. It deletes nothing.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "dlg/dlgmsgmap.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinctrlx.h"

#include <atlframe.h>
#include <atlwin.h>

#include <windows.h>

class CCacheFullRemindDlg : public ATL::CDialogImpl<CCacheFullRemindDlg>,
                            public WTL::CDoubleBufferImpl<CCacheFullRemindDlg> {
public:
    enum { IDD = 548 };
    static constexpr int kMessageId = 1288;
    static constexpr int kSettingsLinkId = 1202;
    static constexpr int kClearId = 1289;
    static constexpr int kDefaultThreshold = 500;  // MB

    CCacheFullRemindDlg();
    ~CCacheFullRemindDlg() override;

    // Creates the window (modeless, owned by hOwner); it shows itself. lParam is not used.
    HWND Create(HWND hOwner, LPARAM lParam);

    DECLARE_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnClear(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnSettingsLink(int, LPNMHDR, BOOL&);

    CGdiPlusBitmapResource m_Background;
    CSkinStatic m_Message;
    CSkinHyperLink m_SettingsLink;
    CDlgFontScaler m_fontScaler;  // the template laid out at 96 dots per inch
};
