// Functions of Windows versions newer than the oldest one the program runs on (Windows XP SP3).
//
// The program is compiled for XP, so the headers refuse a direct call of a newer function; where
// one is worth having, it is looked up at run time in a system module that every process has
// loaded already (never loaded by name), and the caller keeps a path for systems that lack it:
//
//     auto pfnQuery = GetSystemFunction<PFN_QueryFullProcessImageNameW>(L"kernel32.dll",
//                                                                       "QueryFullProcessImageNameW");
//     if (pfnQuery) ... else ...  // XP
#pragma once

#include <windows.h>

template <typename TFunc>
TFunc GetSystemFunction(LPCWSTR szLoadedModule, const char* szName)
{
    HMODULE hModule = ::GetModuleHandleW(szLoadedModule);
    return hModule ? reinterpret_cast<TFunc>(reinterpret_cast<void*>(::GetProcAddress(hModule, szName))) : nullptr;
}
