// The result names of the service's web interface and the program's HRESULTs for them.
//
// The table holds 75 names, compared without regard to case ("ok", "OK" and "Ok" are one name);
// a blank counts: "serverError" and "server error" are two. The table never changes after it is
// built, so it may be read from any thread.
#pragma once

#include "zorna/nocasestring.h"

#include <atlstr.h>

#include <map>

// A name the table lacks.
constexpr HRESULT E_UNKNOWN_SERVER_RESULT = static_cast<HRESULT>(0x80041010);

class ServerResultMap {
public:
    ServerResultMap();

    // The name's HRESULT. A null name is logged as an assertion and gives E_FAIL; a name the
    // table lacks is logged with the name and gives E_UNKNOWN_SERVER_RESULT.
    HRESULT operator[](LPCWSTR szName) const;
    // The first name, in the table's (case-insensitive) key order, with that HRESULT; "ERROR"
    // when there is none.
    CString GetName(HRESULT hr) const;

private:
    std::map<CNoCaseString, HRESULT> m_map;
};

// ServerResultMap::operator[] and ServerResultMap::GetName on the program's one table.
HRESULT ServerResultToHResult(LPCWSTR szName);
CString HResultToServerResult(HRESULT hr);
