// The rectangles reported for a range of units: boxes merged per line and
// page, padded and rounded to thousandths.
#pragma once

#include <cstdint>
#include <vector>

#include "text/compare_units.h"
#include "text/geometry.h"

struct region_box {
    int32_t page;
    double x0, y0, x1, y1;
};

// The rectangles of units [start, end), pages ascending. Empty for an empty
// range.
std::vector<region_box> collect_region_boxes(const std::vector<compare_unit>& units,
                                             int32_t start, int32_t end);

// Merges rectangles of one page into padded line rectangles (not yet
// rounded). Sorts boxes in place.
std::vector<rect> merge_line_boxes(std::vector<rect>& boxes);

// Row order: y0 rounded to tenths, then x0. <0, 0 or >0.
int compare_boxes_by_row(const rect& a, const rect& b);

// round(v * 1000) / 1000 with halves away from zero.
double round_thousandths(double v);
