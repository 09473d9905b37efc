// Test implementations of the other neighbours the application core calls: the send-to command,
// the tips window and the shutdown countdown. Each records its call (neighbourlog.h).
#include "dlg/forceshutdowndlg.h"
#include "dlg/sendtodlg.h"
#include "neighbourlog.h"
#include "oneshotswitch.h"

#include <string>

CSendToDlg::CSendToDlg() = default;
CSendToDlg::~CSendToDlg() = default;

int CSendToDlg::Run(CCommandLineOption& cmdLine)
{
    // Each argument brings its own leading space, and the switch itself counts as one. The quotes
    // are gone by now: -SendTo a "b c" gives "CSendToDlg::Run -SendTo a b c".
    std::wstring strArgs;
    for (int i = 0; i < cmdLine.m_nArgNum; ++i)
        strArgs += L" " + std::wstring(cmdLine.GetArg(i).GetString());
    neighbours::Record(L"CSendToDlg::Run" + strArgs);
    return 0;
}

void _ShowAdvTips()
{
    neighbours::Record(L"_ShowAdvTips");
}

namespace {

// Holds the pair from the latest Show; Cancel and Close leave it as it is.
neighbours::ShutDownCallback g_shutDownCallback;

}  // namespace

CForceShutDownDlg::CForceShutDownDlg() = default;
CForceShutDownDlg::~CForceShutDownDlg() = default;
BOOL CForceShutDownDlg::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }

// Does not call the callback. A test fetches the pair with LastShutDownCallback and calls it
// itself.
int CForceShutDownDlg::Show(HWND, ForceShutDownCallback pfnCallback, LPVOID pContext)
{
    neighbours::Record(L"CForceShutDownDlg::Show");
    g_shutDownCallback.pfnCallback = pfnCallback;
    g_shutDownCallback.pContext = pContext;
    return 1;
}

void CForceShutDownDlg::Cancel()
{
    neighbours::Record(L"CForceShutDownDlg::Cancel");
}

void CForceShutDownDlg::Close()
{
    neighbours::Record(L"CForceShutDownDlg::Close");
}

BOOL CForceShutDownDlg::IsWindow() const
{
    // Comes from TestBehaviour alone, so a call of Show does not turn it to TRUE.
    return neighbours::TestBehaviour().bShutDownDlgOpen;
}

neighbours::ShutDownCallback neighbours::LastShutDownCallback()
{
    return g_shutDownCallback;
}
