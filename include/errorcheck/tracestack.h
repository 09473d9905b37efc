// Scope tracer: logs the entry to an operation and, when the scope ends (also through a check's
// jump to the exit label or an exception), its result and how long it took.
#pragma once

#include <windows.h>

#include <string>

class CTraceStack {
public:
    // phr points to the operation's result variable, or is null; message may be null. With toLog
    // 0 the lines go to the debugger output instead of the log.
    CTraceStack(const char* file, int line, LPCWSTR name, const HRESULT* phr, LPCWSTR message, BOOL toLog);
    ~CTraceStack();
    CTraceStack(const CTraceStack&) = delete;
    CTraceStack& operator=(const CTraceStack&) = delete;

private:
    void Emit(LPCWSTR format, ...) const;

    DWORD m_startTick;
    std::wstring m_name;
    const HRESULT* m_phr;
    BOOL m_toLog;
    const char* m_file;
    int m_line;
};
