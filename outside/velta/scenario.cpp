/*
 * Turns pieces of scenario JSON into the fixed-size records that the engine hands to the program.
 * StateFromJson settles the type first and then fills only the part of ZornaState that goes with
 * it; the other record functions fill flat structures. RelativeTime serves both the activity
 * records, which store seconds as text, and VersionEntry, which writes a local date. The functions
 * keep no state between calls.
 */
#include "scenario.h"

#include "calllog.h"
#include "scenariofile.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <ctime>

namespace velta {

using outside::BoolOf;
using outside::DoubleOf;
using outside::IntOf;
using outside::MemberOf;
using outside::TextOf;

namespace {

// Read in both directions: StateTypeFromJson looks for a name, StateTypeName for a value. A state
// missing here can still be given by its number, and is then written back as that number.
const struct {
    const char* name;
    eZornaStateType type;
} kStateNames[] = {
    {"ZNST_Initialize", ZNST_Initialize},
    {"ZNST_Logining", ZNST_Logining},
    {"ZNST_UnBind", ZNST_UnBind},
    {"ZNST_IndexingFile", ZNST_IndexingFile},
    {"ZNST_IndexFileFinished", ZNST_IndexFileFinished},
    {"ZNST_Sync", ZNST_Sync},
    {"ZNST_AllFileHasSync", ZNST_AllFileHasSync},
    {"ZNST_Idle", ZNST_Idle},
    {"ZNST_Pause", ZNST_Pause},
    {"ZNST_Restart", ZNST_Restart},
    {"ZNST_Conflict", ZNST_Conflict},
    {"ZNST_TaskFailed", ZNST_TaskFailed},
    {"ZNST_BalloonNotify", ZNST_BalloonNotify},
    {"ZNST_ForceVeltaUpdate", ZNST_ForceVeltaUpdate},
    {"ZNST_Update", ZNST_Update},
    {"ZNST_UpdateFinish", ZNST_UpdateFinish},
    {"ZNST_NeedRelogin", ZNST_NeedRelogin},
    {"ZNST_TryingLogin", ZNST_TryingLogin},
    {"ZNST_Exit", ZNST_Exit},
    {"ZNST_DbError", ZNST_DbError},
    {"ZNST_Connecting", ZNST_Connecting},
    {"ZNST_Maintain", ZNST_Maintain},
    {"ZNST_DisConnect", ZNST_DisConnect},
    {"ZNST_MountingDisk", ZNST_MountingDisk},
    {"ZNST_DiskToFolder", ZNST_DiskToFolder},
    {"ZNST_FullSpace", ZNST_FullSpace},
    {"ZNST_FullDisk", ZNST_FullDisk},
};

void TransferFromJson(const Json::Value& v, ZornaTransferInfo* p)
{
    // A transfer that is listed counts as active unless it says otherwise.
    p->bActive = IntOf(v, "active", 1);
    p->nDirection = IntOf(v, "direction", 0);
    p->dSize = DoubleOf(v, "size", 0);
    p->dDone = DoubleOf(v, "done", 0);
    p->dSpeed = DoubleOf(v, "speed", 0);
    p->nFileCount = IntOf(v, "fileCount", 0);
    CopyText(p->szName, TextOf(v, "name"));
    CopyText(p->szPath, TextOf(v, "path"));
    CopyText(p->szAction, TextOf(v, "action"));
}

}  // namespace

void CopyText(WCHAR* field, size_t units, const std::wstring& text)
{
    // Without this, units - 1 below would wrap to a huge count.
    if (units == 0)
        return;
    // One unit stays free for the terminator: a field of 4 takes "hel" from "hello".
    size_t n = std::min(text.size(), units - 1);
    std::wmemcpy(field, text.data(), n);
    field[n] = L'\0';
}

bool StateTypeFromJson(const Json::Value& value, eZornaStateType* pType)
{
    // isConvertibleTo keeps asInt from throwing on a number outside the range of int, such as
    // 5000000000. The number is not looked up in the table, so a type without a name passes.
    if (value.isIntegral() && value.isConvertibleTo(Json::intValue)) {
        *pType = static_cast<eZornaStateType>(value.asInt());
        return true;
    }
    if (!value.isString())
        return false;
    for (const auto& entry : kStateNames)
        if (value.asString() == entry.name) {
            *pType = entry.type;
            return true;
        }
    return false;
}

std::string StateTypeName(int32_t type)
{
    for (const auto& entry : kStateNames)
        if (entry.type == type)
            return entry.name;
    return std::to_string(type);
}

bool StateFromJson(const Json::Value& value, ZornaState* pState, std::string* pError)
{
    *pState = ZornaState();
    if (!StateTypeFromJson(MemberOf(value, "type"), &pState->eType)) {
        *pError = "a state has no known \"type\"";
        return false;
    }
    switch (pState->eType) {
    case ZNST_Sync: {
        const Json::Value& sync = MemberOf(value, "sync");
        ZornaSyncInfo& info = pState->Sync;
        info.nUploadCount = IntOf(sync, "upload", 0);
        info.nDownloadCount = IntOf(sync, "download", 0);
        info.nExtraSeconds = IntOf(sync, "extraSeconds", 0);
        // Goes through a double, which holds byte counts beyond the range of an int and is exact
        // up to 2^53.
        info.llRemainBytes = static_cast<int64_t>(DoubleOf(sync, "remainBytes", 0));
        const Json::Value& transfers = MemberOf(sync, "transfers");
        for (Json::ArrayIndex i = 0; transfers.isArray() && i < transfers.size() && i < kZornaTransferCount; ++i)
            TransferFromJson(transfers[i], &info.Transfers[i]);
        break;
    }
    case ZNST_TaskFailed: {
        const Json::Value& failed = MemberOf(value, "failed");
        const Json::Value& files = MemberOf(failed, "files");
        // Without a "count" the length of the list stands in, uncut, even when the loop below
        // copies fewer entries.
        pState->TaskFailed.nFailedCount = IntOf(failed, "count", files.isArray() ? static_cast<int>(files.size()) : 0);
        for (Json::ArrayIndex i = 0; files.isArray() && i < files.size() && i < kZornaFailedFileCount; ++i) {
            CopyText(pState->TaskFailed.Files[i].szName, TextOf(files[i], "name"));
            CopyText(pState->TaskFailed.Files[i].szReason, TextOf(files[i], "reason"));
        }
        break;
    }
    case ZNST_Conflict: {
        const Json::Value& conflicts = MemberOf(value, "conflicts");
        for (Json::ArrayIndex i = 0; conflicts.isArray() && i < conflicts.size() && i < kZornaConflictCount; ++i) {
            CopyText(pState->Conflicts[i].szConflictPath, TextOf(conflicts[i], "path"));
            CopyText(pState->Conflicts[i].szSavedPath, TextOf(conflicts[i], "savedPath"));
        }
        break;
    }
    case ZNST_NeedRelogin: {
        const Json::Value& relogin = MemberOf(value, "relogin");
        // Both numbers or neither: a list of another length leaves the values of the fresh record.
        if (relogin.isArray() && relogin.size() == 2) {
            pState->Relogin.nReloginInfo1 = outside::AsInt(relogin[0], 0);
            pState->Relogin.nReloginInfo2 = outside::AsInt(relogin[1], 0);
        }
        break;
    }
    case ZNST_BalloonNotify:
        CopyText(pState->szBalloonText, TextOf(value, "text"));
        break;
    case ZNST_DbError:
        CopyText(pState->szDbError, TextOf(value, "text"));
        break;
    case ZNST_Update:
    case ZNST_ForceVeltaUpdate: {
        std::wstring type = TextOf(value, "updateType", L"P");
        // Just the first character counts. An empty text gives a null character instead of reading
        // type[0].
        pState->chUpdateType = type.empty() ? L'\0' : type[0];
        break;
    }
    case ZNST_UnBind: {
        const Json::Value& unbind = MemberOf(value, "unbind");
        pState->UnBind.bStartLogin = IntOf(unbind, "startLogin", 0);
        pState->UnBind.bNoLoginBalloon = IntOf(unbind, "noLoginBalloon", 0);
        break;
    }
    // Types without details of their own, and numbers without a name, succeed with only eType set.
    default:
        break;
    }
    return true;
}

void RecentSyncRecordFromJson(const Json::Value& v, RecentSyncRecord* p)
{
    *p = RecentSyncRecord();
    CopyText(p->szName, TextOf(v, "name"));
    CopyText(p->szPath, TextOf(v, "path"));
    CopyText(p->szAction, TextOf(v, "action"));
    const std::wstring time = TextOf(v, "time");
    __time64_t t = 0;
    // The clock is read for each record, so the same scenario text gives a fresh time on every
    // call. Text that is not relative, such as plain seconds, is copied as it stands.
    CopyText(p->szTime, RelativeTime(time, _time64(nullptr), &t) ? std::to_wstring(t) : time);
    p->dSize = DoubleOf(v, "size", 0);
    p->bUpload = IntOf(v, "upload", 0);
    p->bNew = IntOf(v, "new", 0);
    p->nDeleteState = IntOf(v, "deleteState", 0);
    p->nSyncState = IntOf(v, "syncState", 0);
    p->nBatchCount = IntOf(v, "batchCount", 0);
}

// Reads the word, then a count, then a unit: "now-2h" gives count 2 and unit "h", so 7200 seconds
// are taken off. *pTime is written only on success.
bool RelativeTime(const std::wstring& text, __time64_t now, __time64_t* pTime)
{
    if (text.compare(0, 3, L"now") != 0)
        return false;
    if (text.size() == 3) {
        *pTime = now;
        return true;
    }
    if (text[3] != L'-')
        return false;
    size_t nDigits = 4;
    long long nCount = 0;
    // Stops once the count has reached 100000000, so at most nine significant digits are read and
    // the product with 86400 fits a long long. A further digit lands in the unit, matches no name
    // and makes the text fail.
    for (; nDigits < text.size() && iswdigit(text[nDigits]) && nCount < 100000000; ++nDigits)
        nCount = nCount * 10 + (text[nDigits] - L'0');
    // "now-" and "now-h" carry no digit and are refused.
    if (nDigits == 4)
        return false;
    const std::wstring unit = text.substr(nDigits);
    const struct {
        const wchar_t* name;
        long long seconds;
    } kUnits[] = {{L"", 1}, {L"s", 1}, {L"m", 60}, {L"h", 3600}, {L"d", 86400}};
    for (const auto& u : kUnits) {
        if (unit == u.name) {
            *pTime = now - nCount * u.seconds;
            return true;
        }
    }
    return false;
}

std::wstring VersionEntry(const std::wstring& entry, __time64_t now)
{
    // In "report.docx|now-4d|3" the bars stand at 11 and 18, so the six characters between them
    // are the time. An entry with fewer than two bars, or with an absolute time, goes back
    // unchanged.
    const size_t nFirst = entry.find(L'|');
    const size_t nSecond = nFirst == std::wstring::npos ? std::wstring::npos : entry.find(L'|', nFirst + 1);
    __time64_t t = 0;
    if (nSecond == std::wstring::npos || !RelativeTime(entry.substr(nFirst + 1, nSecond - nFirst - 1), now, &t))
        return entry;
    // Seconds since 1970 to the FILETIME epoch (1601), in 100 ns units.
    const ULONGLONG ullTicks = (static_cast<ULONGLONG>(t) + 11644473600ULL) * 10000000ULL;
    // FILETIME takes the 64-bit count as two halves, the low one first.
    FILETIME ftUtc = {static_cast<DWORD>(ullTicks), static_cast<DWORD>(ullTicks >> 32)};
    FILETIME ftLocal = {};
    SYSTEMTIME st = {};
    if (!FileTimeToLocalFileTime(&ftUtc, &ftLocal) || !FileTimeToSystemTime(&ftLocal, &st))
        return entry;
    wchar_t szTime[32] = {};
    swprintf(szTime, 32, L"%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond);
    // Both bars survive: the head ends with the first one and the tail begins with the second.
    return entry.substr(0, nFirst + 1) + szTime + entry.substr(nSecond);
}

void LoginRequestFromJson(const Json::Value& v, LoginRequest* p)
{
    // Also clears padding and the field ends behind each text, which CopyText does not touch.
    std::memset(static_cast<void*>(p), 0, sizeof(*p));
    p->nKind = IntOf(v, "kind", 2);
    CopyText(p->szUserName, TextOf(v, "userName"));
    CopyText(p->szUserId, TextOf(v, "userId"));
    CopyText(p->szLoginType, TextOf(v, "loginType"));
    CopyText(p->szExtra1, TextOf(v, "extra1"));
    CopyText(p->szExtra2, TextOf(v, "extra2"));
}

void ExplorerInfoFromJson(const Json::Value& v, ExplorerInfo* p)
{
    std::memset(static_cast<void*>(p), 0, sizeof(*p));
    CopyText(p->szFolderPath, TextOf(v, "folder"));
    CopyText(p->szItemName, TextOf(v, "item"));
    p->bIsFolder = IntOf(v, "isFolder", 0);
}

}  // namespace velta
