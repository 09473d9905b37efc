// Proves the benchmark chain end to end: a JsonCpp round trip of a small reply, measured beside a
// plain string copy of the same text so the two can be read as a ratio.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <string>

namespace {

std::string SampleReply()
{
    Json::Value root;
    for (int i = 0; i < 100; ++i) {
        Json::Value item;
        item["name"] = "\xe5\x90\x8c\xe6\x9c\x9f" + std::to_string(i);
        item["size"] = i * 1024;
        root["items"].append(item);
    }
    return Json::FastWriter().write(root);
}

void BM_CopyReplyText(benchmark::State& state)
{
    const std::string text = SampleReply();
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CopyReplyText);

void BM_JsonRoundTrip(benchmark::State& state)
{
    const std::string text = SampleReply();
    for (auto _ : state) {
        Json::Value value;
        Json::Reader().parse(text, value);
        std::string out = Json::FastWriter().write(value);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonRoundTrip);

}  // namespace
