// The send-to command's classes (sendtodlg.h); IsSamePath is in sendtodlg.cpp.
#include "dlg/sendtodlg.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <atlbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwctype>
#include <vector>

namespace {

const wchar_t kSendToOption[] = L"-SendTo";
const wchar_t kTreeClass[] = L"SysTreeView32";
constexpr UINT kCaptionTextId = 182;
constexpr UINT kCountTextId = 183;
constexpr UINT kProgramIconId = 128;
// A long first item keeps this much of its start and of its end around the ellipsis.
constexpr int kTitleHeadChars = 3;
constexpr int kTitleTailChars = 27;
const wchar_t kTitleEllipsis[] = L"...";
// The context-help style of the browser's dialog template (DS_CONTEXTHELP).
constexpr LONG kContextHelpStyle = 0x2000;
// The adapted browser: taller by this much, buttons this far inside the client area's
// bottom-right corner, OK's left edge, and the panel's place below the tree.
constexpr int kExtraHeight = 50;
constexpr int kButtonRightMargin = 10;
constexpr int kButtonBottomMargin = 16;
constexpr int kOkLeft = 150;
constexpr RECT kPanelRect = {0, 235, 310, 300};

SendToFileOperation g_pfnFileOperation = nullptr;

// An item list that the shell's allocator gave and takes back.
class CItemList {
public:
    explicit CItemList(IMalloc* pMalloc) : m_pMalloc(pMalloc) {}
    ~CItemList()
    {
        if (m_pidl)
            m_pMalloc->Free(m_pidl);
    }
    CItemList(const CItemList&) = delete;
    CItemList& operator=(const CItemList&) = delete;

    LPITEMIDLIST* Out() { return &m_pidl; }
    LPITEMIDLIST Get() const { return m_pidl; }

private:
    IMalloc* m_pMalloc;
    LPITEMIDLIST m_pidl = nullptr;
};

std::vector<CString> SendToValues(const CCommandLineOption& cmdLine)
{
    std::vector<CString> vecValues;
    cmdLine.GetOptionValues(kSendToOption, vecValues, TRUE);
    return vecValues;
}

// The command line is outside input and the operation may move what it names: only full paths
// without wildcards go to the shell. An empty value would also end the zero-separated list early
// and drop every item after it; a relative one would be taken from the current folder; "*" or
// "?" would make the shell take every matching item. Explorer's Send To never passes such values.
// The trap: PathIsRelativeW calls "C:", "C:name" and "\name" absolute, yet the first two are
// relative to the current folder of C: and the last to the current drive's root; only "X:\..."
// and "\\..." name one place whatever the current folders are.
bool IsFullPath(const CString& strValue)
{
    const bool bDrive = strValue.GetLength() >= 3 && ::iswalpha(strValue[0]) && strValue[1] == L':' &&
                        strValue[2] == L'\\';
    const bool bUnc = strValue.GetLength() >= 3 && strValue[0] == L'\\' && strValue[1] == L'\\';
    return bDrive || bUnc;
}

bool IsItemPath(const CString& strValue)
{
    if (!IsFullPath(strValue) || strValue.FindOneOf(L"*?") >= 0) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"send-to item skipped: %s", static_cast<LPCWSTR>(strValue));
        return false;
    }
    return true;
}

// Each item followed by a zero, then one more zero.
std::vector<wchar_t> DoubleZeroList(const std::vector<CString>& vecItems)
{
    std::vector<wchar_t> list;
    for (const CString& strItem : vecItems) {
        list.insert(list.end(), static_cast<LPCWSTR>(strItem), static_cast<LPCWSTR>(strItem) + strItem.GetLength());
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    return list;
}

void Transfer(const std::vector<CString>& vecValues, LPCWSTR szTarget, int nChoice)
{
    std::vector<CString> vecItems;
    for (const CString& strValue : vecValues) {
        if (IsItemPath(strValue))
            vecItems.push_back(strValue);
    }
    if (vecItems.empty())
        return;

    std::vector<wchar_t> from = DoubleZeroList(vecItems);
    std::vector<wchar_t> to = DoubleZeroList({CString(szTarget)});

    // Items sent to the folder they already lie in are copied under new names; anywhere else the
    // shell asks about existing names. Only the first item's folder decides.
    SHFILEOPSTRUCTW op = {};
    op.hwnd = nullptr;
    op.wFunc = nChoice != CChooseDlg::kChoiceCopy ? FO_MOVE : FO_COPY;
    op.pFrom = from.data();
    op.pTo = to.data();
    op.fFlags = IsSamePath(szTarget, GetFileDir(vecItems[0])) ? FOF_RENAMEONCOLLISION : 0;
    SendToFileOperation pfnOperation = g_pfnFileOperation ? g_pfnFileOperation : &::SHFileOperationW;
    pfnOperation(&op);  // the shell reports its own errors and conflicts
}

HWND FindChildOfClass(HWND hWnd, LPCWSTR szClass)
{
    return ::FindWindowExW(hWnd, nullptr, szClass, nullptr);
}

// The browser's own form, adapted: taller, centred on the screen, the buttons moved to the
// bottom-right and the panel below the tree.
void LayOut(CWindow wnd, CChooseDlg* pChooseDlg)
{
    RECT rcWindow = {};
    wnd.GetWindowRect(&rcWindow);
    wnd.SetWindowPos(nullptr, 0, 0, rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top + kExtraHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    RECT rcClient = {};
    wnd.GetClientRect(&rcClient);
    int x = ::GetSystemMetrics(SM_CXSCREEN) / 2 - rcClient.right / 2;
    int y = ::GetSystemMetrics(SM_CYSCREEN) / 2 - rcClient.bottom / 2;
    wnd.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    CWindow cancel = wnd.GetDlgItem(IDCANCEL);
    RECT rcCancel = {};
    cancel.GetWindowRect(&rcCancel);
    int nWidth = rcCancel.right - rcCancel.left;
    int nHeight = rcCancel.bottom - rcCancel.top;
    int nTop = rcClient.bottom - kButtonBottomMargin - nHeight;
    cancel.SetWindowPos(nullptr, rcClient.right - kButtonRightMargin - nWidth, nTop, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE);
    wnd.GetDlgItem(IDOK).SetWindowPos(nullptr, kOkLeft, nTop, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    if (pChooseDlg && pChooseDlg->Create(wnd) != nullptr) {
        pChooseDlg->SetWindowPos(nullptr, kPanelRect.left, kPanelRect.top, kPanelRect.right - kPanelRect.left,
                                 kPanelRect.bottom - kPanelRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        pChooseDlg->ShowWindow(SW_SHOW);
    }
}

void OnInitialized(CWindow wnd, CChooseDlg* pChooseDlg)
{
    wnd.ModifyStyle(kContextHelpStyle, 0);
    wnd.ModifyStyleEx(WS_EX_CONTEXTHELP, 0);

    // Shared icons: the system keeps them for the life of the module, the window never owns them.
    HINSTANCE hInstance = _AtlBaseModule.GetResourceInstance();
    auto hBig = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                                LR_SHARED));
    auto hSmall = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                  LR_SHARED));
    wnd.SetIcon(hBig, TRUE);
    wnd.SetIcon(hSmall, FALSE);

    wnd.SetWindowText(LoadResString(kCaptionTextId));

    CString strSyncRoot = GetSyncRoot();
    wnd.SendMessage(BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(strSyncRoot)));

    if (FindChildOfClass(wnd, kTreeClass) != nullptr)
        LayOut(wnd, pChooseDlg);
}

// Only an existing file-system item that is not a shortcut can be taken.
void OnSelChanged(CWindow wnd, LPCITEMIDLIST pidl)
{
    wchar_t szPath[MAX_PATH] = {};
    bool bAcceptable = pidl != nullptr && ::SHGetPathFromIDListW(pidl, szPath) && szPath[0] != L'\0' &&
                       ::GetFileAttributesW(szPath) != INVALID_FILE_ATTRIBUTES;
    if (bAcceptable) {
        SHFILEINFOW info = {};
        if (::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof(info), SHGFI_PIDL | SHGFI_ATTRIBUTES) &&
            (info.dwAttributes & SFGAO_LINK) != 0)
            bAcceptable = false;
    }
    if (!bAcceptable)
        wnd.GetDlgItem(IDOK).EnableWindow(FALSE);
}

}  // namespace

void SetSendToFileOperation(SendToFileOperation pfnOperation)
{
    g_pfnFileOperation = pfnOperation;
}

CSendToDlg::CSendToDlg() = default;
CSendToDlg::~CSendToDlg() = default;

int CSendToDlg::Run(CCommandLineOption& cmdLine)
{
    wchar_t szPath[kRunBufferChars] = {};
    return BrowseAndTransfer(nullptr, cmdLine, szPath, kRunCapacity);
}

int CSendToDlg::BrowseAndTransfer(HWND /*hWndOwner*/, CCommandLineOption& cmdLine, LPWSTR szPath, int nCapacity)
{
    HRESULT hr = E_FAIL;
    CComPtr<IMalloc> spMalloc;
    CComPtr<IShellFolder> spDesktop;
    CString strTitle;
    CString strSyncRoot;
    wchar_t szDisplayName[MAX_PATH] = {};
    wchar_t szChosen[MAX_PATH] = {};
    BROWSEINFOW bi = {};

    if (szPath == nullptr || nCapacity < kMinPathChars)
        return 0;
    szPath[0] = L'\0';

    BuildTitle(cmdLine, strTitle);

    hr = ::SHGetMalloc(&spMalloc);
    CHECK_COM(hr);
    hr = ::SHGetDesktopFolder(&spDesktop);
    CHECK_COM(hr);

    {
        CItemList root(spMalloc);
        strSyncRoot = GetSyncRoot();
        // Some shells parse an empty name as the desktop itself: the whole namespace would be
        // offered. No sync folder is no root.
        hr = strSyncRoot.IsEmpty() ? E_INVALIDARG
                                   : spDesktop->ParseDisplayName(nullptr, nullptr, strSyncRoot.GetBuffer(), nullptr,
                                                                 root.Out(), nullptr);
        strSyncRoot.ReleaseBuffer();
        CHECK_COM(hr);

        bi.hwndOwner = nullptr;
        bi.pidlRoot = root.Get();
        bi.pszDisplayName = szDisplayName;
        bi.lpszTitle = strTitle;
        bi.ulFlags = BIF_RETURNONLYFSDIRS;
        bi.lpfn = &CSendToDlg::BrowseCallback;
        bi.lParam = reinterpret_cast<LPARAM>(&m_chooseDlg);
        CItemList chosen(spMalloc);
        *chosen.Out() = ::SHBrowseForFolderW(&bi);
        if (chosen.Get() == nullptr)
            return 0;  // cancelled
        if (!::SHGetPathFromIDListW(chosen.Get(), szChosen))
            return 0;
        ::ZeroMemory(szPath, nCapacity * sizeof(wchar_t));
        ::lstrcpynW(szPath, szChosen, nCapacity);  // at most nCapacity - 1 characters and a zero

        Transfer(SendToValues(cmdLine), szPath, m_chooseDlg.GetChoice());
    }

Exit0:
    return 0;
}

void CSendToDlg::BuildTitle(const CCommandLineOption& cmdLine, CString& strTitle)
{
    strTitle.Empty();
    std::vector<CString> vecValues = SendToValues(cmdLine);
    if (vecValues.empty())
        return;
    strTitle = vecValues[0];
    if (strTitle.GetLength() > kTitleMaxChars)
        strTitle = strTitle.Left(kTitleHeadChars) + kTitleEllipsis + strTitle.Right(kTitleTailChars);
    if (vecValues.size() > 1) {
        CString strCount;
        strCount.Format(LoadResString(kCountTextId), static_cast<int>(vecValues.size()));
        strTitle += strCount;
    }
}

int CALLBACK CSendToDlg::BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData)
{
    switch (uMsg) {
    case BFFM_INITIALIZED:
        OnInitialized(CWindow(hWnd), reinterpret_cast<CChooseDlg*>(lpData));
        break;
    case BFFM_SELCHANGED:
        OnSelChanged(CWindow(hWnd), reinterpret_cast<LPCITEMIDLIST>(lParam));
        break;
    default:
        break;
    }
    return 0;
}
