// CIrregularShapeDlg: the desktop tip of the switch "-advtips", a borderless speech bubble with
// per-pixel alpha whose tail points at the program's shortcut icon on the Windows desktop. A click
// on its close cross dismisses it (IDCANCEL), a click anywhere else on it accepts it (IDOK).
//
// The icon is found in the desktop's list view, which belongs to Explorer's process: the item
// names and rectangles are read through request records placed in that process's memory, laid out
// for that process's bitness. When the icon cannot be found (no desktop list view, no access to
// its process, no shortcut of the program), the tip is not shown: the dialog ends at once with
// IDCANCEL and the reason is logged. User-interface thread only.
#pragma once

#include "skingui/gdiplusbitmap.h"

#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <vector>

// Where the bubble goes for the icon rectangle rcIcon (screen coordinates) on a screen
// nScreenWidth pixels wide: variant 0 above right of the icon, 1 below right, 2 above left, 3
// below left, with the window's top-left corner.
struct BubblePlacement {
    int nVariant;
    POINT ptTopLeft;
};
BubblePlacement ChooseBubblePlacement(const RECT& rcIcon, int nScreenWidth);

// The desktop's list view: "Progman" "Program Manager" > "SHELLDLL_DefView" > "SysListView32"
// "FolderView"; NULL when there is none.
HWND FindDesktopListView();

// The bounds (the list view's client coordinates) of the first item of hListView, a list view of
// another process, whose text equals one of the names (without regard to case). S_FALSE when no
// item matches; a failure code when the process cannot be read.
HRESULT FindListViewItemRect(HWND hListView, const std::vector<CString>& vecNames, RECT* pRect);

class CIrregularShapeDlg : public ATL::CDialogImpl<CIrregularShapeDlg> {
public:
    enum { IDD = 505 };
    static constexpr int kVariants = 4;

    // Where the tip looks for the desktop list view (tests put a list view of their own there).
    typedef HWND (*ListViewFinder)();

    CIrregularShapeDlg();

    // The variant and its close rectangle (variants 0 and 1 share one, 2 and 3 the other).
    void SetVariant(int nVariant);
    int GetVariant() const { return m_nVariant; }

    BEGIN_MSG_MAP(CIrregularShapeDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        COMMAND_ID_HANDLER(IDOK, OnEnd)
        COMMAND_ID_HANDLER(IDCANCEL, OnEnd)
    END_MSG_MAP()

    CGdiPlusBitmapResource m_Images[2 * kVariants];  // normal pictures of variants 0-3, then hover
    int m_nVariant = 0;
    BOOL m_bHover = FALSE;
    RECT m_rcClose;
    ListViewFinder m_pfnFindListView = FindDesktopListView;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnEnd(WORD, WORD wID, HWND, BOOL&);

    // Finds the program's shortcut on the desktop and moves the bubble next to it; FALSE when it
    // is not to be found.
    BOOL PlaceAtDesktopIcon();
    // Hands the picture of the current variant (the hover one when bHover) to the layered window.
    void ShowPicture(HDC hdcTarget, BOOL bHover);
};
