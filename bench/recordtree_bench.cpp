// The record tree's JSON form against JsonCpp alone, on a reply of about 1 MB with Japanese text:
// RecordTreeFromJson beside JsonCpp's parse of the same text, RecordTreeToJson beside JsonCpp's
// compact write of the same reply. Read the figures as ratios of each pair.
//
// BM_RecordTreeFromJsonArray reads a top-level array of small records of 1 MiB and of 8 MiB side
// by side: reading is linear in the number of siblings when the second takes at most ten times
// the first.
#include "recordtreehelper/json_helper2.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <string>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // Json::Reader and Json::FastWriter

namespace {

constexpr size_t kReplyBytes = 1024 * 1024;

// A file list as the service's web interface returns it: a status and many file records.
const std::string& Reply()
{
    static const std::string reply = [] {
        Json::Value root;
        root["state"] = "ok";
        root["msg"] = "\xe5\x90\x8c\xe6\x9c\x9f\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x97\xe3\x81\x9f";  // 同期しました
        for (int i = 0; Json::FastWriter().write(root).size() < kReplyBytes; ++i) {
            for (int j = 0; j < 50; ++j, ++i) {
                Json::Value file;
                const std::string n = std::to_string(i);
                // 写真/2012年/山田太郎の同期フォルダ_<n>.docx
                file["name"] = "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e\xe3\x81\xae\xe5\x90\x8c\xe6\x9c\x9f"
                               "\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80_" + n + ".docx";
                file["path"] = "/\xe5\x86\x99\xe7\x9c\x9f/2012\xe5\xb9\xb4/" + n;
                file["size"] = i * 1021;
                file["shared"] = (i % 3) == 0;
                file["modified"] = "2012-07-16 10:05:03";
                file["owner"] = "yamada@example.com";
                root["files"].append(file);
            }
        }
        return Json::FastWriter().write(root);
    }();
    return reply;
}

CString Widened(const std::string& utf8)
{
    const int cch = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    CString wide;
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.GetBufferSetLength(cch), cch);
    return wide;
}

CString WideReply() { return Widened(Reply()); }

void BM_JsonCppParse(benchmark::State& state)
{
    const std::string& text = Reply();
    for (auto _ : state) {
        Json::Value root;
        Json::Reader reader;
        benchmark::DoNotOptimize(reader.parse(text.data(), text.data() + text.size(), root, true));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonCppParse)->Unit(benchmark::kMillisecond);

void BM_RecordTreeFromJson(benchmark::State& state)
{
    const CString text = WideReply();
    for (auto _ : state) {
        CRecordTree tree(L"");
        benchmark::DoNotOptimize(RecordTreeFromJson(tree, text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Reply().size()));
}
BENCHMARK(BM_RecordTreeFromJson)->Unit(benchmark::kMillisecond);

// [{"id":0,"name":"f0","shared":true},{"id":1,...}] of at least the given number of MiB, wide.
CString WideArrayOfSmallRecords(size_t nMiB)
{
    std::string text = "[";
    for (int i = 0; text.size() < nMiB * 1024 * 1024; ++i) {
        const std::string n = std::to_string(i);
        text += (i ? ",{\"id\":" : "{\"id\":") + n + ",\"name\":\"f" + n + "\",\"shared\":" +
                ((i % 3) == 0 ? "true}" : "false}");
    }
    text += ']';
    return Widened(text);
}

void BM_RecordTreeFromJsonArray(benchmark::State& state)
{
    const CString text = WideArrayOfSmallRecords(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        CRecordTree tree(L"");
        benchmark::DoNotOptimize(RecordTreeFromJson(tree, text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.GetLength()));
}
BENCHMARK(BM_RecordTreeFromJsonArray)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_JsonCppWrite(benchmark::State& state)
{
    Json::Value root;
    Json::Reader().parse(Reply(), root);
    for (auto _ : state) {
        std::string text = Json::FastWriter().write(root);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Reply().size()));
}
BENCHMARK(BM_JsonCppWrite)->Unit(benchmark::kMillisecond);

void BM_RecordTreeToJson(benchmark::State& state)
{
    CRecordTree tree(L"");
    RecordTreeFromJson(tree, WideReply());
    for (auto _ : state) {
        CString text = RecordTreeToJson(tree, FALSE);
        benchmark::DoNotOptimize(text.GetString());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Reply().size()));
}
BENCHMARK(BM_RecordTreeToJson)->Unit(benchmark::kMillisecond);

}  // namespace
