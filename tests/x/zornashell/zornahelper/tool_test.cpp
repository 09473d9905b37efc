// The tool library's functions through the gateway, against the stand-in zornatool.dll.
#include "enginesession.h"
#include "loglines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The scenario fixes what each tool function returns, and the gateway must hand that value back
// unchanged while recording the calls in order. No engine is bound, so this also shows that the
// tool functions do not depend on one.
TEST(GatewayTools, EachFunctionIsCalledWithoutAnEngineAndNegativeResultsAreLogged)
{
    EngineSession session(R"({"tool": {"run": -5, "canSyncIEFavorite": false, "canSyncMsnMessage": true,
                                       "syncIEFavorite": -2, "syncMsnMessage": 3}})");
    CZornahelper& gateway = session.Gateway();  // not bound

    EXPECT_EQ(-5, gateway.ToolRun());
    EXPECT_EQ(0, gateway.ToolCanSyncIEFavorite());
    EXPECT_EQ(1, gateway.ToolCanSyncMsnMessage());
    EXPECT_EQ(-2, gateway.ToolSyncIEFavorite(TRUE));
    EXPECT_EQ(3, gateway.ToolSyncMsnMessage(FALSE));  // a failure, but not a negative one
    EXPECT_EQ(S_OK, gateway.ToolExit());

    std::vector<Json::Value> calls = session.Calls("tool");
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ((std::vector<std::string>{"zOrnaTool_Run", "zOrnaTool_CanSyncIEFavorite", "zOrnaTool_CanSyncMsnMessage",
                                        "zOrnaTool_SyncIEFavorite", "zOrnaTool_SyncMsnMessage", "zOrnaTool_Exit"}),
              session.Names("tool"));
    // Index 3 is the fourth call, zOrnaTool_SyncIEFavorite, so TRUE must arrive as a JSON true.
    EXPECT_EQ(Args({true}), calls[3]["args"]);
    EXPECT_EQ(Args({false}), calls[4]["args"]);
    // Only -5 (fffffffb) and -2 (fffffffe) are logged; the 3 leaves no line.
    EXPECT_EQ((std::vector<std::string>{"W ERROR_CHECK_COM hr = fffffffb: hr", "W ERROR_CHECK_COM hr = fffffffe: hr"}),
              LogLines(session.Log()));
}

TEST(GatewayTools, TheStartedFlagIsReadOnlyWithABoundEngine)
{
    EngineSession session("{}");
    CZornahelper& gateway = session.Gateway();
    // Setting the flag unbound logs nothing, since the only line comes from IsToolRun, and the
    // value is kept: after Bind it reads as true without being set again.
    gateway.SetToolRun(TRUE);
    EXPECT_FALSE(gateway.IsToolRun());
    EXPECT_EQ((std::vector<std::string>{"W ERROR_CHECK_BOOL:m_spShellAdapter"}), LogLines(session.Log()));

    ASSERT_EQ(S_OK, session.Bind());
    EXPECT_TRUE(gateway.IsToolRun());
    gateway.SetToolRun(FALSE);
    EXPECT_FALSE(gateway.IsToolRun());
}

}  // namespace
