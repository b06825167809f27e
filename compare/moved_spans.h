// Moved text: a deleted passage that reappears, unit for unit, as an
// inserted passage elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "compare/change_spans.h"
#include "text/compare_units.h"

// Pairs every unflagged pure deletion, in ascending order, with the unflagged
// pure insertion of lowest index whose unit keys equal its own, in order, and
// sets both flags. moved holds one flag per span (1 = moved) and is only ever
// set, never cleared; nothing else changes.
void mark_moved_spans(const std::vector<compare_unit>& old_units,
                      const std::vector<compare_unit>& new_units,
                      const std::vector<change_span>& spans, std::vector<uint8_t>& moved);
