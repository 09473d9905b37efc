// The scenario file of the stand-ins: a JSON file named by the environment variable
// VELTA_SCENARIO. outside/velta/scenarios/default.json describes the format.
#pragma once

#include <windows.h>

#include <json/json.h>

#include <string>

namespace outside {

constexpr wchar_t kScenarioVariable[] = L"VELTA_SCENARIO";

// Reads and parses the scenario. No variable set: an empty scenario (every default), S_OK.
// A file that cannot be read or parsed: a failure, with the reason in *pError.
HRESULT LoadScenarioFile(Json::Value* pRoot, std::string* pError);

// The scenario's member of that name (null when missing), read at each call so that a test can
// change the scenario between calls. A scenario that cannot be read is written to the call log as
// an "error" record and counts as empty.
Json::Value ScenarioMember(const char* name);

// An HRESULT given as a number or as text: "S_OK", "S_FALSE", "E_FAIL", "E_ABORT",
// "E_INVALIDARG", "E_NOTIMPL", or hexadecimal "0x80049001". Missing: the default.
// Text that is none of these gives E_INVALIDARG, so a typo does not pass for success.
HRESULT ParseHr(const Json::Value& value, HRESULT hrDefault);

// Conversions that never throw, whatever a hand-written scenario holds: the text of a string, a
// number or a bool ("" for anything else); an int of an integral number in range or a bool; a
// double of a number.
std::string AsText(const Json::Value& value);
int AsInt(const Json::Value& value, int nDefault);
double AsDouble(const Json::Value& value, double dDefault);
// An array's texts joined with the separator, or a text as it is.
std::wstring JoinList(const Json::Value& list, wchar_t chSeparator);

// Member helpers that tolerate a missing member or a non-object parent.
int IntOf(const Json::Value& parent, const char* name, int nDefault);
double DoubleOf(const Json::Value& parent, const char* name, double dDefault);
bool BoolOf(const Json::Value& parent, const char* name, bool bDefault);
std::wstring TextOf(const Json::Value& parent, const char* name, const wchar_t* szDefault = L"");
const Json::Value& MemberOf(const Json::Value& parent, const char* name);

}  // namespace outside
