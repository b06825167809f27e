// Merging neighbouring change spans whose matched text in between stands on
// the same lines as they do.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/change_spans.h"
#include "text/compare_units.h"

// True when every unit of [start, end) has a box that shares a text line
// (same page, vertical overlap above half the smaller height) with some box
// of a unit in [a_start, a_end) or [b_start, b_end). An empty tested range
// gives true. Ranges are clamped to the units.
bool spans_share_lines(const std::vector<compare_unit>& units, int32_t start, int32_t end,
                       int32_t a_start, int32_t a_end, int32_t b_start, int32_t b_end);

// One pass over the spans in ascending order: an open chain absorbs the next
// span when the matched units between them are few and stand on the lines of
// both, on both sides. Absorbed spans are emptied in place; flagged (moved)
// spans break the chain and are left alone. moved has one entry per span.
void coalesce_spans(const std::vector<compare_unit>& old_units,
                    const std::vector<compare_unit>& new_units, std::vector<change_span>& spans,
                    const std::vector<uint8_t>& moved);
