// Change regions: moved text dropped, neighbouring spans merged, small
// changes dropped, each survivor with kind, rectangles and labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compare/change_spans.h"
#include "compare/region_geometry.h"
#include "text/compare_units.h"

enum region_kind : int32_t {
    region_change = 0,
    region_insert = 1,
    region_delete = 2,
};

struct change_region {
    int32_t id;    // 1, 2, 3... in order
    int32_t kind;  // region_kind
    std::vector<region_box> old_boxes;  // empty for an insert
    std::vector<region_box> new_boxes;  // empty for a delete
    std::string old_label;              // empty for an insert
    std::string new_label;              // empty for a delete
};

// The regions of the two sequences in id order; caller owns them.
std::vector<change_region> build_change_regions(const std::vector<compare_unit>& old_units,
                                                const std::vector<compare_unit>& new_units);

// The regions made from a span list in ascending order (as compute_change_spans
// returns it): moved pairs dropped, neighbours coalesced, small spans dropped.
// build_change_regions is compute_change_spans followed by this.
std::vector<change_region> build_regions_from_spans(const std::vector<compare_unit>& old_units,
                                                    const std::vector<compare_unit>& new_units,
                                                    std::vector<change_span> spans);
