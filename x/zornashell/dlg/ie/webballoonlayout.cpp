// Size and place of the page balloons (webballoonlayout.h).
#include "dlg/ie/webballoonlayout.h"

#include "common/filehlper.h"
#include "dlg/ie/dispatchsimpleimpl.h"
#include "errorcheck/errorcheck.h"
#include "zornashell_hlp.h"

#include <atlstr.h>

#include <vector>

namespace {

// Sizes a page balloon from the page's own "width:height" text, moves it to the bottom-right
// corner of the screen, and checks page notifications before passing them on.
// AdjustWebBalloonContainer splits the text, reads both numbers with LeadingNumber, then resizes
// and places the window. That order matters, because placing works from the size the window has at
// that moment. HandleClickNotify is a separate path, and no state is kept between calls.
constexpr int kCornerEllipse = 6;
constexpr int kRightGap = 12;
constexpr int kBottomGap = 2;
constexpr int kMaxSide = 10000;  // pixels; a page cannot ask for more

// The number a piece starts with (digits only; 0 when it starts otherwise).
int LeadingNumber(const CString& strPiece)
{
    int n = 0;
    for (int i = 0; i < strPiece.GetLength() && strPiece[i] >= L'0' && strPiece[i] <= L'9'; ++i) {
        n = n * 10 + (strPiece[i] - L'0');
        // Checking after each digit keeps the next multiplication small, so no length of digits
        // can overflow an int. "640px" gives 640, "-5" gives 0 and "99999" gives 10000.
        if (n > kMaxSide) return kMaxSide;
    }
    return n;
}

}  // namespace

void ResizeWebBalloon(HWND hWnd, UINT nCtrlId, int cx, int cy)
{
    ::SetWindowPos(hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Read after the resize, so the region and the browser control both fit the new size.
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    // The window owns the region once it is set.
    ::SetWindowRgn(hWnd, ::CreateRoundRectRgn(0, 0, rc.right, rc.bottom, kCornerEllipse, kCornerEllipse), FALSE);
    HWND hCtrl = ::GetDlgItem(hWnd, nCtrlId);
    if (hCtrl) {
        ::SetWindowPos(hCtrl, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(hCtrl, nullptr, TRUE);
    }
}

void PlaceWebBalloonAtCorner(HWND hWnd, int dy)
{
    RECT rcWnd = {};
    ::GetWindowRect(hWnd, &rcWnd);
    const int cx = rcWnd.right - rcWnd.left;
    const int cy = rcWnd.bottom - rcWnd.top;
    // For a 300 x 200 balloon on a 1920 x 1080 screen with dy 0, x is 1920 - 300 - 12 = 1608 and y
    // is 1080 - 200 - 2 = 878. A 40 pixel taskbar at the bottom then lifts y to 838.
    int x = ::GetSystemMetrics(SM_CXSCREEN) - cx - kRightGap;
    int y = ::GetSystemMetrics(SM_CYSCREEN) - cy + dy - kBottomGap;
    if (HWND hTaskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr)) {
        RECT rcBar = {};
        ::GetWindowRect(hTaskbar, &rcBar);
        const int barWidth = rcBar.right - rcBar.left;
        const int barHeight = rcBar.bottom - rcBar.top;
        // A bar narrower than it is tall stands at a side. One at the left or top edge starts at 0
        // and does not touch this corner, so nothing is shifted.
        if (barWidth < barHeight) {
            if (rcBar.left != 0) x -= barWidth;  // at the right
        } else if (rcBar.top != 0) {
            y -= barHeight;  // at the bottom
        }
    }
    ::SetWindowPos(hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

HRESULT AdjustWebBalloonContainer(HWND hWnd, UINT nCtrlId, LPCWSTR szContent)
{
    HRESULT hr = S_OK;
    std::vector<CString> vecSize;
    SplitString(szContent, L':', vecSize);
    ERROR_CHECK_BOOLEX(vecSize.size() == 2, E_FAIL);
    ResizeWebBalloon(hWnd, nCtrlId, LeadingNumber(vecSize[0]), LeadingNumber(vecSize[1]));
    PlaceWebBalloonAtCorner(hWnd, 0);
Exit0:
    return hr;
}

HRESULT HandleClickNotify(UINT cArgs, VARIANTARG* pArgs,
                          const std::function<HRESULT(const CString& strType, const CString& strContent)>& fnCommand)
{
    HRESULT hr = S_OK;
    // Declared ahead of the checks, because a jump to Exit0 must not cross an initialization; the
    // trace object gets its own block for the same reason.
    CString strType, strContent, strTrace;
    if (cArgs != 2) {
        ASSERT(cArgs == 2);
        ERROR_CHECK_BOOLEX(cArgs == 2, E_FAIL);
    }
    strType = GetScriptArg(cArgs, pArgs, 0);
    strContent = GetScriptArg(cArgs, pArgs, 1);
    {
        strTrace.Format(L"sNotifyType:%s, sNotifyContent:%s", (LPCWSTR)strType, (LPCWSTR)UrlForLog(strContent));
        CTraceStack trace(__FILE__, __LINE__, L"CWebBalloonDlg::ClickNotify()", &hr, strTrace, TRUE);
        ERROR_CHECK_BOOLEX(strType.GetLength() > 0, E_FAIL);
        // Lower-cased only after the trace text is built, so the log shows the type as the page
        // sent it.
        strType.MakeLower();
        hr = fnCommand(strType, strContent);
    }
Exit0:
    return hr;
}
