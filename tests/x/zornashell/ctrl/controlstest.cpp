/*
 * Gives the control tests a real parent window that remembers what its children send it. The
 * constructor registers the window class, creates a visible popup and hands over its own address,
 * which the window procedure stores at WM_NCCREATE and looks up again for later messages. Commands
 * and chosen list notifications are recorded first, then the message is offered to OnMessage, and
 * it reaches the default procedure if that callback is unset or declines.
 */
#include "controlstest.h"

#include "skingui/gdiplusstartup.h"

namespace controlstest {

namespace {

// GDI+ for the whole test program.
CGdiPlusStartup g_gdiplus;

const wchar_t kClassName[] = L"ControlsTestParent";

}  // namespace

ParentWindow::ParentWindow(int cx, int cy)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    ::RegisterClassW(&wc);
    // m_hWnd stays null until this call returns, so messages handled during creation cannot rely
    // on it.
    m_hWnd = ::CreateWindowExW(0, kClassName, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30, cx, cy, nullptr,
                               nullptr, wc.hInstance, this);
}

ParentWindow::~ParentWindow()
{
    ::DestroyWindow(m_hWnd);
}

LRESULT CALLBACK ParentWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_NCCREATE)
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* pThis = reinterpret_cast<ParentWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (pThis != nullptr) {
        if (uMsg == WM_COMMAND)
            pThis->m_vecCommands.push_back(wParam);
        // Only the list notifications carry a whole NMLISTVIEW.
        const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        wchar_t szClass[32] = {};
        if (uMsg == WM_NOTIFY)
            ::GetClassNameW(pHeader->hwndFrom, szClass, 32);
        // The code test comes after the WM_NOTIFY test because lParam is a header pointer just for
        // that message. The record is copied, since the sender's structure need not outlive the
        // call.
        if (uMsg == WM_NOTIFY && (pHeader->code == LVN_HOTTRACK || pHeader->code == NM_CLICK) &&
            lstrcmpiW(szClass, TOOLTIPS_CLASSW) != 0)
            pThis->m_vecNotifies.push_back(*reinterpret_cast<const NMLISTVIEW*>(lParam));
        LRESULT lResult = 0;
        if (pThis->OnMessage && pThis->OnMessage(uMsg, wParam, lParam, &lResult))
            return lResult;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

}  // namespace controlstest
