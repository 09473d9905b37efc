/*
 * Shared building blocks for the pages of the login wizard: they dress controls that already exist
 * in a page's dialog and route the pages' messages to the user. A page sets up its image buttons
 * first and calls PlaceNextAndBack afterwards, because the placing works from the window sizes
 * that the set-up leaves behind. SetUpPanel and SelectChoice likewise belong together: one builds
 * the panel of a choice, the other switches between two such panels. The only changeable state
 * kept here is the function pointer that PageMessageBox consults before it shows a box of its own.
 */
#include "dlg/account/loginwizardpage.h"

#include "ctrl/messagedlg.h"
#include "uitheme/uitheme.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

namespace wizardpage {

namespace {

constexpr int kFontTitle = 6;
constexpr int kButtonGap = 12;
constexpr int kEditMargin = 6;
// Windows reads a resource type written as "#10" as the integer type 10, so this text finds
// RT_RCDATA resources where a string is wanted.
constexpr WCHAR kPngType[] = L"#10";  // RT_RCDATA
constexpr UINT kNextImages[] = {735, 737, 736};  // normal, pressed, hot
constexpr UINT kBackImages[] = {738, 740, 739};
const Gdiplus::ARGB kPanelColour = Gdiplus::Color::MakeARGB(255, 202, 242, 252);

// Mount failures and their texts.
constexpr HRESULT kCompressedMapFile = static_cast<HRESULT>(0x80046006);
constexpr HRESULT kMapFileRepaired = static_cast<HRESULT>(0x80046007);
constexpr UINT kIdsRepairedTitle = 775;
constexpr UINT kIdsRepairedText = 774;
constexpr UINT kIdsOk = 988;
constexpr UINT kIdsMountFailed = 776;
constexpr int kBalloonWarning = 1;
constexpr DWORD kRepairedBalloonMs = 3000;

PFN_PAGEMESSAGEBOX g_pfnMessageBox = nullptr;

// The channels are taken apart because the two formats order them differently: COLORREF is
// 0x00BBGGRR, ARGB is 0xAARRGGBB. RGB(1, 2, 3) is 0x00030201 and becomes 0xFF010203, fully opaque.
Gdiplus::ARGB Argb(COLORREF cr) { return Gdiplus::Color::MakeARGB(255, GetRValue(cr), GetGValue(cr), GetBValue(cr)); }

void SetUpImageButton(WTL::Blend::CImageButton& button, HWND hPage, UINT nId, const UINT (&images)[3], bool bPageBack)
{
    button.SubclassWindow(::GetDlgItem(hPage, nId));
    if (bPageBack)
        button.SetBkColor(kPageBack);
    for (UINT nImage : images)
        button.AddImage(nImage, kPngType);
    // The indexes count the AddImage calls above, so the order of the image arrays matters: index
    // 1 is the pressed picture, 737 for Next.
    button.SetImages(0, 1, 2, -1);
    button.SizeToImage();
}

}  // namespace

HFONT Font(int nId) { return CUITheme::Instance().GetFont(nId); }

void SetUpTitle(CTextBlock& title, HWND hPage, UINT nStringId, int x, int y)
{
    title.m_strText = LoadResString(nStringId);
    title.m_hFont = Font(kFontTitle);
    title.m_crText = kStaticText;
    // The text and the font must be set by now, since the size is worked out from them.
    title.CalcSize(hPage);
    title.MoveTo(x, y);
}

void SetUpNextButton(WTL::Blend::CImageButton& button, HWND hPage, bool bPageBack)
{
    SetUpImageButton(button, hPage, kIdNext, kNextImages, bPageBack);
}

void SetUpBackButton(WTL::Blend::CImageButton& button, HWND hPage, UINT nBackId, bool bPageBack)
{
    SetUpImageButton(button, hPage, nBackId, kBackImages, bPageBack);
}

// Only the differences of the screen rectangles are used, so they need no conversion to client
// coordinates. In a 500 pixel wide area with Next 80 and Back 70 wide, Next goes to x = 420 and
// Back to 500 - 80 - 70 - 12 = 338. Each button is aligned to the bottom by its own height.
void PlaceNextAndBack(HWND hNext, HWND hBack, int cx, int cy)
{
    if (!::IsWindow(hNext))
        return;
    RECT rcNext = {};
    ::GetWindowRect(hNext, &rcNext);
    const int cxNext = rcNext.right - rcNext.left;
    const UINT uFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(hNext, nullptr, cx - cxNext, cy - (rcNext.bottom - rcNext.top), 0, 0, uFlags);
    if (!::IsWindow(hBack))
        return;
    RECT rcBack = {};
    ::GetWindowRect(hBack, &rcBack);
    ::SetWindowPos(hBack, nullptr, cx - cxNext - (rcBack.right - rcBack.left) - kButtonGap,
                   cy - (rcBack.bottom - rcBack.top), 0, 0, uFlags);
}

void InitLinkButton(CCmdButton& button, HFONT hFont, COLORREF crText)
{
    button.SetTransparent(FALSE);
    button.SetBkColor(kPageBack);
    button.AddFillColor(Argb(kPageBack));
    button.AddBorderColor(Argb(kPageBack));
    button.SetFillColorIndexes(0, -1, -1, -1);
    button.SetBorderColorIndexes(0, -1, -1, -1);
    button.AddTextColor(Argb(crText));
    // Index 0 is the one text colour added above; all four slots use it, so the text looks the
    // same in each.
    button.SetTextColorIndexes(0, 0, 0, 0);
    button.SetCornerRadius(0);
    button.SetImageMargin(2);
    button.SetTextGap(4);
    button.SetFont(hFont);
}

void SetUpPanel(CHilightStatic& panel, HWND hPage, UINT nPanelId, UINT nCommandId, std::initializer_list<UINT> children)
{
    panel.SubclassWindow(::GetDlgItem(hPage, nPanelId));
    panel.SetCommandId(static_cast<int>(nCommandId));
    panel.SetSelectedColor(kPanelColour);
    panel.SetHotColor(kPanelColour);
    // Once moved, a control is a child of the panel, and GetDlgItem on the page no longer finds
    // it. Code that needs its handle later has to ask the panel or keep the handle.
    for (UINT nChild : children)
        ::SetParent(::GetDlgItem(hPage, nChild), panel);
}

// Both radio buttons are set explicitly, because Windows clears the other button of a group only
// among children of the same parent, and SetUpPanel can put the two on different panels.
// BM_SETCHECK raises no click notification, so a click handler may call this without being entered
// again.
void SelectChoice(CHilightStatic& firstPanel, HWND hFirst, CHilightStatic& secondPanel, HWND hSecond, HWND hChoose,
                  bool bFirst)
{
    firstPanel.SetState(bFirst ? CHilightStatic::kSelected : CHilightStatic::kNone);
    ::SendMessageW(hFirst, BM_SETCHECK, bFirst ? BST_CHECKED : BST_UNCHECKED, 0);
    secondPanel.SetState(bFirst ? CHilightStatic::kNone : CHilightStatic::kSelected);
    ::SendMessageW(hSecond, BM_SETCHECK, bFirst ? BST_UNCHECKED : BST_CHECKED, 0);
    if (hChoose)
        ::EnableWindow(hChoose, !bFirst);
}

void SetUpEdit(CEditEx& edit, HWND hPage, UINT nId, CValidator* pValidator)
{
    edit.SubclassWindow(::GetDlgItem(hPage, nId));
    if (pValidator)
        edit.AddValidator(pValidator);
    edit.SetFont(Font(kFontNormal));
    edit.SetMargins(kEditMargin, kEditMargin);
    edit.UpdateFrame();
}

// Only S_OK counts as success; another success code such as S_FALSE is treated as a failure too.
bool ReportMountFailure(ILoginNavigator* pNavigator, CZornahelper& gateway, HRESULT hr, LPCWSTR szImagePath)
{
    // The model has logged every failure already.
    if (hr == S_OK)
        return false;
    if (hr == kCompressedMapFile) {
        gateway.ShowCompressedFixDlg(szImagePath);
    } else if (hr == kMapFileRepaired) {
        gateway.ShowBalloon(kBalloonWarning, LoadResString(kIdsRepairedTitle), LoadResString(kIdsRepairedText),
                            LoadResString(kIdsOk), kRepairedBalloonMs, nullptr);
    } else if (pNavigator) {
        pNavigator->SetErrorText(LoadResString(kIdsMountFailed));
    }
    // The caller learns of the failure even when there was no navigator to take the error text.
    return true;
}

int PageMessageBox(HWND hOwner, LPCWSTR szText, UINT uType)
{
    if (g_pfnMessageBox)
        return g_pfnMessageBox(hOwner, szText, uType);
    const CString strTitle = LoadResString(kIdsProductName);
    // The mask strips icon and other flags: MB_OKCANCEL | MB_ICONWARNING is 0x31 and gives 1,
    // which selects the program's own box. That box always shows the question style, whatever icon
    // was asked for.
    if ((uType & MB_TYPEMASK) == MB_OKCANCEL) {
        CMessageDlg dlg;
        dlg.SetMessage(szText, strTitle, CMessageDlg::kQuestion, CMessageDlg::kOkCancel);
        return static_cast<int>(dlg.DoModal(hOwner));
    }
    return ::MessageBoxW(hOwner, szText, strTitle, uType);
}

void SetPageMessageBox(PFN_PAGEMESSAGEBOX pfn) { g_pfnMessageBox = pfn; }

}  // namespace wizardpage
