/*
 * Dresses the native controls of the account pages and carries out their few requests about proxy
 * settings, the sync folder and the account's disk. A page calls the SetUp functions once its
 * dialog's controls exist, because each looks its control up by id in the page window. Fonts come
 * from the theme and colours and margins from shared constants, which keeps the pages alike.
 * Nothing is kept here between calls.
 */
#include "dlg/account/loginwebpage.h"

#include "common/filehlper.h"
#include "dlg/mainwndmsg.h"
#include "uitheme/uitheme.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

namespace loginpage {

namespace {

constexpr int kBoxMargin = 6;
constexpr int kFontNormal = 0;
constexpr int kFontTitle = 6;
constexpr WCHAR kPngType[] = L"#10";  // RT_RCDATA

HFONT ThemeFont(int nId) { return CUITheme::Instance().GetFont(nId); }

// COLORREF has red in its low byte while GDI+ has blue there, so the channels are taken apart and
// packed again, fully opaque: RGB(4, 126, 203) is 0x00CB7E04 and becomes 0xFF047ECB.
Gdiplus::ARGB Argb(COLORREF cr)
{
    return Gdiplus::Color::MakeARGB(255, GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

}  // namespace

void ShowProxySetting(HWND hMainWnd)
{
    // The main window reads the page list only while this send lasts.
    std::vector<int> vecPages(1, 0);
    CSentPointer sent(&vecPages);
    if (::IsWindow(hMainWnd))
        ::SendMessageW(hMainWnd, WM_MAIN_OPTIONS, 0, reinterpret_cast<LPARAM>(&vecPages));
}

void OpenSyncFolder()
{
    OpenFolderInExplorer(GetRegString(L"SyncRoot", L"", FALSE));
}

CString AccountOfSyncFolder(CZornahelper& gateway)
{
    const CString strRoot = GetRegString(L"SyncRoot", L"", FALSE);
    if (strRoot.IsEmpty())
        return CString();
    CComBSTR bstrUser;
    // Success alone is not enough: a null name also counts as no account.
    if (!gateway.GetUserNameByBindPath(strRoot, &bstrUser) || !bstrUser.m_str)
        return CString();
    return CString(bstrUser.m_str);
}

void UnmountAccountDisk(CZornahelper& gateway, LPCWSTR szUserId)
{
    CString strDriver;
    // Only 1 counts as mounted; with any other answer nothing is unmounted.
    if (gateway.IsVirtualDiskMounted(szUserId, &strDriver) != 1)
        return;
    ASSERT(!IsStrEmpty(strDriver));
    if (!strDriver.IsEmpty())
        gateway.UnmountVirtualDisk(strDriver);
}

void SetUpAccountBox(CEditEx& box, HWND hPage, bool bPatternCheck, bool bCue)
{
    box.SubclassWindow(::GetDlgItem(hPage, kIdAccount));
    box.AddValidator(new CRequiredValidator(kIdsEmailRequired));
    if (bPatternCheck)
        box.AddValidator(new CAccountValidator(kIdsEmailInvalid));
    else
        box.AddValidator(new CAccountValidator2(kIdsEmailInvalid));
    if (bCue)
        box.SetCueText(LoadResString(kIdsEmailCue));
    box.SetFont(ThemeFont(kFontNormal));
    box.SetMargins(kBoxMargin, kBoxMargin);
    box.UpdateFrame();
}

void SetUpPasswordBox(CEditEx& box, HWND hPage, UINT nId, bool bCue)
{
    box.SubclassWindow(::GetDlgItem(hPage, nId));
    box.AddValidator(new CLengthValidator(kMinPassword, kMaxPassword, kIdsPasswordLength));
    if (bCue)
        box.SetCueText(LoadResString(kIdsPasswordCue));
    box.SetFont(ThemeFont(kFontNormal));
    box.SetMargins(kBoxMargin, kBoxMargin);
    box.UpdateFrame();
}

void SetUpCommandButton(CCmdButton& button, HWND hPage, UINT nId, UINT nImage, bool bSizeToFit)
{
    button.SubclassWindow(::GetDlgItem(hPage, nId));
    button.SetFont(ThemeFont(kFontNormal));
    // Without a text colour index the caption would not be drawn at all.
    button.AddTextColor(Argb(kPageText));
    button.SetTextColorIndexes(0, -1, -1, -1);
    button.SetBkColor(kPageBack);
    if (nImage)
        button.AddImage(nImage, kPngType);
    else
        button.SetTextGap(0);
    button.SetImageIndexes(0, 0, 0, 0);
    if (bSizeToFit) {
        // Measured last, since the caption's font and the image must be in place before the button
        // can work out its size.
        const SIZE size = button.GetIdealSize();
        button.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void SetUpImageButton(WTL::Blend::CImageButton& button, HWND hPage, UINT nId, const std::vector<UINT>& images,
                      int nNormal, int nPressed, int nHot, int nDisabled)
{
    button.SubclassWindow(::GetDlgItem(hPage, nId));
    button.SetBkColor(kPageBack);
    // The images are added in list order, so the state numbers passed below are positions in this
    // list: the second entry is 1.
    for (UINT nImage : images)
        button.AddImage(nImage, kPngType);
    button.SetImages(nNormal, nPressed, nHot, nDisabled);
}

void SetUpTitle(CTextBlock& title, HWND hPage, UINT nStringId)
{
    title.m_strText = LoadResString(nStringId);
    title.m_hFont = ThemeFont(kFontTitle);
    title.m_crText = kPageText;
    // Needs the text and the font set above.
    title.CalcSize(hPage);
}

// The background is filled here and a null brush returned, so the control paints nothing over it.
// The brush made for the fill is deleted on return and so cannot be the result; a stock brush
// needs no deletion.
LRESULT PaintStatic(HDC hDC, HWND hStatic)
{
    ::SetBkMode(hDC, TRANSPARENT);
    RECT rc = {};
    ::GetClientRect(hStatic, &rc);
    WTL::CBrush brush(::CreateSolidBrush(kPageBack));
    ::FillRect(hDC, &rc, brush);
    ::SetTextColor(hDC, kPageText);
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

void MoveChild(HWND hChild, int x, int y)
{
    ::SetWindowPos(hChild, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveToCorner(HWND hChild, int cx, int cy)
{
    // Screen coordinates will do, as only the differences are used: a child of 80 by 24 in an area
    // of 400 by 300 goes to (320, 276).
    RECT rc = {};
    ::GetWindowRect(hChild, &rc);
    MoveChild(hChild, cx - (rc.right - rc.left), cy - (rc.bottom - rc.top));
}

}  // namespace loginpage
