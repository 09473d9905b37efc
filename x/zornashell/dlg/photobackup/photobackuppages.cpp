/*
 * Runs the first and last pages of a photo backup wizard. The introduction page draws a title, an
 * award line and a picture, and its start button leads to the task page. The finish page takes the
 * totals of a copy through OnResult, turns them into a result line and an award note, and checks
 * the sync filters once for hints, which come with buttons that open the matching dialogs. Text is
 * held in blocks that the pages paint themselves, so a change of text means setting it, placing
 * the block and invalidating. Buttons subclassed in OnInitDialog are released in OnDestroy.
 */
#include "dlg/photobackup/photobackuppages.h"

#include "dlg/mainwndmsg.h"
#include "dlg/photobackup/photobackuptexts.h"
#include "dlg/photobackup/photopageutil.h"
#include "uitheme/uitheme.h"
#include "zorna/config.h"
#include "zornahelper/zornahelper.h"

#include <algorithm>
#include <cwchar>

using photopage::InitCommandButton;
using photopage::InitImageButton;
using photopage::MoveTo;
using photopage::Unsubclass;
using photopage::WindowSize;

namespace {

constexpr UINT kBackground = 788;
constexpr COLORREF kGrey = RGB(102, 102, 102);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr wchar_t kSection[] = L"VeltaShell";
constexpr wchar_t kFirstBackupKey[] = L"IsFirstBackupPhoto";

COLORREF ThemeColour(int nId)
{
    const Gdiplus::Color colour = CUITheme::Instance().GetColor(nId);
    return RGB(colour.GetR(), colour.GetG(), colour.GetB());
}

int Width(const CTextBlock& block)
{
    return block.m_rect.right - block.m_rect.left;
}

// Leaves the text alone. It comes before SetBlockText so that the font and format are in place
// when the block's size is calculated.
void InitBlock(CTextBlock& block, int nFont, COLORREF crText)
{
    block.m_hFont = CUITheme::Instance().GetFont(nFont);
    block.m_crText = crText;
    block.m_uFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
}

// Text and size change together because the centring code relies on the width of m_rect. The block
// still has to be moved afterwards if its place depends on that width.
void SetBlockText(HWND hWnd, CTextBlock& block, const CString& strText)
{
    block.m_strText = strText;
    block.CalcSize(hWnd);
}

void FillWhite(HWND hWnd, HDC hDC)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

// The width and height are passed explicitly because GDI+ would otherwise scale the picture by its
// stored resolution. A picture with no bitmap draws nothing.
void DrawPicture(HDC hDC, const CGdiPlusBitmap& picture, int x, int y)
{
    if (Gdiplus::Bitmap* pBitmap = picture.GetBitmap()) {
        Gdiplus::Graphics graphics(hDC);
        graphics.DrawImage(pBitmap, x, y, static_cast<INT>(pBitmap->GetWidth()), static_cast<INT>(pBitmap->GetHeight()));
    }
}

}  // namespace

// ---- introduction page ----

CPhotoBackupIntroPage::CPhotoBackupIntroPage() : PageBase(kBackground) {}

LRESULT CPhotoBackupIntroPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitPage();
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    m_imgPicture.Load(792, RT_RCDATA);
    // A missing key reads as 1, so a fresh configuration counts as a first backup.
    m_bFirstBackup = CConfig::Instance().GetInt(kSection, kFirstBackupKey, 1);
    InitBlock(m_blockTitle, 6, kWhite);
    SetBlockText(m_hWnd, m_blockTitle, photopage::Text(10076));
    InitBlock(m_blockAward, 1, kWhite);
    // Without an award total the block shows a standard text; OnAwardInfo replaces it if the
    // figures come later.
    SetBlockText(m_hWnd, m_blockAward,
                 m_strAwardTotal.IsEmpty() ? photopage::Text(10084)
                                           : MakeAwardText(m_strAwardTotal, m_strAwardEarned, m_bFirstBackup));
    InitImageButton(m_btnStart, GetDlgItem(IDOK), {793, 794, 795, 796});
    m_btnStart.SetBkColor(kWhite);
    GetDlgItem(IDC_DESCRIPTION).SetFont(CUITheme::Instance().GetFont(0));
    RECT rc = {};
    GetClientRect(&rc);
    // The first layout is made by hand, now that the blocks have their sizes and the button is
    // attached.
    Layout(rc.right, rc.bottom);
    return TRUE;
}

// A block 200 wide on a page 654 wide starts at (654 - 200) / 2 = 227. A block wider than the page
// gets a negative x and is cut equally on both sides.
void CPhotoBackupIntroPage::CentreBlock(CTextBlock& block, int y, int cx)
{
    block.MoveTo((cx - Width(block)) / 2, y);
}

// Title, award line and description keep fixed heights on the page and are centred across it,
// while the start button keeps 10 pixels from the right and bottom edges. The tests on the two
// controls let it run before they exist.
void CPhotoBackupIntroPage::Layout(int cx, int cy)
{
    CentreBlock(m_blockTitle, 13, cx);
    CentreBlock(m_blockAward, 52, cx);
    const HWND hDescription = GetDlgItem(IDC_DESCRIPTION);
    if (hDescription != nullptr) {
        const SIZE size = WindowSize(hDescription);
        ::SetWindowPos(hDescription, nullptr, (cx - size.cx) / 2, 430, size.cx, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_btnStart.IsWindow()) {
        const SIZE size = WindowSize(m_btnStart);
        MoveTo(m_btnStart, cx - size.cx - 10, cy - size.cy - 10);
    }
}

LRESULT CPhotoBackupIntroPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    // Left unhandled so that the message goes on to the page base, which the message map chains to
    // last.
    bHandled = FALSE;
    return 0;
}

// Rebuilds the award line from the inherited award strings. The new text has a new width, so this
// block is centred again; the others depend on the page size alone and stay put.
void CPhotoBackupIntroPage::OnAwardInfo()
{
    SetBlockText(m_hWnd, m_blockAward, MakeAwardText(m_strAwardTotal, m_strAwardEarned, m_bFirstBackup));
    RECT rc = {};
    GetClientRect(&rc);
    CentreBlock(m_blockAward, 52, rc.right);
    // The area is taken after the move, so it covers the new position, with 50 more pixels below
    // the text.
    RECT rcInvalid = m_blockAward.m_rect;
    rcInvalid.bottom += 50;
    InvalidateRect(&rcInvalid, FALSE);
}

void CPhotoBackupIntroPage::DoPaint(WTL::CDCHandle dc)
{
    PaintBackground(dc);
    m_blockTitle.Draw(dc);
    m_blockAward.Draw(dc);
    if (Gdiplus::Bitmap* pPicture = m_imgPicture.GetBitmap()) {
        RECT rc = {};
        GetClientRect(&rc);
        // The cast keeps the subtraction signed. GetWidth returns an unsigned value, and a picture
        // wider than the page would otherwise give a huge x instead of a negative one.
        DrawPicture(dc, m_imgPicture, (rc.right - static_cast<int>(pPicture->GetWidth())) / 2, 94);
    }
}

LRESULT CPhotoBackupIntroPage::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    FillWhite(m_hWnd, reinterpret_cast<HDC>(wParam));
    return 1;
}

LRESULT CPhotoBackupIntroPage::OnStart(WORD, WORD, HWND, BOOL&)
{
    GoTo(PAGE_TASK);
    return 0;
}

// The buttons are released here while their windows still exist, since a parent receives
// WM_DESTROY before its children are destroyed.
LRESULT CPhotoBackupIntroPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    Unsubclass(m_btnStart);
    // The first-backup wording is shown until the introduction has been seen once.
    if (CConfig::Instance().GetInt(kSection, kFirstBackupKey, 1) != 0) {
        // With no ini path the flag stays as it was. m_bFirstBackup keeps the value read in
        // OnInitDialog, so the wording on this page does not change while it is open.
        const CString strIni = CConfig::Instance().GetIniPath();
        if (!strIni.IsEmpty())
            ::WritePrivateProfileStringW(kSection, kFirstBackupKey, L"0", strIni);
    }
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

// ---- finish page ----

CPhotoBackupFinishPage::CPhotoBackupFinishPage() : CPhotoBackupFinishPage(CZornahelper::Instance()) {}

// The gateway is kept by reference and must outlive the page.
CPhotoBackupFinishPage::CPhotoBackupFinishPage(CZornahelper& gateway) : PageBase(kBackground), m_gateway(gateway) {}

// Prepares the blocks, but only the title gets its text here: the result and award note wait for
// OnResult, and the hints for CheckFilters.
LRESULT CPhotoBackupFinishPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitPage();
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    m_imgDone.Load(798, RT_RCDATA);
    m_imgArrow.Load(805, RT_RCDATA);
    // Clipping the children keeps the page's own painting from running over the buttons.
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    const COLORREF crTheme = ThemeColour(2);
    InitBlock(m_blockTitle, 6, kGrey);
    SetBlockText(m_hWnd, m_blockTitle, photopage::Text(10079));
    InitBlock(m_blockResult, 0, kGrey);
    InitBlock(m_blockAwardNote, 0, crTheme);
    InitBlock(m_blockHintHeading, 0, crTheme);
    InitBlock(m_blockFolderHint, 0, kGrey);
    InitBlock(m_blockTypeHint, 0, kGrey);
    InitCommandButton(m_btnSelective, GetDlgItem(IDC_SELECTIVE));
    InitCommandButton(m_btnFilter, GetDlgItem(IDC_FILTER));
    // Both hint buttons stay hidden unless CheckFilters finds a filter that concerns them.
    m_btnSelective.ShowWindow(SW_HIDE);
    m_btnFilter.ShowWindow(SW_HIDE);
    InitImageButton(m_btnDetails, GetDlgItem(IDC_DETAILS), {799, 800, 801});
    InitImageButton(m_btnFinish, GetDlgItem(IDC_CLOSE), {802, 803, 804});
    m_btnDetails.SetTransparent(TRUE);
    m_btnFinish.SetTransparent(TRUE);
    RECT rc = {};
    GetClientRect(&rc);
    Layout(rc.right, rc.bottom);
    CheckFilters();
    // FALSE tells the dialog manager not to set the focus itself.
    return FALSE;
}

// Places what depends on the page size. The two hint lines and their buttons are placed by
// CheckFilters and do not move here.
void CPhotoBackupFinishPage::Layout(int cx, int cy)
{
    m_blockTitle.MoveTo(297, 173);
    m_blockResult.MoveTo((cx - Width(m_blockResult)) / 2, 240);
    m_blockAwardNote.MoveTo((cx - Width(m_blockAwardNote)) / 2, 290);
    m_blockHintHeading.MoveTo(124, 380);
    if (m_btnFinish.IsWindow() && m_btnDetails.IsWindow()) {
        const SIZE sizeClose = WindowSize(m_btnFinish);
        const SIZE sizeDetails = WindowSize(m_btnDetails);
        MoveTo(m_btnFinish, cx - sizeClose.cx - 12, cy - sizeClose.cy - 12);
        // The details button stands 8 pixels left of the close button. With cx 654, a close button
        // 90 wide and a details button 100 wide, they start at 552 and 444, so the details button
        // ends at 544.
        MoveTo(m_btnDetails, cx - sizeDetails.cx - sizeClose.cx - 20, cy - sizeDetails.cy - 12);
    }
}

LRESULT CPhotoBackupFinishPage::OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    bHandled = FALSE;
    return 0;
}

// Runs once, from OnInitDialog. The filter entries are joined with '|' into one string, which
// FindPhotoFilterHints examines for a filter on the photo folder and for filtered photo types. If
// the list can't be read or neither is found, the page shows no hints.
void CPhotoBackupFinishPage::CheckFilters()
{
    FilterSet setFilters;
    if (FAILED(m_gateway.GetFilterList(setFilters, L"")))
        return;
    CString strList;
    for (const CString& strEntry : setFilters) {
        if (!strList.IsEmpty())
            strList += L'|';
        strList += strEntry;
    }
    const PhotoFilterHints hints = FindPhotoFilterHints(strList);
    if (!hints.bPhotoFolder && hints.strTypes.IsEmpty())
        return;
    SetBlockText(m_hWnd, m_blockHintHeading, photopage::Text(10097));
    const CString strTail = photopage::Text(10101);
    if (hints.bPhotoFolder) {
        SetBlockText(m_hWnd, m_blockFolderHint,
                     photopage::Text(10098) + L" \"" + photopage::Text(851) + L"\" " + photopage::Text(10099) + strTail);
        m_blockFolderHint.MoveTo(124, 406);
        m_btnSelective.ShowWindow(SW_SHOW);
    }
    if (!hints.strTypes.IsEmpty()) {
        SetBlockText(m_hWnd, m_blockTypeHint,
                     photopage::Text(10098) + L" \"" + hints.strTypes + L"\" " + photopage::Text(10100) + strTail);
        // The type hint takes the second line, 431, when the folder hint is there, and otherwise
        // moves up to 406. Its button follows the same choice, 4 pixels higher.
        m_blockTypeHint.MoveTo(124, hints.bPhotoFolder ? 431 : 406);
        m_btnFilter.ShowWindow(SW_SHOW);
    }
    // Both buttons share one x so that they line up: the text's left edge at 124, the longer
    // hint's width and a gap of 25. Hints 200 and 260 wide give 409.
    const int x = std::max(Width(m_blockFolderHint), Width(m_blockTypeHint)) + 149;
    MoveTo(m_btnSelective, x, 402);
    MoveTo(m_btnFilter, x, hints.bPhotoFolder ? 427 : 402);
    Invalidate(FALSE);
}

// Expects a vector of three totals in the order albums, photos, bytes, as the task page's
// OnCopyBegin fills it. Anything else is ignored, and the answer is 1 either way.
LRESULT CPhotoBackupFinishPage::OnResult(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* pTotals = reinterpret_cast<const std::vector<unsigned long long>*>(lParam);
    // The order of the tests matters: the size is read only once the pointer is known to be one
    // that is being sent.
    if (pTotals == nullptr || !IsSentPointer(pTotals) || pTotals->size() < 3)
        return 1;
    const unsigned long long nAlbums = (*pTotals)[0];
    const unsigned long long nPhotos = (*pTotals)[1];
    const unsigned long long nBytes = (*pTotals)[2];
    CString strResult;
    // The format text must take two 64-bit values, albums first. The task page's TotalsLine
    // formats differ: their first value is an int.
    strResult.Format(photopage::Text(10090), nAlbums, nPhotos);
    SetBlockText(m_hWnd, m_blockResult,
                 strResult + CZornahelper::FormatSize(nBytes, 2) + photopage::Text(10091) + GetPhotoFolderPath());
    const unsigned long long nTotal = std::wcstoull(m_strAwardTotal, nullptr, 10);
    const unsigned long long nEarned = std::wcstoull(m_strAwardEarned, nullptr, 10);
    // The award strings are decimal byte counts, so they compare directly with nBytes. With 512 MB
    // still to earn, a backup of 800 MB is noted as 512 MB and one of 100 MB as 100 MB; with
    // nothing left to earn there is no note.
    const unsigned long long nRemaining = nTotal - nEarned;
    if (nRemaining != 0)
        SetBlockText(m_hWnd, m_blockAwardNote,
                     photopage::Text(10092) + CZornahelper::FormatSize(std::min(nRemaining, nBytes), 2));
    RECT rc = {};
    GetClientRect(&rc);
    // The new texts have new widths, so both centred lines have to be placed again.
    Layout(rc.right, rc.bottom);
    Invalidate(FALSE);
    return 1;
}

void CPhotoBackupFinishPage::DoPaint(WTL::CDCHandle dc)
{
    PaintBackground(dc);
    DrawPicture(dc, m_imgDone, 315, 43);
    DrawPicture(dc, m_imgArrow, 231, 167);
    for (CTextBlock* pBlock : {&m_blockTitle, &m_blockResult, &m_blockAwardNote, &m_blockHintHeading,
                               &m_blockFolderHint, &m_blockTypeHint})
        pBlock->Draw(dc);
}

// Paints nothing itself; the whole page is invalidated so that DoPaint covers it, background
// included.
LRESULT CPhotoBackupFinishPage::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    Invalidate(FALSE);
    return 1;
}

LRESULT CPhotoBackupFinishPage::OnDetails(WORD, WORD, HWND, BOOL&)
{
    GetParent().PostMessage(WM_COMMAND, 10007);
    return 0;
}

LRESULT CPhotoBackupFinishPage::OnCloseButton(WORD, WORD, HWND, BOOL&)
{
    // Posted rather than sent, so this click handler has returned before the parent starts to
    // close.
    GetParent().PostMessage(WM_CLOSE);
    return 0;
}

// The dialog is a member and is reused, so its sync information is set again before it is shown.
LRESULT CPhotoBackupFinishPage::OnSelective(WORD, WORD, HWND, BOOL&)
{
    m_dlgSelective.SetSyncInfo(FALSE, L"", L"", L"");
    m_dlgSelective.DoModal(::GetActiveWindow());
    return 0;
}

LRESULT CPhotoBackupFinishPage::OnFilter(WORD, WORD, HWND, BOOL&)
{
    m_dlgFilter.DoModal(::GetActiveWindow());
    return 0;
}

LRESULT CPhotoBackupFinishPage::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    Unsubclass(m_btnDetails);
    Unsubclass(m_btnFinish);
    Unsubclass(m_btnSelective);
    Unsubclass(m_btnFilter);
    m_fontScaler.Detach();
    // Either dialog may still be open when the page goes, so its window is destroyed before the
    // member object is.
    if (m_dlgSelective.IsWindow())
        m_dlgSelective.DestroyWindow();
    if (m_dlgFilter.IsWindow())
        m_dlgFilter.DestroyWindow();
    bHandled = FALSE;
    return 0;
}
