// The what's-new window (whatsnewdlg.h).
#include "dlg/ie/whatsnewdlg.h"

#include "zorna/zornashell_hlp.h"
#include "zornashell_hlp.h"

namespace {

// Shows an online page in an embedded browser window, with a local page from the program's folder
// given to the browser control at its creation. OnInitDialog attaches the font scaler, loads the
// icons, creates the control and then navigates to the online address. OnDestroy undoes this while
// the window still exists, so the same object can be opened again.
const wchar_t kOnlinePagePath[] = L"/install/install_tessaly.htm";
const wchar_t kOfflinePage[] = L"res\\whatsnew\\offline\\index.html";
const wchar_t kTitle[] = L"オンラインストレージ Tessaly";
constexpr double kTemplateDpi = 96.0;

}  // namespace

CWhatsNewDlg::~CWhatsNewDlg()
{
    DestroyIcons();
}

const DISPSIMPLE_ENTRY<CWhatsNewDlg>* CWhatsNewDlg::GetDispatchMap(int* pnCount)
{
    // C++ has no empty arrays, so the table holds one null entry and the count is reported as 0.
    static const DISPSIMPLE_ENTRY<CWhatsNewDlg> s_map[] = {{nullptr, nullptr}};
    if (pnCount) *pnCount = 0;
    return s_map;
}

CString CWhatsNewDlg::OnlinePageUrl()
{
    return GetDownloadServerUrl(kOnlinePagePath);
}

CString CWhatsNewDlg::OfflinePagePath()
{
    // An absolute path: the browser would resolve a relative one against whatever folder is current.
    return GetExeDir() + kOfflinePage;
}

LRESULT CWhatsNewDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    HRESULT hr = S_OK;
    CenterWindow();
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, kTemplateDpi);

    // The object can be opened more than once, so icons left from before are released ahead of the
    // new handles.
    DestroyIcons();
    const HINSTANCE hInstance = ATL::_AtlBaseModule.GetResourceInstance();
    // Loaded without LR_SHARED, so this object owns both icons and must destroy them itself.
    m_hIconBig = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hIconSmall = static_cast<HICON>(::LoadImageW(hInstance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIconBig));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconSmall));

    hr = InitIECtrl(kBrowserId, OfflinePagePath(), static_cast<IDispatch*>(this));
    ASSERT((((HRESULT)(hr)) >= 0));
    Navigate(OnlinePageUrl(), TRUE);

    SetWindowText(kTitle);
    CenterWindow();
    ForceForegroundWindow(m_hWnd);
    return TRUE;
}

LRESULT CWhatsNewDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // The window is modeless, so it is destroyed directly and not ended with EndDialog.
    DestroyWindow();
    return 0;
}

LRESULT CWhatsNewDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    UnInitIECtrl();
    m_fontScaler.Detach();
    DestroyIcons();
    // Leaves the message unhandled, so the processing behind this map still sees WM_DESTROY.
    bHandled = FALSE;
    return 0;
}

void CWhatsNewDlg::DestroyIcons()
{
    if (m_hIconBig) ::DestroyIcon(m_hIconBig);
    if (m_hIconSmall) ::DestroyIcon(m_hIconSmall);
    // Clearing the handles makes repeated calls harmless: OnInitDialog, OnDestroy and the
    // destructor all come here.
    m_hIconBig = m_hIconSmall = nullptr;
}
