// Change spans: the complement of the matching blocks.
//
// The blocks are sorted by OLD start and a chain is kept greedily (a block
// that starts before the ends of the last kept one, in either sequence, is
// dropped); the stretches before, between and after the kept blocks become
// the spans. Blocks from the alignment already form a chain, so the greedy
// pass only guards against blocks that cross. Linear after the sort.
#include "compare/change_spans.h"

#include <algorithm>

#include "compare/alignment.h"

std::vector<change_span> compute_change_spans(const std::vector<compare_unit>& old_units,
                                              const std::vector<compare_unit>& new_units)
{
    std::vector<match_block> blocks = find_matching_blocks(old_units, new_units);
    std::sort(blocks.begin(), blocks.end(),
              [](const match_block& a, const match_block& b) { return compare_blocks_by_old(a, b) < 0; });

    std::vector<match_block> chain;
    chain.reserve(blocks.size());
    int32_t old_end = 0;
    int32_t new_end = 0;
    for (const match_block& b : blocks) {
        if (b.old_start >= old_end && b.new_start >= new_end) {
            chain.push_back(b);
            old_end = b.old_start + b.length;
            new_end = b.new_start + b.length;
        }
    }

    std::vector<change_span> spans;
    int32_t old_pos = 0;
    int32_t new_pos = 0;
    for (const match_block& b : chain) {
        if (b.old_start > old_pos || b.new_start > new_pos)
            spans.push_back(change_span{old_pos, b.old_start, new_pos, b.new_start});
        old_pos = b.old_start + b.length;
        new_pos = b.new_start + b.length;
    }
    const int32_t old_n = static_cast<int32_t>(old_units.size());
    const int32_t new_n = static_cast<int32_t>(new_units.size());
    if (old_pos < old_n || new_pos < new_n)
        spans.push_back(change_span{old_pos, old_n, new_pos, new_n});
    return spans;
}
