// The regions of two unit sequences: their change spans turned into regions.
// Kept apart from the span handling so that the latter can be exercised on
// hand-made span lists.

#include "compare/change_regions.h"

std::vector<change_region> build_change_regions(const std::vector<compare_unit>& old_units,
                                                const std::vector<compare_unit>& new_units) {
    return build_regions_from_spans(old_units, new_units, compute_change_spans(old_units, new_units));
}
