/*
 * Builds three buttons from a table, stacks them at a fixed pitch and passes their messages to the
 * parent window. OnCreate fills m_vecButtons, and the height, the layout and GetButton all work
 * from that list, so they mean something only between creation and WM_NCDESTROY.
 */
#include "bridge/commandpanel.h"

#include "bridge/bridgestrings.h"
#include "bridge/panelpaint.h"
#include "dlg/mainwndmsg.h"
#include "uitheme/uitheme.h"
#include "zornashell_hlp.h"

using namespace bridgeres;

namespace {

struct ButtonSpec {
    WORD wId;
    UINT nImage;
    UINT nDisabledImage;
    UINT nTitle;
    UINT nNote;
};
// The order must match apButtons in OnCreate, which pairs the two by index; it is also the order
// from top to bottom.
const ButtonSpec kButtons[] = {
    {kCmdShareSelected, 653, 654, IDS_SHARE_TITLE, IDS_SHARE_NOTE},
    {kCmdHistorySelected, 656, 655, IDS_HISTORY_TITLE, IDS_HISTORY_NOTE},
    {kCmdPublinkSelected, 658, 657, IDS_PUBLINK_TITLE, IDS_PUBLINK_NOTE},
};

}  // namespace

int CCommandPanel::GetRequiredHeight() const
{
    // Three buttons give 5 + 5 + 3 * 60 = 190. Before creation the list is empty and only the
    // margins, 10, remain.
    return m_rcMargins.top + m_rcMargins.bottom + (kButtonHeight + kButtonGap) * static_cast<int>(m_vecButtons.size());
}

LRESULT CCommandPanel::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CUITheme& theme = CUITheme::Instance();
    CCoolButton* apButtons[] = {&m_ShareButton, &m_HistoryButton, &m_PublinkButton};
    for (size_t i = 0; i < 3; ++i) {
        CCoolButton& button = *apButtons[i];
        const ButtonSpec& spec = kButtons[i];
        RECT rc = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
        button.Create(m_hWnd, rc, nullptr, 0, 0, spec.wId);
        button.SetImages(spec.nImage, spec.nDisabledImage);
        button.SetText(LoadResString(spec.nTitle), LoadResString(spec.nNote));
        // Points to a member of this panel; the list owns nothing.
        m_vecButtons.push_back(&button);
    }
    Gdiplus::Color bk;
    bk.SetFromCOLORREF(m_crBk);
    for (CCoolButton* pButton : m_vecButtons) {
        pButton->SetTransparent(FALSE);
        pButton->SetBkColor(bk);
        pButton->SetCornerRadius(4.0f);
        pButton->SetImageMargin(5);
        pButton->SetFonts(theme.GetFont(2), theme.GetFont(4));
        pButton->SetTitleColors(Gdiplus::Color(255, 54, 54, 54), Gdiplus::Color(255, 189, 189, 189));
        pButton->SetHoverColors(Gdiplus::Color(240, 219, 240, 253), Gdiplus::Color(180, 219, 240, 253));
    }
    return 1;
}

LRESULT CCommandPanel::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int cx = LOWORD(lParam);
    for (size_t i = 0; i < m_vecButtons.size(); ++i) {
        // The tops of the buttons come to 5, 65 and 125.
        const int y = m_rcMargins.top + static_cast<int>(i) * (kButtonHeight + kButtonGap);
        m_vecButtons[i]->SetWindowPos(nullptr, m_rcMargins.left, y, cx - m_rcMargins.left - m_rcMargins.right,
                                      kButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT CCommandPanel::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    return panelpaint::PaintFlatPanel(m_hWnd, wParam, m_crBk);
}

LRESULT CCommandPanel::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Nothing is erased here; the whole panel is marked for WM_PAINT, which fills the background.
    Invalidate(FALSE);
    return 1;
}

LRESULT CCommandPanel::OnForward(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The parent's result is returned to the button. In the side window the parent is
    // CControllerPanel, which sends commands on to the main window.
    return GetParent().SendMessage(uMsg, wParam, lParam);
}

LRESULT CCommandPanel::OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Emptied because OnCreate appends: a window created again would otherwise list each button
    // twice.
    m_vecButtons.clear();
    bHandled = FALSE;
    return 0;
}
