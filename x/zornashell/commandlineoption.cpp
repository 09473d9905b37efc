/*
 * Splits a command line into arguments and answers questions about switches by their position in
 * that list. Parse fills the list and its count; Find scans from the front, and the lookups work
 * from the index it returns, so a repeated switch is seen at its first match. ConsumeOption blanks
 * an entry instead of erasing it, so the count and the later positions stay valid.
 */
#include "commandlineoption.h"

#include "errorcheck/errorcheck.h"

#include <shellapi.h>

#include <cwchar>

CCommandLineOption g_CmdLineOption;

void CCommandLineOption::Parse(LPCWSTR szCmdLine)
{
    m_strCmdLine = szCmdLine ? szCmdLine : L"";
    m_vecArgs.clear();
    int nArgs = 0;
    LPWSTR* ppArgs = ::CommandLineToArgvW(m_strCmdLine, &nArgs);
    // A failed split leaves the list empty and the count at zero, so later lookups find nothing.
    if (ppArgs) {
        for (int i = 0; i < nArgs; ++i)
            m_vecArgs.push_back(CString(ppArgs[i]));
        ::LocalFree(ppArgs);
    }
    m_nArgNum = static_cast<int>(m_vecArgs.size());
}

int CCommandLineOption::CompareOption(LPCWSTR szArg, LPCWSTR szOption, BOOL bNoCase)
{
    // Handled here because the compare functions below need two real strings: two nulls are equal,
    // one null is not.
    if (!szArg || !szOption)
        return szArg == szOption ? 0 : 1;
    return bNoCase ? _wcsicmp(szArg, szOption) : wcscmp(szArg, szOption);
}

int CCommandLineOption::Find(LPCWSTR szOption, BOOL bNoCase) const
{
    for (int i = 0; i < m_nArgNum; ++i) {
        if (CompareOption(m_vecArgs[i], szOption, bNoCase) == 0)
            return i;
    }
    return -1;
}

BOOL CCommandLineOption::HasOption(LPCWSTR szOption, BOOL bNoCase) const
{
    return Find(szOption, bNoCase) >= 0;
}

BOOL CCommandLineOption::GetOptionValues(LPCWSTR szOption, std::vector<CString>& vecValues, BOOL bNoCase) const
{
    int i = Find(szOption, bNoCase);
    if (i >= 0) {
        for (int j = i + 1; j < m_nArgNum; ++j) {
            // For "-a x y -b", asking for -a adds x and y and stops here.
            if (m_vecArgs[j].GetLength() > 0 && m_vecArgs[j][0] == L'-')
                return TRUE;
            vecValues.push_back(m_vecArgs[j]);
        }
    }
    return !vecValues.empty();
}

BOOL CCommandLineOption::HasOptionValues(LPCWSTR szOption, BOOL bNoCase) const
{
    int i = Find(szOption, bNoCase);
    if (i < 0 || i + 1 >= m_nArgNum)
        return FALSE;
    const CString& strNext = m_vecArgs[i + 1];
    return strNext.IsEmpty() || strNext[0] != L'-';
}

BOOL CCommandLineOption::GetOptionValue(LPCWSTR szOption, CString& strValue, BOOL bNoCase) const
{
    int i = Find(szOption, bNoCase);
    if (i < 0)
        return FALSE;
    ASSERT(i + 1 < m_nArgNum);
    if (i + 1 < m_nArgNum)
        strValue = m_vecArgs[i + 1];
    return TRUE;
}

BOOL CCommandLineOption::ConsumeOption(LPCWSTR szOption, BOOL bNoCase)
{
    int i = Find(szOption, bNoCase);
    if (i < 0)
        return FALSE;
    m_vecArgs[i].Empty();
    return TRUE;
}
