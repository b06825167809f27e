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

// Two half-open ranges still to be decomposed, one in each sequence.
struct range_pair {
    int32_t old_lo;
    int32_t old_hi;
    int32_t new_lo;
    int32_t new_hi;
};

// How the search for the longest run picks its method. Results never depend
// on it; tests use it to drive each method on its own.
struct alignment_tuning {
    // A range pair is searched row by row when the row search would visit at
    // most this many index entries per unit of the pair (old plus new);
    // larger ones are searched by window fingerprints. 0 sends every range
    // pair with a key in common to the fingerprint search.
    int64_t row_search_entries_per_unit = 4;
    // Base of the window fingerprints (below 2^61 - 1). Base 1 makes every
    // two windows with the same keys in any order collide, which tests use to
    // show that a collision never changes a result.
    uint64_t fingerprint_base = 0x16A09E667F3BCC9ULL;
};

// The matching blocks of the two sequences, sorted by new_start then
// old_start (equivalently by old_start). Empty when nothing matches.
std::vector<match_block> find_matching_blocks(const std::vector<compare_unit>& old_units,
                                              const std::vector<compare_unit>& new_units);
std::vector<match_block> find_matching_blocks(const std::vector<compare_unit>& old_units,
                                              const std::vector<compare_unit>& new_units,
                                              const alignment_tuning& tuning);

// The longest run of equal keys lying wholly inside the range pair; of runs
// equally long the one with the smallest old_start, then new_start. Length 0
// (at old_lo, new_lo) when the ranges share no key. Each range must lie
// within its sequence (0 <= lo <= hi <= length).
match_block find_longest_match(const std::vector<compare_unit>& old_units,
                               const std::vector<compare_unit>& new_units, const range_pair& range,
                               const alignment_tuning& tuning = {});

// Three-way orders of blocks: by new_start then old_start, and by old_start
// then new_start.
int compare_blocks_by_new(const match_block& a, const match_block& b);
int compare_blocks_by_old(const match_block& a, const match_block& b);
