// The baseline of the tray benchmark: the least tray program of the same toolkit as velta.exe (a
// hidden window with the tray icon mix-in, the program icon, a message loop). WM_CLOSE ends it.
#include "tray/trayiconimpl.h"

#include <atlapp.h>
#include <atltypes.h>
#include <atlwin.h>

namespace {

class CMinimalTray : public CWindowImpl<CMinimalTray, CWindow, CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>>,
                     public CTrayIconImpl<CMinimalTray> {
public:
    BEGIN_MSG_MAP(CMinimalTray)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(CTrayIconImpl<CMinimalTray>)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_icon.LoadIcon(128, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
        InstallIconWithHooker(m_hWnd, L"", m_icon, 202);
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
    {
        ::PostQuitMessage(0);
        return 0;
    }

private:
    WTL::CIcon m_icon;
};

}  // namespace

WTL::CAppModule _Module;

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR, int)
{
    _Module.Init(nullptr, hInstance);
    int nRet = 0;
    {
        WTL::CMessageLoop loop;
        _Module.AddMessageLoop(&loop);
        CMinimalTray tray;
        if (tray.Create(nullptr, CRect(0, 0, 0, 0), L"Tessaly_MinimalTray"))
            nRet = loop.Run();
        _Module.RemoveMessageLoop();
    }
    _Module.Term();
    return nRet;
}
