// The tool-library stand-in through its import library: the six functions answer as the
// scenario's "tool" object says and are written to the call log.
#include "outside/velta/veltastandin.h"
#include "zornahelper/zornatool.h"

#include <gtest/gtest.h>

namespace {

TEST(ZornaTool, AnswersFromTheScenarioAndLogsEachCall)
{
    veltatest::CStandInFiles files;
    EXPECT_EQ(0, zOrnaTool_Run());  // no scenario: the tools start
    EXPECT_TRUE(zOrnaTool_CanSyncIEFavorite());

    files.SetScenario(R"({"tool": {"run": 3, "canSyncMsnMessage": false, "syncIEFavorite": -1}})");
    EXPECT_EQ(3, zOrnaTool_Run());
    EXPECT_FALSE(zOrnaTool_CanSyncMsnMessage());
    EXPECT_EQ(-1, zOrnaTool_SyncIEFavorite(true));
    EXPECT_EQ(0, zOrnaTool_SyncMsnMessage(false));
    zOrnaTool_Exit();

    auto calls = files.CallLog("tool");
    ASSERT_EQ(7u, calls.size());
    EXPECT_EQ("zOrnaTool_SyncIEFavorite", calls[4]["name"].asString());
    EXPECT_TRUE(calls[4]["args"][0].asBool());
    EXPECT_EQ(-1, calls[4]["result"].asInt());
    EXPECT_FALSE(calls[5]["args"][0].asBool());
    EXPECT_EQ("zOrnaTool_Exit", calls[6]["name"].asString());
}

}  // namespace
