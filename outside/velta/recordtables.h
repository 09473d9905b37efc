// The engine's sync activity records as a scenario gives them, beyond the fixed "history" and
// "recent" lists: a history that changes from one call to the next ("historyTables"), and records
// that the engine pushes to the program while it answers a request for its records
// ("pushWhileAnswering"), as the real engine does from its own thread while it holds its own lock.
#pragma once

#include "zornahelper/ishelladapter.h"

#include <json/json.h>

namespace velta {

class CZornaEngine;

// Forgets the tables' position and the pushes of an earlier session (InitZorna).
void ResetRecordTables();
// The history the nth call of GetHistoryRecords answers: historyTables[n] (the last table stays),
// or "history" when the scenario has no tables.
Json::Value NextHistoryTable(CZornaEngine& engine);
// The records of "pushWhileAnswering": {"records": [...], "waitMs": 2000}. Each is handed to
// IShellApp::AddRecentRecord on a thread of its own, and the answer waits (at most waitMs) until
// the program has taken them. The call log notes "pushTaken": whether it had, before the answer.
bool PushWhileAnswering(CZornaEngine& engine);
// Waits (bounded) for pushes still in a call into the program (UnInitZorna).
void EndPushes();

// Appends the scenario's records (an array of objects) to the list, at most nMax.
void AppendRecords(const Json::Value& records, size_t nMax, RecentSyncRecordList* pRecords);

}  // namespace velta
