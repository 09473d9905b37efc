#include "zorna/config.h"

#include "errorcheck/errorcheck.h"

#include <atlpath.h>

#include <cwchar>
#include <vector>

CConfig& CConfig::Instance()
{
    static CConfig instance;
    return instance;
}

HRESULT CConfig::SetRootPath(LPCWSTR szRootPath)
{
    ASSERT(szRootPath);
    // Without a folder the path stays as it was: a bare "velta.ini" would be looked for in the
    // Windows folder.
    if (szRootPath) {
        CPath path(szRootPath);
        path.Append(L"velta.ini");
        m_strIniPath = static_cast<const CString&>(path);
    }
    return S_OK;
}

CString CConfig::GetString(LPCWSTR szSection, LPCWSTR szKey, LPCWSTR szDefault, DWORD nMaxLength)
{
    if (m_strIniPath.IsEmpty() || nMaxLength == 0)
        return CString(szDefault);
    std::vector<WCHAR> buffer(nMaxLength);
    GetPrivateProfileStringW(szSection, szKey, szDefault ? szDefault : L"", buffer.data(), nMaxLength, m_strIniPath);
    return CString(buffer.data());
}

int CConfig::GetInt(LPCWSTR szSection, LPCWSTR szKey, int nDefault)
{
    CString strValue = GetString(szSection, szKey, L"", kDefaultMaxLength);
    return strValue.IsEmpty() ? nDefault : _wtoi(strValue);
}

HRESULT CConfig::SetInt(LPCWSTR szSection, LPCWSTR szKey, int nValue)
{
    if (m_strIniPath.IsEmpty())
        return E_FAIL;  // no folder set yet: the system would write its own win.ini
    wchar_t szText[16] = {};
    ::_snwprintf(szText, 15, L"%d", nValue);  // _itow_s is not in the XP runtime
    return ::WritePrivateProfileStringW(szSection, szKey, szText, m_strIniPath) ? S_OK : E_FAIL;
}
