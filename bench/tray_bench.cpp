// velta.exe as a whole process against the least tray program of the same toolkit (minimaltray.exe):
// the time from the start to the tray icon, the working set once idle, and the processor time over
// 90 s of idle, as a share of one core, of three programs running side by side: velta.exe on the
// demo installation once its user's first sync has ended (user services running), the minimal tray
// program, and the minimal tray program with velta.exe's three timers and nothing in their
// handlers (the floor of an idle velta.exe).
//
// Processor time is read from the host: under Wine every program is a process of the host, whose
// /proc (drive Z:) counts each thread's ticks. GetProcessTimes of another process under Wine gives
// one figure for every idle program, whatever it does. A program spinning a known share of a core
// checks the measure first.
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
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBoundMs = 90000;      // a bound for what must happen; the figures are the timings
constexpr DWORD kCloseMs = 10000;      // for a program to end when asked, then once more when ended
constexpr DWORD kIdleSeconds = 90;
constexpr DWORD kCheckSeconds = 15;
constexpr DWORD kCheckSpinPercent = 10;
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
    // minimaltray.exe takes its arguments; each program's command line holds a text of its own
    // (Tag), by which its process is found on the host.
    explicit Program(bool bVelta, const std::wstring& strArguments = L"") : m_bVelta(bVelta)
    {
        std::wstring strCommand;
        if (bVelta) {
            std::wstring strFolder = TempFolder(L"tessaly_bench_");
            m_strCallLog = strFolder + L"calls.log";
            DeleteFileW(m_strCallLog.c_str());
            SetEnvironmentVariableW(L"VELTA_CALLLOG", m_strCallLog.c_str());
            strCommand = L"\"" + BinDir() + L"velta.exe\" -d \"" + strFolder + L"cfg\"";
            m_strTag = "tessaly_bench_" + std::to_string(GetCurrentProcessId());
        } else {
            static int s_nStarted = 0;
            m_strTag = "bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_nStarted);
            strCommand = L"\"" + BinDir() + L"minimaltray.exe\" " + strArguments + L" --tag " +
                         std::wstring(m_strTag.begin(), m_strTag.end());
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
    const std::string& Tag() const { return m_strTag; }
    bool Ended() const { return WaitForSingleObject(m_hProcess, 0) == WAIT_OBJECT_0; }
    HANDLE ProcessHandle() const { return m_hProcess; }
    void Resume()
    {
        g_dwWaitedProcess = GetProcessId(m_hProcess);
        g_bIconAdded = false;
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
    std::string m_strTag;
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

// ---- Processor time from the host ----

std::string ReadHostFile(const std::wstring& strPath)
{
    std::string text;
    HANDLE h = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return text;
    char buf[4096];
    DWORD cb = 0;
    while (text.size() < 65536 && ReadFile(h, buf, sizeof(buf), &cb, nullptr) && cb > 0)
        text.append(buf, cb);
    CloseHandle(h);
    return text;
}

// The names of a host folder's entries that are numbers (processes, threads).
std::vector<std::wstring> HostIds(const std::wstring& strFolder)
{
    std::vector<std::wstring> ids;
    WIN32_FIND_DATAW data = {};
    HANDLE h = FindFirstFileW((strFolder + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return ids;
    do {
        const std::wstring name = data.cFileName;
        if (!name.empty() && name.find_first_not_of(L"0123456789") == std::wstring::npos)
            ids.push_back(name);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return ids;
}

// The host process whose command line holds the text; empty when none does.
std::wstring HostProcessOf(const std::string& strTag)
{
    for (const std::wstring& id : HostIds(L"Z:\\proc")) {
        std::string line = ReadHostFile(L"Z:\\proc\\" + id + L"\\cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(strTag) != std::string::npos)
            return id;
    }
    return std::wstring();
}

// A task's name and its user + system ticks, from its stat line: "pid (name) state ppid ...".
bool ParseStat(const std::string& stat, std::string* pName, unsigned long long* pTicks)
{
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    *pName = stat.substr(open + 1, close - open - 1);
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state (field 3) ... utime (14), stime (15).
    for (int n = 3; n <= 15 && (fields >> field); ++n) {
        if (n == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        else if (n == 15)
            stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    *pTicks = utime + stime;
    return true;
}

struct HostSample {
    bool ok = false;
    unsigned long long ticks = 0;                                      // the whole process
    std::map<std::wstring, std::pair<std::string, unsigned long long>> threads;  // id: name, ticks
};

HostSample SampleHost(const std::wstring& strPid)
{
    HostSample sample;
    std::string name;
    const std::wstring strFolder = L"Z:\\proc\\" + strPid;
    if (strPid.empty() || !ParseStat(ReadHostFile(strFolder + L"\\stat"), &name, &sample.ticks))
        return sample;
    sample.ok = true;
    for (const std::wstring& tid : HostIds(strFolder + L"\\task")) {
        unsigned long long ticks = 0;
        if (ParseStat(ReadHostFile(strFolder + L"\\task\\" + tid + L"\\stat"), &name, &ticks))
            sample.threads[tid] = std::make_pair(name, ticks);
    }
    return sample;
}

double TicksPerSecond()
{
    const char* pszValue = std::getenv("TESSALY_CLK_TCK");
    const double d = pszValue ? std::atof(pszValue) : 0;
    return d > 0 ? d : 100.0;
}

// One program's ticks over a measured span.
struct HostSpan {
    const char* pszName = "";
    std::wstring pid;
    HostSample before, after;
    double Percent(double dSeconds) const
    {
        return static_cast<double>(after.ticks - before.ticks) * 100.0 / (TicksPerSecond() * dSeconds);
    }
    // Each thread's ticks in the span, busiest first.
    void Print(double dSeconds) const
    {
        std::vector<std::pair<unsigned long long, std::string>> rows;
        for (const auto& entry : after.threads) {
            auto it = before.threads.find(entry.first);
            const unsigned long long start = it == before.threads.end() ? 0 : it->second.second;
            rows.emplace_back(entry.second.second - start,
                              entry.second.first + " (" + std::string(entry.first.begin(), entry.first.end()) + ")");
        }
        std::sort(rows.rbegin(), rows.rend());
        std::fprintf(stderr, "%s: %llu ticks in %.1f s (%.3f %% of a core); per thread:", pszName,
                     after.ticks - before.ticks, dSeconds, Percent(dSeconds));
        for (const auto& row : rows)
            std::fprintf(stderr, " %s %llu;", row.second.c_str(), row.first);
        std::fprintf(stderr, "\n");
    }
};

// Handles this thread's messages (the icons' requests) for the span without waking otherwise: the
// benchmark's own wakes stay out of the figures. False when one of the programs ended.
bool IdleSpan(DWORD dwMs, const std::vector<HANDLE>& processes)
{
    const DWORD dwStart = GetTickCount();
    for (;;) {
        const DWORD dwSpent = GetTickCount() - dwStart;
        if (dwSpent >= dwMs)
            return true;
        const DWORD dwWait = MsgWaitForMultipleObjects(static_cast<DWORD>(processes.size()), processes.data(), FALSE,
                                                       dwMs - dwSpent, QS_ALLINPUT);
        if (dwWait < WAIT_OBJECT_0 + processes.size())
            return false;
        MSG msg;
        for (int i = 0; i < 256 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
            DispatchMessageW(&msg);
    }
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

// The measure itself: a program that keeps a thread busy for a known share of every 100 ms reads
// about that share; beside it, what GetProcessTimes under Wine says of the same program.
void IdleCpuMeasureCheck(benchmark::State& state)
{
    if (const char* pszTrouble = TrayTrouble()) {
        state.SkipWithError(pszTrouble);
        return;
    }
    for (auto _ : state) {
        Program spinner(false, L"--spin " + std::to_wstring(kCheckSpinPercent));
        double dSeconds = 0;
        if (const char* pszError = StartToIcon(spinner, &dSeconds)) {
            state.SkipWithError(pszError);
            break;
        }
        HostSpan span;
        span.pszName = "spinner";
        span.pid = HostProcessOf(spinner.Tag());
        span.before = SampleHost(span.pid);
        const double dWineBefore = spinner.CpuSeconds();
        const double dStart = Now();
        if (!IdleSpan(kCheckSeconds * 1000, {spinner.ProcessHandle()})) {
            state.SkipWithError("the spinning program ended");
            break;
        }
        const double dWall = Now() - dStart;
        span.after = SampleHost(span.pid);
        if (!span.before.ok || !span.after.ok) {
            state.SkipWithError("the program's process was not found on the host");
            break;
        }
        state.SetIterationTime(dWall);
        span.Print(dWall);
        state.counters["expected_pct"] = kCheckSpinPercent;
        state.counters["host_pct"] = span.Percent(dWall);
        state.counters["wine_reported_pct"] = (spinner.CpuSeconds() - dWineBefore) / dWall * 100.0;
    }
}

// velta.exe once its sync has ended, the minimal tray program and the three-timer floor, measured
// over the same span.
void IdleCpuSideBySide(benchmark::State& state)
{
    if (const char* pszTrouble = TrayTrouble()) {
        state.SkipWithError(pszTrouble);
        return;
    }
    for (auto _ : state) {
        Program minimal(false);
        Program floorTimers(false, L"--timers");
        Program velta(true);
        const char* pszError = nullptr;
        double dSeconds = 0;
        for (Program* pProgram : {&minimal, &floorTimers, &velta}) {
            if (!pszError)
                pszError = StartToIcon(*pProgram, &dSeconds);
        }
        if (!pszError && !velta.WaitIdle())
            pszError = "velta.exe did not become idle";
        if (pszError) {
            state.SkipWithError(pszError);
            break;
        }
        HostSpan spans[3];
        Program* programs[3] = {&minimal, &floorTimers, &velta};
        const char* names[3] = {"minimal tray (a)", "three-timer floor (b)", "velta.exe"};
        for (int i = 0; i < 3; ++i) {
            spans[i].pszName = names[i];
            spans[i].pid = HostProcessOf(programs[i]->Tag());
            spans[i].before = SampleHost(spans[i].pid);
        }
        const double dStart = Now();
        if (!IdleSpan(kIdleSeconds * 1000, {minimal.ProcessHandle(), floorTimers.ProcessHandle(), velta.ProcessHandle()})) {
            state.SkipWithError("a program ended while idle");
            break;
        }
        const double dWall = Now() - dStart;
        bool bFound = true;
        for (HostSpan& span : spans) {
            span.after = SampleHost(span.pid);
            bFound = bFound && span.before.ok && span.after.ok;
        }
        if (!bFound) {
            state.SkipWithError("a program's process was not found on the host");
            break;
        }
        state.SetIterationTime(dWall);
        for (const HostSpan& span : spans)
            span.Print(dWall);
        const double dMinimal = spans[0].Percent(dWall);
        const double dFloor = spans[1].Percent(dWall);
        const double dVelta = spans[2].Percent(dWall);
        state.counters["minimal_pct"] = dMinimal;
        state.counters["floor_pct"] = dFloor;
        state.counters["velta_pct"] = dVelta;
        // A program that spent no tick in the span reads as one tick: the ratio stays finite.
        const double dOneTick = 100.0 / (TicksPerSecond() * dWall);
        state.counters["velta_over_minimal"] = dVelta / std::max(dMinimal, dOneTick);
        state.counters["velta_over_floor"] = dVelta / std::max(dFloor, dOneTick);
        state.counters["velta_working_set_KB"] = velta.WorkingSetKB();
    }
}

BENCHMARK_CAPTURE(StartToTrayIcon, minimal_tray, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToTrayIcon, velta_exe, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleCpuMeasureCheck)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(IdleCpuSideBySide)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
