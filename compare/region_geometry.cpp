// Rectangles of a unit range.
//
// The boxes of the range are grouped by page (pages ascending). On each page
// they are sorted into rows (top rounded to tenths, then left edge), grouped
// into lines greedily, each box tried only against the line opened last, and
// boxes of one line that lie close together horizontally become one
// rectangle. Every finished rectangle gets a small margin and is rounded to
// thousandths.
//
// Invariants: every box of the range lands in exactly one rectangle; within a
// page the rectangles come line by line, left to right; sorts are stable, so
// boxes equal in both sort keys keep the order in which they were gathered
// and the output is reproducible.
//
// Cost: O(m log m) for m boxes. Heights are never compared when merging
// along a line: only the horizontal gap decides.

#include "compare/region_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "text/text_pieces.h"  // compare_doubles: NaN after every number

namespace {

// A box joins the open line when more than this share of its own height
// overlaps the line's vertical extent.
constexpr double line_overlap_share = 0.4;
// Points: boxes on one line whose horizontal gap is at most this become one
// rectangle.
constexpr double merge_gap_points = 25.0;
// Points added left and right, and above and below, of every rectangle.
constexpr double margin_x_points = 0.75;
constexpr double margin_y_points = 0.5;

double round_tenths(double v) { return std::round(v * 10.0) / 10.0; }

rect with_margin(const rect& r) {
    return rect{r.x0 - margin_x_points, r.y0 - margin_y_points, r.x1 + margin_x_points,
                r.y1 + margin_y_points};
}

}  // namespace

double round_thousandths(double v) { return std::round(v * 1000.0) / 1000.0; }

int compare_boxes_by_row(const rect& a, const rect& b) {
    const int by_row = compare_doubles(round_tenths(a.y0), round_tenths(b.y0));
    if (by_row != 0) return by_row;
    return compare_doubles(a.x0, b.x0);
}

std::vector<rect> merge_line_boxes(std::vector<rect>& boxes) {
    std::vector<rect> merged;
    if (boxes.empty()) return merged;

    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const rect& a, const rect& b) { return compare_boxes_by_row(a, b) < 0; });

    // Lines as [first, last) ranges of the sorted boxes: a box only ever joins
    // the line opened last, so every line is a contiguous run.
    std::vector<std::pair<size_t, size_t>> lines;
    lines.emplace_back(0, 1);
    double line_top = boxes[0].y0;
    double line_bottom = boxes[0].y1;
    for (size_t i = 1; i < boxes.size(); ++i) {
        const rect& b = boxes[i];
        const double height = b.y1 - b.y0;
        const double overlap = std::min(line_bottom, b.y1) - std::max(line_top, b.y0);
        if (height > 0 && overlap > line_overlap_share * height) {
            lines.back().second = i + 1;
            line_top = std::min(line_top, b.y0);
            line_bottom = std::max(line_bottom, b.y1);
        } else {
            lines.emplace_back(i, i + 1);
            line_top = b.y0;
            line_bottom = b.y1;
        }
    }

    for (const auto& [first, last] : lines) {
        std::stable_sort(boxes.begin() + static_cast<std::ptrdiff_t>(first),
                         boxes.begin() + static_cast<std::ptrdiff_t>(last),
                         [](const rect& a, const rect& b) { return compare_doubles(a.x0, b.x0) < 0; });
        rect running = boxes[first];
        for (size_t i = first + 1; i < last; ++i) {
            const rect& b = boxes[i];
            if (running.x1 + merge_gap_points >= b.x0) {
                running.x0 = std::min(running.x0, b.x0);
                running.y0 = std::min(running.y0, b.y0);
                running.x1 = std::max(running.x1, b.x1);
                running.y1 = std::max(running.y1, b.y1);
            } else {
                merged.push_back(with_margin(running));
                running = b;
            }
        }
        merged.push_back(with_margin(running));
    }
    return merged;
}

std::vector<region_box> collect_region_boxes(const std::vector<compare_unit>& units,
                                             int32_t start, int32_t end) {
    std::vector<region_box> result;
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t last = std::min<int64_t>(end, static_cast<int64_t>(units.size()));
    if (first >= last) return result;

    struct page_box {
        int32_t page;
        rect box;
    };
    std::vector<page_box> gathered;
    for (int64_t u = first; u < last; ++u) {
        const compare_unit& unit = units[static_cast<size_t>(u)];
        const int32_t count = std::clamp<int32_t>(unit.box_count, 0, 2);
        for (int32_t k = 0; k < count; ++k) gathered.push_back({unit.pages[k], unit.boxes[k]});
    }
    // Stable, so each page's boxes stay in gathered order.
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](const page_box& a, const page_box& b) { return a.page < b.page; });

    std::vector<rect> page_boxes;
    for (size_t i = 0; i < gathered.size();) {
        const int32_t page = gathered[i].page;
        page_boxes.clear();
        for (; i < gathered.size() && gathered[i].page == page; ++i) page_boxes.push_back(gathered[i].box);
        for (const rect& r : merge_line_boxes(page_boxes)) {
            result.push_back({page, round_thousandths(r.x0), round_thousandths(r.y0),
                              round_thousandths(r.x1), round_thousandths(r.y1)});
        }
    }
    return result;
}
