// The two "space has run out" dialogs, with one frame and look (400 x 268 pixels, a background
// picture, two blocks of a picture and two lines of text, rounded buttons):
//
// CCleanDiskDlg: the local disk that holds the cache is full. It scans the engine's cache folder
// (checked first, cachefolder.h) in the background and shows what the cache could give back above
// 500 MiB and 5,000 files; "すぐに削除" deletes cached files through the deletion dialog.
//
// CCleanSpaceDlg: the online storage is full. It opens the plan page or asks its owner to open the
// online recycle bin.
//
// Both paint double-buffered over their whole client area; the background is never erased (an
// erase that invalidated the window again would repaint it without end).
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "ctrl/normalbtn.h"
#include "dlg/cleanup/cachefiles.h"
#include "dlg/dlgmsgmap.h"
#include "skingui/gdiplusbitmap.h"

#include <atlframe.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <windows.h>

// What a full disk's cache can give back: the size above 524,288,000 bytes and the count above
// 5,000 files, each 0 at least.
void GetFreeableCache(LONGLONG llCount, ULONGLONG ullSize, LONGLONG* pllFreeCount, ULONGLONG* pullFreeSize);
// "%.2fG" of a size in bytes.
CString FormatGigabytes(ULONGLONG ullSize);

// What both dialogs share: the frame, icons, font, close button and the two blocks' painting.
class CCleanDlgFrame {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 268;

protected:
    CCleanDlgFrame() = default;
    ~CCleanDlgFrame() = default;

    // Scaler, size, centring, icons, font and the close button.
    void InitFrame(HWND hDlg, UINT nTemplateId);
    void DestroyFrame();
    // A text block right of a picture at (36, y): the first line in the title font, single line and
    // vertically centred over the picture's height, optionally followed in red by szRed; the second
    // 30 pixels lower in the normal font, also optionally followed by szRed, wrapped within the
    // dialog's right margin when it is wider.
    void PaintBlock(HDC hDC, HWND hDlg, const CGdiPlusBitmap& picture, int y, LPCWSTR szTitle, LPCWSTR szLine, LPCWSTR szRed,
                    BOOL bLineFormatted);
    void PaintBackground(HDC hDC, HWND hDlg, int yLine);
    static void PlaceButton(CNormalBtn& button, HWND hDlg, int nId, UINT nTextId, int x, int y, int cx, int cy);

    CDlgFontScaler m_FontScaler;
    CNormalBtn m_CloseButton;
    WTL::CIcon m_BigIcon;
    WTL::CIcon m_SmallIcon;
    HFONT m_hFont = nullptr;
    CGdiPlusBitmapResource m_Background;
};

class CCleanDiskDlg : public ATL::CDialogImpl<CCleanDiskDlg>,
                      public WTL::CDoubleBufferImpl<CCleanDiskDlg>,
                      private CCleanDlgFrame {
public:
    enum { IDD = 522 };
    static constexpr int kOpenDiskId = 1250;
    static constexpr int kFreeId = 1352;
    static constexpr UINT WM_SCAN_DONE = WM_APP + 2;

    CCleanDiskDlg();
    ~CCleanDiskDlg() override;

    void SetCachePath(LPCWSTR szCachePath);
    INT_PTR DoModal(HWND hOwner);

    // What the blocks show (tests): block 1's title and line, block 2's title and line, and the
    // amount that can be freed.
    CString GetText(int nIndex) const;
    CString GetAmountText() const;
    // Tests: how the deletion dialog deletes a file.
    void SetDeleteProc(CCacheDeletion::DeleteProc proc) { m_deleteProc = std::move(proc); }

    DECLARE_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnScanDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpenDisk(WORD, WORD, HWND, BOOL&);
    LRESULT OnFree(WORD, WORD, HWND, BOOL&);

    void StartScan();
    // Waits for the scan and takes its list and amounts (once per scan).
    void TakeScanResult();

    CString m_strCachePath;  // as the engine gave it
    CString m_strFolder;     // checked, with its trailing backslash; empty when refused
    CNormalBtn m_OpenButton;
    CNormalBtn m_FreeButton;
    CGdiPlusBitmapResource m_DiskPicture;
    CGdiPlusBitmapResource m_CachePicture;
    CString m_strTexts[4];
    CCacheScan m_scan;
    CacheFileList m_list;
    BOOL m_bScanTaken = TRUE;
    WPARAM m_wScanCookie = 0;  // which scan's end WM_SCAN_DONE reports
    LONGLONG m_llFreeCount = 0;
    ULONGLONG m_ullFreeSize = 0;
    CCacheDeletion::DeleteProc m_deleteProc;
};

class CCleanSpaceDlg : public ATL::CDialogImpl<CCleanSpaceDlg>,
                       public WTL::CDoubleBufferImpl<CCleanSpaceDlg>,
                       private CCleanDlgFrame {
public:
    enum { IDD = 521 };
    static constexpr int kPlanId = 1353;
    static constexpr int kRecycleId = 1261;
    static constexpr UINT kRecycleBinCommand = 32814;  // the owner's online recycle bin

    CCleanSpaceDlg();
    ~CCleanSpaceDlg() override;

    void SetOwner(HWND hOwner);
    INT_PTR DoModal(HWND hOwner);

    DECLARE_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnPlan(WORD, WORD, HWND, BOOL&);
    LRESULT OnRecycle(WORD, WORD, HWND, BOOL&);

    HWND m_hOwner = nullptr;
    CNormalBtn m_PlanButton;
    CNormalBtn m_RecycleButton;
    CGdiPlusBitmapResource m_CapacityPicture;
    CGdiPlusBitmapResource m_RecyclePicture;
};
