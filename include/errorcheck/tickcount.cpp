#include "errorcheck/tickcount.h"

#include "errorcheck/logfile.h"

CTickCount::CTickCount(LPCWSTR name) : m_startTick(CLogFile::Instance().TickCount()), m_name(name ? name : L"(null)")
{
}

CTickCount::~CTickCount()
{
    DWORD elapsed = CLogFile::Instance().TickCount() - m_startTick;
    // The line names this file, not the caller's: the name tells which block was timed.
    LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"TickCount,%s :%d'.%d''", m_name.c_str(),
              static_cast<int>(elapsed / 1000), static_cast<int>(elapsed % 1000));
}
