/*
 * Keeps an operation inside its call until a named event is signalled or the limit passes; the log
 * line goes out before the wait, so it marks the start of the hold.
 */
#include "replyhold.h"

#include "calllog.h"
#include "scenariofile.h"

#include <windows.h>

namespace velta {

namespace {
constexpr DWORD kHoldLimitMs = 30000;
}

void HoldUntilReleased(const char* szName, const Json::Value& reply)
{
    const std::wstring name = outside::TextOf(reply, "holdEvent");
    if (name.empty())
        return;
    const HANDLE hEvent = ::OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    if (!hEvent)
        return;
    Json::Value record(Json::objectValue);
    record["kind"] = "held";
    record["name"] = szName;
    outside::WriteCallLog(std::move(record));
    ::WaitForSingleObject(hEvent, kHoldLimitMs);
    ::CloseHandle(hEvent);
}

}  // namespace velta
