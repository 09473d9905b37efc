// The program's command line: the text after the program name, split into arguments the way the
// shell splits it (blanks separate, double quotes group), and the text itself.
//
// Every option is matched without regard to case when the no-case flag is set (the program always
// sets it). A switch's *value* is the argument right after its first match, whatever it is; its
// *values* are the arguments after the first match up to, not including, the next argument that
// begins with "-" (an empty argument counts as a value).
//
// The one object g_CmdLineOption is filled on the main thread before anything else reads it; the
// engine's threads only read it afterwards.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <vector>

class CCommandLineOption {
public:
    CCommandLineOption() = default;
    CCommandLineOption(const CCommandLineOption&) = delete;
    CCommandLineOption& operator=(const CCommandLineOption&) = delete;

    // Replaces what an earlier call parsed. An empty text gives one argument, the program's own
    // path (the shell's rule).
    void Parse(LPCWSTR szCmdLine);

    // The text as received.
    const CString& GetCmdLine() const { return m_strCmdLine; }
    const CString& GetArg(int i) const { return m_vecArgs[i]; }

    // 0 when equal.
    static int CompareOption(LPCWSTR szArg, LPCWSTR szOption, BOOL bNoCase);

    BOOL HasOption(LPCWSTR szOption, BOOL bNoCase) const;
    // Appends the option's values to vecValues. TRUE when they end at an argument beginning with
    // "-", else TRUE when the list is not empty (callers look at the list).
    BOOL GetOptionValues(LPCWSTR szOption, std::vector<CString>& vecValues, BOOL bNoCase) const;
    BOOL HasOptionValues(LPCWSTR szOption, BOOL bNoCase) const;
    // TRUE when an argument matches; the next argument, when there is one, is copied into
    // strValue. A match in the last place is logged as an assertion and leaves strValue as it was.
    BOOL GetOptionValue(LPCWSTR szOption, CString& strValue, BOOL bNoCase) const;
    // The first argument equal to the option becomes an empty text, so that later tests no longer
    // see it. TRUE when there was one.
    BOOL ConsumeOption(LPCWSTR szOption, BOOL bNoCase);

    int m_nArgNum = 0;

private:
    int Find(LPCWSTR szOption, BOOL bNoCase) const;

    std::vector<CString> m_vecArgs;
    CString m_strCmdLine;
};

// The command line of this process.
extern CCommandLineOption g_CmdLineOption;
