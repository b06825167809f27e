// Longest-common-run alignment of two unit sequences by their keys.
#pragma once

#include <cstdint>
#include <vector>

#include "text/compare_units.h"

// One run of equal keys: OLD[old_start + t] == NEW[new_start + t] for
// t in [0, length).
struct match_block {
    int32_t old_start;
    int32_t new_start;
    int32_t length;
};

// The matching blocks of the two sequences, sorted by new_start then
// old_start (equivalently by old_start). Empty when nothing matches.
std::vector<match_block> find_matching_blocks(const std::vector<compare_unit>& old_units,
                                              const std::vector<compare_unit>& new_units);
