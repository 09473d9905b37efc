/*
 * Counts seconds down in a small window and starts the system's shutdown command when they run
 * out. Show creates the window, starts the timer and installs a keyboard hook that turns Escape
 * into a posted WM_CLOSE; OnTimer counts and DoPaint draws the number. Cancelling and closing both
 * end in Stop, which resets the count, calls the owner's callback and destroys the window.
 * OnDestroy removes the hook and clears the global window handle, which also covers a window
 * destroyed without Stop.
 */
#include "dlg/forceshutdowndlg.h"

#include "dlg/cleanup/maintenancehost.h"
#include "dlg/cleanup/texturepaint.h"
#include "errorcheck/errorcheck.h"
#include "skingui/layoutdpi.h"
#include "uitheme/uitheme.h"
#include "zorna/zornashell_hlp.h"
#include "zornashell_hlp.h"

#include <gdiplus.h>

namespace {

constexpr int kClientWidth = 364;
constexpr int kClientHeight = 156;
// The area OnTimer invalidates. It must match the rectangle DoPaint draws the number in: 114 + 25
// = 139 and 47 + 18 = 65.
constexpr RECT kSecondsRect = {114, 47, 139, 65};

// The running countdown and the Escape hook, process-wide: one countdown at a time.
HWND g_hCountdownWnd = nullptr;
HHOOK g_hKeyboardHook = nullptr;

// Posts the close instead of sending it, because handling WM_CLOSE removes this very hook and
// destroys the window. The key is still passed on to the next hook.
LRESULT CALLBACK KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode >= 0 && wParam == VK_ESCAPE && g_hCountdownWnd)
        ::PostMessageW(g_hCountdownWnd, WM_CLOSE, 0, 0);
    return ::CallNextHookEx(g_hKeyboardHook, nCode, wParam, lParam);
}

HRESULT InstallKeyboardHook()
{
    // A hook already in place is kept. Show ignores this result, so showing an existing countdown
    // again does not install a second one.
    if (g_hKeyboardHook)
        return E_UNEXPECTED;
    g_hKeyboardHook = ::SetWindowsHookExW(WH_KEYBOARD, &KeyboardHookProc, nullptr, ::GetCurrentThreadId());
    return g_hKeyboardHook ? S_OK : HRESULT_FROM_WIN32(::GetLastError());
}

HRESULT RemoveKeyboardHook()
{
    // Having no hook counts as success, since a close removes it in OnClose and then reaches this
    // again from OnDestroy.
    if (!g_hKeyboardHook)
        return S_OK;
    const BOOL bRet = ::UnhookWindowsHookEx(g_hKeyboardHook);
    g_hKeyboardHook = nullptr;
    return bRet ? S_OK : HRESULT_FROM_WIN32(::GetLastError());
}

void DrawCentred(Gdiplus::Graphics& graphics, LPCWSTR szText, float fPoints, const Gdiplus::Color& colour,
                 const Gdiplus::RectF& rect)
{
    // In pixels at the layout's resolution, as the rectangle is.
    Gdiplus::Font font(L"MS Gothic", static_cast<Gdiplus::REAL>(SKINGUI::LayoutPixelsFromPoints(fPoints)),
                       Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush brush(colour);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    graphics.DrawString(szText, -1, &font, rect, &format, &brush);
}

}  // namespace

int RunShutdownCommand()
{
    WCHAR szSystem[MAX_PATH] = {};
    const UINT nLength = ::GetSystemDirectoryW(szSystem, MAX_PATH);
    // A result of MAX_PATH or more is the size the buffer would have needed, not the length of a
    // copied path, so it is treated as a failure too.
    if (nLength == 0 || nLength >= MAX_PATH) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:GetSystemDirectoryW");
        return 0;
    }
    CString strCommand(szSystem);
    strCommand += L"\\shutdown.exe";
    const HINSTANCE h = MaintenanceHost().ShellExecute(nullptr, L"open", strCommand, L"/s /t 1", SW_SHOWNORMAL);
    // ShellExecute reports failure by a value of 32 or less, not by a null handle alone.
    if (reinterpret_cast<INT_PTR>(h) <= 32)
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:int(h) > 32");
    return 0;
}

BEGIN_MSG_MAP_IN_SOURCE(CForceShutDownDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_HANDLER(kShutDownNowId, BN_CLICKED, OnShutDownNow)
    COMMAND_HANDLER(kCancelId, BN_CLICKED, OnCancel)
    CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CForceShutDownDlg>)
END_MSG_MAP()

CForceShutDownDlg::CForceShutDownDlg() = default;

// Destroys a window that is still there without calling the callback; only Stop calls it.
CForceShutDownDlg::~CForceShutDownDlg()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CForceShutDownDlg::IsWindow() const
{
    return m_hWnd && ::IsWindow(m_hWnd);
}

int CForceShutDownDlg::Show(HWND hWndOwner, ForceShutDownCallback pfnCallback, LPVOID pContext)
{
    ASSERT(hWndOwner);
    // Stored on each call, so a countdown already running reports to the newest callback and
    // context.
    m_pfnCallback = pfnCallback;
    m_pContext = pContext;
    if (!IsWindow())
        Create(hWndOwner);
    ASSERT(IsWindow());
    if (!IsWindow())
        return TRUE;
    CenterWindow(hWndOwner);
    ForceForegroundWindow(m_hWnd);
    ShowWindow(SW_SHOWNORMAL);
    SetTimer(kTimerId, m_uTickPeriod);
    g_hCountdownWnd = m_hWnd;
    InstallKeyboardHook();
    return TRUE;
}

void CForceShutDownDlg::Cancel()
{
    Stop();
}

void CForceShutDownDlg::Close()
{
    if (IsWindow())
        SendMessage(WM_CLOSE);
}

// The timer stops before the callback, so no tick can start the shutdown if the callback runs a
// message loop. The callback is called while the window still exists, and the count is already
// back at kStartSeconds for the next Show.
void CForceShutDownDlg::Stop()
{
    if (IsWindow())
        KillTimer(kTimerId);
    m_nSecondsLeft = kStartSeconds;
    if (m_pfnCallback)
        m_pfnCallback(m_pContext);
    if (IsWindow())
        DestroyWindow();
}

LRESULT CForceShutDownDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_Background.Load(617, RT_RCDATA);
    m_Icon.Load(493, RT_RCDATA);

    SetClientSizeAtOrigin(m_hWnd, kClientWidth, kClientHeight);

    const HFONT hFont = CUITheme::Instance().GetFont(2);
    struct {
        CNormalBtn& button;
        int nId;
        UINT nText;
    } buttons[] = {{m_ShutDownButton, kShutDownNowId, 970}, {m_CancelButton, kCancelId, 133}};
    // Each entry refers to the member button itself, so the loop subclasses the real controls and
    // not copies.
    for (auto& entry : buttons) {
        entry.button.SubclassWindow(GetDlgItem(entry.nId));
        entry.button.SetText(LoadResString(entry.nText));
        entry.button.SetBkColor(Gdiplus::Color::MakeARGB(255, 255, 255, 255));
        entry.button.SetTransparent(FALSE);
        entry.button.SetFont(hFont);
    }

    SetProgramIcons(m_hWnd, m_BigIcon, m_SmallIcon);
    return TRUE;
}

LRESULT CForceShutDownDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kTimerId) {
        bHandled = FALSE;
        return 0;
    }
    if (m_nSecondsLeft < 0)
        return 0;
    --m_nSecondsLeft;
    InvalidateRect(&kSecondsRect, TRUE);
    // Zero is still shown for one period: from 30, the thirtieth tick gives 0 and the thirty-first
    // gives -1, which starts the command. With 1000 ms ticks that is about 31 seconds after Show.
    if (m_nSecondsLeft == -1) {
        KillTimer(kTimerId);
        RunShutdownCommand();
        ShowWindow(SW_HIDE);
    }
    return 0;
}

LRESULT CForceShutDownDlg::OnShutDownNow(WORD, WORD, HWND, BOOL&)
{
    // At zero a click does nothing, because the next tick starts the command anyway; this avoids
    // starting it twice.
    if (m_nSecondsLeft > 0) {
        KillTimer(kTimerId);
        RunShutdownCommand();
    }
    return 0;
}

LRESULT CForceShutDownDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    Stop();
    return 0;
}

LRESULT CForceShutDownDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    RemoveKeyboardHook();
    Stop();
    return 0;
}

LRESULT CForceShutDownDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Only the window that owns the running countdown may take down the shared hook.
    if (g_hCountdownWnd == m_hWnd) {
        RemoveKeyboardHook();
        g_hCountdownWnd = nullptr;
    }
    m_Background.Empty();
    m_Icon.Empty();
    // WM_DESTROY reaches the parent before its children are destroyed, so the buttons still exist
    // and can be unsubclassed here.
    if (m_ShutDownButton.IsWindow())
        m_ShutDownButton.UnsubclassWindow();
    if (m_CancelButton.IsWindow())
        m_CancelButton.UnsubclassWindow();
    m_BigIcon.DestroyIcon();
    m_SmallIcon.DestroyIcon();
    bHandled = FALSE;
    return 0;
}

void CForceShutDownDlg::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_WINDOW));
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The picture is drawn 160 pixels high in a client area of 156, so its last four rows are cut
    // off.
    if (m_Background.GetBitmap())
        graphics.DrawImage(m_Background.GetBitmap(), 0, 0, kClientWidth, 160);
    if (m_Icon.GetBitmap())
        graphics.DrawImage(m_Icon.GetBitmap(), 67, 38, 38, 38);
    CString strSeconds;
    // The count is -1 once the command has been started; it is drawn as 0.
    strSeconds.Format(L"%d", m_nSecondsLeft < 0 ? 0 : m_nSecondsLeft);
    DrawCentred(graphics, strSeconds, 12.0f, Gdiplus::Color(255, 64, 199, 242), Gdiplus::RectF(114, 47, 25, 18));
    DrawCentred(graphics, LoadResString(971), 11.0f, Gdiplus::Color(255, 0, 0, 0), Gdiplus::RectF(134, 48, 118, 18));
}
