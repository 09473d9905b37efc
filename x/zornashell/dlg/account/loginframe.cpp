/*
 * Gives the login frames their picture, icons, message lines and keyboard handling. A frame
 * creates the two lines once, and SetError and SetLink both go through Show, which hides, fills or
 * positions a line; Place follows later moves of the frame. FilterFrameMessage turns Enter into
 * IDOK for the current page.
 */
#include "dlg/account/loginframe.h"

#include "dlg/account/loginnavigatorpage.h"
#include "dlg/account/loginwebpage.h"

namespace loginframe {

BOOL LoadFrameImage(HWND hWnd, CZMFrame& frame, UINT nImageId)
{
    if (!frame.m_FrameImage.Load(nImageId, RT_RCDATA) || frame.m_FrameImage.GetBitmap() == nullptr)
        return FALSE;
    // With a picture 165 wide the window becomes 165 + 535 = 700 wide. A failed load returns above
    // and leaves the size unchanged.
    Gdiplus::Bitmap* pImage = frame.m_FrameImage.GetBitmap();
    ::SetWindowPos(hWnd, nullptr, 0, 0, static_cast<int>(pImage->GetWidth()) + kPageAreaWidth,
                   static_cast<int>(pImage->GetHeight()), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CFrameIcons::Set(HWND hWnd)
{
    // WM_SETICON does not take ownership and these icons are not loaded as shared, so the old pair
    // is destroyed here or a second call would leak it.
    Destroy();
    const HINSTANCE hInstance = ATL::_AtlBaseModule.GetResourceInstance();
    m_hBig = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                             ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hSmall = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                               ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hBig));
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmall));
}

void CMessageLines::Create(HWND hOwner, const LineLook& error, const LineLook& link)
{
    m_hOwner = hOwner;
    const std::pair<WTL::Blend::CMsgTipCtrl*, const LineLook*> lines[] = {{&m_error, &error}, {&m_link, &link}};
    for (const auto& line : lines) {
        WTL::Blend::CMsgTipCtrl& tip = *line.first;
        const LineLook& look = *line.second;
        // A second Create keeps the existing windows and only applies the new look.
        if (!tip.IsWindow())
            tip.Create(hOwner);
        tip.SetMargin(kLineMargin);
        tip.SetBkColor(Gdiplus::Color(look.crBk));
        if (look.crFrame != 0)
            tip.SetFrameColor(Gdiplus::Color(look.crFrame));
        // szBody decides for all three styles, so a look that sets it must supply szLink and
        // szHover too.
        if (look.szBody != nullptr) {
            tip.SetStyle(L"body", look.szBody);
            tip.SetStyle(L"a:link", look.szLink);
            tip.SetStyle(L"a:hover", look.szHover);
        }
    }
}

void CMessageLines::SetError(LPCWSTR szText, HWND hLinkTarget)
{
    // Showing "failed" while the other line says "creating" first hides that line; an empty text
    // skips this step and leaves the other line alone.
    if (szText != nullptr && *szText != L'\0')
        Show(m_link, L"", nullptr);
    Show(m_error, szText, hLinkTarget);
}

void CMessageLines::SetLink(LPCWSTR szText, HWND hLinkTarget)
{
    if (szText != nullptr && *szText != L'\0')
        Show(m_error, L"", nullptr);
    Show(m_link, szText, hLinkTarget);
}

void CMessageLines::Show(WTL::Blend::CMsgTipCtrl& line, LPCWSTR szText, HWND hLinkTarget)
{
    if (!line.IsWindow())
        return;
    if (szText == nullptr || *szText == L'\0') {
        if (line.IsWindowVisible())
            line.ShowWindow(SW_HIDE);
        return;
    }
    // Without a target the line keeps whatever callback an earlier call gave it.
    if (hLinkTarget != nullptr)
        line.SetCallbackHyperlink(hLinkTarget, loginpage::WM_LOGIN_ERRORLINK, 0);
    line.SetText(szText);
    // Shown without activation, so the keyboard focus stays in the page.
    line.ShowWindow(SW_SHOWNOACTIVATE);
    line.PlaceInCorner(m_hOwner, kLineRight, kLineBottom);
}

void CMessageLines::Place()
{
    for (WTL::Blend::CMsgTipCtrl* pLine : {&m_error, &m_link}) {
        // Hidden lines are skipped, since Show positions them when they next appear.
        if (pLine->IsWindow() && pLine->IsWindowVisible())
            pLine->PlaceInCorner(m_hOwner, kLineRight, kLineBottom);
    }
}

void CMessageLines::Destroy()
{
    for (WTL::Blend::CMsgTipCtrl* pLine : {&m_error, &m_link}) {
        if (pLine->IsWindow())
            pLine->DestroyWindow();
    }
}

BOOL FilterFrameMessage(HWND hFrame, CLoginNavigatorPage* pCurrent, MSG* pMsg)
{
    // IsChild follows parents, not owners, so messages for the pop-up message lines are not taken
    // here.
    if (hFrame == nullptr || (pMsg->hwnd != hFrame && !::IsChild(hFrame, pMsg->hwnd)))
        return FALSE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pCurrent != nullptr) {
        ::SendMessageW(pCurrent->GetHWND(), WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    return ::IsDialogMessageW(hFrame, pMsg);
}

}  // namespace loginframe
