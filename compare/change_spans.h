// The unmatched stretches between matching blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "text/compare_units.h"

// OLD units [old_start, old_end) stand where NEW units [new_start, new_end)
// stand; never empty on both sides when made.
struct change_span {
    int32_t old_start;
    int32_t old_end;
    int32_t new_start;
    int32_t new_end;
};

// The spans in ascending order on both sides; empty when the keys agree.
std::vector<change_span> compute_change_spans(const std::vector<compare_unit>& old_units,
                                              const std::vector<compare_unit>& new_units);
