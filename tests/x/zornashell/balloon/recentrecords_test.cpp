// The cache of recent sync records against the engine stand-in: history tables that change from
// one read to the next, the new-record flags, and records the engine pushes from its own thread
// while it answers.
#include "balloontest.h"

#include "balloon/recentsyncrecords.h"

#include <algorithm>

namespace balloontest {
namespace {

std::vector<std::string> Paths(const RecentSyncRecordList& records)
{
    std::vector<std::string> paths;
    for (const RecentSyncRecord& record : records)
        paths.push_back(Utf8(record.szPath));
    return paths;
}

std::vector<std::string> Names(const RecentSyncRecordList& records)
{
    std::vector<std::string> names;
    for (const RecentSyncRecord& record : records)
        names.push_back(Utf8(record.szName));
    return names;
}

RecentSyncRecord Pushed(const wchar_t* szName)
{
    RecentSyncRecord record;
    wcscpy(record.szName, szName);
    wcscpy(record.szPath, (std::wstring(L"C:\\s\\") + szName).c_str());
    record.nReserved2 = 7;
    record.byReserved1[0] = 0x55;  // not the engine's to define: not copied
    return record;
}

class RecentRecordsTest : public BalloonTest {};

TEST_F(RecentRecordsTest, HistoryChangesAreTheSetDifferencesByPathWithoutCase)
{
    Json::Value scenario;
    scenario["historyTables"] = Array({
        Array({Record("a", "C:\\s\\a.txt"), Record("B", "C:\\s\\B.txt")}),
        Array({}),
        Array({Record("A", "C:\\S\\A.TXT"), Record("a", "C:\\s\\a.txt"), Record("c", "C:\\s\\c.txt")}),
        Array({Record("c", "C:\\s\\c.txt"), Record("d", "C:\\s\\d.txt")}),
    });
    scenario["replies"]["GetSyncingCount"]["values"] = Array({3, 4});
    CEngine engine(scenario);
    CRecentSyncRecords cache(engine.Gateway());

    RecentSyncRecordList history, added, vanished;
    int nCount1 = 0, nCount2 = 0;
    EXPECT_EQ(S_OK, cache.Reload(&history, nullptr, &nCount1, &nCount2));
    EXPECT_EQ((std::vector<std::string>{"C:\\s\\a.txt", "C:\\s\\B.txt"}), Paths(history));
    EXPECT_EQ(3, nCount1);
    EXPECT_EQ(4, nCount2);
    EXPECT_EQ(S_OK, cache.GetHistoryChanges(&added, &vanished, nullptr, nullptr));
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(vanished.empty());

    // An empty history reports nothing and is remembered as empty...
    cache.RefreshHistory();
    EXPECT_EQ(1, cache.GetHistoryChanges(&added, &vanished, nullptr, nullptr));
    EXPECT_TRUE(added.empty() && vanished.empty());

    // ... so the next one is all new; a path in two cases counts once.
    cache.RefreshHistory();
    EXPECT_EQ(S_OK, cache.GetHistoryChanges(&added, &vanished, nullptr, nullptr));
    ASSERT_EQ(2u, added.size());
    EXPECT_EQ(0, _wcsicmp(added[0].szPath, L"C:\\s\\a.txt"));
    EXPECT_EQ("C:\\s\\c.txt", Utf8(added[1].szPath));
    EXPECT_TRUE(vanished.empty());

    added.clear();
    cache.RefreshHistory();
    EXPECT_EQ(S_OK, cache.GetHistoryChanges(&added, &vanished, &nCount1, &nCount2));
    EXPECT_EQ((std::vector<std::string>{"C:\\s\\d.txt"}), Paths(added));
    ASSERT_EQ(1u, vanished.size());
    EXPECT_EQ(0, _wcsicmp(vanished[0].szPath, L"C:\\s\\a.txt"));
    EXPECT_EQ(3, nCount1);

    // Not valid any more: the history is not read again.
    const size_t nReads = engine.Calls("GetHistoryRecords").size();
    cache.Invalidate();
    cache.RefreshHistory();
    EXPECT_EQ(nReads, engine.Calls("GetHistoryRecords").size());
}

TEST_F(RecentRecordsTest, NewRecordsAreHandedOutOnceWhileValid)
{
    Json::Value scenario;
    scenario["recent"] = Array({Record("r1", "C:\\s\\r1"), Record("r2", "C:\\s\\r2")});
    CEngine engine(scenario);
    CRecentSyncRecords cache(engine.Gateway());

    // A fresh cache asked for everything reads the engine's list.
    RecentSyncRecordList records;
    cache.GetRecentRecords(&records, TRUE);
    EXPECT_EQ((std::vector<std::string>{"r1", "r2"}), Names(records));
    EXPECT_EQ(1u, engine.Calls("GetRecentRecords").size());

    RecentSyncRecordList recent;
    cache.Reload(nullptr, &recent, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"r1", "r2"}), Names(recent));
    RecentSyncRecord pushed = Pushed(L"p1");
    cache.AddRecentRecord(&pushed);

    records.clear();
    cache.GetRecentRecords(&records, FALSE);
    ASSERT_EQ((std::vector<std::string>{"p1"}), Names(records));
    EXPECT_EQ(7, records[0].nReserved2);
    EXPECT_EQ(0, records[0].byReserved1[0]);
    records.clear();
    cache.GetRecentRecords(&records, FALSE);
    EXPECT_TRUE(records.empty());

    // After Invalidate the flags stay: the same record again on the next call.
    cache.Invalidate();
    pushed = Pushed(L"p2");
    cache.AddRecentRecord(&pushed);
    for (int i = 0; i < 2; ++i) {
        records.clear();
        cache.GetRecentRecords(&records, FALSE);
        EXPECT_EQ((std::vector<std::string>{"p2"}), Names(records));
        EXPECT_EQ(1, records[0].bNew);
    }
    records.clear();
    cache.GetRecentRecords(&records, TRUE);
    EXPECT_EQ((std::vector<std::string>{"p2", "p1", "r1", "r2"}), Names(records));
    EXPECT_EQ(2u, engine.Calls("GetRecentRecords").size());

    // After Clear a pushed record is the only one.
    cache.Clear();
    pushed = Pushed(L"p3");
    cache.AddRecentRecord(&pushed);
    records.clear();
    cache.GetRecentRecords(&records, TRUE);
    EXPECT_EQ((std::vector<std::string>{"p3"}), Names(records));
}

// The engine pushes a record from its own thread while it answers (holding its own lock): the
// cache must take it then, not wait for the answer first.
TEST_F(RecentRecordsTest, RecordsPushedWhileTheEngineAnswersAreTakenAtOnce)
{
    Json::Value scenario;
    scenario["recent"] = Array({Record("r1", "C:\\s\\r1")});
    scenario["pushWhileAnswering"]["records"] = Array({Record("p1", "C:\\s\\p1", "", "100")});
    scenario["pushWhileAnswering"]["waitMs"] = 10000;
    CEngine engine(scenario);
    CRecentSyncRecords cache(engine.Gateway());
    engine.onRecord = [&cache](const RecentSyncRecord* pRecord) { cache.AddRecentRecord(pRecord); };

    RecentSyncRecordList recent;
    cache.Reload(nullptr, &recent, nullptr, nullptr);
    for (const char* szCall : {"GetHistoryRecords", "GetRecentRecords"}) {
        const std::vector<Json::Value> calls = engine.Calls(szCall);
        ASSERT_EQ(1u, calls.size()) << szCall;
        EXPECT_TRUE(calls[0]["pushTaken"].asBool()) << szCall;
    }
    // Pushed during the history's read it went in front of the list the engine then answered;
    // pushed during the list's read it is kept in front of that answer.
    EXPECT_EQ((std::vector<std::string>{"p1", "r1"}), Names(recent));
    EXPECT_EQ(1, recent[0].bNew);
}

}  // namespace
}  // namespace balloontest
