/*
 * Two modal dialogs share a frame that places buttons, paints the background and draws blocks of
 * picture, title and line. The disk dialog checks its cache folder, scans it on a worker thread
 * and, on the posted message, works out how much can be freed. Its free button asks for consent,
 * runs the deletion dialog over the scanned list and scans again. An empty m_strFolder marks a
 * refused folder: no scan, no amount and no deletion. The space dialog only opens a web page or
 * sends a command to its owner window.
 */
#include "dlg/cleanup/cleanspacedlgs.h"

#include "dlg/cleanup/cachefolder.h"
#include "dlg/cleanup/cleanupres.h"
#include "dlg/cleanup/deletingfiledlg.h"
#include "dlg/cleanup/maintenancehost.h"
#include "dlg/cleanup/texturepaint.h"
#include "uitheme/uitheme.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <gdiplus.h>

#include <algorithm>

namespace {

// Only what lies above these two limits is offered as freeable; the size and the count are judged
// separately.
constexpr ULONGLONG kKeptSize = 524288000ULL;  // 500 MiB
constexpr LONGLONG kKeptCount = 5000;
// What the deletion is told the cache holds besides what can be freed: the size kept, but only
// 1,000 of the files kept, so that young files go until the cache is small by count as well.
constexpr LONGLONG kDeletionCountAllowance = 1000;
constexpr int kPictureLeft = 36;
constexpr int kTextRight = 262;
constexpr int kLineGap = 30;
constexpr COLORREF kAmountColour = RGB(255, 0, 0);

// The values index m_strTexts, whose bound is repeated as 4 in GetText.
enum { kDiskTitle, kDiskLine, kCacheTitle, kCacheLine };

// The result depends on the font selected into the device context, so callers must select the font
// before measuring.
SIZE TextSize(HDC hDC, LPCWSTR szText)
{
    SIZE size = {};
    ::GetTextExtentPoint32W(hDC, szText, lstrlenW(szText), &size);
    return size;
}

// Draws the text at (x, y) on one line, vertically centred in cy; answers its right edge.
int DrawLine(HDC hDC, LPCWSTR szText, int x, int y, int cy, COLORREF crText)
{
    const SIZE size = TextSize(hDC, szText);
    // A cy of 0 gives the line its own text height, which is how lines without a picture beside
    // them are drawn.
    RECT rc = {x, y, x + size.cx, y + (cy > size.cy ? cy : size.cy)};
    ::SetTextColor(hDC, crText);
    ::DrawTextW(hDC, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    return rc.right;
}

}  // namespace

// The comparison comes before each subtraction, because the unsigned size would otherwise wrap for
// a small cache. With 5,200 files and 600 MiB (629,145,600 bytes) the results are 200 files and
// 104,857,600 bytes.
void GetFreeableCache(LONGLONG llCount, ULONGLONG ullSize, LONGLONG* pllFreeCount, ULONGLONG* pullFreeSize)
{
    *pllFreeCount = llCount > kKeptCount ? llCount - kKeptCount : 0;
    *pullFreeSize = ullSize > kKeptSize ? ullSize - kKeptSize : 0;
}

CString FormatGigabytes(ULONGLONG ullSize)
{
    CString str;
    // The size becomes a double before the first division, so fractions survive: 104,857,600 bytes
    // is about 0.098 and prints as "0.10G".
    str.Format(L"%.2fG", static_cast<double>(ullSize) / 1024 / 1024 / 1024);
    return str;
}

// ---- The shared frame ----

void CCleanDlgFrame::InitFrame(HWND hDlg, UINT nTemplateId)
{
    // The window is given its final size before it is centred and before the client area is read,
    // since both the centring and the close button's position depend on that size.
    m_FontScaler.Attach(_AtlBaseModule.GetResourceInstance(), hDlg, nTemplateId, 96.0);
    ::SetWindowPos(hDlg, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ATL::CWindow(hDlg).CenterWindow(::GetParent(hDlg));
    SetProgramIcons(hDlg, m_BigIcon, m_SmallIcon);
    m_hFont = CUITheme::Instance().GetFont(0);
    ::SendMessageW(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    RECT rcClient = {};
    ::GetClientRect(hDlg, &rcClient);
    // The button is 64 by 24 and starts 70 from the right and 28 from the bottom, which leaves
    // margins of 6 and 4.
    PlaceButton(m_CloseButton, hDlg, IDOK, 880, rcClient.right - 70, rcClient.bottom - 28, 64, 24);
    m_Background.Load(725, RT_RCDATA);
}

void CCleanDlgFrame::DestroyFrame()
{
    m_Background.Empty();
    m_BigIcon.DestroyIcon();
    m_SmallIcon.DestroyIcon();
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the button can
    // still be unsubclassed here. The test covers a button that was never attached.
    if (m_CloseButton.IsWindow())
        m_CloseButton.UnsubclassWindow();
    m_FontScaler.Detach();
}

void CCleanDlgFrame::PlaceButton(CNormalBtn& button, HWND hDlg, int nId, UINT nTextId, int x, int y, int cx, int cy)
{
    // The control has to be attached first, as the calls below act on its window. Text and font
    // are set before the measuring, so that a negative cx gives the width of the final caption
    // plus 8.
    button.SubclassWindow(::GetDlgItem(hDlg, nId));
    button.SetText(LoadResString(nTextId));
    button.SetFont(CUITheme::Instance().GetFont(0));
    if (cx < 0)
        cx = button.GetTextExtent().cx + 8;
    button.SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCleanDlgFrame::PaintBackground(HDC hDC, HWND hDlg, int yLine)
{
    RECT rc = {};
    ::GetClientRect(hDlg, &rc);
    ::FillRect(hDC, &rc, ::GetSysColorBrush(COLOR_WINDOW));
    Gdiplus::Graphics graphics(hDC);
    // The window colour painted above remains as the background when the picture did not load.
    // Otherwise the picture is stretched over the whole client area.
    if (m_Background.GetBitmap())
        graphics.DrawImage(m_Background.GetBitmap(), 0, 0, rc.right, rc.bottom);
    Gdiplus::Pen pen(Gdiplus::Color(255, 145, 145, 145), 1.0f);
    pen.SetDashStyle(Gdiplus::DashStyleDash);
    graphics.DrawLine(&pen, 32, yLine, 348, yLine);
}

void CCleanDlgFrame::PaintBlock(HDC hDC, HWND hDlg, const CGdiPlusBitmap& picture, int y, LPCWSTR szTitle, LPCWSTR szLine,
                                LPCWSTR szRed, BOOL bLineFormatted)
{
    // Without a picture both sizes stay 0: the text then starts at 36 + 0 + 4 = 40, and the title
    // takes its own height.
    int cxPicture = 0;
    int cyPicture = 0;
    if (Gdiplus::Bitmap* pBitmap = picture.GetBitmap()) {
        cxPicture = static_cast<int>(pBitmap->GetWidth());
        cyPicture = static_cast<int>(pBitmap->GetHeight());
        Gdiplus::Graphics graphics(hDC);
        graphics.DrawImage(pBitmap, kPictureLeft, y, cxPicture, cyPicture);
    }
    const int x = kPictureLeft + cxPicture + 4;
    ::SetBkMode(hDC, TRANSPARENT);
    // Only this first selection returns the caller's font. The second one below returns the title
    // font, so its result is not kept for the restore at the end.
    const HGDIOBJ hOld = ::SelectObject(hDC, CUITheme::Instance().GetFont(1));
    const int nRight = DrawLine(hDC, szTitle, x, y, cyPicture, RGB(0, 0, 0));
    if (szRed)
        DrawLine(hDC, szRed, nRight, y, cyPicture, kAmountColour);
    ::SelectObject(hDC, CUITheme::Instance().GetFont(0));
    const int yLine = y + kLineGap;
    // The block grows to the right for a longer text, but not past the window's margin: a text
    // wider than that (the explanation of a refused cache folder) wraps onto further lines.
    RECT rcClient = {};
    ::GetClientRect(hDlg, &rcClient);
    // The right margin mirrors the left one: a client width of 380 gives a limit of 344. The fixed
    // edge serves only a window too narrow to have such a margin.
    const int nRightLimit = rcClient.right > kPictureLeft ? rcClient.right - kPictureLeft : kTextRight;
    const SIZE size = TextSize(hDC, szLine);
    const int cxRed = szRed ? TextSize(hDC, szRed).cx : 0;
    // The line and the red amount are measured together, so they share one line only if both fit.
    // Otherwise the amount goes below the wrapped text.
    if (bLineFormatted && x + size.cx + cxRed <= nRightLimit) {
        const int nLineRight = DrawLine(hDC, szLine, x, yLine, 0, RGB(0, 0, 0));
        if (szRed)
            DrawLine(hDC, szRed, nLineRight, yLine, 0, kAmountColour);
    } else {
        // The text gets at least the standard edge and at most the limit. From x = 88 with a limit
        // of 344, a width of 150 ends at 262, a width of 200 at 288, and a width of 400 is cut to
        // 344 and wraps.
        const int nRight = x + size.cx <= kTextRight ? kTextRight : std::min<int>(x + size.cx, nRightLimit);
        RECT rc = {x, yLine, nRight, yLine + size.cy};
        ::SetTextColor(hDC, RGB(0, 0, 0));
        ::DrawTextW(hDC, szLine, -1, &rc, DT_NOPREFIX | DT_WORDBREAK | DT_CALCRECT);
        // The measuring call sets the bottom edge, which is kept for the drawing and for the
        // amount below, but it may also change the right edge. That is put back so that the text
        // wraps just as it was measured.
        rc.right = nRight;
        ::DrawTextW(hDC, szLine, -1, &rc, DT_NOPREFIX | DT_WORDBREAK);
        if (szRed)
            DrawLine(hDC, szRed, x, rc.bottom, 0, kAmountColour);
    }
    ::SelectObject(hDC, hOld);
}

// ---- CCleanDiskDlg ----

BEGIN_MSG_MAP_IN_SOURCE(CCleanDiskDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_SCAN_DONE, OnScanDone)
    COMMAND_ID_HANDLER(IDOK, OnOk)
    COMMAND_ID_HANDLER(kOpenDiskId, OnOpenDisk)
    COMMAND_ID_HANDLER(kFreeId, OnFree)
    CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CCleanDiskDlg>)
END_MSG_MAP()

CCleanDiskDlg::CCleanDiskDlg() = default;

CCleanDiskDlg::~CCleanDiskDlg()
{
    // OnDestroy stops the scan too. This covers an object that goes away without it; stopping an
    // idle scan is an ordinary step, as each Start does it first.
    m_scan.Stop();
}

void CCleanDiskDlg::SetCachePath(LPCWSTR szCachePath)
{
    m_strCachePath = szCachePath ? szCachePath : L"";
}

INT_PTR CCleanDiskDlg::DoModal(HWND hOwner)
{
    return ATL::CDialogImpl<CCleanDiskDlg>::DoModal(hOwner);
}

CString CCleanDiskDlg::GetText(int nIndex) const
{
    return nIndex >= 0 && nIndex < 4 ? m_strTexts[nIndex] : CString();
}

CString CCleanDiskDlg::GetAmountText() const
{
    return FormatGigabytes(m_ullFreeSize);
}

LRESULT CCleanDiskDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitFrame(m_hWnd, IDD);
    PlaceButton(m_OpenButton, m_hWnd, kOpenDiskId, 10008, 258, 48, -1, 24);
    PlaceButton(m_FreeButton, m_hWnd, kFreeId, 10013, 258, 128, 64, 24);
    // Nothing can be freed until TakeScanResult has the totals. After a refused folder the button
    // stays disabled.
    m_FreeButton.EnableWindow(FALSE);
    m_DiskPicture.Load(724, RT_RCDATA);
    m_CachePicture.Load(722, RT_RCDATA);

    const CString strDrive = m_strCachePath.Left(1);
    m_strTexts[kDiskTitle].Format(LoadResString(10009), strDrive.GetString());
    m_strTexts[kDiskLine].Format(LoadResString(10010), strDrive.GetString());
    m_strTexts[kCacheTitle] = LoadResString(10019);
    // The checked folder in m_strFolder, not the path given by the caller, is what the scan and
    // the deletion use.
    if (SUCCEEDED(ResolveCacheFolder(m_strCachePath, &m_strFolder))) {
        m_strTexts[kCacheLine] = LoadResString(10012);
        StartScan();
    } else {
        m_strTexts[kCacheLine] = LoadResString(IDS_CACHE_FOLDER_REFUSED);
    }
    return TRUE;
}

void CCleanDiskDlg::StartScan()
{
    m_list.clear();
    m_llFreeCount = 0;
    m_ullFreeSize = 0;
    m_bScanTaken = FALSE;
    m_FreeButton.EnableWindow(FALSE);
    // The cookie is raised before it is passed on, so a message still queued from an earlier scan
    // no longer matches in OnScanDone. If the thread cannot start, no message comes and the button
    // stays disabled.
    if (!m_scan.Start(m_strFolder, m_hWnd, WM_SCAN_DONE, ++m_wScanCookie))
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hTread");
}

LRESULT CCleanDiskDlg::OnScanDone(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The scan posts this as its last step: waiting for it is short. One of an earlier scan is stale.
    if (wParam == m_wScanCookie)
        TakeScanResult();
    return 0;
}

void CCleanDiskDlg::TakeScanResult()
{
    // The message is posted while the worker is still running, and TakeList returns an empty list
    // until the worker has ended.
    m_scan.Wait();
    // OnFree can collect the result before the posted message is handled. A second pass would then
    // replace the full list with the emptied one of the scan.
    if (m_bScanTaken)
        return;
    m_bScanTaken = TRUE;
    LONGLONG llCount = 0;
    ULONGLONG ullSize = 0;
    m_scan.GetTotals(&llCount, &ullSize);
    m_list = m_scan.TakeList();
    GetFreeableCache(llCount, ullSize, &m_llFreeCount, &m_ullFreeSize);
    // Either excess is enough. With 5,200 files of 100 MiB in all, the amount reads "0.00G", yet
    // 200 files are over the count and the button is enabled.
    m_FreeButton.EnableWindow(m_llFreeCount > 0 || m_ullFreeSize > 0);
    Invalidate(TRUE);
}

LRESULT CCleanDiskDlg::OnOpenDisk(WORD, WORD, HWND, BOOL&)
{
    // The drive root of the cache folder ("D:\"), only for a drive path.
    if (m_strCachePath.GetLength() >= 3 && iswalpha(m_strCachePath[0]) && m_strCachePath[1] == L':' &&
        m_strCachePath[2] == L'\\')
        MaintenanceHost().ShellExecute(m_hWnd, nullptr, m_strCachePath.Left(3), nullptr, SW_SHOW);
    return 0;
}

LRESULT CCleanDiskDlg::OnFree(WORD, WORD, HWND, BOOL&)
{
    if (m_strFolder.IsEmpty())
        return 0;
    // The list is whole only once the scan has ended.
    TakeScanResult();
    // Any answer other than yes leaves the files and the collected list untouched, so the button
    // can be used again without a new scan.
    if (MaintenanceHost().AskYesNo(m_hWnd, LoadResString(IDS_CACHE_ASK_DELETE), LoadResString(IDS_TESSALY_CAPTION)) != IDYES)
        return 0;
    {
        // The deletion dialog is given a pointer to m_list. The inner block ends its life before
        // StartScan clears that list.
        CDeletintFileDlg dlg;
        if (m_deleteProc)
            dlg.SetDeleteProc(m_deleteProc);
        // With 5,200 files and 600 MiB this passes 600 MiB and 200 + 1,000 = 1,200 files. Run goes
        // on through young files until at most 500 of those remain, which takes 700 successful
        // deletions, and the size has to fall to 100 MiB as well.
        dlg.SetData(&m_list, m_strFolder, static_cast<LONGLONG>(m_ullFreeSize + kKeptSize),
                    m_llFreeCount + kDeletionCountAllowance);
        dlg.DoModal(m_hWnd);
    }
    // The list and totals no longer match the folder after a deletion, even one that was stopped
    // early, so both are built anew.
    StartScan();
    MaintenanceHost().ReportAction(L"clearcache");
    return 0;
}

LRESULT CCleanDiskDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDOK);
    return 0;
}

LRESULT CCleanDiskDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CCleanDiskDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The wait cannot lock up against the worker, because the worker only posts to this window and
    // does not wait for an answer.
    m_scan.Stop();
    m_list.clear();
    m_DiskPicture.Empty();
    m_CachePicture.Empty();
    if (m_OpenButton.IsWindow())
        m_OpenButton.UnsubclassWindow();
    if (m_FreeButton.IsWindow())
        m_FreeButton.UnsubclassWindow();
    DestroyFrame();
    bHandled = FALSE;
    return 0;
}

void CCleanDiskDlg::DoPaint(WTL::CDCHandle dc)
{
    PaintBackground(dc, m_hWnd, 110);
    PaintBlock(dc, m_hWnd, m_DiskPicture, 48, m_strTexts[kDiskTitle], m_strTexts[kDiskLine], nullptr, TRUE);
    // PaintBlock receives a bare pointer to this text, so the string is kept in a variable that
    // outlives the call. For a refused folder null is passed and no amount is drawn.
    const CString strAmount = GetAmountText();
    PaintBlock(dc, m_hWnd, m_CachePicture, 128, m_strTexts[kCacheTitle], m_strTexts[kCacheLine],
               m_strFolder.IsEmpty() ? nullptr : strAmount.GetString(), TRUE);
}

// ---- CCleanSpaceDlg ----

BEGIN_MSG_MAP_IN_SOURCE(CCleanSpaceDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    COMMAND_ID_HANDLER(IDOK, OnOk)
    COMMAND_ID_HANDLER(kPlanId, OnPlan)
    COMMAND_ID_HANDLER(kRecycleId, OnRecycle)
    CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CCleanSpaceDlg>)
END_MSG_MAP()

CCleanSpaceDlg::CCleanSpaceDlg() = default;
CCleanSpaceDlg::~CCleanSpaceDlg() = default;

void CCleanSpaceDlg::SetOwner(HWND hOwner)
{
    // This window receives the recycle command. It is kept apart from the owner given to DoModal,
    // and without it OnRecycle does nothing.
    m_hOwner = hOwner;
}

INT_PTR CCleanSpaceDlg::DoModal(HWND hOwner)
{
    return ATL::CDialogImpl<CCleanSpaceDlg>::DoModal(hOwner);
}

LRESULT CCleanSpaceDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitFrame(m_hWnd, IDD);
    PlaceButton(m_PlanButton, m_hWnd, kPlanId, 10014, 258, 48, 64, 24);
    PlaceButton(m_RecycleButton, m_hWnd, kRecycleId, 10018, 258, 90, 70, 24);
    m_CapacityPicture.Load(723, RT_RCDATA);
    m_RecyclePicture.Load(722, RT_RCDATA);
    return TRUE;
}

LRESULT CCleanSpaceDlg::OnPlan(WORD, WORD, HWND, BOOL&)
{
    MaintenanceHost().ShellExecute(m_hWnd, L"open", GetWebServerUrl(L"/static/plan/index.html", TRUE), nullptr,
                                   SW_SHOWNORMAL);
    return 0;
}

LRESULT CCleanSpaceDlg::OnRecycle(WORD, WORD, HWND, BOOL&)
{
    // SendMessageW returns only after the owner has handled the command, and this dialog stays
    // open meanwhile.
    if (m_hOwner)
        ::SendMessageW(m_hOwner, WM_COMMAND, kRecycleBinCommand, 0);
    return 0;
}

LRESULT CCleanSpaceDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDOK);
    return 0;
}

LRESULT CCleanSpaceDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CCleanSpaceDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The pictures and buttons of this dialog go first, then the shared frame; the message is left
    // unhandled for the default processing.
    m_CapacityPicture.Empty();
    m_RecyclePicture.Empty();
    if (m_PlanButton.IsWindow())
        m_PlanButton.UnsubclassWindow();
    if (m_RecycleButton.IsWindow())
        m_RecycleButton.UnsubclassWindow();
    DestroyFrame();
    bHandled = FALSE;
    return 0;
}

void CCleanSpaceDlg::DoPaint(WTL::CDCHandle dc)
{
    PaintBackground(dc, m_hWnd, 80);
    // The empty line measures zero wide and draws nothing, so this block consists of picture and
    // title.
    PaintBlock(dc, m_hWnd, m_CapacityPicture, 48, LoadResString(10015), L"", nullptr, TRUE);
    // FALSE sends the line straight to the wrapping branch, even when it would fit on one line.
    PaintBlock(dc, m_hWnd, m_RecyclePicture, 90, LoadResString(10011), LoadResString(10016), nullptr, FALSE);
}
