// The program's log lines as the gateway's tests compare them: the level letter, a blank, the
// text.
#pragma once

#include "logtestsupport.h"

#include <string>
#include <vector>

enum class TraceLines {
    Keep,          // every line
    DropTracer,    // without the scope tracer's entry and exit lines
    DropAll,       // without any line of the trace level
};

inline std::vector<std::string> LogLines(const logtest::CapturedLog& log, size_t first = 0,
                                         TraceLines traces = TraceLines::DropAll)
{
    std::vector<std::string> lines;
    std::vector<logtest::LogLine> all = log.Lines();
    for (size_t i = first; i < all.size(); ++i) {
        if (traces == TraceLines::DropAll && all[i].letter == "T")
            continue;
        if (traces == TraceLines::DropTracer && all[i].text.compare(0, 11, "CTraceStack") == 0)
            continue;
        lines.push_back(all[i].letter + " " + all[i].text);
    }
    return lines;
}
