// The call log of the stand-ins: one JSON object per line, appended to the file that the
// environment variable VELTA_CALLLOG names (nothing is written when it is not set). Tests read it
// to see what the program called, with which arguments, on which thread.
//
// Every record has "kind" ("export", "adapter", "app", "pipe", "tool", "held", "error"), "name" and "tid"
// (the calling thread's id); "pos" is the interface position of adapter and app calls, "args" the
// arguments in order (texts as UTF-8 strings, a null text as null, numbers as numbers), "hr" the
// result where one is recorded. Lines of all threads (and of both stand-ins) are written whole.
#pragma once

#include <windows.h>

#include <json/json.h>

#include <string>

namespace outside {

constexpr wchar_t kCallLogVariable[] = L"VELTA_CALLLOG";

std::string Utf8(LPCWSTR text);
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);

// A text argument: null stays null.
Json::Value TextArg(LPCWSTR text);
// An HRESULT as the log writes it: "0x%08x".
std::string HrText(HRESULT hr);

// Adds "tid" and appends the record as one line.
void WriteCallLog(Json::Value record);

// Shorthand for a record of a kind and a name with arguments.
void LogCall(const char* kind, int pos, const char* name, Json::Value args);

}  // namespace outside
