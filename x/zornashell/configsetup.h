// The first instance's configuration set-up, the autostart entry and the family account's values.
//
// The configuration folder holds the settings file velta.ini, the log (sub-folder "log") and the
// crash dumps (sub-folder "dump"). Folders created here admit the current user, the local system
// and the administrators only: nothing another user of the machine writes can end up in the
// program's settings, logs or dumps.
#pragma once

#include "commandlineoption.h"
#include "common/securedir.h"

#include <atlstr.h>

#include <windows.h>

// The value of "-d" made absolute, or GetConfigPath() when "-d" is absent, has no value or its
// value is another switch (a value beginning with "-" is refused and logged).
CString ChooseConfigFolder(const CCommandLineOption& cmdLine);

// The set-up of a first instance, before the application object exists: the folder (as
// ChooseConfigFolder), "ConfigPath" and "BinPath", the crash handler, the log, the settings file.
// Each step logs its own failure; none stops the others. The folder in use.
CString _InitConfig(const CCommandLineOption& cmdLine);

// "ConfigPath" = the folder; then "BinPath" = the running program's folder (not written when
// "ConfigPath" could not be).
HRESULT _RegisterSetting(LPCWSTR szConfigPath);
// The log writer: "VeltaShell", <folder>log\velta.log, the level "LogLevel" (10) and the
// retention "LogSaveDate" (30 days) of the section "Velta" of <folder>velta.ini.
void InitLog(LPCWSTR szConfigPath);

// The autostart value "velta" under HKEY_CURRENT_USER\...\Run: "\"<program>\" -AutoRun", written
// unless an equal value (compared without case) is there.
HRESULT SetAutoRun();
// Deletes that value; E_FAIL (logged) when the key cannot be opened or the value not deleted.
HRESULT RemoveAutoRun();

// The family account: the section "FamilialAffection" of velta.ini in the program's own folder,
// written by another component. Empty when the file or the value is missing.
CString GetFamilialUserName();
// "UserPsw" is stored in the text codec's form (ANSI code page); this is the decoded password.
// Never logged.
CString GetFamilialUserPsw();
CString GetFamilialShareboxUser();
// TRUE when the name, the password and the sharebox user are all there.
BOOL HasFamilialAffectionAccount();
// Where velta.ini of the family account is read (with a trailing backslash); null or empty: the
// program's own folder. Tests point it at a folder of their own.
void SetFamilyIniFolder(LPCWSTR szFolder);
