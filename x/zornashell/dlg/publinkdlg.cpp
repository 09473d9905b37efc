/*
 * Runs two dialogs that give a user a public link to a file or folder: one asks whether the link
 * gets a password, the other has it made and shows it. The choice travels in a PublinkInfo to
 * CPublinkDlg, which starts a worker as soon as it opens. The worker calls the engine through
 * CZornahelper and posts a heap-allocated result back as WM_PUBLINK_READY, so the controls are
 * updated on the dialog's own thread. A job number separates the awaited answer from a late one.
 * Both dialogs subclass their controls on opening and must release them before they can open
 * again.
 */
#include "dlg/publinkdlg.h"

#include "zornashell_hlp.h"

#include "common/filehlper.h"
#include "dlg/ssourl.h"
#include "encrypt/random.h"
#include "errorcheck/errorcheck.h"
#include "skingui/layoutdpi.h"
#include "uitheme/uitheme.h"

#include <shellapi.h>

#include <gdiplus.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr UINT kProgramIcon = 128;
constexpr UINT IDS_CLOSE = 880;
constexpr UINT IDS_MANAGE = 10111;
constexpr UINT IDS_CREATE = 10112;
constexpr UINT IDS_COPY_WITH_PASSWORD = 854;
constexpr UINT IDS_COPY = 855;
constexpr UINT IDS_SET_PASSWORD = 856;
constexpr UINT IDS_REMOVE_PASSWORD = 857;
constexpr UINT IDS_PLEASE_WAIT = 858;
constexpr UINT IDS_ACCESS_PASSWORD = 859;
constexpr UINT IDS_MAKING = 860;
constexpr UINT IDS_FAILED = 861;
constexpr UINT IDS_PASSWORD_ALPHABET = 862;
constexpr UINT IDS_ENCRYPTION_TEXT = 863;

constexpr UINT IDR_BACKGROUND = 405;
constexpr UINT IDR_STATE_MADE = 406;
constexpr UINT IDR_STATE_MAKING = 487;
constexpr UINT IDR_STATE_FAILED = 693;
constexpr UINT IDR_COPIED = 407;
constexpr UINT IDR_ENCRYPTION_BACKGROUND = 617;
constexpr UINT IDR_ENCRYPTION_ICON = 616;
const LPCWSTR kPngType = MAKEINTRESOURCEW(10);  // RT_RCDATA

constexpr int kThemeFont = 2;
constexpr DWORD kOpenLinkStyle = 0x43;     // opens its target with the shell
constexpr DWORD kCommandLinkStyle = 0x0F;  // reaches the dialog as a command
constexpr Gdiplus::ARGB kButtonWhite = 0xFFFFFFFF;
constexpr COLORREF kPasswordBack = RGB(255, 255, 200);
constexpr COLORREF kPasswordText = RGB(39, 158, 19);
constexpr COLORREF kNameColour = RGB(0, 0, 128);
// Keep kNameMax equal to kNameCut plus the three dots: a shortened name is then as long as the
// longest unshortened one, 20 + 3 = 23.
constexpr int kNameMax = 23;
constexpr int kNameCut = 20;
const wchar_t kManageAction[] = L"outlink";

// Client positions (x, y, width, height).
constexpr RECT kLinkPos = {21, 90, 230, 25};
// Wider than kLinkPos, reaching x = 301 over the place of the copy link at 255; it is used once
// that link is hidden.
constexpr RECT kFailedLinkPos = {21, 90, 280, 25};
constexpr RECT kViewPos = {376, 95, 26, 20};
constexpr RECT kCopyPos = {255, 95, 115, 13};
constexpr RECT kSwitchPos = {21, 124, 116, 14};
constexpr RECT kPasswordPos = {125, 121, 80, 20};
constexpr RECT kBackgroundRect = {0, 0, 415, 206};
constexpr RECT kStateRect = {119, 10, 143, 40};
constexpr RECT kNameRect = {20, 60, 330, 26};
constexpr RECT kCopiedMark = {294, 60, 91, 31};
constexpr RECT kEncryptionBackground = {0, 0, 470, 200};
constexpr RECT kEncryptionIcon = {50, 32, 37, 37};
constexpr RECT kEncryptionText = {90, 37, 295, 38};

// The right and bottom members carry width and height here, so they go to MoveWindow without
// subtracting left and top.
void MoveControl(HWND hDlg, int nId, const RECT& pos)
{
    ::MoveWindow(::GetDlgItem(hDlg, nId), pos.left, pos.top, pos.right, pos.bottom, TRUE);
}

// Resizes the window so that its client area has the given size.
void SetClientSize(HWND hWnd, int cx, int cy)
{
    RECT rcWindow = {}, rcClient = {};
    ::GetWindowRect(hWnd, &rcWindow);
    ::GetClientRect(hWnd, &rcClient);
    // A client rectangle starts at 0,0, so its right and bottom are its size. A window 431 wide
    // with a client width of 415 has a frame of 16, which is added to the wanted client width.
    const int cxFrame = (rcWindow.right - rcWindow.left) - rcClient.right;
    const int cyFrame = (rcWindow.bottom - rcWindow.top) - rcClient.bottom;
    ::SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, cx + cxFrame, cy + cyFrame, SWP_NOMOVE | SWP_NOACTIVATE);
}

// A picture that failed to load is left out and the white ground shows in its place; painting goes
// on.
void DrawPicture(Gdiplus::Graphics& graphics, const CGdiPlusBitmapResource& picture, const RECT& pos)
{
    if (picture.GetBitmap() != nullptr)
        graphics.DrawImage(picture.GetBitmap(), static_cast<INT>(pos.left), static_cast<INT>(pos.top),
                           static_cast<INT>(pos.right), static_cast<INT>(pos.bottom));
}

// Label and window text are set together so that the two cannot differ.
void SetLinkText(CSkinHyperLink& link, LPCWSTR szText)
{
    link.SetLabel(szText);
    link.SetWindowText(szText);
}

void PrepareLink(CSkinHyperLink& link, HWND hWnd, DWORD dwStyle)
{
    // The dialog object may be opened more than once, and an object that is still attached must
    // not subclass again. Release undoes this.
    if (link.m_hWnd == NULL)
        link.SubclassWindow(hWnd);
    HFONT hFont = CUITheme::Instance().GetFont(kThemeFont);
    link.m_hFontNormal = hFont;
    link.SetLinkFont(hFont);
    link.SetHyperLinkExtendedStyle(dwStyle);
}

void PrepareButton(CNormalBtn& button, HWND hWnd, UINT nTextId)
{
    if (button.m_hWnd == NULL)
        button.SubclassWindow(hWnd);
    button.SetFont(CUITheme::Instance().GetFont(kThemeFont));
    button.SetText(LoadResString(nTextId));
    button.SetBkColor(kButtonWhite);
    button.SetTransparent(TRUE);
}

// Can be called repeatedly: End releases the buttons and OnDestroy does so again, where the second
// call finds m_hWnd null and does nothing.
template <class TWindow>
void Release(TWindow& window)
{
    if (window.m_hWnd != NULL)
        window.UnsubclassWindow();
}

void FillWhite(HWND hWnd, HDC hDC)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

// "MS UI Gothic" at the size in points, at the layout's resolution: the dialog's places for its
// texts are laid out at 96 dots per inch.
void CreateGothicFont(WTL::CFont& font, int nPoints, LONG lWeight)
{
    LOGFONTW lf = {};
    // A negative height asks for the character height without internal leading, which is what a
    // point size means. At 96 dots per inch 10 points come to about 13 pixels.
    lf.lfHeight = -SKINGUI::LayoutPixelsFromPoints(nPoints);
    lf.lfWeight = lWeight;
    lf.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynW(lf.lfFaceName, L"MS UI Gothic", LF_FACESIZE);
    font.CreateFontIndirect(&lf);
}

// WM_SETICON does not copy the icon, so the caller's CIcon objects must live as long as the window
// shows them.
void LoadProgramIcons(HWND hWnd, WTL::CIcon& big, WTL::CIcon& small)
{
    big.LoadIcon(kProgramIcon, ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    small.LoadIcon(kProgramIcon, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
    ::SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(static_cast<HICON>(big)));
    ::SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(static_cast<HICON>(small)));
}

}  // namespace

// Real edges (left, top, right, bottom) as InvalidateRect needs them, unlike the x, y, width,
// height constants above: 385 is 294 + 91.
const RECT CPublinkDlg::kCopiedRect = {294, 59, 385, 90};

// What the worker asks the engine for.
struct CPublinkDlg::LinkRequest {
    // Goes out with the request and comes back in the message's wParam, where OnLinkReady compares
    // it with the newest number.
    int nJob = 0;
    int bWithPassword = 0;
    BOOL bFolder = FALSE;
    CString strPath;
    CString strPassword;
    bool (*pfnRandom)(BYTE*, DWORD) = nullptr;  // the password's random source (null: the system's)
};

// What the worker found: the engine's result, the link and the password in force.
struct CPublinkDlg::LinkResult {
    // Starts as a failure, so a result counts as a link only after a gateway call has returned
    // S_OK.
    HRESULT hr = E_FAIL;
    int bWithPassword = 0;
    CString strUrl;
    CString strPassword;
};

CPublinkDlg::CPublinkDlg() : CPublinkDlg(CZornahelper::Instance()) {}

// The gateway is held by reference and also used by the worker, so it must outlive the dialog and
// a job still running. The opener is a member so that another function can take the place of the
// shell call.
CPublinkDlg::CPublinkDlg(CZornahelper& gateway)
    : m_gateway(gateway), m_opener([](LPCWSTR szUrl) { ::ShellExecuteW(NULL, L"open", szUrl, NULL, NULL, SW_SHOWNORMAL); })
{
}

CPublinkDlg::~CPublinkDlg() = default;

// The return value is 1 whatever happened. How the dialog ended is in m_nEndResult, which stays -1
// until End runs.
INT_PTR CPublinkDlg::DoModal(HWND hParent, const PublinkInfo& info)
{
    m_info = info;
    m_nEndResult = -1;
    ATL::CDialogImpl<CPublinkDlg>::DoModal(hParent);
    return 1;
}

HWND CPublinkDlg::Create(HWND hParent, const PublinkInfo& info)
{
    m_info = info;
    m_nEndResult = -1;
    return ATL::CDialogImpl<CPublinkDlg>::Create(hParent);
}

// Returns an empty string when the alphabet is shorter than the password or the random source
// fails; callers must treat that as an error. Each place of the alphabet is used at most once in a
// password.
CString CPublinkDlg::DrawPassword(bool (*pfnRandom)(BYTE*, DWORD))
{
    CString strAlphabet = LoadResString(IDS_PASSWORD_ALPHABET);
    const int nCount = strAlphabet.GetLength();
    if (nCount < kPasswordLength)
        return CString();
    // The first places of a random shuffle: each drawn from the characters not taken yet, by
    // rejection so that every one is equally likely.
    for (int i = 0; i < kPasswordLength; ++i) {
        const unsigned nRange = static_cast<unsigned>(nCount - i);
        // The largest multiple of nRange within the 65536 values of a WORD. For a range of 10 this
        // is 65530, so 65530 to 65535 are drawn again; otherwise the remainders 0 to 5 would come
        // up slightly more often.
        const unsigned nLimit = 0x10000u - (0x10000u % nRange);
        unsigned nValue = 0;
        do {
            WORD wRandom = 0;
            BYTE* pBytes = reinterpret_cast<BYTE*>(&wRandom);
            // A failing source ends the draw at once; going on would use the zero in wRandom as if
            // it were random.
            if (pfnRandom ? !pfnRandom(pBytes, sizeof(wRandom)) : !FillRandom(pBytes, sizeof(wRandom)))
                return CString();
            nValue = wRandom;
        } while (nValue >= nLimit);
        const int nPick = i + static_cast<int>(nValue % nRange);
        // Swaps the picked character to place i, out of reach of later draws. With "abcde", i = 0
        // and nPick = 3 the alphabet becomes "dbcae", and the next pick comes from places 1 to 4.
        const WCHAR ch = strAlphabet[nPick];
        strAlphabet.SetAt(nPick, strAlphabet[i]);
        strAlphabet.SetAt(i, ch);
    }
    return strAlphabet.Left(kPasswordLength);
}

// A folder is shown with its whole path, a file with its name alone. 23 characters stay as they
// are; 24 become the first 20 and three dots.
CString CPublinkDlg::PaintedName(LPCWSTR szPath, BOOL bFolder)
{
    CString strName = bFolder ? CString(szPath) : GetFileName(szPath);
    if (strName.GetLength() > kNameMax)
        strName = strName.Left(kNameCut) + L"...";
    return strName;
}

// Sets up controls and state, then starts the first job, so the dialog opens in its "making"
// state. The state is reset here because the same object can be opened again. FALSE is returned
// because the focus has been set by hand.
LRESULT CPublinkDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    PrepareLink(m_linkView, GetDlgItem(IDC_VIEW), kOpenLinkStyle);
    PrepareLink(m_linkCopy, GetDlgItem(IDC_COPY), kCommandLinkStyle);
    PrepareLink(m_linkPassword, GetDlgItem(IDC_PASSWORD_SWITCH), kCommandLinkStyle);
    PrepareButton(m_btnManage, GetDlgItem(IDC_MANAGE), IDS_MANAGE);
    PrepareButton(m_btnClose, GetDlgItem(IDC_CLOSE), IDS_CLOSE);
    m_bmpBackground.Load(IDR_BACKGROUND, kPngType);
    m_bmpMade.Load(IDR_STATE_MADE, kPngType);
    m_bmpMaking.Load(IDR_STATE_MAKING, kPngType);
    m_bmpFailed.Load(IDR_STATE_FAILED, kPngType);
    m_bmpCopied.Load(IDR_COPIED, kPngType);
    LoadProgramIcons(m_hWnd, m_hIconBig, m_hIconSmall);
    // Also puts the link field back to its normal place after ShowFailedView moved it.
    PlaceControls();
    GetDlgItem(IDC_LINK).SetFocus();

    m_strPath = m_info.m_strPath;
    m_strPassword = m_info.m_strPassword;
    m_bWithPassword = m_info.m_bWithPassword;
    const DWORD dwAttributes = ::GetFileAttributesW(MakeLongPath(m_strPath));
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would make an
    // unreadable path a folder. Such a path is handled as a file.
    m_bFolder = dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    m_strName.Empty();
    m_strUrl.Empty();
    m_bShowPassword = m_bFailed = m_bCopied = 0;

    SetDlgItemText(IDC_LINK, LoadResString(IDS_MAKING));
    GetDlgItem(IDC_LINK).EnableWindow(FALSE);
    ShowPasswordEdit();
    // For a new link the parent, such as the dialog that asked for the password choice, disappears
    // while this one is open.
    if (m_info.m_bExisting == 0 && GetParent().IsWindow())
        GetParent().ShowWindow(SW_HIDE);
    StartWorker();
    SetClientSize(m_hWnd, kClientWidth, kClientHeight);
    // Centred only after the resize, since the position depends on the final size.
    CenterWindow();
    return FALSE;
}

void CPublinkDlg::PlaceControls()
{
    MoveControl(m_hWnd, IDC_LINK, kLinkPos);
    MoveControl(m_hWnd, IDC_VIEW, kViewPos);
    MoveControl(m_hWnd, IDC_COPY, kCopyPos);
    MoveControl(m_hWnd, IDC_PASSWORD_SWITCH, kSwitchPos);
    MoveControl(m_hWnd, IDC_PASSWORD, kPasswordPos);
}

// Starts a job for the mode in m_bWithPassword. The password link is disabled until OnLinkReady
// enables it, so the user cannot switch again while a job is pending.
void CPublinkDlg::StartWorker()
{
    SetLinkText(m_linkPassword, LoadResString(IDS_PLEASE_WAIT));
    m_linkPassword.EnableWindow(FALSE);
    // The worker gets copies: the dialog may go (and open again) before the engine answers.
    LinkRequest request;
    // Raising the number makes the results of all earlier jobs stale.
    request.nJob = ++m_nJob;
    request.bWithPassword = m_bWithPassword;
    request.bFolder = m_bFolder;
    request.strPath = m_strPath;
    request.strPassword = m_strPassword;
    request.pfnRandom = m_pfnRandom;
    CZornahelper& gateway = m_gateway;
    // The request is captured by value and the dialog itself not at all, so the job never touches
    // its members.
    const BOOL bStarted = m_worker.Start(m_hWnd, [request, &gateway](CWorkerReply& reply) {
        std::unique_ptr<LinkResult> pResult = MakeLink(gateway, request);
        // A successful post hands the result to the message, and whoever takes that message must
        // delete it. If the post fails, pResult still owns the result and frees it.
        if (reply.Post(WM_PUBLINK_READY, request.nJob, reinterpret_cast<LPARAM>(pResult.get())))
            pResult.release();
    });
    if (!bStarted)
        LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: m_hTread");
}

// Runs on the worker thread, so it works only with the gateway and the copied request and must not
// touch windows or members.
std::unique_ptr<CPublinkDlg::LinkResult> CPublinkDlg::MakeLink(CZornahelper& gateway, const LinkRequest& request)
{
    std::unique_ptr<LinkResult> pResult(new LinkResult);
    pResult->bWithPassword = request.bWithPassword;
    const CString& strPath = request.strPath;
    CComBSTR bstrUrl;
    CComBSTR bstrPassword;
    if (pResult->bWithPassword == 1) {
        CString strPassword = request.strPassword;
        // A given password is used as it is; one is drawn only when none was given.
        if (strPassword.IsEmpty())
            strPassword = DrawPassword(request.pfnRandom);
        // No password could be drawn: a link "with a password" must not go out without one.
        if (strPassword.IsEmpty()) {
            LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:!strPassword.IsEmpty()");
            pResult->hr = E_FAIL;
        } else {
            pResult->hr = request.bFolder
                              ? gateway.CreateFolderPublinkWithPassword(strPath, strPassword, &bstrUrl, &bstrPassword)
                              : gateway.CreateFilePublinkWithPassword(strPath, strPassword, &bstrUrl, &bstrPassword);
        }
    } else {
        pResult->hr = request.bFolder ? gateway.CreateFolderPublink(strPath, &bstrUrl)
                                      : gateway.CreateFilePublink(strPath, &bstrUrl);
    }
    // Only S_OK yields strings. Another success code such as S_FALSE leaves them empty, and
    // OnLinkReady handles it as a failure.
    if (pResult->hr == S_OK) {
        pResult->strUrl = bstrUrl ? static_cast<LPCWSTR>(bstrUrl) : L"";
        // The password shown later is the one the engine gave back, not the one sent. Without a
        // password this is empty.
        pResult->strPassword = bstrPassword ? static_cast<LPCWSTR>(bstrPassword) : L"";
    }
    return pResult;
}

LRESULT CPublinkDlg::OnLinkReady(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Takes ownership before the checks, so a stale result is freed on the early return too.
    std::unique_ptr<LinkResult> pResult(reinterpret_cast<LinkResult*>(lParam));
    // A result of an earlier job that was already on its way is not the link in force.
    if (!pResult || static_cast<int>(wParam) != m_nJob)
        return 0;
    if (pResult->hr < 0)
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", pResult->hr);
    if (pResult->bWithPassword == 1) {
        if (pResult->hr != S_OK) {
            ShowFailedView();
        } else {
            m_bShowPassword = 1;
            SetLinkText(m_linkPassword, LoadResString(IDS_REMOVE_PASSWORD));
            SetLinkText(m_linkCopy, LoadResString(IDS_COPY_WITH_PASSWORD));
            m_linkPassword.EnableWindow(TRUE);
            // From here on m_bWithPassword names the mode of the next job, not of the link shown.
            // A link made with 1 stores 0, the switch then asks for a link without a password, and
            // that answer stores 1 again.
            m_bWithPassword = 0;
        }
    } else {
        m_bShowPassword = 0;
        if (pResult->hr != S_OK) {
            ShowFailedView();
        } else {
            SetLinkText(m_linkPassword, LoadResString(IDS_SET_PASSWORD));
            SetLinkText(m_linkCopy, LoadResString(IDS_COPY));
            m_linkPassword.EnableWindow(TRUE);
            m_bWithPassword = 1;
        }
    }

    ASSERT(IsWindow());
    // The clipboard no longer holds the link about to be shown, so the copied mark goes.
    m_bCopied = 0;
    m_strName = PaintedName(m_strPath, m_bFolder);
    m_strUrl = pResult->strUrl;
    {
        const LPCWSTR szFileName = m_strName;
        const LPCWSTR szUrl = m_strUrl;
        ASSERT(!IsStrEmpty(szFileName));
        ASSERT(!IsStrEmpty(szUrl));
    }
    if (m_strUrl.IsEmpty()) {
        m_linkView.SetHyperLink(LoadResString(IDS_FAILED));
        GetDlgItem(IDC_LINK).EnableWindow(FALSE);
        m_bFailed = 1;
    } else {
        m_linkView.SetHyperLink(m_strUrl);
        // After a link without a password this becomes empty, so adding a password again draws a
        // new one instead of reusing the old.
        m_strPassword = pResult->strPassword;
        SetDlgItemText(IDC_LINK, m_strUrl);
        GetDlgItem(IDC_LINK).EnableWindow(TRUE);
    }
    ShowPasswordEdit();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return 0;
}

// Stays in force until the dialog is opened again: m_bFailed is not cleared by later results, and
// the hidden links leave no switch to start another job.
void CPublinkDlg::ShowFailedView()
{
    m_bFailed = 1;
    m_linkPassword.ShowWindow(SW_HIDE);
    m_linkCopy.ShowWindow(SW_HIDE);
    m_linkView.ShowWindow(SW_HIDE);
    SetDlgItemText(IDC_LINK, LoadResString(IDS_FAILED));
    MoveControl(m_hWnd, IDC_LINK, kFailedLinkPos);
    GetDlgItem(IDC_LINK).EnableWindow(FALSE);
    SetDlgItemText(IDC_PASSWORD, L"");
    GetDlgItem(IDC_PASSWORD).ShowWindow(SW_HIDE);
}

// Brings the password field in line with m_bShowPassword and m_bFailed, so it must run after both
// are set.
void CPublinkDlg::ShowPasswordEdit()
{
    ATL::CWindow edit = GetDlgItem(IDC_PASSWORD);
    if (!m_bShowPassword || m_bFailed) {
        edit.ShowWindow(SW_HIDE);
        return;
    }
    if (m_fontPassword.IsNull())
        m_fontPassword.CreateFont(0, 0, 0, 0, 50, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    edit.SetFont(m_fontPassword);
    edit.SetWindowText(m_strPassword);
    edit.ShowWindow(SW_SHOW);
    ::HideCaret(edit);
}

// m_bWithPassword was already turned round when the last result arrived, so starting a job is
// enough to switch.
LRESULT CPublinkDlg::OnPasswordSwitch(WORD, WORD, HWND, BOOL&)
{
    StartWorker();
    m_linkPassword.EnableWindow(FALSE);
    m_linkCopy.EnableWindow(TRUE);
    return 0;
}

// Copies the link, followed by the label and the password when one is shown, as Unicode text.
LRESULT CPublinkDlg::OnCopy(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = E_FAIL;
    CString strText = m_strUrl;
    if (m_bShowPassword)
        strText += LoadResString(IDS_ACCESS_PASSWORD) + m_strPassword;
    // Counts the terminating null that CF_UNICODETEXT requires: "abc" takes (3 + 1) * 2 = 8 bytes.
    const size_t cb = (static_cast<size_t>(strText.GetLength()) + 1) * sizeof(WCHAR);
    BOOL bRet = ::OpenClipboard(NULL);
    ERROR_CHECK_BOOL(bRet);
    bRet = ::EmptyClipboard();
    if (bRet) {
        // The clipboard takes only movable memory, which has to be locked for writing and unlocked
        // before it is handed over.
        HGLOBAL hData = ::GlobalAlloc(GMEM_MOVEABLE, cb);
        void* pData = hData != NULL ? ::GlobalLock(hData) : nullptr;
        if (pData != nullptr) {
            memcpy(pData, strText.GetString(), cb);
            ::GlobalUnlock(hData);
            // On success the system owns the memory and it must not be freed here; on failure it
            // is still ours.
            if (::SetClipboardData(CF_UNICODETEXT, hData) == NULL)
                ::GlobalFree(hData);
        } else if (hData != NULL) {
            ::GlobalFree(hData);
        }
    }
    ::CloseClipboard();
    // Checked only after CloseClipboard, so a failed EmptyClipboard does not leave the clipboard
    // locked for other programs.
    ERROR_CHECK_BOOL(bRet);
    if (!m_bCopied) {
        m_bCopied = 1;
        InvalidateRect(&kCopiedRect, FALSE);
    }
    hr = S_OK;
Exit0:
    (void)hr;
    return 0;
}

LRESULT CPublinkDlg::OnManage(WORD, WORD, HWND, BOOL&)
{
    m_opener(MakeSsoActionUrl(kManageAction, m_gateway));
    return 0;
}

// An edit control creates its caret when it gets the focus, so hiding it once in ShowPasswordEdit
// would not last.
LRESULT CPublinkDlg::OnPasswordFocus(WORD, WORD, HWND hWndCtl, BOOL&)
{
    ::HideCaret(hWndCtl);
    return 0;
}

LRESULT CPublinkDlg::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    HDC hDC = reinterpret_cast<HDC>(wParam);
    ::SetBkMode(hDC, TRANSPARENT);
    // Edit controls that are read-only or disabled ask for their colours through this message as
    // well, which is why the password field is picked out here.
    if (reinterpret_cast<HWND>(lParam) == GetDlgItem(IDC_PASSWORD)) {
        if (m_brushPassword.IsNull())
            m_brushPassword.CreateSolidBrush(kPasswordBack);
        ::SetTextColor(hDC, kPasswordText);
        // The system uses the brush after this returns and does not free it, so it is kept in a
        // member.
        return reinterpret_cast<LRESULT>(static_cast<HBRUSH>(m_brushPassword));
    }
    ::SetTextColor(hDC, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
}

void CPublinkDlg::DoPaint(WTL::CDCHandle dc)
{
    HDC hDC = dc;
    FillWhite(m_hWnd, hDC);
    {
        // The block ends the life of the GDI+ object before plain GDI draws on the same device
        // context; mixing the two could put output in the wrong order.
        Gdiplus::Graphics graphics(hDC);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        DrawPicture(graphics, m_bmpBackground, kBackgroundRect);
        // The link is tested first, so during a password switch the old link keeps the "made"
        // picture until the answer comes. A failed answer empties m_strUrl, and the failed picture
        // follows.
        const CGdiPlusBitmapResource& state = !m_strUrl.IsEmpty() ? m_bmpMade : m_bFailed ? m_bmpFailed : m_bmpMaking;
        DrawPicture(graphics, state, kStateRect);
        if (m_bCopied)
            DrawPicture(graphics, m_bmpCopied, kCopiedMark);
    }
    WTL::CFont font;
    CreateGothicFont(font, 10, FW_NORMAL);
    HGDIOBJ hOld = ::SelectObject(hDC, font);
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, kNameColour);
    // Turns width and height into the edges DrawText expects: 20 + 330 = 350 and 60 + 26 = 86.
    RECT rc = {kNameRect.left, kNameRect.top, kNameRect.left + kNameRect.right, kNameRect.top + kNameRect.bottom};
    ::DrawTextW(hDC, m_strName, m_strName.GetLength(), &rc, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(hDC, hOld);
}

LRESULT CPublinkDlg::OnCloseButton(WORD, WORD, HWND, BOOL&)
{
    End(1);
    return 0;
}

LRESULT CPublinkDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    End(1);
    return 0;
}

void CPublinkDlg::End(int nResult)
{
    Release(m_btnManage);
    Release(m_btnClose);
    m_nEndResult = nResult;
    EndDialog(nResult);
}

// Leaves the object ready for another opening: no pending results, empty state, no attached
// controls.
LRESULT CPublinkDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Never waits for the engine: a job still running posts nothing from now on.
    m_worker.Detach();
    // Results already queued own heap memory that nobody else would free. Detach has to come
    // first, or a new one could arrive after the queue is emptied.
    MSG msg;
    while (::PeekMessageW(&msg, m_hWnd, WM_PUBLINK_READY, WM_PUBLINK_READY, PM_REMOVE))
        delete reinterpret_cast<LinkResult*>(msg.lParam);
    m_strName.Empty();
    m_strUrl.Empty();
    m_strPath.Empty();
    m_strPassword.Empty();
    m_bShowPassword = m_bFailed = m_bCopied = m_bWithPassword = 0;
    Release(m_linkView);
    Release(m_linkCopy);
    Release(m_linkPassword);
    Release(m_btnManage);
    Release(m_btnClose);
    // Lets the default handling of WM_DESTROY go on.
    bHandled = FALSE;
    return 0;
}

// ---- CPublinkEncryptionDlg ----

CPublinkEncryptionDlg::CPublinkEncryptionDlg() : CPublinkEncryptionDlg(CZornahelper::Instance()) {}

CPublinkEncryptionDlg::CPublinkEncryptionDlg(CZornahelper& gateway) : m_gateway(gateway) {}

CPublinkEncryptionDlg::~CPublinkEncryptionDlg() = default;

// Returns what was given to End: 2 from the close button, 1 after a link dialog has run or on
// WM_CLOSE.
INT_PTR CPublinkEncryptionDlg::DoModal(HWND hParent, const PublinkInfo& info)
{
    m_info = info;
    m_nEndResult = -1;
    return ATL::CDialogImpl<CPublinkEncryptionDlg>::DoModal(hParent);
}

HWND CPublinkEncryptionDlg::Create(HWND hParent, const PublinkInfo& info)
{
    m_info = info;
    m_nEndResult = -1;
    return ATL::CDialogImpl<CPublinkEncryptionDlg>::Create(hParent);
}

LRESULT CPublinkEncryptionDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    m_bmpBackground.Load(IDR_ENCRYPTION_BACKGROUND, kPngType);
    m_bmpIcon.Load(IDR_ENCRYPTION_ICON, kPngType);
    PrepareButton(m_btnCreate, GetDlgItem(IDC_CREATE), IDS_CREATE);
    PrepareButton(m_btnClose, GetDlgItem(IDC_CLOSE), IDS_CLOSE);
    LoadProgramIcons(m_hWnd, m_hIconBig, m_hIconSmall);
    // Clears the buttons whose ids lie between the first two arguments and checks the third, so
    // the two ids must bracket just this group. m_nMode has to match the button checked.
    CheckRadioButton(IDC_NO_PASSWORD, IDC_WITH_PASSWORD, IDC_NO_PASSWORD);
    m_nMode = 1;
    SetClientSize(m_hWnd, kClientWidth, kClientHeight);
    // Needs the final client size, so it follows SetClientSize.
    FitControlsIntoArea(m_hWnd, kTemplateUnits, {kClientWidth, kClientHeight});
    CenterWindow();
    GetDlgItem(IDC_NO_PASSWORD).SetFocus();
    return FALSE;
}

LRESULT CPublinkEncryptionDlg::OnMode(WORD, WORD wID, HWND, BOOL&)
{
    // Mode 2 means with a password, 1 without; OnCreate turns this into the flag 1 or 0.
    m_nMode = wID == IDC_WITH_PASSWORD ? 2 : 1;
    return 0;
}

// Runs the link dialog as a nested modal one with this window as parent. End comes after it
// returns, since ending earlier would take the parent away from under it.
LRESULT CPublinkEncryptionDlg::OnCreate(WORD, WORD, HWND, BOOL&)
{
    if (!m_pPublinkDlg)
        m_pPublinkDlg.reset(new CPublinkDlg(m_gateway));
    m_info.m_bWithPassword = m_nMode == 2 ? 1 : 0;
    if (!m_pPublinkDlg->IsWindow())
        m_pPublinkDlg->DoModal(m_hWnd, m_info);
    End(1);
    return 0;
}

LRESULT CPublinkEncryptionDlg::OnCloseButton(WORD, WORD, HWND, BOOL&)
{
    End(2);
    return 0;
}

LRESULT CPublinkEncryptionDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // SendMessage returns only once the inner dialog has handled the close, so it ends before its
    // parent does.
    if (m_pPublinkDlg && m_pPublinkDlg->IsWindow())
        m_pPublinkDlg->SendMessage(WM_CLOSE);
    End(1);
    return 0;
}

void CPublinkEncryptionDlg::End(int nResult)
{
    Release(m_btnCreate);
    Release(m_btnClose);
    m_nEndResult = nResult;
    EndDialog(nResult);
}

LRESULT CPublinkEncryptionDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    Release(m_btnCreate);
    Release(m_btnClose);
    m_fontScaler.Detach();
    // The brushes are keyed by window handle. Handles can be reused, so a kept entry could give a
    // later control the colour of another place.
    m_backgroundBrushes.clear();
    bHandled = FALSE;
    return 0;
}

LRESULT CPublinkEncryptionDlg::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    // The choices fill their own background: with the colour of the gradient behind each one, not
    // a white box. The gradient runs from top to bottom, so one colour matches a control's height.
    const HWND hControl = reinterpret_cast<HWND>(lParam);
    // One brush for each control, made on its first request, because finding the colour means
    // painting the whole dialog into memory.
    WTL::CBrush& brush = m_backgroundBrushes[hControl];
    if (brush.IsNull())
        brush.CreateSolidBrush(BackgroundBehind(hControl));
    return reinterpret_cast<LRESULT>(static_cast<HBRUSH>(brush));
}

// Paints the dialog's background into a bitmap and reads the pixel at the middle of the control. A
// control from 50,100 to 250,120 gets the colour at 150,110. White is returned when this fails.
COLORREF CPublinkEncryptionDlg::BackgroundBehind(HWND hControl)
{
    RECT rcClient = {};
    GetClientRect(&rcClient);
    RECT rc = {};
    ::GetWindowRect(hControl, &rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    // The bitmap is made to match the screen, because a fresh memory device context is monochrome
    // and a bitmap matching it would lose the colours.
    const HDC hScreen = ::GetDC(nullptr);
    WTL::CDC dc;
    dc.CreateCompatibleDC(hScreen);
    WTL::CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(hScreen, rcClient.right, rcClient.bottom);
    ::ReleaseDC(nullptr, hScreen);
    if (dc.IsNull() || bitmap.IsNull())
        return RGB(255, 255, 255);
    const HBITMAP hOld = dc.SelectBitmap(bitmap);
    DoPaint(WTL::CDCHandle(dc));
    const COLORREF cr = ::GetPixel(dc, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // The bitmap is destroyed before dc, in reverse order of declaration, and a bitmap still
    // selected cannot be deleted.
    dc.SelectBitmap(hOld);
    return cr == CLR_INVALID ? RGB(255, 255, 255) : cr;
}

// Draws to the given device context without relying on an update region, so it serves both the
// window and the bitmap in BackgroundBehind.
void CPublinkEncryptionDlg::DoPaint(WTL::CDCHandle dc)
{
    HDC hDC = dc;
    FillWhite(m_hWnd, hDC);
    Gdiplus::Graphics graphics(hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    DrawPicture(graphics, m_bmpBackground, kEncryptionBackground);
    DrawPicture(graphics, m_bmpIcon, kEncryptionIcon);
    // Wrapped in its rectangle, which clips a third line.
    const CString strText = LoadResString(IDS_ENCRYPTION_TEXT);
    // UnitPixel makes GDI+ take the size as pixels already worked out for the layout, instead of
    // scaling points by the device's resolution.
    Gdiplus::Font font(L"MS UI Gothic", static_cast<Gdiplus::REAL>(SKINGUI::LayoutPixelsFromPoints(10)),
                       Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    const Gdiplus::RectF rect(static_cast<Gdiplus::REAL>(kEncryptionText.left),
                              static_cast<Gdiplus::REAL>(kEncryptionText.top),
                              static_cast<Gdiplus::REAL>(kEncryptionText.right),
                              static_cast<Gdiplus::REAL>(kEncryptionText.bottom));
    graphics.DrawString(strText, strText.GetLength(), &font, rect, &format, &black);
}
