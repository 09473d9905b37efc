/*
 * Draws and runs an account strip whose space figures come from short worker threads. An engine
 * state reaches CUserPanel::OnStateChanged, which starts a CQuotaWorker; the thread queries the
 * engine and posts a heap-allocated result, and OnQuotaResult stores the figures, updates the bar
 * and closes the thread handle. Two workers share that path, told apart by the flag in wParam.
 * Reset ends it in a fixed order: clear the figures, wait for the threads, then discard results
 * still queued. The tip is a child of the panel's parent, so the panel has to move and destroy it
 * itself.
 */
#include "bridge/userpanel.h"

#include "bridge/bridgestrings.h"
#include "bridge/panelpaint.h"
#include "dlg/mainwndmsg.h"
#include "errorcheck/errorcheck.h"
#include "threadmanage/exitwait.h"
#include "uitheme/uitheme.h"
#include "zornashell_hlp.h"

#include <windowsx.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace bridgeres;

namespace {

// The engine's figures are taken as bytes; 2^30 of them make one "G" on the bar.
constexpr double kBytesPerGiB = 1073741824.0;
constexpr int kRowHeight = 24;
constexpr COLORREF kKeyColour = RGB(255, 0, 255);
// The tolerance works upward only and stops at 255. With this key, red and blue must be exactly
// 255 while green may be 0 to 16: (255, 16, 255) is cut away, (254, 0, 255) stays in the shape.
constexpr BYTE kKeyTolerance = 16;
constexpr COLORREF kTipText = RGB(250, 0, 0);
const wchar_t kBindEmailTip[] = L"bindemailtip";

COLORREF ToColorRef(const Gdiplus::Color& color) { return RGB(color.GetR(), color.GetG(), color.GetB()); }

}  // namespace

// ---- The space bar ----

void CProgressLabel::Redraw()
{
    // The setters may run before the window exists; the value is then just kept for the first
    // paint. With a window, RDW_UPDATENOW paints before the setter returns.
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CProgressLabel::SetFont(HFONT hFont)
{
    m_hFont = hFont;
    Redraw();
}

void CProgressLabel::SetTextColor(Gdiplus::Color color)
{
    m_crText = color;
    Redraw();
}

void CProgressLabel::SetBkColor(Gdiplus::Color color)
{
    m_crBk = color;
    Redraw();
}

void CProgressLabel::SetBarSize(int cx, int cy)
{
    m_sizeBar = SIZE{cx, cy};
    Redraw();
}

void CProgressLabel::SetText(LPCWSTR szText)
{
    m_strText = szText;
    Redraw();
}

void CProgressLabel::SetProgress(float fFraction)
{
    m_fFraction = fFraction;
    Redraw();
}

// GDI+ angles run clockwise from the right. The first arc goes from the bottom over the left side
// to the top, the second from the top over the right side to the bottom. GDI+ joins the two with
// the top edge, and CloseFigure adds the bottom edge. With a diameter of 8 and a height of 10,
// each end is half an ellipse, 4 pixels deep.
void CProgressLabel::AddRoundedOutline(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& rc) const
{
    path.AddArc(rc.X, rc.Y, m_fEndDiameter, rc.Height, 90, 180);
    path.AddArc(rc.X + rc.Width - m_fEndDiameter, rc.Y, m_fEndDiameter, rc.Height, 270, 180);
    path.CloseFigure();
}

// Layers go from back to front: background, empty bar, used part, border, text. The border follows
// the fill so that the fill does not cover it.
void CProgressLabel::DoPaint(HDC hDC)
{
    RECT rc = {};
    GetClientRect(&rc);
    ::SetBkMode(hDC, TRANSPARENT);
    if (!IsTransparent()) {
        WTL::CBrush brush(::CreateSolidBrush(ToColorRef(m_crBk)));
        ::FillRect(hDC, &rc, brush);
    }
    Gdiplus::Graphics graphics(hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Centres the bar in the client area: a 140 by 10 bar in a 142 by 12 window starts at (1, 1).
    const Gdiplus::RectF bar(static_cast<float>((rc.right - m_sizeBar.cx) / 2),
                             static_cast<float>((rc.bottom - m_sizeBar.cy) / 2), static_cast<float>(m_sizeBar.cx),
                             static_cast<float>(m_sizeBar.cy));
    // Keeps the two gradient points apart, since a gradient brush needs a line of some length even
    // when the bar has no height.
    const float fHeight = bar.Height > 0 ? bar.Height : 1.0f;
    {
        Gdiplus::GraphicsPath path;
        AddRoundedOutline(path, bar);
        Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(0, bar.Y), Gdiplus::PointF(0, bar.Y + fHeight), m_crBarTop,
                                           m_crBarBottom);
        graphics.FillPath(&brush, &path);
    }
    // The fraction scales the width only: 0.25 of a 140 pixel bar fills 35 pixels. Its gradient
    // below still runs over the bar's height, so both parts shade alike.
    const Gdiplus::RectF fill(bar.X, bar.Y, bar.Width * m_fFraction, bar.Height);
    if (fill.Width > 0) {
        Gdiplus::GraphicsPath path;
        AddRoundedOutline(path, fill);
        Gdiplus::LinearGradientBrush brush(Gdiplus::PointF(0, bar.Y), Gdiplus::PointF(0, bar.Y + fHeight), m_crFillTop,
                                           m_crFillBottom);
        graphics.FillPath(&brush, &path);
    }
    {
        Gdiplus::GraphicsPath path;
        AddRoundedOutline(path, bar);
        Gdiplus::Pen pen(m_crBorder, 1);
        graphics.DrawPath(&pen, &path);
    }
    if (m_strText.IsEmpty())
        return;
    const HFONT hFont = m_hFont != nullptr ? m_hFont : GetFont();
    const HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    ::SetTextColor(hDC, ToColorRef(m_crText));
    // The text is centred on the whole bar, not on the used part. DT_NOCLIP lets glyphs taller
    // than the bar show in full.
    RECT rcText = {static_cast<LONG>(bar.X), static_cast<LONG>(bar.Y), static_cast<LONG>(bar.X + bar.Width),
                   static_cast<LONG>(bar.Y + bar.Height)};
    ::DrawTextW(hDC, m_strText, m_strText.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOCLIP);
    // The DC belongs to the caller, so its own font goes back in.
    if (hOld != nullptr)
        ::SelectObject(hDC, hOld);
}

// ---- The tip ----

const RECT CQQUserTip::kCloseMark = {100, 1, 110, 11};

HRGN CreateKeyedRegion(Gdiplus::Bitmap* pBitmap, COLORREF crKey, BYTE byTolerance)
{
    if (pBitmap == nullptr)
        return nullptr;
    const int cx = static_cast<int>(pBitmap->GetWidth());
    const int cy = static_cast<int>(pBitmap->GetHeight());
    // The sum is computed as int, so it cannot wrap round in a BYTE: 255 + 16 gives 255, not 15.
    auto top = [byTolerance](BYTE b) { return b + byTolerance > 255 ? 255 : b + byTolerance; };
    const BYTE r0 = GetRValue(crKey), g0 = GetGValue(crKey), b0 = GetBValue(crKey);
    auto isKey = [&](const Gdiplus::Color& c) {
        return c.GetR() >= r0 && c.GetR() <= top(r0) && c.GetG() >= g0 && c.GetG() <= top(g0) && c.GetB() >= b0 &&
               c.GetB() <= top(b0);
    };
    std::vector<RECT> rects;
    for (int y = 0; y < cy; ++y) {
        int x = 0;
        while (x < cx) {
            Gdiplus::Color c;
            pBitmap->GetPixel(x, y, &c);
            if (isKey(c)) {
                ++x;
                continue;
            }
            // A run starts here and ends before the next key pixel or at the row's end. If only
            // pixels 1 and 2 of row 3 are outside the key, the rectangle is {1, 3, 3, 4}, with
            // right and bottom exclusive.
            const int x0 = x;
            for (; x < cx; ++x) {
                pBitmap->GetPixel(x, y, &c);
                if (isKey(c))
                    break;
            }
            rects.push_back(RECT{x0, y, x, y + 1});
        }
    }
    // ExtCreateRegion takes one block, the header followed directly by the rectangles: 3 of them
    // need 32 + 3 * 16 = 80 bytes. The scan has already put them in order from top to bottom and
    // left to right.
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATA* pData = reinterpret_cast<RGNDATA*>(data.data());
    pData->rdh.dwSize = sizeof(RGNDATAHEADER);
    pData->rdh.iType = RDH_RECTANGLES;
    pData->rdh.nCount = static_cast<DWORD>(rects.size());
    pData->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    pData->rdh.rcBound = RECT{0, 0, cx, cy};
    // A picture wholly in the key colour gives no rectangles; the header then stands alone with a
    // count of 0.
    if (!rects.empty())
        memcpy(pData->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), pData);
}

LRESULT CQQUserTip::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_Image.GetBitmap() == nullptr)
        m_Image.LoadByName(MAKEINTRESOURCEW(IDR_NO_EMAIL_TIP), RT_RCDATA);
    // The window takes the picture's size before its shape, so region and window share the same
    // pixel coordinates. Without a picture it keeps the size and the rectangular shape it was
    // created with.
    if (Gdiplus::Bitmap* pImage = m_Image.GetBitmap()) {
        SetWindowPos(nullptr, 0, 0, static_cast<int>(pImage->GetWidth()), static_cast<int>(pImage->GetHeight()),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (HRGN hRegion = CreateKeyedRegion(pImage, kKeyColour, kKeyTolerance))
            SetWindowRgn(hRegion, FALSE);  // the window owns the region from here
    }
    return 0;
}

LRESULT CQQUserTip::OnSetFont(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    m_hFont = reinterpret_cast<HFONT>(wParam);
    return 0;
}

LRESULT CQQUserTip::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    PAINTSTRUCT ps = {};
    // Serves two messages: WM_PRINTCLIENT brings a DC in wParam, WM_PAINT normally brings 0. Only
    // a DC from BeginPaint is given back with EndPaint below.
    const HDC hDC = wParam != 0 ? reinterpret_cast<HDC>(wParam) : BeginPaint(&ps);
    RECT rc = {};
    GetClientRect(&rc);
    if (Gdiplus::Bitmap* pImage = m_Image.GetBitmap()) {
        Gdiplus::Graphics graphics(hDC);
        graphics.DrawImage(pImage, 0, 0, rc.right, rc.bottom);
    }
    CString strText;
    GetWindowText(strText);
    if (!strText.IsEmpty()) {
        ::SetBkMode(hDC, TRANSPARENT);
        ::SetTextColor(hDC, kTipText);
        const HGDIOBJ hOld = m_hFont != nullptr ? ::SelectObject(hDC, m_hFont) : nullptr;
        ::OffsetRect(&rc, 6, 4);
        ::DrawTextW(hDC, strText, strText.GetLength(), &rc, DT_SINGLELINE);
        if (hOld != nullptr)
            ::SelectObject(hDC, hOld);
    }
    if (wParam == 0)
        EndPaint(&ps);
    return 0;
}

LRESULT CQQUserTip::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The setting is written for a click anywhere, the close mark included, so OnStateChanged does
    // not bring the tip back.
    m_engine.SetUserConfig(kBindEmailTip, L"0");
    const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // PtInRect leaves out the right and bottom edges, so the mark covers x 100 to 109 and y 1 to
    // 10. The command is sent, not posted, so the parent has handled it before the tip is
    // destroyed.
    if (!::PtInRect(&kCloseMark, pt))
        GetParent().SendMessage(WM_COMMAND, MAKEWPARAM(kCmdAccountEmail, 0), 0);
    DestroyWindow();
    return 0;
}

// ---- The workers ----

struct CUserPanel::QuotaResult {
    HRESULT hr = E_FAIL;
    CString strTotal;
    CString strUsed;
};

namespace {

// Everything the thread needs, copied so that it never reads the panel. The engine is held by
// plain pointer and must outlive the thread.
struct QuotaJob {
    HWND hPanel;
    IPanelEngine* pEngine;
    BOOL bThread;
};

}  // namespace

// The worker: reads the figures and posts them; it never touches the panel.
DWORD WINAPI CUserPanel::QuotaWorkerProc(LPVOID pParam)
{
    // The thread owns the job from here and frees it on return.
    std::unique_ptr<QuotaJob> pJob(static_cast<QuotaJob*>(pParam));
    std::unique_ptr<QuotaResult> pResult(new QuotaResult);
    pResult->hr = pJob->pEngine->GetSpaceInfo(pResult->strTotal, pResult->strUsed);
    // The panel takes the result; when its window is gone nobody will.
    if (::PostMessageW(pJob->hPanel, WM_QUOTA_RESULT, pJob->bThread, reinterpret_cast<LPARAM>(pResult.get())))
        pResult.release();
    return 0;
}

// Returns FALSE when the previous thread is still running or no new one can be created; nothing is
// queued for later.
BOOL CUserPanel::CQuotaWorker::Start(HWND hPanel, IPanelEngine& engine, BOOL bThread)
{
    // A zero wait closes the handle of a thread that has already ended, which makes room for the
    // next one.
    Wait(0);
    if (m_hThread != nullptr)
        return FALSE;
    std::unique_ptr<QuotaJob> pJob(new QuotaJob{hPanel, &engine, bThread});
    // Created suspended so that the idle priority applies before its first instruction runs. If
    // creation fails, pJob still owns the job and frees it.
    m_hThread = ::CreateThread(nullptr, 0, QuotaWorkerProc, pJob.get(), CREATE_SUSPENDED, nullptr);
    if (m_hThread == nullptr)
        return FALSE;
    // From here the thread frees the job; keeping it here as well would delete it twice.
    pJob.release();
    ::SetThreadPriority(m_hThread, THREAD_PRIORITY_IDLE);
    ::ResumeThread(m_hThread);
    return TRUE;
}

BOOL CUserPanel::CQuotaWorker::IsRunning() const
{
    return m_hThread != nullptr && ::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

// On a timeout the handle is kept: IsRunning goes on reporting the thread and Start refuses a
// second one beside it.
void CUserPanel::CQuotaWorker::Wait(DWORD dwMs)
{
    if (m_hThread == nullptr || !exitwait::WaitThread(m_hThread, dwMs, L"a space worker of the user panel"))
        return;
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
}

// ---- The panel ----

CUserPanel::CUserPanel(IPanelEngine& engine) : m_engine(engine), m_Tip(engine) {}

CUserPanel::~CUserPanel()
{
    if (m_hMenu != nullptr)
        ::DestroyMenu(m_hMenu);
}

BOOL CUserPanel::IsQuotaThreadRunning() const { return m_QuotaThread.IsRunning(); }
BOOL CUserPanel::IsQuotaTaskRunning() const { return m_QuotaTask.IsRunning(); }

// Adds both margins, the check-in button's height and one row: with a 40 pixel button that is 4 +
// 4 + 40 + 24 = 72. Before the button exists its part counts as 0.
int CUserPanel::GetDesiredHeight() const
{
    RECT rc = {};
    if (m_CheckinButton.IsWindow())
        m_CheckinButton.GetClientRect(&rc);
    return m_rcMargins.top + m_rcMargins.bottom + rc.bottom + kRowHeight;
}

LRESULT CUserPanel::OnCreate(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    CUITheme& theme = CUITheme::Instance();
    const HFONT hFont = theme.GetFont(2);
    RECT rcEmpty = {};
    m_UserButton.Create(m_hWnd, rcEmpty, nullptr, 0, 0, kUserButtonId);
    m_UserButton.SetFont(hFont);

    m_QuotaBar.Create(m_hWnd, rcEmpty);
    m_QuotaBar.SetTransparent(FALSE);
    Gdiplus::Color bk;
    bk.SetFromCOLORREF(m_crBk);
    m_QuotaBar.SetBkColor(bk);
    m_QuotaBar.SetFont(theme.GetFont(5));
    m_QuotaBar.SetTextColor(theme.GetColor(1));

    m_hMenu = ::CreatePopupMenu();
    ::AppendMenuW(m_hMenu, MF_STRING, kCmdChangePassword, LoadResString(IDS_CHANGE_PASSWORD));

    m_CheckinButton.Create(m_hWnd, rcEmpty, nullptr, 0, 0, kCheckinId);
    for (UINT nId : IDR_CHECKIN_IMAGES)
        m_CheckinButton.AddImage(nId, RT_RCDATA);
    m_CheckinButton.SetImages(0, 1, 2, 3);
    m_CheckinButton.SetBkColor(m_crBk);
    // The button was created with an empty rectangle and OnSize moves it with SWP_NOSIZE, so its
    // size must be settled here. GetDesiredHeight and OnSize read it back.
    m_CheckinButton.SizeToImage();

    struct {
        CCoolButton* pButton;
        WORD wId;
        UINT nTitle;
        UINT nImage;
    } const buttons[] = {{&m_SettingsButton, kSettingsId, IDS_SETTINGS, IDR_SETTINGS_ICON},
                         {&m_HelpButton, kHelpId, IDS_HELP, IDR_HELP_ICON}};
    for (const auto& b : buttons) {
        // OnSize keeps the settings button at this size and derives the help button's from it.
        RECT rc = {0, 0, 60, 24};
        b.pButton->Create(m_hWnd, rc, nullptr, 0, 0, b.wId);
        b.pButton->SetCornerRadius(4.0f);
        b.pButton->SetImageMargin(2);
        b.pButton->SetTextGaps(2, 0);
        b.pButton->SetFonts(hFont, hFont);
        b.pButton->SetText(LoadResString(b.nTitle), L"");
        b.pButton->SetBkColor(bk);
        b.pButton->SetTransparent(FALSE);
        b.pButton->SetImages(b.nImage, 0);
        b.pButton->SetHoverColors(Gdiplus::Color(255, 219, 240, 253), Gdiplus::Color(200, 219, 240, 253));
    }
    reinterpret_cast<CREATESTRUCTW*>(lParam)->cy = GetDesiredHeight();
    return 0;
}

LRESULT CUserPanel::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int cx = LOWORD(lParam);
    const int cy = HIWORD(lParam);
    const RECT& m = m_rcMargins;
    const UINT uFlags = SWP_NOZORDER | SWP_NOACTIVATE;
    m_UserButton.SetWindowPos(nullptr, m.left, m.top, cx - m.left - m.right, kRowHeight, uFlags);
    // The top margin counts twice, above the name row and again as the gap below it: 4 + 4 + 24 =
    // 32.
    const int y = m.top + m.top + kRowHeight;
    RECT rcCheckin = {};
    m_CheckinButton.GetClientRect(&rcCheckin);
    m_CheckinButton.SetWindowPos(nullptr, cx - m.right - rcCheckin.right, y, 0, 0, uFlags | SWP_NOSIZE);
    // Leaves 16 pixels between bar and check-in button. A panel 218 wide with a 50 pixel button
    // gives 218 - 5 - 5 - 50 - 16 = 142, and the drawn bar is 140, one pixel in on each side.
    const int W = cx - m.right - m.left - rcCheckin.right - 16;
    m_QuotaBar.SetWindowPos(nullptr, m.left, y, W, 12, uFlags);
    m_QuotaBar.SetBarSize(W - 2, 10);
    const int y2 = cy - m.bottom - kRowHeight;
    RECT rcSettings = {};
    m_SettingsButton.GetClientRect(&rcSettings);
    m_SettingsButton.SetWindowPos(nullptr, m.left, y2, 0, 0, uFlags | SWP_NOSIZE);
    m_HelpButton.SetWindowPos(nullptr, m.left + rcSettings.right + 4, y2, rcSettings.right + 10, rcSettings.bottom, uFlags);
    PlaceTip();
    return 0;
}

// The tip is the parent's child and does not travel with the panel, so a move without a size
// change must place it again.
LRESULT CUserPanel::OnMove(UINT, WPARAM, LPARAM, BOOL&)
{
    PlaceTip();
    return 0;
}

void CUserPanel::PlaceTip()
{
    if (!m_Tip.IsWindow() || !m_UserButton.IsWindow())
        return;
    RECT rcButton = {};
    m_UserButton.GetWindowRect(&rcButton);
    ::MapWindowPoints(nullptr, GetParent(), reinterpret_cast<POINT*>(&rcButton), 2);
    RECT rcTip = {};
    m_Tip.GetClientRect(&rcTip);
    // The tip's lower edge overlaps the name button by 6 pixels: with the button's top at 300 and
    // a tip 40 high, it covers 266 to 306. HWND_TOP keeps it above its siblings.
    m_Tip.SetWindowPos(HWND_TOP, rcButton.left + 4, rcButton.top - rcTip.bottom + 6, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CUserPanel::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    return panelpaint::PaintFlatPanel(m_hWnd, wParam, m_crBk);
}

LRESULT CUserPanel::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // FALSE asks for no further erase, which would lead straight back here; the background is left
    // to OnPaint.
    Invalidate(FALSE);
    return 1;
}

LRESULT CUserPanel::OnTimer(UINT, WPARAM, LPARAM, BOOL&)
{
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    // m_wDay starts at 0, which is no day of a month, so the first tick always enables the button.
    // Later ticks act only when the local date's day changes.
    if (now.wDay != m_wDay) {
        m_wDay = now.wDay;
        m_CheckinButton.EnableWindow(TRUE);
        m_bCheckinDone = FALSE;
    }
    return 0;
}

LRESULT CUserPanel::OnCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const WORD wId = LOWORD(wParam);
    if (wId == kUserButtonId) {
        ShowUserMenu();
        return 0;
    }
    // Sent rather than posted because the parent's answer is needed: only a nonzero result for the
    // check-in starts the quota task. The menu's password command also comes through here.
    const LRESULT lResult = GetParent().SendMessage(uMsg, wParam, lParam);
    // A check-in can change the space.
    if (wId == kCheckinId && lResult != 0 && !m_QuotaTask.IsRunning())
        m_QuotaTask.Start(m_hWnd, m_engine, FALSE);
    return lResult;
}

LRESULT CUserPanel::OnNotify(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return GetParent().SendMessage(uMsg, wParam, lParam);
}

void CUserPanel::ShowUserMenu()
{
    POINT pt = {};
    ::GetCursorPos(&pt);
    // A cursor outside every monitor is brought back into the nearest one's work area,
    // horizontally only. The right edge is exclusive: with a work area of 0 to 1920, x = 2000
    // becomes 1919.
    if (::MonitorFromPoint(pt, MONITOR_DEFAULTTONULL) == nullptr) {
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        if (::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi))
            pt.x = pt.x < mi.rcWork.left ? mi.rcWork.left : (pt.x >= mi.rcWork.right ? mi.rcWork.right - 1 : pt.x);
    }
    ::TrackPopupMenuEx(m_hMenu, TPM_LEFTALIGN | TPM_TOPALIGN, pt.x, pt.y, m_hWnd, nullptr);
}

// Runs when a login starts, on an unbind and when the window goes. Each worker may hold it up for
// as long as kWorkerWaitMs.
void CUserPanel::Reset()
{
    m_bQuotaKnown = FALSE;
    m_strBindEmail.Empty();
    m_bCheckinDone = FALSE;
    m_dTotal = 0;
    m_dUsed = 0;
    m_QuotaTask.Wait(kWorkerWaitMs);
    m_QuotaThread.Wait(kWorkerWaitMs);
    // Must follow the waits: a worker may post just before it ends, and its figures would
    // otherwise be shown after the reset.
    TakePostedResults();
}

void CUserPanel::TakePostedResults()
{
    MSG msg;
    // The window is checked first because a null handle would make PeekMessage look at the
    // messages of all this thread's windows. The results are deleted here since OnQuotaResult will
    // not receive them.
    while (IsWindow() && ::PeekMessageW(&msg, m_hWnd, WM_QUOTA_RESULT, WM_QUOTA_RESULT, PM_REMOVE))
        delete reinterpret_cast<QuotaResult*>(msg.lParam);
}

void CUserPanel::WaitForWorkers()
{
    m_QuotaTask.Wait(kWorkerWaitMs);
    m_QuotaThread.Wait(kWorkerWaitMs);
    MSG msg;
    while (::PeekMessageW(&msg, m_hWnd, WM_QUOTA_RESULT, WM_QUOTA_RESULT, PM_REMOVE))
        ::DispatchMessageW(&msg);
}

LRESULT CUserPanel::OnQuotaResult(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Takes over the result that the worker released after posting, so every return below frees
    // it.
    std::unique_ptr<QuotaResult> pResult(reinterpret_cast<QuotaResult*>(lParam));
    if (pResult == nullptr)
        return 0;
    const BOOL bThread = wParam != 0;
    if (SUCCEEDED(pResult->hr)) {
        m_dTotal = wcstod(pResult->strTotal, nullptr);
        m_dUsed = wcstod(pResult->strUsed, nullptr);
        // Only the quota thread's success ends the retries in OnStateChanged; a result from the
        // task updates the figures alone.
        if (bThread)
            m_bQuotaKnown = TRUE;
    } else {
        // The worker's query and the thread's or task's check, both of the result hr.
        LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"CHECK_COM hr = %x: hr", pResult->hr);
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", pResult->hr);
    }
    // The thread shows the figures either way; the task only new ones.
    if (bThread || SUCCEEDED(pResult->hr))
        ShowQuota();
    (bThread ? m_QuotaThread : m_QuotaTask).Wait(kWorkerWaitMs);
    return 0;
}

void CUserPanel::ShowQuota()
{
    // Also keeps the division below from a zero total, as after a reset or when the engine's text
    // holds no number.
    if (m_dTotal == 0) {
        m_QuotaBar.SetText(L"");
        m_QuotaBar.SetProgress(0.0f);
        return;
    }
    CString strText;
    // A total of 10737418240 and a use of 2684354560 give "2.50G/10.00G" and a progress of 0.25.
    strText.Format(L"%.2fG/%.2fG", m_dUsed / kBytesPerGiB, m_dTotal / kBytesPerGiB);
    m_QuotaBar.SetText(strText);
    m_QuotaBar.SetProgress(static_cast<float>(m_dUsed) / static_cast<float>(m_dTotal));
}

void CUserPanel::OnStateChanged(const ZornaState* pState)
{
    if (pState == nullptr)
        return;
    if (pState->eType == ZNST_Logining || pState->eType == ZNST_UnBind) {
        Reset();
        return;
    }
    if (!IsWindow())
        return;  // the workers answer to the window
    // This comes before the check on known figures, because a finished sync changes the used space
    // after the first reading too.
    if (pState->eType == ZNST_AllFileHasSync && !m_QuotaTask.IsRunning())
        m_QuotaTask.Start(m_hWnd, m_engine, FALSE);
    // Once the thread has succeeded, the name, the e-mail check and the thread are left alone
    // until Reset clears the flag. After a failure the next state tries again.
    if (m_bQuotaKnown || m_QuotaThread.IsRunning())
        return;
    if (!m_engine.IsLogined())
        return;
    m_UserButton.SetName(m_engine.GetUserName());
    m_strBindEmail = m_engine.GetBindEmail();
    // The default of "1" shows the tip to a user who has never clicked it away.
    if (m_strBindEmail.IsEmpty() && m_engine.GetUserConfig(kBindEmailTip, L"1") == L"1") {
        if (!m_Tip.IsWindow()) {
            RECT rcEmpty = {};
            // Created on the parent because a child of the panel would be clipped at the panel's
            // top edge. Without WS_VISIBLE it stays hidden until it has its font and text.
            m_Tip.Create(GetParent(), rcEmpty, nullptr, WS_CHILD, 0, CQQUserTip::kTipId);
            m_Tip.SetFont(CUITheme::Instance().GetFont(0));
        }
        m_Tip.SetWindowText(LoadResString(IDS_NO_EMAIL));
        m_Tip.ShowWindow(SW_SHOW);
        PlaceTip();
    }
    m_QuotaThread.Start(m_hWnd, m_engine, TRUE);
}

LRESULT CUserPanel::OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Done while the window handle is still valid, so that queued results can be found and freed.
    Reset();
    if (m_hMenu != nullptr) {
        ::DestroyMenu(m_hMenu);
        // Cleared so that the destructor does not destroy the menu a second time.
        m_hMenu = nullptr;
    }
    if (m_Tip.IsWindow())
        m_Tip.DestroyWindow();
    // Left unhandled so that ATL does its own work at the window's end, which it skips for a
    // handled WM_NCDESTROY.
    bHandled = FALSE;
    return 0;
}
