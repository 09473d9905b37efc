// velta.exe as a whole process against the least tray program of the same toolkit (minimaltray.exe),
// side by side in one run: the time from the start to the tray icon, the working set once idle,
// and the processor time over 60 s of idle (velta.exe's after its sync), as a share of one core.
//
// This process stands in for the notification area: a window of the class "Shell_TrayWnd", to
// which Wine's Shell_NotifyIconW hands every icon request (WM_COPYDATA), so the moment a program
// adds its icon is seen here. velta.exe plays the engine stand-in's scenario that scripts/bench
// names (VELTA_SCENARIO); its call log shows when it has become idle.
//
// Every wait is bounded and also wakes when the program ends, so a program that fails, hangs or
// ignores the request to close costs at most the bounds and is reported as an error.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr DWORD kBoundMs = 90000;      // a bound for what must happen; the figures are the timings
constexpr DWORD kCloseMs = 10000;      // for a program to end when asked, then once more when ended
constexpr DWORD kIdleSeconds = 60;
constexpr DWORD kSettleMs = 2000;      // after the icon, before the working set is read
constexpr DWORD kNimAdd = 0;           // the WM_COPYDATA kind of NIM_ADD

// ---- The stand-in notification area ----

DWORD g_dwWaitedProcess = 0;
bool g_bIconAdded = false;

LRESULT CALLBACK TrayProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COPYDATA) {
        const COPYDATASTRUCT* pData = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        DWORD dwProcess = 0;
        GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), &dwProcess);
        if (pData && pData->dwData == kNimAdd && dwProcess == g_dwWaitedProcess)
            g_bIconAdded = true;
        return TRUE;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

HWND FakeTray()
{
    static HWND hTray = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &TrayProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Shell_TrayWnd";
        RegisterClassW(&wc);
        // Topmost, so that the shell's search finds it before any notification area of Wine's desktop.
        return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }();
    return hTray;
}

// Handles this thread's messages (the icon requests) for up to dwMs, or until done() holds. done()
// is asked again whenever a message came, hWake (a process, say) was signalled or kPollMs passed:
// a condition that no message announces (a process that ended, a line in a file) is seen at once,
// not only when the bound runs out.
constexpr DWORD kPollMs = 50;

template <class Done>
bool PumpUntil(DWORD dwMs, Done done, HANDLE hWake = nullptr)
{
    const DWORD dwStart = GetTickCount();
    while (!done()) {
        const DWORD dwSpent = GetTickCount() - dwStart;
        if (dwSpent >= dwMs)
            return false;
        MsgWaitForMultipleObjects(hWake ? 1 : 0, &hWake, FALSE, std::min(dwMs - dwSpent, kPollMs), QS_ALLINPUT);
        MSG msg;
        // At most a bounded batch: a program that floods this thread cannot hold it past the bound.
        for (int i = 0; i < 256 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
            DispatchMessageW(&msg);
    }
    return true;
}

// ---- The programs ----

std::wstring BinDir()
{
    WCHAR szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring strPath(szPath);
    return strPath.substr(0, strPath.find_last_of(L'\\') + 1);
}

std::wstring TempFolder(const wchar_t* szName)
{
    WCHAR szTemp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    std::wstring strFolder = std::wstring(szTemp) + szName + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(strFolder.c_str(), nullptr);
    return strFolder;
}

class Program {
public:
    // velta.exe with a configuration folder and a call log of its own, or minimaltray.exe.
    explicit Program(bool bVelta) : m_bVelta(bVelta)
    {
        std::wstring strCommand;
        if (bVelta) {
            std::wstring strFolder = TempFolder(L"tessaly_bench_");
            m_strCallLog = strFolder + L"calls.log";
            DeleteFileW(m_strCallLog.c_str());
            SetEnvironmentVariableW(L"VELTA_CALLLOG", m_strCallLog.c_str());
            strCommand = L"\"" + BinDir() + L"velta.exe\" -d \"" + strFolder + L"cfg\"";
        } else {
            strCommand = L"\"" + BinDir() + L"minimaltray.exe\"";
        }
        std::wstring line = strCommand;
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        g_bIconAdded = false;
        if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
            g_dwWaitedProcess = pi.dwProcessId;
            m_hProcess = pi.hProcess;
            m_hThread = pi.hThread;
        }
    }
    ~Program()
    {
        if (m_hThread)
            CloseHandle(m_hThread);
        if (!m_hProcess)
            return;
        // Asked to close as another start's "-exit" does; ended when it does not. Its end wakes the
        // wait (a process's end is no message).
        if (m_hThread && !m_bResumed)
            TerminateProcess(m_hProcess, 1);
        EnumWindows(&Program::CloseWindowOf, static_cast<LPARAM>(GetProcessId(m_hProcess)));
        if (!PumpUntil(kCloseMs, [this] { return Ended(); }, m_hProcess)) {
            std::fprintf(stderr, "the program did not end within %lu ms of the request: ended by force\n",
                         static_cast<unsigned long>(kCloseMs));
            TerminateProcess(m_hProcess, 1);
            PumpUntil(kCloseMs, [this] { return Ended(); }, m_hProcess);
        }
        CloseHandle(m_hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return m_hProcess != nullptr; }
    bool Ended() const { return WaitForSingleObject(m_hProcess, 0) == WAIT_OBJECT_0; }
    HANDLE ProcessHandle() const { return m_hProcess; }
    void Resume()
    {
        m_bResumed = true;
        ResumeThread(m_hThread);
    }
    // The icon, or the program's end (which fails the wait at once).
    bool WaitIcon() { return PumpUntil(kBoundMs, [this] { return g_bIconAdded || Ended(); }, m_hProcess) && g_bIconAdded; }
    // velta.exe: polled its way to the idle state.
    bool WaitIdle()
    {
        return PumpUntil(kBoundMs, [this] {
            if (Ended())
                return true;
            std::ifstream file(m_strCallLog.c_str(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            return text.find("ZNST_Idle") != std::string::npos;
        }, m_hProcess) && !Ended();
    }
    double CpuSeconds() const
    {
        FILETIME ftCreate, ftExit, ftKernel, ftUser;
        if (!GetProcessTimes(m_hProcess, &ftCreate, &ftExit, &ftKernel, &ftUser))
            return 0;
        ULARGE_INTEGER kernel = {{ftKernel.dwLowDateTime, ftKernel.dwHighDateTime}};
        ULARGE_INTEGER user = {{ftUser.dwLowDateTime, ftUser.dwHighDateTime}};
        return static_cast<double>(kernel.QuadPart + user.QuadPart) / 1e7;
    }
    double WorkingSetKB() const
    {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        return GetProcessMemoryInfo(m_hProcess, &counters, sizeof(counters)) ? counters.WorkingSetSize / 1024.0 : 0;
    }

private:
    static BOOL CALLBACK CloseWindowOf(HWND hWnd, LPARAM lParam)
    {
        DWORD dwProcess = 0;
        GetWindowThreadProcessId(hWnd, &dwProcess);
        if (dwProcess == static_cast<DWORD>(lParam) && IsWindowEnabled(hWnd))
            PostMessageW(hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    }

    bool m_bVelta;
    bool m_bResumed = false;
    std::wstring m_strCallLog;
    HANDLE m_hProcess = nullptr;
    HANDLE m_hThread = nullptr;
};

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// ---- The benchmarks ----

// Why the program's icon cannot be waited for here; null when it can. Wine's desktop may keep a
// notification area of its own: the shell hands icons to the first window of the class it finds.
const char* TrayTrouble()
{
    if (!FakeTray())
        return "the stand-in notification area could not be made";
    if (FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", nullptr) != FakeTray())
        return "icons go to another notification area than the benchmark's";
    return nullptr;
}

// Starts the program and waits for its icon; the error, or null.
const char* StartToIcon(Program& program, double* pdSeconds)
{
    if (!program.Started())
        return "the program did not start";
    const double dStart = Now();
    program.Resume();
    if (!program.WaitIcon())
        return program.Ended() ? "the program ended before it showed its icon" : "no tray icon within the bound";
    *pdSeconds = Now() - dStart;
    return nullptr;
}

void StartToTrayIcon(benchmark::State& state, bool bVelta)
{
    if (const char* pszTrouble = TrayTrouble()) {
        state.SkipWithError(pszTrouble);
        return;
    }
    double dWorkingSetKB = 0;
    int nMeasured = 0;
    for (auto _ : state) {
        Program program(bVelta);
        double dSeconds = 0;
        if (const char* pszError = StartToIcon(program, &dSeconds)) {
            state.SkipWithError(pszError);
            break;
        }
        state.SetIterationTime(dSeconds);
        if (PumpUntil(kSettleMs, [&program] { return program.Ended(); }, program.ProcessHandle())) {
            state.SkipWithError("the program ended after showing its icon");
            break;
        }
        dWorkingSetKB += program.WorkingSetKB();
        ++nMeasured;
    }
    // The working set once the program has settled, averaged over the iterations.
    if (nMeasured > 0)
        state.counters["working_set_KB"] = dWorkingSetKB / nMeasured;
}

// velta.exe once its sync has ended, or the minimal tray program once its icon is there.
void IdleCpu(benchmark::State& state, bool bVelta)
{
    if (const char* pszTrouble = TrayTrouble()) {
        state.SkipWithError(pszTrouble);
        return;
    }
    for (auto _ : state) {
        Program program(bVelta);
        double dSeconds = 0;
        if (const char* pszError = StartToIcon(program, &dSeconds)) {
            state.SkipWithError(pszError);
            break;
        }
        if (bVelta && !program.WaitIdle()) {
            state.SkipWithError("velta.exe did not become idle");
            break;
        }
        double dCpuStart = program.CpuSeconds();
        double dStart = Now();
        if (PumpUntil(kIdleSeconds * 1000, [&program] { return program.Ended(); }, program.ProcessHandle())) {
            state.SkipWithError("the program ended while idle");
            break;
        }
        double dWall = Now() - dStart;
        double dCpu = program.CpuSeconds() - dCpuStart;
        state.SetIterationTime(dWall);
        state.counters["cpu_share_pct"] = dCpu / dWall * 100.0;
        state.counters["idle_working_set_KB"] = program.WorkingSetKB();
    }
}

BENCHMARK_CAPTURE(StartToTrayIcon, minimal_tray, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToTrayIcon, velta_exe, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IdleCpu, minimal_tray, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleCpu, velta_exe, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
