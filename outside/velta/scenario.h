// Reading the parts of a scenario file that become engine records: state records of the
// timeline, sync activity records, login requests and Explorer records. Texts longer than a
// record's field are cut to fit and always terminated.
#pragma once

#include "zornahelper/zornarecords.h"

#include <json/json.h>

#include <string>

namespace velta {

// "ZNST_Sync" or a number; other text gives FALSE.
bool StateTypeFromJson(const Json::Value& value, eZornaStateType* pType);
// The name of a state type, or its number as text.
std::string StateTypeName(int32_t type);

// {"type": ..., "sync": {...}, "failed": {...}, "conflicts": [...], "relogin": [a, b],
//  "text": "...", "updateType": "P", "unbind": {...}}. FALSE with a reason for a bad type.
bool StateFromJson(const Json::Value& value, ZornaState* pState, std::string* pError);

// A record's "time" is seconds since 1970 as text, or a time relative to the moment the record is
// made (see RelativeTime), written out as seconds.
void RecentSyncRecordFromJson(const Json::Value& value, RecentSyncRecord* pRecord);

// "now", "now-90", "now-15m", "now-2h", "now-3d": that long before `now` (seconds, minutes, hours,
// days), so that a demo's records stay recent. FALSE for any other text.
bool RelativeTime(const std::wstring& text, __time64_t now, __time64_t* pTime);
// A history version "name|time|version" whose time is relative: the time as the engine writes it,
// local "YYYY-MM-DD hh:mm:ss". Other entries stay as they are.
std::wstring VersionEntry(const std::wstring& entry, __time64_t now);
void LoginRequestFromJson(const Json::Value& value, LoginRequest* pRequest);
void ExplorerInfoFromJson(const Json::Value& value, ExplorerInfo* pInfo);

// Copies text into a fixed field of `units` characters, cut to fit, always terminated.
void CopyText(WCHAR* field, size_t units, const std::wstring& text);
template <size_t N>
void CopyText(WCHAR (&field)[N], const std::wstring& text)
{
    CopyText(field, N, text);
}

// A fixed field's text, read with its bound.
template <size_t N>
std::wstring FieldText(const WCHAR (&field)[N])
{
    return std::wstring(field, wcsnlen(field, N));
}

}  // namespace velta
