// The remote folder loader against the engine stand-in: a load's result and list, a load that is
// still running (the stand-in keeps the request open until the progress callback gives it up),
// restarting and destroying the loader.
#include "dlg/optiondlg/folderloader.h"

#include "enginesession.h"
#include "loglines.h"
#include "threadmanage/threadmanage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kAccount[] = R"("account": {"userName": "demo@example.com", "userId": "10001"})";
const char kHeldOpen[] = R"({"untilCancelled": true, "list": ["Never:0"]})";

// Waits until the loader is idle: true when it became idle within the bound.
bool WaitIdle(const CFolderLoader& loader)
{
    for (int i = 0; i < 2000 && loader.IsBusy(); ++i)
        Sleep(5);
    return !loader.IsBusy();
}

class FolderLoaderTest : public ::testing::Test {
protected:
    void Start(const std::string& subFoldersReply)
    {
        m_session.reset(new EngineSession(std::string("{") + kAccount + R"(, "replies": {"GetSubFolders": )" +
                                          subFoldersReply + "}}"));
        ASSERT_EQ(S_OK, m_session->Bind());
        m_pool.Init(2);
    }
    void TearDown() override { m_pool.TerminateAll(); }
    std::vector<Json::Value> Loads() const
    {
        std::vector<Json::Value> loads;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == "GetSubFolders")
                loads.push_back(call);
        return loads;
    }
    std::vector<std::string> Asserts() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : LogLines(m_session->Log()))
            if (line.compare(0, 2, "E ") == 0)
                lines.push_back(line);
        return lines;
    }

    CThreadManage m_pool;
    std::unique_ptr<EngineSession> m_session;
};

TEST_F(FolderLoaderTest, ALoadGivesTheEnginesTopLevelFolders)
{
    Start(R"({"list": ["Documents:f-1", "写真:f-2"]})");
    CFolderLoader loader(m_session->Gateway(), m_pool);
    EXPECT_FALSE(loader.IsBusy());
    EXPECT_FALSE(loader.HasResult()) << "never started";
    EXPECT_EQ(E_FAIL, loader.GetResult());

    loader.SetParams(L"tok-1", L"key-1");
    ASSERT_TRUE(loader.Start());
    ASSERT_TRUE(WaitIdle(loader));
    EXPECT_EQ(S_OK, loader.GetResult());
    EXPECT_TRUE(loader.HasResult());
    const NameIdList expected = {{L"Documents", L"f-1"}, {L"写真", L"f-2"}};
    EXPECT_EQ(expected, loader.GetFolders());

    std::vector<Json::Value> loads = Loads();
    ASSERT_EQ(1u, loads.size());
    // The top level (empty id), a progress callback with the loader as its context, the token
    // (masked in the log) and the second string.
    Json::Value args = loads[0]["args"];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&loader), args[3].asUInt64());
    args[3] = 0;
    EXPECT_EQ(Args({"", true, true, 0, "<secret>", "key-1"}), args);
    EXPECT_TRUE(Asserts().empty());
}

TEST_F(FolderLoaderTest, ARunningLoadIsKeptUntilCancelledAndEndsWithTheEnginesFailure)
{
    Start(kHeldOpen);
    CFolderLoader loader(m_session->Gateway(), m_pool);
    loader.SetParams(L"tok-1", L"key-1");
    ASSERT_TRUE(loader.Start());
    EXPECT_TRUE(loader.IsBusy());
    EXPECT_FALSE(loader.Start()) << "a second start while busy";
    loader.SetParams(L"tok-2", L"");
    EXPECT_TRUE(loader.IsBusy());
    EXPECT_EQ(std::vector<std::string>({"E *ASSERT*: !IsBusy()", "E *ASSERT*: !IsBusy()"}), Asserts());

    loader.Cancel();
    ASSERT_TRUE(WaitIdle(loader));
    EXPECT_EQ(E_ABORT, loader.GetResult());
    EXPECT_FALSE(loader.HasResult());
    EXPECT_TRUE(loader.GetFolders().empty());
    EXPECT_EQ(1u, Loads().size()) << "the refused start sent nothing";
}

TEST_F(FolderLoaderTest, ANewStartDropsThePreviousResult)
{
    Start(R"({"sequence": [{"list": ["A:1"]}, {"hr": "0x80044002"}]})");
    CFolderLoader loader(m_session->Gateway(), m_pool);
    loader.SetParams(L"", L"");
    ASSERT_TRUE(loader.Start()) << "an empty token still starts";
    ASSERT_TRUE(WaitIdle(loader));
    EXPECT_EQ(1u, loader.GetFolders().size());
    EXPECT_EQ(std::vector<std::string>({"E *ASSERT*: !m_strToken.IsEmpty()"}), Asserts());

    ASSERT_TRUE(loader.Start());
    ASSERT_TRUE(WaitIdle(loader));
    EXPECT_EQ(static_cast<HRESULT>(0x80044002), loader.GetResult());
    EXPECT_TRUE(loader.GetFolders().empty());
}

TEST_F(FolderLoaderTest, DestroyingTheLoaderStopsTheLoadAndWaitsForIt)
{
    Start(kHeldOpen);
    std::unique_ptr<CFolderLoader> loader(new CFolderLoader(m_session->Gateway(), m_pool));
    loader->SetParams(L"tok-1", L"key-1");
    ASSERT_TRUE(loader->Start());
    loader.reset();
    // The engine's call has ended (its log line is written when it returns) before the loader went.
    std::vector<Json::Value> loads = Loads();
    ASSERT_EQ(1u, loads.size());
    EXPECT_EQ("0x80004004", loads[0]["hr"].asString()) << "E_ABORT";
}

}  // namespace
