#include "shellfolder/closewindowhelper.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"

#include <atlbase.h>

#include <exdisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

// SC_CLOSE as the window menu sends it.
constexpr LPARAM kCloseCommandPosition = 0xFF00;

// The file-system folder a browser window shows: its active view's folder. Empty when it shows
// something else or cannot say.
CString BrowserLocation(IWebBrowserApp* pBrowser)
{
    CComPtr<IServiceProvider> spProvider;
    CComPtr<IShellBrowser> spShellBrowser;
    CComPtr<IShellView> spView;
    CComPtr<IFolderView> spFolderView;
    CComPtr<IPersistFolder2> spFolder;
    PIDLIST_ABSOLUTE pidl = nullptr;
    wchar_t szPath[MAX_PATH] = {};
    if (FAILED(pBrowser->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&spProvider))) ||
        FAILED(spProvider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                        reinterpret_cast<void**>(&spShellBrowser))) ||
        FAILED(spShellBrowser->QueryActiveShellView(&spView)) || !spView ||
        FAILED(spView->QueryInterface(IID_IFolderView, reinterpret_cast<void**>(&spFolderView))) ||
        FAILED(spFolderView->GetFolder(IID_IPersistFolder2, reinterpret_cast<void**>(&spFolder))) ||
        FAILED(spFolder->GetCurFolder(&pidl)) || !pidl)
        return CString();
    const BOOL bPath = ::SHGetPathFromIDListW(pidl, szPath);
    ::CoTaskMemFree(pidl);
    return bPath ? CString(szPath) : CString();
}

}  // namespace

std::vector<ShellWindowLocation> ListShellWindows()
{
    std::vector<ShellWindowLocation> windows;
    const HRESULT hrInit = ::CoInitialize(nullptr);
    {
        CComPtr<IShellWindows> spWindows;
        long nCount = 0;
        if (SUCCEEDED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                                         reinterpret_cast<void**>(&spWindows))) &&
            SUCCEEDED(spWindows->get_Count(&nCount))) {
            for (long i = 0; i < nCount; ++i) {
                VARIANT index;
                ::VariantInit(&index);
                index.vt = VT_I4;
                index.lVal = i;
                CComPtr<IDispatch> spItem;
                CComPtr<IWebBrowserApp> spBrowser;
                SHANDLE_PTR hWnd = 0;
                if (FAILED(spWindows->Item(index, &spItem)) || !spItem ||
                    FAILED(spItem->QueryInterface(IID_IWebBrowserApp, reinterpret_cast<void**>(&spBrowser))) ||
                    FAILED(spBrowser->get_HWND(&hWnd)) || !hWnd)
                    continue;
                ShellWindowLocation location;
                location.hWnd = reinterpret_cast<HWND>(hWnd);
                location.strPath = BrowserLocation(spBrowser);
                windows.push_back(location);
            }
        }
    }
    if (SUCCEEDED(hrInit))
        ::CoUninitialize();
    return windows;
}

CCloseWindowHelper::CCloseWindowHelper(WindowSource source) : m_source(std::move(source)) {}

void CCloseWindowHelper::CloseWindowsShowing(LPCWSTR szFocusPath)
{
    if (IsStrEmpty(szFocusPath)) {
        ASSERT(!IsStrEmpty(szFocusPath));
        return;
    }
    m_strFocusPath = szFocusPath;
    if (m_strFocusPath.GetLength() > 1 && m_strFocusPath[m_strFocusPath.GetLength() - 1] == L'\\')
        m_strFocusPath.Truncate(m_strFocusPath.GetLength() - 1);
    m_strFocusPath.MakeLower();
    for (const ShellWindowLocation& window : m_source()) {
        if (!window.strPath.IsEmpty() && IsPathUnder(window.strPath, m_strFocusPath, TRUE))
            m_windows.push_back(window.hWnd);
    }
    for (HWND hWnd : m_windows) {
        const BOOL bRet = ::PostMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, kCloseCommandPosition);
        ASSERT(bRet);
    }
    m_windows.clear();
}
