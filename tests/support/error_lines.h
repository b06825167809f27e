// Reading what a stage wrote to stderr.
#pragma once

#include <cstddef>
#include <string>

// Number of lines of err that start with "ERROR ": the system's own
// messages, as opposed to the diagnostics MuPDF prints beside them.
inline int count_error_lines(const std::string& err)
{
    int count = 0;
    for (std::size_t at = 0; at < err.size();) {
        if (err.compare(at, 6, "ERROR ") == 0) ++count;
        const std::size_t nl = err.find('\n', at);
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return count;
}
