/*
 * Writes one line when a traced scope is entered and another, with the elapsed time, when it is
 * left. Both pass through Emit, which hands them to the shared log writer at trace level or, with
 * m_toLog 0, to the debugger.
 */
#include "errorcheck/tracestack.h"

#include "errorcheck/logfile.h"

#include <cstdarg>
#include <cwchar>

CTraceStack::CTraceStack(const char* file, int line, LPCWSTR name, const HRESULT* phr, LPCWSTR message,
                         BOOL toLog)
    : m_startTick(CLogFile::Instance().TickCount()), m_name(name ? name : L"(null)"), m_phr(phr),
      m_toLog(toLog), m_file(file), m_line(line)
{
    Emit(L"CTraceStack In, %s : %s", m_name.c_str(), message ? message : L"(null)");
}

CTraceStack::~CTraceStack()
{
    // Unsigned subtraction: right across the tick counter's wrap after 49.7 days.
    DWORD elapsed = CLogFile::Instance().TickCount() - m_startTick;
    int seconds = static_cast<int>(elapsed / 1000);
    int millis = static_cast<int>(elapsed % 1000);
    // The result is read through the pointer only here, so the variable must outlive this object.
    if (m_phr)
        Emit(L"CTraceStack Out,%s : hr = %x, UserTime: %d'.%d'", m_name.c_str(), *m_phr, seconds, millis);
    else
        Emit(L"CTraceStack Out,%s : UserTime: %d'.%d''", m_name.c_str(), seconds, millis);
}

void CTraceStack::Emit(LPCWSTR format, ...) const
{
    va_list args;
    va_start(args, format);
    if (m_toLog) {
        CLogFile::Instance().FormatV(LOG_LEVEL_TRACE, m_file, m_line, format, args);
    } else {
        wchar_t text[CLogFile::kMaxTextChars + 2];
        // A text that fills the count gets no terminator from _vsnwprintf, so the next line sets
        // one; the array's last element leaves room for the line break.
        _vsnwprintf(text, CLogFile::kMaxTextChars, format, args);
        text[CLogFile::kMaxTextChars] = L'\0';
        wcscat(text, L"\n");
        OutputDebugStringW(text);
    }
    va_end(args);
}
