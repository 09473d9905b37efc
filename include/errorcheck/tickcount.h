// Scoped timer: logs how long a block took, under a name, when the block ends.
#pragma once

#include <windows.h>

#include <string>

class CTickCount {
public:
    explicit CTickCount(LPCWSTR name);
    ~CTickCount();
    CTickCount(const CTickCount&) = delete;
    CTickCount& operator=(const CTickCount&) = delete;

private:
    DWORD m_startTick;
    std::wstring m_name;
};
