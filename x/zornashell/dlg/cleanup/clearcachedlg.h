// CClearCacheDlg: counts the files of the engine's cache folder on a scan thread, shows their number
// and size, and when the cache is large (above 500 MiB or 5,000 files) deletes cached files through
// the deletion progress dialog. The folder is the engine's message text; it is checked first
// (cachefolder.h), and a folder that fails is neither scanned, opened nor cleaned.
//
// The scan thread is signalled and joined before WM_DESTROY returns.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "dlg/cleanup/cachefiles.h"
#include "dlg/dlgmsgmap.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinctrlx.h"

#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

// A cache is large above 524,288,000 bytes or above 5,000 files.
BOOL IsCacheLarge(LONGLONG llCount, ULONGLONG ullSize);

class CClearCacheDlg : public ATL::CDialogImpl<CClearCacheDlg>, public WTL::CDoubleBufferImpl<CClearCacheDlg> {
public:
    enum { IDD = 491 };
    static constexpr int kHintId = 1276;
    static constexpr int kOpenFolderId = 1252;
    static constexpr int kStatusId = 1278;
    static constexpr int kClearId = 1250;
    static constexpr UINT_PTR kTimerId = 0;
    static constexpr UINT kTimerPeriod = 300;

    CClearCacheDlg();
    ~CClearCacheDlg() override;

    // The modal run; lParam points to the cache folder's text.
    INT_PTR DoModal(HWND hParent, LPARAM lParam);

    DECLARE_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);

    // Tests: how the deletion dialog deletes a file.
    void SetDeleteProc(CCacheDeletion::DeleteProc proc) { m_deleteProc = std::move(proc); }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnOpenFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnClear(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    void StartScan();

    CString m_strFolder;  // checked, with its trailing backslash; empty when refused
    CCacheScan m_scan;
    CacheFileList m_list;
    CGdiPlusBitmapResource m_Background;
    CSkinStatic m_Hint;
    CSkinStatic m_Status;
    CCacheDeletion::DeleteProc m_deleteProc;
    CDlgFontScaler m_fontScaler;  // the template laid out at 96 dots per inch
};
