// Hosting of ActiveX controls in windows and dialogs.
//
// A control lives in a host window of the class "AtlAxWin" (registered by AtlAxWinInit). Its
// window text names the control to create: a class id in braces or a ProgID, so a dialog template
// places a control as
//
//     CONTROL "{8856F961-340A-11D0-A96B-00C04FD705A2}", 1000, "AtlAxWin", WS_CHILD | WS_VISIBLE, ...
//
// When the host window is created it makes the control in-process, gives it the host as its
// client site and activates it in place over the window; when the window goes, the control is
// closed and let go. The host answers IAxWinHostWindow (AtlAxGetHost): QueryControl reaches the
// control, SetExternalUIHandler sets the object that answers a web browser's host UI questions
// (IDocHostUIHandlerDispatch), SetExternalDispatch the page's window.external when no handler
// gives one.
//
// A key or mouse message forwarded to a host window as WM_FORWARDMSG (lParam: the MSG) is offered
// to the control's in-place active object; the window answers 1 when the control took it.
//
// Differences from the platform's host, deliberate: no initial property data is read from the
// dialog resource (controls start in their default state), licensed controls and windowless
// activation are not supported, and ambient properties are not served.
#pragma once

#include "atlbase.h"
#include "atliface.h"
#include "atlwin.h"

#ifndef WM_FORWARDMSG
#define WM_FORWARDMSG 0x037F
#endif

namespace ATL {

// Registers the host window class "AtlAxWin" for the process (once; later calls do nothing).
BOOL AtlAxWinInit();

// The host object of a host window (IUnknown, answering IAxWinHostWindow); E_FAIL for a window
// that is not a live host.
HRESULT AtlAxGetHost(HWND hWnd, IUnknown** ppUnk);
// The control held by a host window; E_FAIL when it holds none.
HRESULT AtlAxGetControl(HWND hWnd, IUnknown** ppUnk);

// A host window as a window object.
class CAxWindow : public CWindow {
public:
    CAxWindow(HWND hWnd = NULL) : CWindow(hWnd) {}
    CAxWindow& operator=(HWND hWnd)
    {
        m_hWnd = hWnd;
        return *this;
    }
    static LPCTSTR GetWndClassName() { return L"AtlAxWin"; }

    template <class Q>
    HRESULT QueryHost(Q** ppUnk)
    {
        return Query(&AtlAxGetHost, ppUnk);
    }
    template <class Q>
    HRESULT QueryControl(Q** ppUnk)
    {
        return Query(&AtlAxGetControl, ppUnk);
    }

private:
    template <class Q>
    HRESULT Query(HRESULT (*pfnGet)(HWND, IUnknown**), Q** ppUnk)
    {
        if (!ppUnk) return E_POINTER;
        *ppUnk = nullptr;
        CComPtr<IUnknown> spUnk;
        HRESULT hr = pfnGet(m_hWnd, &spUnk);
        return FAILED(hr) ? hr : spUnk->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(ppUnk));
    }
};

// A dialog whose template may hold ActiveX controls in "AtlAxWin" host windows: the host class is
// registered before the dialog is made.
template <class T, class TBase = CWindow>
class ATL_NO_VTABLE CAxDialogImpl : public CDialogImpl<T, TBase> {
public:
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM dwInitParam = 0)
    {
        AtlAxWinInit();
        return CDialogImpl<T, TBase>::DoModal(hWndParent, dwInitParam);
    }
    HWND Create(HWND hWndParent, LPARAM dwInitParam = 0)
    {
        AtlAxWinInit();
        return CDialogImpl<T, TBase>::Create(hWndParent, dwInitParam);
    }
};

}  // namespace ATL
