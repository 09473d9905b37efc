// The program's settings file "velta.ini" in the configuration folder.
//
// The path is set once at start-up (before other threads exist); the readers may then be called
// from any thread.
#pragma once

#include <atlstr.h>

#include <windows.h>

class CConfig {
public:
    static constexpr DWORD kDefaultMaxLength = 260;  // characters the program reads of a value

    // Created on first use, destroyed at process exit.
    static CConfig& Instance();

    // The settings file becomes the folder joined with "velta.ini"; always S_OK.
    HRESULT SetRootPath(LPCWSTR szRootPath);
    CString GetIniPath() const { return m_strIniPath; }

    // The value, read with a buffer of nMaxLength characters, or the default when the key is
    // absent (also before any folder was set).
    CString GetString(LPCWSTR szSection, LPCWSTR szKey, LPCWSTR szDefault, DWORD nMaxLength);
    // The default for a missing or empty value, else its leading decimal number ("12abc" gives
    // 12, "abc" gives 0).
    int GetInt(LPCWSTR szSection, LPCWSTR szKey, int nDefault);
    // Writes the value's decimal text; E_FAIL when the file could not be written.
    HRESULT SetInt(LPCWSTR szSection, LPCWSTR szKey, int nValue);

private:
    CConfig() = default;
    CString m_strIniPath;
};
