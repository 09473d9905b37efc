// The pair of red arrows that marks where a dragged header column would land: a small popup of
// the list whose window region is the two arrows, one above the header pointing down and one
// below it pointing up, at a column edge.
#pragma once

#include <atlbase.h>
#include <atlgdi.h>
#include <atltypes.h>
#include <atlwin.h>

#include <windows.h>

class CDropArrows : public ATL::CWindowImpl<CDropArrows, ATL::CWindow, ATL::CWinTraits<0, 0>> {
public:
    DECLARE_WND_CLASS_EX(L"DropArrows", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

    static constexpr int kWidth = 12;

    CDropArrows() = default;
    ~CDropArrows() override;
    CDropArrows(const CDropArrows&) = delete;
    CDropArrows& operator=(const CDropArrows&) = delete;

    // The hidden arrow window for a header of the height (an old one goes first); the arrows
    // span the header height + 20. FALSE when the window or its shape cannot be made.
    BOOL Create(HWND hWndParent, int nHeaderHeight, BOOL bVertical = TRUE);
    // Shows the arrows with their tips at the screen point (x, y): x at the column edge, y at the
    // header's middle. FALSE without a window.
    BOOL Show(int x, int y);
    void Hide();

    int GetSpan() const { return m_nSpan; }

    BEGIN_MSG_MAP(CDropArrows)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

private:
    WTL::CBrush m_brArrows;
    BOOL m_bVertical = TRUE;
    int m_nSpan = 0;
};
