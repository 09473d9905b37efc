// The baseline of the tray benchmark: the least tray program of the same toolkit as velta.exe (a
// hidden window with the tray icon mix-in, the program icon, a message loop). WM_CLOSE ends it.
//
//     minimaltray.exe [--timers] [--spin PERCENT] [--tag TEXT]
//
// --timers adds the three timers of velta.exe's main window (500, 300 and 200 ms) with handlers
// that do nothing: the least an idle velta.exe can cost. --spin keeps a thread busy for PERCENT of
// the time passed, in processor time: a known share of a core, against which the benchmark checks
// its measure. --tag is
// not read: it names the process on the host's process list.
#include "tray/trayiconimpl.h"

#include <atlapp.h>
#include <atltypes.h>
#include <atlwin.h>

#include <shellapi.h>

#include <cstdlib>
#include <cwchar>

namespace {

// velta.exe's state poll, side window and Explorer scan timers.
constexpr UINT kTimerPeriodsMs[] = {500, 300, 200};
constexpr DWORD kSpinPeriodMs = 100;

bool g_bTimers = false;
DWORD g_dwSpinPercent = 0;

double Milliseconds()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The calling thread's processor time in ms; -1 where it cannot be read.
double ThreadCpuMs()
{
    FILETIME ftCreate, ftExit, ftKernel, ftUser;
    if (!::GetThreadTimes(::GetCurrentThread(), &ftCreate, &ftExit, &ftKernel, &ftUser))
        return -1;
    const ULARGE_INTEGER kernel = {{ftKernel.dwLowDateTime, ftKernel.dwHighDateTime}};
    const ULARGE_INTEGER user = {{ftUser.dwLowDateTime, ftUser.dwHighDateTime}};
    return static_cast<double>(kernel.QuadPart + user.QuadPart) / 10000.0;
}

// Keeps this thread's processor time at the share of the time passed. The share is one of
// processor time, not of the clock: on a loaded machine a thread that spins for 20 ms of every
// 100 ms gets less than 20 % of a core. Where the thread's time cannot be read, it spins for the
// share of every 100 ms.
DWORD WINAPI Spin(LPVOID)
{
    volatile unsigned long long n = 0;
    const double dStart = Milliseconds();
    const double dCpuStart = ThreadCpuMs();
    for (;;) {
        const double dNow = Milliseconds();
        const double dTarget = (dNow - dStart) * g_dwSpinPercent / 100.0;
        const double dCpu = dCpuStart < 0 ? -1 : ThreadCpuMs() - dCpuStart;
        if (dCpu < 0) {
            const double dPeriodStart = dNow;
            while (Milliseconds() - dPeriodStart < g_dwSpinPercent * kSpinPeriodMs / 100.0)
                n = n + 1;
            ::Sleep(static_cast<DWORD>(kSpinPeriodMs * (100 - g_dwSpinPercent) / 100));
        } else if (dCpu < dTarget) {
            for (const double dSpinStart = Milliseconds(); Milliseconds() - dSpinStart < 2;)
                n = n + 1;
        } else {
            ::Sleep(10);
        }
    }
}

class CMinimalTray : public CWindowImpl<CMinimalTray, CWindow, CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>>,
                     public CTrayIconImpl<CMinimalTray> {
public:
    BEGIN_MSG_MAP(CMinimalTray)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        CHAIN_MSG_MAP(CTrayIconImpl<CMinimalTray>)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_icon.LoadIcon(128, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON));
        InstallIconWithHooker(m_hWnd, L"", m_icon, 202);
        if (g_bTimers) {
            for (UINT i = 0; i < _countof(kTimerPeriodsMs); ++i)
                SetTimer(i + 1, kTimerPeriodsMs[i]);
        }
        return 0;
    }
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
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
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--timers") == 0)
            g_bTimers = true;
        else if (std::wcscmp(argv[i], L"--spin") == 0 && i + 1 < argc)
            g_dwSpinPercent = std::wcstoul(argv[++i], nullptr, 10) % 101;
    }
    if (argv != nullptr)
        ::LocalFree(argv);
    if (g_dwSpinPercent > 0) {
        if (HANDLE hSpin = ::CreateThread(nullptr, 0, &Spin, nullptr, 0, nullptr))
            ::CloseHandle(hSpin);
    }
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
