/*
 * Keeps the marker as a solid red popup cut to shape by a window region, so painting it is one
 * fill in OnEraseBkgnd. Create has to come first: it replaces an old window and makes the brush
 * and region for the given header height, while Show and Hide do nothing without a window.
 * OnDestroy frees the brush together with the window.
 */
#include "ctrl/list/droparrows.h"

CDropArrows::~CDropArrows()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CDropArrows::Create(HWND hWndParent, int nHeaderHeight, BOOL bVertical)
{
    if (IsWindow())
        DestroyWindow();
    m_bVertical = bVertical;
    m_nSpan = nHeaderHeight + 20;
    if (CWindowImpl::Create(hWndParent, CRect(0, 0, kWidth, m_nSpan), NULL, WS_POPUP | WS_DISABLED,
                            WS_EX_TOOLWINDOW) == NULL)
        return FALSE;
    m_brArrows.DeleteObject();
    m_brArrows.CreateSolidBrush(RGB(255, 0, 0));
    const int s = m_nSpan;
    // A header 24 high gives a span of 44: the upper tip lies at y 9 and the lower at 34, with the
    // header between them.
    const POINT ptDown[] = {{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}};
    const POINT ptUp[] = {{4, s}, {4, s - 4}, {0, s - 4}, {6, s - 10}, {12, s - 4}, {8, s - 4}, {8, s}};
    HRGN hDown = ::CreatePolygonRgn(ptDown, 7, ALTERNATE);
    HRGN hUp = ::CreatePolygonRgn(ptUp, 7, ALTERNATE);
    BOOL bShaped = hDown != NULL && hUp != NULL && ::CombineRgn(hDown, hDown, hUp, RGN_OR) != ERROR;
    if (hUp != NULL)
        ::DeleteObject(hUp);
    // The window owns the region from here on.
    if (bShaped && ::SetWindowRgn(m_hWnd, hDown, FALSE) != 0)
        return TRUE;
    if (hDown != NULL)
        ::DeleteObject(hDown);
    return FALSE;
}

BOOL CDropArrows::Show(int x, int y)
{
    if (!IsWindow())
        return FALSE;
    // Half the span above y centres the pair on the header: with a span of 44 the window starts at
    // y - 22. It is shown without activation, so the focus stays where it is.
    SetWindowPos(NULL, x - 7, y - m_nSpan / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return TRUE;
}

void CDropArrows::Hide()
{
    if (IsWindow())
        ShowWindow(SW_HIDE);
}

LRESULT CDropArrows::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const RECT rc = {0, 0, kWidth, m_nSpan};
    ::FillRect(reinterpret_cast<HDC>(wParam), &rc, m_brArrows);
    return 1;
}

LRESULT CDropArrows::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_brArrows.DeleteObject();
    bHandled = FALSE;
    return 0;
}
