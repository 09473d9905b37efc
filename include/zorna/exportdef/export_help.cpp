/*
 * Translates between the result names a server sends and the program's HRESULTs. A static array of
 * pairs fills one map, keyed by name without regard to case, when the first lookup asks for it.
 * Names are then found by key, while the way back from an HRESULT walks the map. The two free
 * functions at the end are thin calls on that one shared map.
 */
#include "zorna/exportdef/export_help.h"

#include "errorcheck/errorcheck.h"

namespace {

// One row of the source table. The name points to a literal; the map makes its own string from it.
struct ServerResultEntry {
    const wchar_t* name;
    HRESULT hr;
};

// In this order; a later entry of the same name overwrites an earlier one ("forbidden").
const ServerResultEntry kServerResults[] = {
    {L"ok", static_cast<HRESULT>(0x00000000)},
    {L"clientNoLogin", static_cast<HRESULT>(0x80041019)},
    {L"clientBadParams", static_cast<HRESULT>(0x80041001)},
    {L"serverDeny", static_cast<HRESULT>(0x80041002)},
    {L"serverBusy", static_cast<HRESULT>(0x80041003)},
    {L"serverError", static_cast<HRESULT>(0x80041011)},
    {L"errorDeny", static_cast<HRESULT>(0x8004101A)},
    {L"targetExist", static_cast<HRESULT>(0x8004101B)},
    {L"accountServerError", static_cast<HRESULT>(0x80041006)},
    {L"accountNotActive", static_cast<HRESULT>(0x80041007)},
    {L"accountNotMatch", static_cast<HRESULT>(0x80041018)},
    {L"clientTooFrequent", static_cast<HRESULT>(0x80041004)},
    {L"clientNoMethod", static_cast<HRESULT>(0x80041005)},
    {L"targetNotExist", static_cast<HRESULT>(0x8004101C)},
    {L"commitFail", static_cast<HRESULT>(0x80041012)},
    {L"dataOperationFailed", static_cast<HRESULT>(0x80041008)},
    {L"overSpace", static_cast<HRESULT>(0x8004101D)},
    {L"fileVerConflict", static_cast<HRESULT>(0x8004101E)},
    {L"permissionDenied", static_cast<HRESULT>(0x80041009)},
    {L"forbidden", static_cast<HRESULT>(0x8004101F)},
    {L"clientTokenExpired", static_cast<HRESULT>(0x80041015)},
    {L"userLocked", static_cast<HRESULT>(0x8004103A)},
    {L"accountRestricted", static_cast<HRESULT>(0x8004103B)},
    {L"passwordError", static_cast<HRESULT>(0x8004103C)},
    {L"accountEmailChanged", static_cast<HRESULT>(0x8004103F)},
    {L"accountNotExist", static_cast<HRESULT>(0x8004103D)},
    {L"passportNotExists", static_cast<HRESULT>(0x8004103E)},
    {L"methodVersionNotMatch", static_cast<HRESULT>(0x80041016)},
    {L"serverDenyReadOnly", static_cast<HRESULT>(0x8004100A)},
    {L"parentNotExist", static_cast<HRESULT>(0x80041020)},
    {L"badStub", static_cast<HRESULT>(0x8004100C)},
    {L"failureToApplyStub", static_cast<HRESULT>(0x8004100B)},
    {L"getFileKeyFailed", static_cast<HRESULT>(0x8004100D)},
    {L"emptyFile", static_cast<HRESULT>(0x80041023)},
    {L"storageError", static_cast<HRESULT>(0x8004100E)},
    {L"getFileInfoFailed", static_cast<HRESULT>(0x8004100F)},
    {L"folderNonEmpty", static_cast<HRESULT>(0x80041024)},
    {L"uploadError", static_cast<HRESULT>(0x80041025)},
    {L"fileMissInAgent", static_cast<HRESULT>(0x80041026)},
    {L"timeout", static_cast<HRESULT>(0x80041027)},
    {L"wssError", static_cast<HRESULT>(0x80041028)},
    {L"resetClientCache", static_cast<HRESULT>(0x8004102A)},
    {L"getStubFail", static_cast<HRESULT>(0x80041013)},
    {L"unsupportedCharRange", static_cast<HRESULT>(0x8004102D)},
    {L"fnameTooLong", static_cast<HRESULT>(0x8004102E)},
    {L"thirdServerError", static_cast<HRESULT>(0x8004102F)},
    {L"ticketNotValid", static_cast<HRESULT>(0x80041030)},
    {L"treeVerDeny", static_cast<HRESULT>(0x80041031)},
    {L"shared", static_cast<HRESULT>(0x80041040)},
    {L"PSA_OUTLINK_STATUS_REVIEWING", static_cast<HRESULT>(0x80041041)},
    {L"PSA_BAD_FNAME", static_cast<HRESULT>(0x80041042)},
    {L"PSA_BAD_SHA1", static_cast<HRESULT>(0x80041043)},
    {L"PSA_OUTLINK_STATUS_REJECT", static_cast<HRESULT>(0x80041044)},
    {L"PSA_CLAN_EXIST", static_cast<HRESULT>(0x80041045)},
    {L"appPrevilegesExpired", static_cast<HRESULT>(0x80041032)},
    {L"appDecryptError", static_cast<HRESULT>(0x80041033)},
    {L"appAuthorizeFail", static_cast<HRESULT>(0x80041034)},
    {L"dependentServerError", static_cast<HRESULT>(0x80041035)},
    {L"autoCommit", static_cast<HRESULT>(0x80041037)},
    {L"account server error", static_cast<HRESULT>(0x80049008)},
    {L"forbidden", static_cast<HRESULT>(0x80049009)},
    {L"cannot create app folder", static_cast<HRESULT>(0x8004900A)},
    {L"login fail", static_cast<HRESULT>(0x8004900B)},
    {L"file exist", static_cast<HRESULT>(0x8004900C)},
    {L"file not exist", static_cast<HRESULT>(0x8004900D)},
    {L"bad parameters", static_cast<HRESULT>(0x8004900F)},
    {L"bad request", static_cast<HRESULT>(0x80049010)},
    {L"no such api implemented", static_cast<HRESULT>(0x80049011)},
    {L"bad signature", static_cast<HRESULT>(0x80049013)},
    {L"request expired", static_cast<HRESULT>(0x80049014)},
    {L"bad consumer key", static_cast<HRESULT>(0x80049015)},
    {L"not supported auth mode", static_cast<HRESULT>(0x80049016)},
    {L"authorization expired", static_cast<HRESULT>(0x80049017)},
    {L"api daily limit", static_cast<HRESULT>(0x80049018)},
    {L"no right to call this api", static_cast<HRESULT>(0x80049019)},
    {L"server error", static_cast<HRESULT>(0x8004901B)},
};

// This text is not a name in the table, so passing it back to ServerResultToHResult gives
// E_UNKNOWN_SERVER_RESULT.
const wchar_t kNoName[] = L"ERROR";

// Built on first use (thread-safe) and never changed afterwards.
const ServerResultMap& ProgramServerResults()
{
    // Being local to the function, the map is also ready for a caller that runs during the
    // start-up of other static objects.
    static const ServerResultMap s_map;
    return s_map;
}

}  // namespace

ServerResultMap::ServerResultMap()
{
    // Assignment, unlike insert, lets the later row win. "forbidden" is first stored as 0x8004101F
    // and then replaced by 0x80049009, so GetName(0x8004101F) finds nothing and gives "ERROR".
    // Changing the order of the rows, or the way they are stored, changes that result.
    for (const ServerResultEntry& entry : kServerResults)
        m_map[entry.name] = entry.hr;
}

HRESULT ServerResultMap::operator[](LPCWSTR szName) const
{
    // Tested before the search, because a null pointer would become an empty key and be reported
    // as an unknown name instead of a caller's mistake.
    if (!szName) {
        ASSERT(false);
        return E_FAIL;
    }
    // The text is turned into a CNoCaseString for the search, so "SERVERDENY" finds "serverDeny"
    // and gives 0x80041002. find is used because the map's own operator[] would insert a missing
    // name and cannot be called on a const map.
    const auto found = m_map.find(szName);
    if (found == m_map.end()) {
        ASSERT(false && L"ServerResultMap::[] Catched UnKnown Server Error");
        LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"ServerResultMap::[] Catched UnKnown Server Error, Code = %s",
                  szName);
        // No row of the table has this value, so a caller can tell an unknown name from a known
        // failure.
        return E_UNKNOWN_SERVER_RESULT;
    }
    return found->second;
}

CString ServerResultMap::GetName(HRESULT hr) const
{
    // The map is ordered by name, so a search by value has to walk it. The rows hold distinct
    // HRESULTs; a new row that repeated one would leave the choice to the key order.
    for (const auto& entry : m_map) {
        // The stored spelling comes back, not the one a caller once passed in: "OK" gives
        // 0x00000000, and that gives "ok".
        if (entry.second == hr)
            return entry.first;
    }
    return kNoName;
}

HRESULT ServerResultToHResult(LPCWSTR szName)
{
    return ProgramServerResults()[szName];
}

// Success codes other than zero are not in the table either: S_FALSE gives "ERROR".
CString HResultToServerResult(HRESULT hr)
{
    return ProgramServerResults().GetName(hr);
}
