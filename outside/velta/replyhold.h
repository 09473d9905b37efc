// Replies that wait for the test: an operation whose reply holds "holdEvent": "<name>" answers
// only once the named event (made by the test) is set, or after 30 s, so that a test can look at
// the program while the engine is still inside the call. The call log notes the hold as it begins
// (kind "held", the operation's name), so that a test knows the program is inside the call.
#pragma once

#include <json/json.h>

namespace velta {

// Waits as described; returns at once when the reply names no event or the event does not exist.
void HoldUntilReleased(const char* szName, const Json::Value& reply);

}  // namespace velta
