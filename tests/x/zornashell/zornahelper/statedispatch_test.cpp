// The polling step: the receivers, the filter sets, the last state, and what a poll does before
// the engine is bound or when the engine cannot be read.
#include "statedispatchtest.h"

#include <cstring>

namespace statetest {
namespace {

using Strings = std::vector<std::string>;

std::string HeardBy(const char* szName, eZornaStateType type)
{
    return std::string("Reciver ") + szName + " " + std::to_string(type);
}

class StateDispatch : public StateDispatchTest {
protected:
    // The receivers' calls of the last tick.
    Strings Heard() const
    {
        Strings heard;
        for (const std::string& call : Calls()) {
            if (call.compare(0, 8, "Reciver ") == 0)
                heard.push_back(call);
        }
        return heard;
    }
};

TEST_F(StateDispatch, ReceiversHearEachChangeAndEverySyncTick)
{
    Start(R"([{"type": "ZNST_Idle", "polls": 2}, {"type": "ZNST_Sync", "polls": 2, "sync": {"upload": 3}},
              {"type": "ZNST_Idle"}])");
    RecordingReciver a(L"a"), b(L"b"), absent(L"absent");
    EXPECT_TRUE(m_pDispatch->AddReciver(&a));
    EXPECT_TRUE(m_pDispatch->AddReciver(&b));
    EXPECT_FALSE(m_pDispatch->AddReciver(&a));
    EXPECT_FALSE(m_pDispatch->RemoveReciver(&absent));

    // Before the first state: type 0 and a zero record.
    std::unique_ptr<ZornaState> pLast(new ZornaState);
    std::memset(static_cast<void*>(pLast.get()), 0xAB, sizeof(ZornaState));
    std::unique_ptr<ZornaState> pZero(new ZornaState);
    EXPECT_EQ(pLast.get(), m_pDispatch->GetLastState(pLast.get()));
    EXPECT_EQ(0, std::memcmp(pLast.get(), pZero.get(), sizeof(ZornaState)));
    EXPECT_EQ(0, m_pDispatch->GetLastStateType());

    const struct {
        eZornaStateType type;
        bool bHeard;
    } ticks[] = {{ZNST_Idle, true}, {ZNST_Idle, false}, {ZNST_Sync, true}, {ZNST_Sync, true}, {ZNST_Idle, true}};
    for (size_t i = 0; i < sizeof(ticks) / sizeof(ticks[0]); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(S_OK, Tick());
        EXPECT_EQ(ticks[i].bHeard ? Strings({HeardBy("a", ticks[i].type), HeardBy("b", ticks[i].type)}) : Strings(),
                  Heard());
        EXPECT_EQ(ticks[i].type, m_pDispatch->GetLastStateType());
        if (ticks[i].type == ZNST_Sync) {
            m_pDispatch->GetLastState(pLast.get());
            EXPECT_EQ(3, pLast->Sync.nUploadCount);  // the whole record is kept
        }
    }
    // The state listener has every record.
    EXPECT_EQ(5u, neighbours::EntriesStartingWith(L"CMainDlg::NotifyStateListener ").size());

    EXPECT_TRUE(m_pDispatch->RemoveReciver(&a));
    EXPECT_FALSE(m_pDispatch->HasReciver(&a));
    EXPECT_TRUE(m_pDispatch->HasReciver(&b));
}

TEST_F(StateDispatch, AReceiverMayLeaveWhileItIsCalled)
{
    Start(R"([{"type": "ZNST_Idle"}])");
    RecordingReciver a(L"a"), b(L"b"), c(L"c");
    // a takes itself and b out; c is still called.
    a.onCall = [&] {
        m_pDispatch->RemoveReciver(&a);
        m_pDispatch->RemoveReciver(&b);
    };
    m_pDispatch->AddReciver(&a);
    m_pDispatch->AddReciver(&b);
    m_pDispatch->AddReciver(&c);
    ASSERT_EQ(S_OK, Tick());
    EXPECT_EQ(Strings({HeardBy("a", ZNST_Idle), HeardBy("c", ZNST_Idle)}), Heard());
}

TEST_F(StateDispatch, FilterSetsFollowPauseAndDisconnect)
{
    // One poll each. A state outside the active set runs nothing and leaves the last state alone.
    const struct {
        const char* type;
        eZornaStateType lastAfter;  // the last state type after the tick
        bool bShows;                // a handler step or a receiver call
    } ticks[] = {
        {"ZNST_Idle", ZNST_Idle, true},
        {"ZNST_Restart", ZNST_Idle, false},  // the normal set has no ZNST_Restart
        {"ZNST_Pause", ZNST_Pause, true},
        {"ZNST_Sync", ZNST_Pause, false},
        {"ZNST_Idle", ZNST_Pause, false},
        {"ZNST_FullDisk", ZNST_FullDisk, true},  // keeps the paused set
        {"ZNST_Sync", ZNST_FullDisk, false},
        {"ZNST_Restart", ZNST_Restart, true},    // back to the normal set
        {"ZNST_Sync", ZNST_Sync, true},
        {"ZNST_DisConnect", ZNST_DisConnect, true},
        {"ZNST_Idle", ZNST_DisConnect, false},
        {"ZNST_Pause", ZNST_DisConnect, false},
        {"ZNST_Connecting", ZNST_Connecting, true},  // in the offline set, and chooses the normal one
        {"ZNST_Idle", ZNST_Idle, true},
        {"ZNST_MountingDisk", ZNST_Idle, false},  // imposed by the program: never acted upon
        {"ZNST_DiskToFolder", ZNST_Idle, false},
        {"4", ZNST_Idle, false},                  // a type without a name
        // The state before the ignored ones goes on: its once-steps and the receivers stay quiet.
        {"ZNST_Idle", ZNST_Idle, false},
    };
    std::string timeline = "[";
    for (const auto& tick : ticks)
        timeline += std::string(timeline.size() > 1 ? ", " : "") + "{\"type\": " +
                    (tick.type[0] == 'Z' ? "\"" + std::string(tick.type) + "\"" : std::string(tick.type)) + "}";
    Start(timeline + "]");
    RecordingReciver a(L"a");
    m_pDispatch->AddReciver(&a);
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.type);
        size_t nListened = neighbours::EntriesStartingWith(L"CMainDlg::NotifyStateListener ").size();
        ASSERT_EQ(S_OK, Tick());
        EXPECT_EQ(nListened + 1, neighbours::EntriesStartingWith(L"CMainDlg::NotifyStateListener ").size());
        EXPECT_EQ(tick.bShows, !Calls().empty());
        EXPECT_EQ(tick.lastAfter, m_pDispatch->GetLastStateType());
    }
    // ZNST_Idle was heard on the first tick and after ZNST_Connecting only.
    EXPECT_EQ(2u, neighbours::EntriesStartingWith(L"Reciver a 9").size());
}

TEST_F(StateDispatch, BeforeTheEngineIsBoundThePollShowsTheStart)
{
    StartUnbound();
    EXPECT_EQ(S_OK, Tick());
    EXPECT_EQ(Strings({std::string("CMainDlg::SetTooltipText ") + kTipInitializing, "CMainDlg::SetOfflineTrayIcon"}),
              Calls());
    EXPECT_TRUE(neighbours::EntriesStartingWith(L"CMainDlg::NotifyStateListener ").empty());
    EXPECT_EQ(0, m_pDispatch->GetLastStateType());
}

TEST_F(StateDispatch, AnUnreadableStateIsLoggedAndChangesNothing)
{
    Start(R"([{"type": "ZNST_Idle"}])", R"("replies": {"GetCurState": {"hr": "E_FAIL"}})");
    RecordingReciver a(L"a");
    m_pDispatch->AddReciver(&a);
    EXPECT_EQ(E_FAIL, Tick());
    EXPECT_EQ(Strings(), Calls());
    EXPECT_TRUE(neighbours::EntriesStartingWith(L"CMainDlg::NotifyStateListener ").empty());
    EXPECT_EQ(0, m_pDispatch->GetLastStateType());
    EXPECT_TRUE(m_log.Contains("ERROR_CHECK_COMEX hr = 80004005: CZornahelper::Instance().GetCurState(&state)"));
}

}  // namespace
}  // namespace statetest
