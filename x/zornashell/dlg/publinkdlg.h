// The public link of a file or folder of the sync folder: CPublinkDlg makes (or fetches) the link
// through the engine, with or without an access password, shows it, switches the password on and
// off, copies the link (and the password) and opens the service's page for managing links.
// CPublinkEncryptionDlg is the first step for a path without a link: the user picks with or
// without a password, and the link dialog opens over it (hidden meanwhile).
//
// The engine call runs on a worker thread (CWindowWorker) with copies of what it needs; it only
// posts its result (WM_PUBLINK_READY with the job's number and an owned record). Closing never
// waits for the engine: the dialog cuts the worker's reply as its window goes, and a late result is
// dropped by the worker itself. User-interface thread only, apart from the worker.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "ctrl/normalbtn.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinctrlx.h"
#include "threadmanage/windowworker.h"
#include "zornahelper/zornahelper.h"

#include <atlctrls.h>
#include <atlframe.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>

// What the main window hands both dialogs.
struct PublinkInfo {
    CString m_strPath;      // full path of the file or folder
    CString m_strPassword;  // the link's password as the engine reported it (empty: none)
    int m_bExisting = 0;    // 1: the engine reported a link (the link dialog opens directly)
    int m_bWithPassword = 0;  // 1: make or keep the link with a password
};

class CPublinkDlg : public ATL::CDialogImpl<CPublinkDlg>, public WTL::CDoubleBufferImpl<CPublinkDlg> {
public:
    enum { IDD = 403 };
    enum {
        IDC_LINK = 1239,
        IDC_VIEW = 1253,
        IDC_COPY = 1323,
        IDC_PASSWORD_SWITCH = 1316,
        IDC_PASSWORD = 1318,
        IDC_MANAGE = 1242,
        IDC_CLOSE = 1243,
    };
    static constexpr UINT WM_PUBLINK_READY = WM_USER + 161;
    static constexpr int kClientWidth = 415;
    static constexpr int kClientHeight = 184;
    static constexpr int kPasswordLength = 6;
    // Where the "copied" mark is painted.
    static const RECT kCopiedRect;

    // The program's gateway unless given. The opener shows a link in the user's browser (the shell
    // by default).
    CPublinkDlg();
    explicit CPublinkDlg(CZornahelper& gateway);
    ~CPublinkDlg() override;

    // Modal over the parent; always 1.
    INT_PTR DoModal(HWND hParent, const PublinkInfo& info);
    // The same without a modal loop (tests): the window, or NULL.
    HWND Create(HWND hParent, const PublinkInfo& info);
    int GetEndResult() const { return m_nEndResult; }
    void SetOpener(std::function<void(LPCWSTR)> opener) { m_opener = std::move(opener); }

    // The random source of the drawn password (tests); the system's cryptographic one by default.
    void SetRandomSource(bool (*pfnRandom)(BYTE*, DWORD)) { m_pfnRandom = pfnRandom; }

    // Six different characters of the password alphabet (string 862), drawn from the random source
    // (the system's cryptographic one when null); empty when the source fails.
    static CString DrawPassword(bool (*pfnRandom)(BYTE*, DWORD) = nullptr);
    // The name painted for a path: a folder's full path, a file's name; more than 23 characters
    // become the first 20 and "...".
    static CString PaintedName(LPCWSTR szPath, BOOL bFolder);

    // The background, the state of the link, the name and the "copied" mark.
    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CPublinkDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_PUBLINK_READY, OnLinkReady)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        COMMAND_ID_HANDLER(IDC_CLOSE, OnCloseButton)
        COMMAND_ID_HANDLER(IDCANCEL, OnCloseButton)
        COMMAND_ID_HANDLER(IDC_MANAGE, OnManage)
        // Only clicks: the link statics also report being enabled and disabled.
        COMMAND_HANDLER(IDC_PASSWORD_SWITCH, BN_CLICKED, OnPasswordSwitch)
        COMMAND_HANDLER(IDC_COPY, BN_CLICKED, OnCopy)
        COMMAND_HANDLER(IDC_PASSWORD, EN_SETFOCUS, OnPasswordFocus)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CPublinkDlg>)
    END_MSG_MAP()

    PublinkInfo m_info;
    CString m_strPath;
    CString m_strName;
    CString m_strUrl;
    CString m_strPassword;
    int m_bWithPassword = 0;
    int m_bShowPassword = 0;
    bool (*m_pfnRandom)(BYTE*, DWORD) = nullptr;
    int m_bFailed = 0;
    int m_bCopied = 0;

private:
    struct LinkRequest;
    struct LinkResult;

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLinkReady(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCloseButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnManage(WORD, WORD, HWND, BOOL&);
    LRESULT OnPasswordSwitch(WORD, WORD, HWND, BOOL&);
    LRESULT OnCopy(WORD, WORD, HWND, BOOL&);
    LRESULT OnPasswordFocus(WORD, WORD, HWND, BOOL&);

    void StartWorker();
    // The worker's engine call (on the worker's thread).
    static std::unique_ptr<LinkResult> MakeLink(CZornahelper& gateway, const LinkRequest& request);
    void ShowFailedView();
    void ShowPasswordEdit();
    void PlaceControls();
    void End(int nResult);

    CZornahelper& m_gateway;
    std::function<void(LPCWSTR)> m_opener;
    CWindowWorker m_worker;
    int m_nJob = 0;  // the number of the job whose result is wanted
    BOOL m_bFolder = FALSE;
    int m_nEndResult = -1;
    CSkinHyperLink m_linkView;
    CSkinHyperLink m_linkCopy;
    CSkinHyperLink m_linkPassword;
    CNormalBtn m_btnManage;
    CNormalBtn m_btnClose;
    CGdiPlusBitmapResource m_bmpBackground;
    CGdiPlusBitmapResource m_bmpMade;
    CGdiPlusBitmapResource m_bmpMaking;
    CGdiPlusBitmapResource m_bmpFailed;
    CGdiPlusBitmapResource m_bmpCopied;
    WTL::CIcon m_hIconBig;
    WTL::CIcon m_hIconSmall;
    WTL::CFont m_fontPassword;
    WTL::CBrush m_brushPassword;
};

class CPublinkEncryptionDlg : public ATL::CDialogImpl<CPublinkEncryptionDlg>,
                              public WTL::CDoubleBufferImpl<CPublinkEncryptionDlg> {
public:
    enum { IDD = 500 };
    enum { IDC_NO_PASSWORD = 1294, IDC_WITH_PASSWORD = 1295, IDC_CREATE = 1293, IDC_CLOSE = 3 };
    static constexpr int kClientWidth = 430;
    static constexpr int kClientHeight = 190;
    static constexpr SIZE kTemplateUnits = {287, 127};  // its template's size, which fills the client area at 1.5 pixels a unit

    CPublinkEncryptionDlg();
    explicit CPublinkEncryptionDlg(CZornahelper& gateway);
    ~CPublinkEncryptionDlg() override;

    // Modal over the parent: 1 after "create" or closing, 2 after the close button.
    INT_PTR DoModal(HWND hParent, const PublinkInfo& info);
    HWND Create(HWND hParent, const PublinkInfo& info);
    int GetEndResult() const { return m_nEndResult; }
    // The link dialog it opened (null before the first "create").
    CPublinkDlg* GetPublinkDlg() const { return m_pPublinkDlg.get(); }

    // The background, the icon and the text.
    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CPublinkEncryptionDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColorStatic)
        COMMAND_ID_HANDLER(IDC_CREATE, OnCreate)
        COMMAND_ID_HANDLER(IDOK, OnCreate)
        COMMAND_ID_HANDLER(IDC_CLOSE, OnCloseButton)
        COMMAND_ID_HANDLER(IDCANCEL, OnCloseButton)
        COMMAND_RANGE_HANDLER(IDC_NO_PASSWORD, IDC_WITH_PASSWORD, OnMode)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CPublinkEncryptionDlg>)
    END_MSG_MAP()

    int m_nMode = 1;  // 1 without a password, 2 with
    PublinkInfo m_info;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCreate(WORD, WORD, HWND, BOOL&);
    // The colour DoPaint gives the middle of the control.
    COLORREF BackgroundBehind(HWND hControl);
    LRESULT OnCloseButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnMode(WORD, WORD, HWND, BOOL&);

    void End(int nResult);

    CZornahelper& m_gateway;
    std::unique_ptr<CPublinkDlg> m_pPublinkDlg;
    int m_nEndResult = -1;
    CNormalBtn m_btnCreate;
    CNormalBtn m_btnClose;
    CDlgFontScaler m_fontScaler;
    CGdiPlusBitmapResource m_bmpBackground;
    CGdiPlusBitmapResource m_bmpIcon;
    WTL::CIcon m_hIconBig;
    WTL::CIcon m_hIconSmall;
    // Per control that paints its own background, a brush of the dialog's colour behind it.
    std::map<HWND, WTL::CBrush> m_backgroundBrushes;
};
