// One pipe request and its reply through ClientCall, beside the bare system calls of the same
// sequence (open, write L, write the request, read R, read the reply, close) carrying the same
// bytes to the same local server; once from one thread, and as 1,000 requests from 8 threads at
// once. Read the pairs as ratios.
#include "barepipe.h"
#include "pipetestserver.h"
#include "rpc/ipc/ipc.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kMethodPath[] = L"/synccenter/queryfilestate";
constexpr wchar_t kParamPath[] = L"\\Documents\\report 2012.xlsx";
constexpr int kThreads = 8;
constexpr int kRequestsAtOnce = 1000;

// The server answers hr 0 and one int, as "queryfilestate" does; instances to spare, so that a
// client never finds all of them busy.
class BenchServer {
public:
    BenchServer()
        : m_server(rpctest::UniquePipeName(),
                   [](rpctest::CServerSession& session) {
                       if (!session.ReadRequest(false))
                           return;
                       CParamStream values;
                       values.PushInt(5);
                       session.Reply(S_OK, values);
                   },
                   3 * kThreads)
    {
    }
    const std::wstring& Name() const { return m_server.Name(); }
    std::wstring Path() const { return L"\\\\.\\PIPE\\" + m_server.Name(); }

private:
    rpctest::CScriptedPipeServer m_server;
};

BenchServer& Server()
{
    static BenchServer server;
    return server;
}

bool CallThroughClient(const std::wstring& name)
{
    CParamStream stream;
    stream.PushInt(1).PushString(kParamPath);
    if (ClientCall(name.c_str(), kMethodPath, stream) != S_OK)
        return false;
    int nFlags = 0;
    stream.PopInt(nFlags);
    return nFlags == 5;
}

bool CallThroughBareCalls(const std::wstring& path)
{
    static const std::vector<BYTE> request = benchpipe::RequestBytes(kMethodPath, kParamPath);
    return benchpipe::BareCall(path, request, 5);
}

template <bool (*Call)(const std::wstring&)>
void OneRequest(benchmark::State& state, const std::wstring& target)
{
    int nFailed = 0;
    for (auto _ : state)
        nFailed += !Call(target);
    state.counters["failed"] = nFailed;
    state.SetItemsProcessed(state.iterations());
}

template <bool (*Call)(const std::wstring&)>
void RequestsAtOnce(benchmark::State& state, const std::wstring& target)
{
    int nFailed = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        std::vector<int> failed(kThreads, 0);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kRequestsAtOnce / kThreads; ++i)
                    failed[t] += !Call(target);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int n : failed)
            nFailed += n;
    }
    state.counters["failed"] = nFailed;
    state.SetItemsProcessed(state.iterations() * kRequestsAtOnce);
}

void BM_PipeRequest_BareCalls(benchmark::State& state)
{
    OneRequest<CallThroughBareCalls>(state, Server().Path());
}
void BM_PipeRequest_ClientCall(benchmark::State& state)
{
    OneRequest<CallThroughClient>(state, Server().Name());
}
void BM_PipeRequests1000From8Threads_BareCalls(benchmark::State& state)
{
    RequestsAtOnce<CallThroughBareCalls>(state, Server().Path());
}
void BM_PipeRequests1000From8Threads_ClientCall(benchmark::State& state)
{
    RequestsAtOnce<CallThroughClient>(state, Server().Name());
}

BENCHMARK(BM_PipeRequest_BareCalls)->UseRealTime();
BENCHMARK(BM_PipeRequest_ClientCall)->UseRealTime();
BENCHMARK(BM_PipeRequests1000From8Threads_BareCalls)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipeRequests1000From8Threads_ClientCall)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
