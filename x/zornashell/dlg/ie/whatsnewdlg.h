// The what's-new window: the service's online install page in an embedded browser, with the page
// shipped beside the program ("res\whatsnew\offline\index.html" in the program's folder) as the
// fallback when the online page cannot be loaded. The main window owns it as a member and opens it
// modeless; closing destroys the window and the member can open it again. Its pages cannot call
// the program (an empty script table).
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "dlg/ie/iewndbasedlg.h"

class CWhatsNewDlg : public CIEWndBaseDlg<CWhatsNewDlg, 497> {
public:
    static constexpr UINT kBrowserId = 414;
    static constexpr UINT kIconId = 128;

    CWhatsNewDlg() = default;
    ~CWhatsNewDlg() override;

    BEGIN_MSG_MAP(CWhatsNewDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    static const DISPSIMPLE_ENTRY<CWhatsNewDlg>* GetDispatchMap(int* pnCount);

    // The online page and the offline fallback as the dialog navigates to them.
    static CString OnlinePageUrl();
    static CString OfflinePagePath();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    void DestroyIcons();

    CDlgFontScaler m_fontScaler;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
};
