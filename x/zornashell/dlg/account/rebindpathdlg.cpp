/*
 * Runs the modal dialog that gets a lost sync folder back. The missing path comes in through
 * DoModal, is kept in m_strOldPath and shown in a disabled edit box, which OnBrowse may fill with
 * another folder. OnCreateAgain reads that box, makes the folder, stores it through the
 * maintenance host and only then starts the login. The dialog ends with IDOK, kLogoutId or
 * IDCANCEL, which tells the caller how the user left. Leaving may also post the exit command to
 * the window given to SetOwner.
 */
#include "dlg/account/rebindpathdlg.h"

#include "common/filehlper.h"
#include "dlg/cleanup/maintenancehost.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "uitheme/uitheme.h"
#include "zornashell_hlp.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace {

constexpr UINT kBoxStyle = MB_SETFOREGROUND | MB_TOPMOST;
constexpr COLORREF kPanelColour = RGB(247, 247, 247);
constexpr COLORREF kWarningColour = RGB(249, 51, 51);
constexpr COLORREF kTextColour = RGB(102, 102, 102);

// The folder browser: OK only for a folder that is not a drive root.
int CALLBACK BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM)
{
    // The browser also calls back for other events; only a change of selection carries the item
    // list that is read below.
    if (uMsg != BFFM_SELCHANGED)
        return 0;
    WCHAR szPath[MAX_PATH] = {};
    // Virtual items without a file system path fail the first test, and the later ones are then
    // skipped. "D:\" is a root and leaves OK disabled, "D:\Data" enables it if it exists.
    const BOOL bFolder = ::SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), szPath) &&
                         ::PathIsDirectoryW(szPath) && !::PathIsRootW(szPath);
    ::SendMessageW(hWnd, BFFM_ENABLEOK, 0, bFolder);
    return 0;
}

}  // namespace

// Handlers that set bHandled to FALSE let the message run on into the two chained base maps; the
// others end it here. IDOK and IDCANCEL are mapped as well, so that Enter and Escape act like the
// create button and leaving.
BEGIN_MSG_MAP_IN_SOURCE(CRebindPathDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kCreateId, OnCreateAgain)
    COMMAND_ID_HANDLER(IDOK, OnCreateAgain)
    COMMAND_ID_HANDLER(kBrowseId, OnBrowse)
    COMMAND_ID_HANDLER(kLogoutId, OnLogout)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    CHAIN_MSG_MAP(CZMDialogImpl<CRebindPathDlg>)
    CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CRebindPathDlg>)
END_MSG_MAP()

CRebindPathDlg::CRebindPathDlg() = default;
CRebindPathDlg::~CRebindPathDlg() = default;

// This window receives the exit command and is the one OnClose compares with. It is separate from
// DoModal's parent; while it is null, no exit command is posted.
void CRebindPathDlg::SetOwner(HWND hOwner)
{
    m_hOwner = hOwner;
}

// The text behind lParam is copied in OnInitDialog, so it has to stay valid until then. Null
// counts as an empty path.
INT_PTR CRebindPathDlg::DoModal(HWND hParent, LPARAM lParam)
{
    return ATL::CDialogImpl<CRebindPathDlg>::DoModal(hParent, lParam);
}

LRESULT CRebindPathDlg::OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    m_FontScaler.Attach(_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    const CUITheme& theme = CUITheme::Instance();
    m_hFont = theme.GetFont(0);

    CGdiPlusBitmapResource frame;
    // The picture is loaded a second time into a local object just to measure it. If either load
    // fails, the window keeps the size it has from the template.
    if (SetFrameImage(732, RT_RCDATA) && frame.Load(732, RT_RCDATA)) {
        SetWindowPos(nullptr, 0, 0, static_cast<int>(frame.GetBitmap()->GetWidth()) + 535,
                     static_cast<int>(frame.GetBitmap()->GetHeight()), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Where the font's dialog units are wider than the picture was made for, the texts and the
        // browse button would reach past the window's right edge. The picture buttons and the
        // folder picture take their pictures' sizes below.
        FitControlsIntoUsersArea(m_hWnd, m_hWnd);
    }

    m_TextBlock.m_strText = LoadResString(10060);
    m_TextBlock.m_hFont = theme.GetFont(6);
    m_TextBlock.m_crText = RGB(102, 102, 102);
    m_TextBlock.CalcSize(m_hWnd);
    m_TextBlock.MoveTo(78, 100);

    // One trailing backslash is dropped, "D:\Data\" becoming "D:\Data". The folder browser returns
    // paths in this form too, so OnCreateAgain can tell by a plain comparison whether the folder
    // was changed.
    m_strOldPath = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    if (m_strOldPath.GetLength() > 0 && m_strOldPath[m_strOldPath.GetLength() - 1] == L'\\')
        m_strOldPath.Delete(m_strOldPath.GetLength() - 1);
    CString strMissing;
    // The resource string is the format itself and must take exactly one string argument. The
    // joined temporary lives until the end of the statement, long enough for Format to read it.
    strMissing.Format(LoadResString(809), (L"\r\n" + m_strOldPath).GetString());
    GetDlgItem(kMissingTextId).SetFont(m_hFont);
    SetDlgItemText(kMissingTextId, strMissing);
    GetDlgItem(kPromptId).SetFont(m_hFont);

    m_Picture.SubclassWindow(GetDlgItem(kPictureId));
    m_Picture.SetAutoSize(TRUE);
    m_Picture.LoadImage(745, RT_RCDATA);
    m_Picture.SetTransparent(TRUE);

    m_PathEdit.SubclassWindow(GetDlgItem(kPathId));
    // The path can be changed only through the browse button. A disabled edit box asks for its
    // colours with WM_CTLCOLORSTATIC, which is why OnCtlColorStatic has a case for it.
    m_PathEdit.EnableWindow(FALSE);
    m_PathEdit.SetWindowText(m_strOldPath);
    m_PathEdit.SetFont(m_hFont);
    m_PathEdit.SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 5));
    // Nothing moves or changes size here; SWP_FRAMECHANGED makes the control work out its frame
    // again.
    m_PathEdit.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    GetDlgItem(kBrowseId).SetFont(m_hFont);

    struct {
        WTL::Blend::CImageButton& button;
        int nId;
        UINT nFirstImage;
    } buttons[] = {{m_LogoutButton, kLogoutId, 774}, {m_CreateButton, kCreateId, 771}};
    for (auto& entry : buttons) {
        entry.button.SubclassWindow(GetDlgItem(entry.nId));
        // The three pictures of a button have consecutive ids: 774 to 776 for logging out, 771 to
        // 773 for creating.
        for (UINT n = 0; n < 3; ++n)
            entry.button.AddImage(entry.nFirstImage + n, RT_RCDATA);
        entry.button.SetImages(0, 1, 2);
        entry.button.SetTransparent(TRUE);
    }

    CenterWindow(GetParent());
    CString strTitle;
    strTitle.Format(L"%s- %s", LoadResString(146).GetString(), GetSettingUserName().GetString());
    SetWindowText(strTitle);
    // Needed although the window was resized above: the WM_SIZE of that step came before the
    // buttons were subclassed, and LayoutButtons did nothing then.
    LayoutButtons();
    // The frame's own start-up runs after this one.
    bHandled = FALSE;
    return FALSE;
}

void CRebindPathDlg::LayoutButtons()
{
    // WM_SIZE can arrive while OnInitDialog is still at work, before both buttons are attached.
    if (!m_LogoutButton.IsWindow() || !m_CreateButton.IsWindow())
        return;
    RECT rcClient = {};
    RECT rcCreate = {};
    RECT rcLogout = {};
    GetClientRect(&rcClient);
    m_CreateButton.GetWindowRect(&rcCreate);
    m_LogoutButton.GetWindowRect(&rcLogout);
    const int cxCreate = rcCreate.right - rcCreate.left;
    const int cyCreate = rcCreate.bottom - rcCreate.top;
    const int cxLogout = rcLogout.right - rcLogout.left;
    const int cyLogout = rcLogout.bottom - rcLogout.top;
    const UINT uFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // In a 600 by 400 client area, with Create 100 by 30 and Logout 80 by 30, Create goes to (500,
    // 370) and Logout to (600 - 100 - 80 - 12, 370) = (408, 370).
    m_CreateButton.SetWindowPos(nullptr, rcClient.right - cxCreate, rcClient.bottom - cyCreate, 0, 0, uFlags);
    m_LogoutButton.SetWindowPos(nullptr, rcClient.right - cxCreate - cxLogout - 12, rcClient.bottom - cyLogout, 0, 0,
                                uFlags);
}

LRESULT CRebindPathDlg::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    LayoutButtons();
    bHandled = FALSE;
    return 0;
}

LRESULT CRebindPathDlg::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const HWND hControl = reinterpret_cast<HWND>(lParam);
    const HDC hDC = reinterpret_cast<HDC>(wParam);
    ::SetBkMode(hDC, TRANSPARENT);
    // The path box gets no brush from here and keeps the default background of a disabled edit.
    if (hControl == m_PathEdit.m_hWnd)
        return 0;
    RECT rc = {};
    ::GetClientRect(hControl, &rc);
    // The background is painted here and a null brush returned, so the control does not paint over
    // it. The stock brush needs no deleting, whereas the solid one must be deleted on each call.
    const HBRUSH hBrush = ::CreateSolidBrush(kPanelColour);
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
    ::SetTextColor(hDC, ::GetDlgCtrlID(hControl) == kMissingTextId ? kWarningColour : kTextColour);
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

// Each refusal or failure returns with the dialog still open, so the user can pick another folder
// and try again.
LRESULT CRebindPathDlg::OnCreateAgain(WORD, WORD, HWND, BOOL&)
{
    IMaintenanceHost& host = MaintenanceHost();
    CString strPath;
    m_PathEdit.GetWindowText(strPath);
    // An unchanged path needs a confirmation first; a folder chosen anew does not.
    if (strPath == m_strOldPath &&
        host.MessageBox(m_hWnd, LoadResString(810), LoadResString(146), MB_YESNO | MB_ICONQUESTION | kBoxStyle) != IDYES)
        return 0;

    WCHAR szFolder[MAX_PATH + 1] = {};
    // MAX_PATH is 260, so at most 258 characters pass. With the added backslash that is 259, and
    // with the terminator 260, which fits the buffer.
    if (strPath.IsEmpty() || strPath.GetLength() >= MAX_PATH - 1) {
        host.MessageBox(m_hWnd, LoadResString(10202), LoadResString(146), MB_OK | MB_ICONERROR | kBoxStyle);
        return 0;
    }
    lstrcpynW(szFolder, strPath, MAX_PATH);
    ::PathAddBackslashW(szFolder);
    // The whole tree: the folder's parents may be gone too. Only a folder that exists afterwards
    // becomes the sync folder.
    if (!::PathIsDirectoryW(szFolder)) {
        const int nError = ::SHCreateDirectoryExW(nullptr, szFolder, nullptr);
        if (nError != ERROR_SUCCESS || !::PathIsDirectoryW(szFolder)) {
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"the sync folder could not be created: %d", nError);
            host.MessageBox(m_hWnd, LoadResString(10202), LoadResString(146), MB_OK | MB_ICONERROR | kBoxStyle);
            return 0;
        }
    }
    // The folder is stored before the login is started, and a failure here starts no login. A
    // folder created above is left in place.
    if (FAILED(host.SetSyncRoot(szFolder))) {
        host.MessageBox(m_hWnd, LoadResString(10202), LoadResString(146), MB_OK | MB_ICONERROR | kBoxStyle);
        return 0;
    }
    host.StartLogin(0, 0);
    EndDialog(IDOK);
    return 0;
}

LRESULT CRebindPathDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE means COM was already initialised on this thread and still has to be balanced by
    // CoUninitialize. After any other result there is nothing to balance, so the method returns at
    // once.
    if (hr != S_OK && hr != S_FALSE) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COMEX hr = %x: S_FALSE == hr || S_OK == hr", hr);
        return 0;
    }
    LPITEMIDLIST pidlRoot = nullptr;
    hr = ::SHGetSpecialFolderLocation(m_hWnd, CSIDL_DRIVES, &pidlRoot);
    if (FAILED(hr)) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COMEX hr = %x: hr", hr);
    } else {
        const CString strTitle = LoadResString(184);
        // The browser comes back until a usable folder is chosen or the user cancels. "D:\" brings
        // message 811 and another round, "D:\Data" goes into the edit box, and cancelling leaves
        // the box as it was. The item list of each round is freed within it, while pidlRoot serves
        // all rounds and is freed after the loop.
        for (;;) {
            BROWSEINFOW info = {};
            info.hwndOwner = ::GetActiveWindow();
            info.pidlRoot = pidlRoot;
            info.lpszTitle = strTitle;
            info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
            info.lpfn = &BrowseCallback;
            LPITEMIDLIST pidl = ::SHBrowseForFolderW(&info);
            if (!pidl)
                break;
            WCHAR szPath[MAX_PATH] = {};
            const BOOL bPath = ::SHGetPathFromIDListW(pidl, szPath);
            ::CoTaskMemFree(pidl);
            // Checked here again, independently of the callback that disables OK.
            if (bPath && !::PathIsRootW(szPath)) {
                m_PathEdit.SetWindowText(szPath);
                break;
            }
            MaintenanceHost().MessageBox(m_hWnd, LoadResString(811), LoadResString(146),
                                         MB_OK | MB_ICONINFORMATION | kBoxStyle);
        }
        ::CoTaskMemFree(pidlRoot);
    }
    ::CoUninitialize();
    return 0;
}

LRESULT CRebindPathDlg::OnLogout(WORD, WORD, HWND, BOOL&)
{
    MaintenanceHost().UnBind(TRUE, FALSE);
    EndDialog(kLogoutId);
    return 0;
}

// The command is posted, not sent, so the owner does not handle it inside this call and the dialog
// can end first.
void CRebindPathDlg::Leave(BOOL bPostExit)
{
    if (bPostExit && m_hOwner)
        ::PostMessageW(m_hOwner, WM_COMMAND, kExitCommand, 0);
    EndDialog(IDCANCEL);
}

LRESULT CRebindPathDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    Leave(TRUE);
    return 0;
}

// An ordinary close carries 0 in lParam and asks the owner to exit; a close carrying the owner's
// own handle only ends the dialog.
LRESULT CRebindPathDlg::OnClose(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The main window closing the dialog itself names itself in lParam: the program goes on.
    Leave(!m_hOwner || reinterpret_cast<HWND>(lParam) != m_hOwner);
    return 0;
}

// A parent gets WM_DESTROY before its children are destroyed, so the controls still exist and can
// be released from their member objects. The checks cover controls that were never attached.
LRESULT CRebindPathDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_PathEdit.IsWindow())
        m_PathEdit.UnsubclassWindow();
    if (m_Picture.IsWindow())
        m_Picture.UnsubclassWindow();
    if (m_CreateButton.IsWindow())
        m_CreateButton.UnsubclassWindow();
    if (m_LogoutButton.IsWindow())
        m_LogoutButton.UnsubclassWindow();
    m_FontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

// The whole client area is filled before the title is drawn, since the double buffer starts
// without a background of its own.
void CRebindPathDlg::DoPaint(WTL::CDCHandle dc)
{
    RECT rc = {};
    GetClientRect(&rc);
    const HBRUSH hBrush = ::CreateSolidBrush(kPanelColour);
    ::FillRect(dc, &rc, hBrush);
    ::DeleteObject(hBrush);
    m_TextBlock.Draw(dc);
}
