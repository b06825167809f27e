// Lines from boxes: the rule both layout phases use to rebuild text lines
// from positioned words or pieces.
//
// Items arrive in ascending (y0, x0) order. Each item is tried against the
// most recently opened line only: it joins when it has a positive height,
// neither it nor the line is taller than the height limit, and it overlaps
// the line vertically by more than 0.4 of its own height; otherwise it opens
// a new line. Since items come in ascending y0 and a line's top edge is its
// first member's y0, the lines come out already in ascending order of their
// top edges. There is no notion of columns: two columns at the same height
// share a line. Cost: O(n) plus one selection for the median height.
#include <algorithm>

#include "text/text_pieces.h"

namespace {

// Fewer items than this give too poor a median to limit anything.
constexpr size_t min_items_for_height_limit = 8;
// An item or line taller than this many median heights (a large initial, a
// rotated word) never joins; it keeps a line of its own.
constexpr double height_limit_medians = 3.0;
// Stands for "no limit".
constexpr double no_height_limit = 1e30;
// A joining item must overlap the line vertically by more than this share of
// its own height.
constexpr double min_join_overlap = 0.4;

}  // namespace

double line_height_limit(std::span<const rect> items, std::vector<double>& heights)
{
    if (items.size() < min_items_for_height_limit)
        return no_height_limit;
    heights.clear();
    for (const rect& r : items)
        heights.push_back(std::max(r.y1 - r.y0, 0.0));
    const size_t m = heights.size();
    auto upper = heights.begin() + static_cast<std::ptrdiff_t>(m / 2);
    std::nth_element(heights.begin(), upper, heights.end(), double_less);
    double median = *upper;
    if (m % 2 == 0) {
        // The lower middle value is the largest of the lower half.
        double lower = *std::max_element(heights.begin(), upper, double_less);
        median = (lower + median) / 2;
    }
    return median > 0 ? height_limit_medians * median : no_height_limit;
}

void group_into_lines(std::span<const rect> items, line_groups& out)
{
    out.members.clear();
    out.line_start.clear();
    if (items.empty())
        return;
    const double limit = line_height_limit(items, out.heights);

    double top = 0, bottom = 0;  // edges of the most recently opened line
    for (size_t i = 0; i < items.size(); ++i) {
        const rect& item = items[i];
        const double h = item.y1 - item.y0;
        bool joins = false;
        if (i > 0) {
            const double overlap = std::min(bottom, item.y1) - std::max(top, item.y0);
            joins = h > 0 && h <= limit && bottom - top <= limit && overlap > min_join_overlap * h;
        }
        if (joins) {
            top = std::min(top, item.y0);
            bottom = std::max(bottom, item.y1);
        } else {
            out.line_start.push_back(static_cast<int32_t>(out.members.size()));
            top = item.y0;
            bottom = item.y1;
        }
        out.members.push_back(static_cast<int32_t>(i));
    }
    out.line_start.push_back(static_cast<int32_t>(out.members.size()));
}

std::vector<std::vector<int32_t>> group_into_lines(std::span<const rect> items)
{
    line_groups groups;
    group_into_lines(items, groups);
    std::vector<std::vector<int32_t>> lines(groups.line_count());
    for (size_t i = 0; i < lines.size(); ++i) {
        auto members = groups.line(i);
        lines[i].assign(members.begin(), members.end());
    }
    return lines;
}
