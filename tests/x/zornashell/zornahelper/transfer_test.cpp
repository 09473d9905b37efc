// The transfer figures of a running sync and the size texts, as tables.
#include "zornahelper/zornahelper.h"

#include "logtestsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Transfer {
    int32_t bActive;
    double dDone;
    double dSpeed;
};

struct SyncFigures {
    int32_t nUpload;
    int32_t nDownload;
    int32_t nExtraSeconds;
    int64_t llRemainBytes;
    std::vector<Transfer> transfers;  // the first entries; the others stay zero
};

std::unique_ptr<ZornaState> MakeState(const SyncFigures& f)
{
    std::unique_ptr<ZornaState> state(new ZornaState);
    state->eType = ZNST_Sync;
    state->Sync.nUploadCount = f.nUpload;
    state->Sync.nDownloadCount = f.nDownload;
    state->Sync.nExtraSeconds = f.nExtraSeconds;
    state->Sync.llRemainBytes = f.llRemainBytes;
    for (size_t i = 0; i < f.transfers.size(); ++i) {
        state->Sync.Transfers[i].bActive = f.transfers[i].bActive;
        state->Sync.Transfers[i].dDone = f.transfers[i].dDone;
        state->Sync.Transfers[i].dSpeed = f.transfers[i].dSpeed;
    }
    return state;
}

std::string Utf8(const CString& text) { return logtest::Utf8(text); }

TEST(TransferFigures, RemainingTime)
{
    struct Case {
        const char* name;
        SyncFigures figures;
        const char* expected;
    } cases[] = {
        // 48,800,000 bytes left after the done parts = 47,656 KB at 500 KB/s = 95 s, plus 5.
        {"two active transfers", {0, 0, 5, 51200000, {{1, 1200000, 300}, {1, 1200000, 200}}}, "00:01:40"},
        // An inactive entry counts neither its speed nor its done bytes.
        {"inactive entry ignored",
         {0, 0, 5, 51200000, {{1, 1200000, 300}, {0, 9999999, 9999}, {1, 1200000, 200}}},
         "00:01:40"},
        // Below 1 KB/s: one second per file still to sync, the extra seconds not added.
        {"below 1 KB/s", {3, 2, 40, 51200000, {{1, 1200000, 0.4}, {1, 1200000, 0.4}}}, "00:00:05"},
        {"no transfer at all", {0, 0, 0, 0, {}}, ""},
        {"exactly one day", {0, 0, 0, 86400LL * 1024, {{1, 0, 1}}}, "1日以上"},
        {"a second short of a day", {0, 0, 0, 86399LL * 1024, {{1, 0, 1}}}, "23:59:59"},
        {"extra seconds reach a day", {0, 0, 1, 86399LL * 1024, {{1, 0, 1}}}, "1日以上"},
        // More done than announced: no time rather than a negative one.
        {"done beyond the remainder", {0, 0, 0, 1024, {{1, 1024 * 100, 10}}}, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZornaState> state = MakeState(c.figures);
        EXPECT_EQ(c.expected, Utf8(CZornahelper::GetRemainTimeText(state.get()))) << c.name;
    }
}

TEST(TransferFigures, TotalSpeedAddsEveryEntryActiveOrNot)
{
    SyncFigures figures{0, 0, 0, 0, {{1, 0, 300.25}, {0, 0, 200.5}}};
    std::unique_ptr<ZornaState> state = MakeState(figures);
    state->Sync.Transfers[19].dSpeed = 0.125;
    EXPECT_FLOAT_EQ(500.875f, CZornahelper::GetTotalSpeed(state.get()));
}

TEST(TransferFigures, SizeTexts)
{
    struct Case {
        ULONGLONG size;
        int decimals;
        const char* expected;
    } cases[] = {
        {0, 2, "0KB"},
        {0, 0, "0KB"},
        {1, 2, "0.00KB"},
        {1024, 0, "1KB"},
        {1023999, 1, "1000.0KB"},  // 999.999 KB, rounded
        {1024000, 2, "0.98MB"},    // the larger unit starts below 1
        {1048576, 2, "1.00MB"},
        {1048575999, 2, "1000.00MB"},
        {1048576000, 2, "0.98GB"},
        {5ULL * 1024 * 1024 * 1024, 1, "5.0GB"},
        // Unsigned: the largest count is a huge size, not a negative one.
        {0xFFFFFFFFFFFFFFFFULL, 0, "17179869184GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Utf8(CZornahelper::FormatSize(c.size, c.decimals))) << c.size << " " << c.decimals;
}

}  // namespace
