// CTimeSpan: a signed length of time in whole seconds, shown as days, hours, minutes and seconds.
// CTime: a moment as whole seconds since 1970-01-01 00:00 UTC (a 64-bit time_t).
#pragma once

#include "atldef.h"
#include "atlstr.h"

#include <time.h>

namespace ATL {

class CTimeSpan {
public:
    CTimeSpan() noexcept : m_timeSpan(0) {}
    CTimeSpan(LONGLONG seconds) noexcept : m_timeSpan(seconds) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
        : m_timeSpan(((static_cast<LONGLONG>(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs)
    {
    }

    // Whole days; the hours, minutes and seconds that remain below the next larger unit. Each
    // part carries the span's sign.
    LONGLONG GetDays() const noexcept { return m_timeSpan / (24 * 3600); }
    LONG GetHours() const noexcept { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONG GetMinutes() const noexcept { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONG GetSeconds() const noexcept { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    LONGLONG GetTotalHours() const noexcept { return m_timeSpan / 3600; }
    LONGLONG GetTotalMinutes() const noexcept { return m_timeSpan / 60; }
    LONGLONG GetTotalSeconds() const noexcept { return m_timeSpan; }
    LONGLONG GetTimeSpan() const noexcept { return m_timeSpan; }

    // The span as text by a format in which %D stands for the days, %H, %M and %S for the hours,
    // minutes and seconds (two digits each: "%H:%M:%S" gives "00:01:40" for 100 seconds) and %% for
    // a percent sign; everything else is copied, an unknown code included. Writes at most
    // cchBuffer - 1 characters and a terminating zero (nothing when cchBuffer is 0, so pszBuffer may
    // then be NULL) and returns the length of the whole text: a result of cchBuffer or more means
    // that the text was cut.
    int Format(LPWSTR pszBuffer, int cchBuffer, LPCWSTR pszFormat) const;
    // The same text as a string.
    CString Format(LPCWSTR pszFormat) const;

private:
    LONGLONG m_timeSpan;
};

class CTime {
public:
    CTime() noexcept : m_time(0) {}
    CTime(__time64_t time) noexcept : m_time(time) {}

    __time64_t GetTime() const noexcept { return m_time; }
    bool operator==(CTime other) const noexcept { return m_time == other.m_time; }
    bool operator!=(CTime other) const noexcept { return m_time != other.m_time; }
    bool operator<(CTime other) const noexcept { return m_time < other.m_time; }
    CTimeSpan operator-(CTime other) const noexcept { return CTimeSpan(m_time - other.m_time); }

private:
    __time64_t m_time;
};

} // namespace ATL
