/*
 * Hands out sync activity records from a scenario and plays the engine's pushes into the program
 * on separate threads. PushWhileAnswering starts a PushProc thread and parks its handle in
 * g_pushes, which EndPushes later empties and joins. NextHistoryTable moves through the tables
 * with a call counter that ResetRecordTables sets back. g_lock guards the counter and the handles,
 * and is not held during a wait for a thread.
 */
#include "recordtables.h"

#include "appcalls.h"
#include "engine.h"
#include "scenario.h"
#include "scenariofile.h"

#include <process.h>

#include <memory>
#include <mutex>
#include <vector>

namespace velta {

using outside::MemberOf;

namespace {

constexpr int kDefaultPushWaitMs = 2000;
constexpr DWORD kEndPushesMs = 10000;

std::mutex g_lock;
Json::ArrayIndex g_nHistoryCall = 0;
std::vector<HANDLE> g_pushes;  // threads still to be joined

struct PushStart {
    std::shared_ptr<IShellApp> spShellApp;  // held for the pushes' whole run
    Json::Value records;
};

unsigned __stdcall PushProc(void* pParam)
{
    // Takes over the PushStart that PushWhileAnswering gave up, so it is freed when the thread
    // ends.
    std::unique_ptr<PushStart> pStart(static_cast<PushStart*>(pParam));
    for (const Json::Value& record : pStart->records) {
        Json::Value call;
        call["call"] = "AddRecentRecord";
        call["args"].append(record);
        RunAppCall(pStart->spShellApp.get(), call);
    }
    return 0;
}

}  // namespace

void ResetRecordTables()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_nHistoryCall = 0;
}

Json::Value NextHistoryTable(CZornaEngine& engine)
{
    const Json::Value tables = engine.Section("historyTables");
    if (!tables.isArray() || tables.empty())
        return engine.Section("history");
    std::lock_guard<std::mutex> guard(g_lock);
    // The index stops at the last table: with two tables, three calls give 0, 1, 1. The empty
    // check above keeps size() - 1 from wrapping.
    const Json::ArrayIndex nTable = g_nHistoryCall < tables.size() ? g_nHistoryCall : tables.size() - 1;
    ++g_nHistoryCall;
    return tables[nTable];
}

bool PushWhileAnswering(CZornaEngine& engine)
{
    const Json::Value push = engine.Section("pushWhileAnswering");
    const Json::Value records = MemberOf(push, "records");
    if (!records.isArray() || records.empty())
        return true;
    std::unique_ptr<PushStart> pStart(new PushStart);
    pStart->spShellApp = engine.ShellApp();
    pStart->records = records;
    if (!pStart->spShellApp)
        return false;
    HANDLE hThread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PushProc, pStart.get(), 0, nullptr));
    if (!hThread)
        return false;
    // From here the thread owns the object and may have deleted it already, so it is let go
    // without being touched.
    pStart.release();
    const DWORD dwWait = static_cast<DWORD>(outside::IntOf(push, "waitMs", kDefaultPushWaitMs));
    const bool bTaken = WaitForSingleObject(hThread, dwWait) == WAIT_OBJECT_0;
    std::lock_guard<std::mutex> guard(g_lock);
    // The handle is kept even after a finished wait; EndPushes closes it.
    g_pushes.push_back(hThread);
    return bTaken;
}

void EndPushes()
{
    std::vector<HANDLE> pushes;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        pushes.swap(g_pushes);
    }
    for (HANDLE hThread : pushes) {
        WaitForSingleObject(hThread, kEndPushesMs);
        CloseHandle(hThread);
    }
}

void AppendRecords(const Json::Value& records, size_t nMax, RecentSyncRecordList* pRecords)
{
    for (Json::ArrayIndex i = 0; records.isArray() && i < records.size() && i < nMax; ++i) {
        RecentSyncRecord record;
        RecentSyncRecordFromJson(records[i], &record);
        pRecords->push_back(record);
    }
}

}  // namespace velta
