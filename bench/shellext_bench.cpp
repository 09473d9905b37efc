// The badge question of the Explorer extension (IsMemberOf of the product veltashellext.dll, made
// through DllGetClassObject) answered by the engine stand-in serving the program's pipe, beside a
// bare pipe round trip carrying the same request to the same server: 1,000 calls each, timed one
// by one (p50 and p99 in microseconds). And the badge question while no program serves the pipe,
// which must not wait. Read the pairs as ratios.
#include "barepipe.h"
#include "outside/velta/veltastandin.h"
#include "rpc/ipc/ipc.h"
#include "support/testsupport.h"
#include "zorna/zorna_hlp.h"
#include "zornahelper/ishelladapter.h"

#include <benchmark/benchmark.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

__CRT_UUID_DECL(IShellIconOverlayIdentifier, 0x0c6c4200, 0xc589, 0x11d0, 0x99, 0x9a, 0x00, 0xc0, 0x4f, 0xd6, 0x55,
                0xe1)

namespace {

constexpr int kCalls = 1000;
const CLSID kClsidSynced = {0x7ee556a7, 0xcacd, 0x4a70, {0x8c, 0x73, 0xfc, 0xfd, 0x5b, 0xd4, 0x87, 0xf9}};

// The process's settings (a sync folder with a.txt), the product DLL and one synced-badge object.
class CExtension {
public:
    CExtension()
    {
        m_syncRoot = m_temp / L"Sync";
        CreateDirectoryW(m_syncRoot.c_str(), nullptr);
        SetRegString(L"SyncRoot", m_syncRoot.c_str());
        SetRegString(L"ConfigPath", (m_temp / L"config").c_str());
        m_hDll = LoadLibraryW((testsupport::BinDir() + L"veltashellext.dll").c_str());
        auto pfnGetClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
            reinterpret_cast<void*>(GetProcAddress(m_hDll, "DllGetClassObject")));
        IClassFactory* pFactory = nullptr;
        if (pfnGetClassObject && SUCCEEDED(pfnGetClassObject(kClsidSynced, IID_IClassFactory,
                                                             reinterpret_cast<void**>(&pFactory)))) {
            pFactory->CreateInstance(nullptr, __uuidof(IShellIconOverlayIdentifier),
                                     reinterpret_cast<void**>(&m_pBadge));
            pFactory->Release();
        }
    }

    // The synced badge applies to a.txt (the stand-in answers flags 5).
    bool AskBadge() { return m_pBadge && m_pBadge->IsMemberOf((m_syncRoot + L"\\a.txt").c_str(), 0) == S_OK; }
    bool AskBadgeWithoutProgram()
    {
        return m_pBadge && m_pBadge->IsMemberOf((m_syncRoot + L"\\a.txt").c_str(), 0) == S_FALSE;
    }

private:
    testsupport::UserKeyOverride m_user;
    testsupport::TempFolder m_temp;
    std::wstring m_syncRoot;
    HMODULE m_hDll = nullptr;
    IShellIconOverlayIdentifier* m_pBadge = nullptr;  // kept for the process
};

CExtension& Extension()
{
    static CExtension extension;
    return extension;
}

// The engine stand-in, serving the program's pipe from here on.
void StartEngine()
{
    static veltatest::CStandInFiles files;
    static IShellAdapter* pAdapter = nullptr;
    if (pAdapter)
        return;
    files.SetScenario(R"({"pipe": {"fileStates": {"\\a.txt": 5}}})");
    veltatest::Velta().pfnInitZorna((files.Folder() + L"config").c_str(), L"", &pAdapter);
}

// Each call timed on its own; the percentiles go into the benchmark's counters.
void TimeEachCall(benchmark::State& state, const std::function<bool()>& call)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> micros;
    micros.reserve(kCalls);
    int nFailed = 0;
    for (auto _ : state) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        nFailed += !call();
        QueryPerformanceCounter(&end);
        micros.push_back(1e6 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["failed"] = nFailed;
}

void BM_IsMemberOf_NoProgram(benchmark::State& state)
{
    TimeEachCall(state, [] { return Extension().AskBadgeWithoutProgram(); });
}

void BM_IsMemberOf_ThroughThePipe(benchmark::State& state)
{
    Extension();
    StartEngine();
    TimeEachCall(state, [] { return Extension().AskBadge(); });
}

void BM_IsMemberOf_BareRoundTrip(benchmark::State& state)
{
    StartEngine();
    static const std::vector<BYTE> request = benchpipe::RequestBytes(L"/synccenter/queryfilestate", L"\\a.txt");
    const std::wstring path = std::wstring(L"\\\\.\\PIPE\\") + kSyncCenterPipeName;
    TimeEachCall(state, [&] { return benchpipe::BareCall(path, request, 5); });
}

// Without a program first: the engine serves the pipe for the rest of the process.
BENCHMARK(BM_IsMemberOf_NoProgram)->Iterations(kCalls)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsMemberOf_BareRoundTrip)->Iterations(kCalls)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsMemberOf_ThroughThePipe)->Iterations(kCalls)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsMemberOf_BareRoundTrip)->Iterations(kCalls)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsMemberOf_ThroughThePipe)->Iterations(kCalls)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
