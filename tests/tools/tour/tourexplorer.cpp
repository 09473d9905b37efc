#include "tourexplorer.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

namespace tour {

namespace {

const wchar_t kFrameClass[] = L"CabinetWClass";
const wchar_t kContainerClass[] = L"DirectUIHWND";
// The windows between the frame and the controls, each filled by its children.
const wchar_t* const kFilledClasses[] = {L"ShellTabWindowClass", L"DUIViewWndClassName", L"CtrlNotifySink",
                                         L"NamespaceTreeControl", L"SHELLDLL_DefView"};
const RECT kFrame = {40, 30, 940, 630};  // on the tour's desktop of 1024 x 700
constexpr int kPaneWidth = 200;
constexpr int kPaneGap = 5;  // Explorer's splitter between the navigation pane and the view
constexpr int kNameColumn = 260;
constexpr int kSizeColumn = 110;

// The window classes are this module's: it lives in another program's process.
HINSTANCE ModuleOfThisCode()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &hModule);
    return hModule;
}

LRESULT CALLBACK FilledProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_SIZE) {
        for (HWND hChild = GetWindow(hWnd, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
            SetWindowPos(hChild, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// The view container: the navigation pane on the left, the file view beside it.
LRESULT CALLBACK ContainerProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_SIZE) {
        const int cx = LOWORD(lParam), cy = HIWORD(lParam);
        HWND hPane = GetWindow(hWnd, GW_CHILD);
        HWND hView = hPane ? GetWindow(hPane, GW_HWNDNEXT) : nullptr;
        if (hPane)
            SetWindowPos(hPane, nullptr, 0, 0, kPaneWidth, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        if (hView)
            SetWindowPos(hView, nullptr, kPaneWidth + kPaneGap, 0, std::max(0, cx - kPaneWidth - kPaneGap), cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void RegisterClasses()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.hInstance = ModuleOfThisCode();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpfnWndProc = &FilledProc;
    wc.lpszClassName = kFrameClass;
    RegisterClassExW(&wc);
    for (const wchar_t* szClass : kFilledClasses) {
        wc.lpszClassName = szClass;
        RegisterClassExW(&wc);
    }
    wc.lpfnWndProc = &ContainerProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kContainerClass;
    RegisterClassExW(&wc);
}

HWND Child(const wchar_t* szClass, HWND hParent, DWORD dwStyle = 0)
{
    return CreateWindowExW(0, szClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | dwStyle, 0, 0,
                           0, 0, hParent, nullptr, ModuleOfThisCode(), nullptr);
}

HIMAGELIST SmallShellIcons()
{
    SHFILEINFOW info = {};
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

int IconOf(const std::wstring& strPath)
{
    SHFILEINFOW info = {};
    SHGetFileInfoW(strPath.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    return info.iIcon;
}

// The folder's items as Explorer lists them: folders first, each group by name, hidden ones left out.
std::vector<WIN32_FIND_DATAW> ItemsOf(const std::wstring& strFolder)
{
    std::vector<WIN32_FIND_DATAW> items;
    WIN32_FIND_DATAW data = {};
    HANDLE hFind = FindFirstFileW((strFolder + L"\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return items;
    do {
        if (data.cFileName[0] != L'.' && !(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
            items.push_back(data);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    std::sort(items.begin(), items.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
        const bool bDirA = (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool bDirB = (b.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return bDirA != bDirB ? bDirA : lstrcmpiW(a.cFileName, b.cFileName) < 0;
    });
    return items;
}

void FillTree(HWND hTree, const std::wstring& strFolder, const std::vector<WIN32_FIND_DATAW>& items)
{
    TreeView_SetImageList(hTree, SmallShellIcons(), TVSIL_NORMAL);
    TVINSERTSTRUCTW insert = {};
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    std::wstring strName = PathFindFileNameW(strFolder.c_str());
    insert.item.pszText = &strName[0];
    insert.item.iImage = insert.item.iSelectedImage = IconOf(strFolder);
    const HTREEITEM hRoot = TreeView_InsertItem(hTree, &insert);
    insert.hParent = hRoot;
    for (WIN32_FIND_DATAW data : items) {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        insert.item.pszText = data.cFileName;
        insert.item.iImage = insert.item.iSelectedImage = IconOf(strFolder + L"\\" + data.cFileName);
        TreeView_InsertItem(hTree, &insert);
    }
    TreeView_Expand(hTree, hRoot, TVE_EXPAND);
    TreeView_SelectItem(hTree, hRoot);
}

void FillList(HWND hList, const std::wstring& strFolder, const std::vector<WIN32_FIND_DATAW>& items)
{
    ListView_SetImageList(hList, SmallShellIcons(), LVSIL_SMALL);
    ListView_SetExtendedListViewStyle(hList, LVS_EX_FULLROWSELECT);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.cx = kNameColumn;
    column.pszText = const_cast<LPWSTR>(L"名前");
    ListView_InsertColumn(hList, 0, &column);
    column.cx = kSizeColumn;
    column.fmt = LVCFMT_RIGHT;
    column.pszText = const_cast<LPWSTR>(L"サイズ");
    ListView_InsertColumn(hList, 1, &column);
    int nItem = 0;
    for (WIN32_FIND_DATAW data : items) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = nItem;
        item.pszText = data.cFileName;
        item.iImage = IconOf(strFolder + L"\\" + data.cFileName);
        ListView_InsertItem(hList, &item);
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            wchar_t szSize[32] = {};
            StrFormatKBSizeW((static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, szSize,
                             _countof(szSize));
            ListView_SetItemText(hList, nItem, 1, szSize);
        }
        ++nItem;
    }
}

}  // namespace

bool ExplorerWindow::Open(const std::wstring& strFolder)
{
    Close();
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    RegisterClasses();
    m_hFrame = CreateWindowExW(0, kFrameClass, strFolder.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, kFrame.left,
                               kFrame.top, kFrame.right - kFrame.left, kFrame.bottom - kFrame.top, nullptr, nullptr,
                               ModuleOfThisCode(), nullptr);
    if (!m_hFrame)
        return false;
    const HWND hDui = Child(L"DUIViewWndClassName", Child(L"ShellTabWindowClass", m_hFrame));
    const HWND hContainer = Child(kContainerClass, hDui);
    const HWND hPane = Child(L"NamespaceTreeControl", Child(L"CtrlNotifySink", hContainer));
    const HWND hTree = Child(WC_TREEVIEWW, hPane, TVS_HASBUTTONS | TVS_SHOWSELALWAYS);
    const HWND hDefView = Child(L"SHELLDLL_DefView", Child(L"CtrlNotifySink", hContainer));
    m_hList = Child(WC_LISTVIEWW, hDefView, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS);
    const HFONT hFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(hTree, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    SendMessageW(m_hList, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    const std::vector<WIN32_FIND_DATAW> items = ItemsOf(strFolder);
    FillTree(hTree, strFolder, items);
    FillList(m_hList, strFolder, items);
    // Sized once all its windows exist, so that each lays out its children.
    RECT rcClient = {};
    GetClientRect(m_hFrame, &rcClient);
    SendMessageW(m_hFrame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rcClient.right, rcClient.bottom));
    ShowWindow(m_hFrame, SW_SHOWNORMAL);
    SetForegroundWindow(m_hFrame);
    SetFocus(m_hList);
    UpdateWindow(m_hFrame);
    return true;
}

bool ExplorerWindow::Select(const std::wstring& strName)
{
    LVFINDINFOW find = {};
    find.flags = LVFI_STRING;
    find.psz = strName.c_str();
    const int nItem = ListView_FindItem(m_hList, -1, &find);
    if (nItem < 0)
        return false;
    ListView_SetItemState(m_hList, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(m_hList, nItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(m_hList);
    return true;
}

void ExplorerWindow::Close()
{
    if (m_hFrame && IsWindow(m_hFrame))
        SendMessageW(m_hFrame, WM_CLOSE, 0, 0);
    m_hFrame = m_hList = nullptr;
}

}  // namespace tour
