// Out-of-line parts of atlbase.h: the registry key and the module registration.
#include "atlbase.h"

#include <shlwapi.h>

namespace ATL {

// Holds the process-wide module pointer and a registry key wrapper that owns one handle at a time.
// A key enters through Create or Open, which hand a newly opened handle to Attach, and leaves
// through Close or Detach. The typed readers and writers narrow down to QueryValue and SetValue,
// apart from the text readers, which share QueryText. Reads check the stored type, because the
// registry returns whatever is there. Results are Win32 error codes, not HRESULTs.
CAtlModule* _pAtlModule = nullptr;

// The new module publishes itself in _pAtlModule, and the assertion states the rule that one
// module exists at a time.
CAtlModule::CAtlModule() noexcept : m_nLockCnt(0)
{
    ATLASSERT(_pAtlModule == nullptr);
    _pAtlModule = this;
}

CAtlModule::~CAtlModule()
{
    // Clears the pointer only while it still names this object, so a module that took the place
    // later stays published.
    if (_pAtlModule == this) _pAtlModule = nullptr;
}

// ---------------------------------------------------------------------------------------------
// CRegKey

LONG CRegKey::Create(HKEY hKeyParent, LPCWSTR lpszKeyName, LPWSTR lpszClass, DWORD dwOptions, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES lpSecAttr, LPDWORD lpdwDisposition) noexcept
{
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    const LONG lRes = ::RegCreateKeyExW(hKeyParent, lpszKeyName, 0, lpszClass, dwOptions, samDesired, lpSecAttr,
                                        &hKey, &dwDisposition);
    // Written on failure too, so the caller then reads 0 and not an old value.
    if (lpdwDisposition) *lpdwDisposition = dwDisposition;
    // The key held before is closed only after the new one has opened; a failed call leaves it in
    // place.
    if (lRes == ERROR_SUCCESS) Attach(hKey);
    return lRes;
}

LONG CRegKey::Open(HKEY hKeyParent, LPCWSTR lpszKeyName, REGSAM samDesired) noexcept
{
    HKEY hKey = nullptr;
    const LONG lRes = ::RegOpenKeyExW(hKeyParent, lpszKeyName, 0, samDesired, &hKey);
    if (lRes == ERROR_SUCCESS) Attach(hKey);
    return lRes;
}

LONG CRegKey::Close() noexcept
{
    LONG lRes = ERROR_SUCCESS;
    if (m_hKey) {
        lRes = ::RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    return lRes;
}

void CRegKey::Attach(HKEY hKey) noexcept
{
    // Attaching the handle already held must not close it, or m_hKey would keep a dead handle.
    if (hKey != m_hKey) Close();
    m_hKey = hKey;
}

HKEY CRegKey::Detach() noexcept
{
    // Ownership passes to the caller, who must close the handle; Close then finds nothing to do.
    HKEY hKey = m_hKey;
    m_hKey = nullptr;
    return hKey;
}

LONG CRegKey::QueryValue(LPCWSTR pszValueName, DWORD* pdwType, void* pData, ULONG* pnBytes) noexcept
{
    return ::RegQueryValueExW(m_hKey, pszValueName, nullptr, pdwType, static_cast<LPBYTE>(pData), pnBytes);
}

LONG CRegKey::SetValue(LPCWSTR pszValueName, DWORD dwType, const void* pValue, ULONG nBytes) noexcept
{
    return ::RegSetValueExW(m_hKey, pszValueName, 0, dwType, static_cast<const BYTE*>(pValue), nBytes);
}

// Reads a value whose size is fixed by its type. The size serves twice, as the room in the buffer
// and as the length the data must have.
LONG CRegKey::QueryFixed(LPCWSTR pszValueName, DWORD dwType, void* pValue, DWORD cb) noexcept
{
    DWORD dwStoredType = 0;
    DWORD cbStored = cb;
    const LONG lRes = QueryValue(pszValueName, &dwStoredType, pValue, &cbStored);
    if (lRes != ERROR_SUCCESS) return lRes;
    // A REG_DWORD read as a QWORD fails here: type and length (4, not 8) both differ. The output
    // may already hold the bytes copied, so it counts only on ERROR_SUCCESS.
    if (dwStoredType != dwType || cbStored != cb) return ERROR_INVALID_DATA;
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryDWORDValue(LPCWSTR pszValueName, DWORD& dwValue) noexcept
{
    return QueryFixed(pszValueName, REG_DWORD, &dwValue, sizeof(DWORD));
}

LONG CRegKey::SetDWORDValue(LPCWSTR pszValueName, DWORD dwValue) noexcept
{
    return SetValue(pszValueName, REG_DWORD, &dwValue, sizeof(DWORD));
}

LONG CRegKey::QueryQWORDValue(LPCWSTR pszValueName, ULONGLONG& qwValue) noexcept
{
    return QueryFixed(pszValueName, REG_QWORD, &qwValue, sizeof(ULONGLONG));
}

LONG CRegKey::SetQWORDValue(LPCWSTR pszValueName, ULONGLONG qwValue) noexcept
{
    return SetValue(pszValueName, REG_QWORD, &qwValue, sizeof(ULONGLONG));
}

LONG CRegKey::QueryBinaryValue(LPCWSTR pszValueName, void* pValue, ULONG* pnBytes) noexcept
{
    if (!pnBytes) return ERROR_INVALID_PARAMETER;
    DWORD dwType = 0;
    const LONG lRes = QueryValue(pszValueName, &dwType, pValue, pnBytes);
    // ERROR_MORE_DATA goes on to the type check, so a caller is told to bring a larger buffer only
    // when the value really is binary.
    if (lRes != ERROR_SUCCESS && lRes != ERROR_MORE_DATA) return lRes;
    if (dwType != REG_BINARY) return ERROR_INVALID_DATA;
    return lRes;
}

LONG CRegKey::SetBinaryValue(LPCWSTR pszValueName, const void* pValue, ULONG nBytes) noexcept
{
    return SetValue(pszValueName, REG_BINARY, pValue, nBytes);
}

// Reads text and guarantees its terminators, one for a string and two for a list. Counts are in
// characters, terminators included, both on entry and on return.
LONG CRegKey::QueryText(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars, bool bMulti) noexcept
{
    if (!pnChars) return ERROR_INVALID_PARAMETER;
    const ULONG nBufferChars = pszValue ? *pnChars : 0;
    const ULONG kMaxChars = MAXDWORD / sizeof(WCHAR);
    // Limits the count so that the byte size fits a DWORD: 0x80000000 characters would otherwise
    // come out as 0 bytes.
    DWORD cb = (nBufferChars > kMaxChars ? kMaxChars : nBufferChars) * sizeof(WCHAR);
    DWORD dwType = 0;
    // A buffer of 0 characters still goes in as a buffer, so that it is reported too small.
    LONG lRes = ::RegQueryValueExW(m_hKey, pszValueName, nullptr, &dwType, reinterpret_cast<LPBYTE>(pszValue), &cb);
    if (lRes != ERROR_SUCCESS && lRes != ERROR_MORE_DATA) return lRes;
    const bool bTypeOk = bMulti ? dwType == REG_MULTI_SZ : (dwType == REG_SZ || dwType == REG_EXPAND_SZ);
    if (!bTypeOk) return ERROR_INVALID_DATA;
    const ULONG nTerminators = bMulti ? 2 : 1;
    ULONG nChars = cb / sizeof(WCHAR);
    // The answer is an upper bound, since the data may already be terminated: "abc" stored with
    // its terminator is 4 characters and reports 5.
    if (!pszValue) {  // a size query: room for the text and its terminators
        *pnChars = nChars + nTerminators;
        return ERROR_SUCCESS;
    }
    if (lRes == ERROR_MORE_DATA) {
        *pnChars = 0;
        return ERROR_MORE_DATA;
    }
    // The stored data need not end with its terminator(s): count what is missing.
    ULONG nPresent = 0;
    while (nPresent < nTerminators && nPresent < nChars && pszValue[nChars - 1 - nPresent] == 0) ++nPresent;
    const ULONG nMissing = nTerminators - nPresent;
    // The subtraction cannot wrap, as a successful read fitted the buffer. "abc" stored without a
    // terminator has nChars 3 and nMissing 1: a buffer of 4 passes and returns 4, a buffer of 3
    // ends here.
    if (nMissing > nBufferChars - nChars) {
        *pnChars = 0;
        return ERROR_MORE_DATA;
    }
    for (ULONG i = 0; i < nMissing; ++i) pszValue[nChars++] = 0;
    *pnChars = nChars;
    return ERROR_SUCCESS;
}

LONG CRegKey::QueryStringValue(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars) noexcept
{
    return QueryText(pszValueName, pszValue, pnChars, false);
}

LONG CRegKey::QueryMultiStringValue(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars) noexcept
{
    return QueryText(pszValueName, pszValue, pnChars, true);
}

LONG CRegKey::SetStringValue(LPCWSTR pszValueName, LPCWSTR pszValue, DWORD dwType) noexcept
{
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
    if (!pszValue) pszValue = L"";
    // The terminator is stored as well: "abc" is 4 characters, 8 bytes. A null text is stored as
    // an empty one.
    const size_t cch = std::wcslen(pszValue) + 1;
    if (cch > MAXDWORD / sizeof(WCHAR)) return ERROR_INVALID_PARAMETER;
    return SetValue(pszValueName, dwType, pszValue, static_cast<ULONG>(cch * sizeof(WCHAR)));
}

LONG CRegKey::SetMultiStringValue(LPCWSTR pszValueName, LPCWSTR pszValue) noexcept
{
    if (!pszValue) return ERROR_INVALID_PARAMETER;
    // Each string with its terminator, then the final terminator of the list.
    const WCHAR* p = pszValue;
    while (*p) p += std::wcslen(p) + 1;
    // For "a" and "bc", p stops at index 5, so 6 characters are stored. The list must end with an
    // empty string, or the walk runs past it.
    const size_t cch = static_cast<size_t>(p - pszValue) + 1;
    if (cch > MAXDWORD / sizeof(WCHAR)) return ERROR_INVALID_PARAMETER;
    return SetValue(pszValueName, REG_MULTI_SZ, pszValue, static_cast<ULONG>(cch * sizeof(WCHAR)));
}

LONG CRegKey::RecurseDeleteKey(LPCWSTR lpszKey) noexcept
{
    // An empty name would empty this key itself: refuse it. (The shell's deletion of a key with
    // everything under it exists on Windows XP; the registry's own came with Vista.)
    if (!lpszKey || !*lpszKey) return ERROR_INVALID_PARAMETER;
    return static_cast<LONG>(::SHDeleteKeyW(m_hKey, lpszKey));
}

LONG CRegKey::EnumKey(DWORD iIndex, LPWSTR pszName, LPDWORD pnNameLength, FILETIME* pftLastWriteTime) noexcept
{
    FILETIME ftLastWriteTime;
    // pnNameLength holds the buffer size on entry and the name's length on return, so a loop must
    // set it again before each call.
    return ::RegEnumKeyExW(m_hKey, iIndex, pszName, pnNameLength, nullptr, nullptr, nullptr,
                           pftLastWriteTime ? pftLastWriteTime : &ftLastWriteTime);
}

}  // namespace ATL
