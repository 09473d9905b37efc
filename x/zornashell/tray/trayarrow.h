// CTrayArrow: a borderless, per-pixel transparent arrow that bobs above the program's tray icon
// to show the user where it is (the first-run guide asks for it). It runs only when the taskbar
// lies at the bottom of the screen; on the other edges it stays hidden.
//
// The bobbing state is process-wide: an arrow opened again continues where the last one stopped.
#pragma once

#include <atlapp.h>
#include <atlbase.h>
#include <atlframe.h>
#include <atlwin.h>

#include "skingui/gdiplusbitmap.h"

// The taskbar's edge of the screen.
enum TaskbarEdge { kTaskbarLeft = 0, kTaskbarBottom = 1, kTaskbarTop = 2, kTaskbarRight = 3 };

// From the window of class "Shell_TrayWnd": higher than wide is left (at 0, 0) or right, else top
// (at 0, 0) or bottom. FALSE, and the edge unchanged, without such a window.
BOOL GetTaskbarEdge(int* pnEdge);

// Where the arrow looks for the world; tests put in their own.
struct TrayArrowSeams {
    BOOL (*pfnGetTaskbarEdge)(int* pnEdge);
    // The screen rectangle of the tray icon (window, icon id); FALSE when it cannot be found.
    BOOL (*pfnGetTrayIconRect)(HWND hWnd, UINT nId, RECT* prcIcon);
};

typedef ATL::CWinTraits<WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_LAYERED> CTrayArrowTraits;

class CTrayArrow : public WTL::CDoubleBufferWindowImpl<CTrayArrow, ATL::CWindow, CTrayArrowTraits>,
                   public WTL::CMessageFilter {
    typedef WTL::CDoubleBufferWindowImpl<CTrayArrow, ATL::CWindow, CTrayArrowTraits> TWindowBase;

public:
    DECLARE_WND_CLASS(L"TessalyTrayArrow")

    static constexpr UINT kArrowImageId = 769;
    static constexpr UINT_PTR kBobTimer = 1;
    static constexpr UINT kBobMs = 200;
    static constexpr int kStepPixels = 10;
    static constexpr int kBaseGap = 17;     // pixels between the icon's centre and the arrow at step 0
    static constexpr int kCentreShift = 3;  // the arrow's tip is 3 pixels right of its middle

    // Null: the system's.
    static void SetSeams(const TrayArrowSeams* pSeams);

    BEGIN_MSG_MAP(CTrayArrow)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        CHAIN_MSG_MAP(TWindowBase)
    END_MSG_MAP()

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DoPaint(WTL::CDCHandle dc);
    void Close();

    // What the arrow found at creation.
    int GetEdge() const { return m_nEdge; }
    RECT GetIconRect() const { return m_rcIcon; }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    void PutImage();

    int m_nEdge = kTaskbarLeft;
    RECT m_rcIcon = {};
    CGdiPlusBitmapResource m_image;
};
