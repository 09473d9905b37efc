// The main window's tests: the real CMainDlg on a gateway of its own bound to the stand-in engine
// velta.dll, with recording forms of the dialogs it owns (testdialogs.h; the message dialogs are
// the real ones, recorded and answered there), of the balloon manager and of the other neighbours
// (neighbourlog.h). The shell's "open" (the links), the system's message box and save dialog are
// recorded too. Timers are driven by sending WM_TIMER: the window's own timers are stopped after
// its creation.
#pragma once

#include "appcoretest.h"
#include "fakeshellapp.h"
#include "outside/velta/veltastandin.h"
#include "testdialogs.h"

#include "dlg/maindlg.h"
#include "zornashell_hlp.h"

#include <memory>
#include <string>
#include <vector>

namespace maindlgtest {

class MainDlgTest : public appcoretest::AppCoreTest {
public:
    // What the save dialog answers: FALSE (cancelled) unless a path is set.
    static CString s_strSavePath;

protected:
    static constexpr DWORD kWaitMs = 30000;  // a bound for what must happen, never a measure

    MainDlgTest();
    ~MainDlgTest() override;

    // Binds a gateway to the stand-in playing the scenario (JSON members after "pipe") and makes
    // the main window with it. A second call ends the first.
    void Start(const std::string& scenario = std::string());
    // The main window with a gateway that is never bound.
    void StartUnbound();
    void Stop();
    // Records and answers the main window's message dialogs (testdialogs.h).
    void WatchMessageDlgs();

    CMainDlg& Main() { return *m_pMainDlg; }
    LRESULT Send(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) { return m_pMainDlg->SendMessage(uMsg, wParam, lParam); }
    LRESULT Command(WORD wId) { return Send(WM_COMMAND, MAKEWPARAM(wId, 0), 0); }
    void Pump();

    // What the neighbours and dialogs were asked since the last Mark, UTF-8.
    void Mark();
    std::vector<std::string> Calls() const;
    // Those that start with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    // The engine's adapter calls of one name since Start.
    std::vector<Json::Value> EngineCalls(const char* szName) const;

    // A real hidden window standing for an open dialog (destroyed by its own WM_CLOSE or at the end).
    HWND OpenWindow(bool bVisible = false);
    void WriteIni(const std::wstring& strSection, const std::wstring& strKey, const std::wstring& strValue);

    std::unique_ptr<veltatest::CStandInFiles> m_pFiles;
    GatewayShellApp m_app;
    std::unique_ptr<CZornahelper> m_pGateway;
    std::unique_ptr<CMainDlg> m_pMainDlg;
    ExplorerShell m_shell;
    std::wstring m_strConfig;
    std::vector<HWND> m_windows;

private:
    size_t m_nMark = 0;
};

}  // namespace maindlgtest
