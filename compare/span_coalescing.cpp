// Coalescing of neighbouring change spans.
//
// One pass in ascending order keeps an open chain: the span that absorbs the
// spans after it. A span joins the chain when the matched units between them
// are few (at most six), the two are not both small, and on each side every
// matched unit in between stands on a text line with some unit of the chain
// or of the joining span. Otherwise the span opens a new chain; a moved span
// closes it.
//
// The line test asks, for a box B, whether any neighbour box Q stands on the
// same page with a vertical overlap above half the smaller height. Rescanning
// the whole chain for every merge would be quadratic on long chains, so the
// chain's boxes live in an index per page sorted by top edge: a box Q that
// overlaps B has its top below B's bottom and above B's top minus the
// tallest box of the page, so only that window is read. The index grows with
// the chain, each unit added once; the joining span, tested once, is read
// directly. The window is only a pruning: every candidate goes through the
// exact test, so results are those of the plain scan.
//
// Cost: O(n log n) for n units in the usual case. A page with a box far
// taller than its text widens the window for that page only.

#include "compare/span_coalescing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

// Matched units between a chain and the next span that can still be absorbed.
constexpr int32_t max_merge_gap_units = 6;
// A chain and a span can merge only if one of them has at least this many
// units on its larger side.
constexpr int32_t min_larger_side_units = 4;
// Two boxes share a line when their vertical overlap exceeds this share of
// the smaller of the two heights.
constexpr double shared_line_share = 0.5;

bool boxes_share_line(const rect& b, double q_y0, double q_y1) {
    const double hb = b.y1 - b.y0;
    const double hq = q_y1 - q_y0;
    if (!(hb > 0) || !(hq > 0)) return false;
    const double overlap = std::min(b.y1, q_y1) - std::max(b.y0, q_y0);
    return overlap > shared_line_share * std::min(hb, hq);
}

int32_t box_count_of(const compare_unit& u) { return std::clamp<int32_t>(u.box_count, 0, 2); }

// Boxes of a set of units, per page, sorted by top edge. Boxes without
// positive height can never share a line and are left out.
class line_box_index {
  public:
    void clear() { pages_.clear(); }

    void add(const compare_unit& u) {
        for (int32_t k = 0; k < box_count_of(u); ++k) {
            const rect& b = u.boxes[k];
            const double h = b.y1 - b.y0;
            if (!(h > 0)) continue;
            page_boxes& p = pages_[u.pages[k]];
            const auto at = std::upper_bound(p.spans.begin(), p.spans.end(), b.y0,
                                             [](double y, const vspan& s) { return y < s.y0; });
            p.spans.insert(at, vspan{b.y0, b.y1});
            p.max_height = std::max(p.max_height, h);
        }
    }

    // Whether some indexed box on that page shares a line with b.
    bool shares_line(int32_t page, const rect& b) const {
        const auto found = pages_.find(page);
        if (found == pages_.end()) return false;
        const page_boxes& p = found->second;
        // A sharing box overlaps b, so its top lies above b's bottom and no
        // further above b's top than its own height. The extra slack only
        // widens the window against rounding.
        const double lowest_top = b.y0 - 2 * p.max_height - std::abs(b.y0) * 1e-9;
        auto it = std::lower_bound(p.spans.begin(), p.spans.end(), b.y1,
                                   [](const vspan& s, double y) { return s.y0 < y; });
        while (it != p.spans.begin()) {
            --it;
            if (it->y0 < lowest_top) break;
            if (boxes_share_line(b, it->y0, it->y1)) return true;
        }
        return false;
    }

  private:
    struct vspan {
        double y0, y1;
    };
    struct page_boxes {
        std::vector<vspan> spans;  // ascending y0
        double max_height = 0;
    };
    std::unordered_map<int32_t, page_boxes> pages_;
};

bool shares_line_with_range(const std::vector<compare_unit>& units, int32_t start, int32_t end,
                            int32_t page, const rect& b) {
    for (int32_t u = start; u < end; ++u) {
        const compare_unit& q = units[static_cast<size_t>(u)];
        for (int32_t k = 0; k < box_count_of(q); ++k) {
            if (q.pages[k] == page && boxes_share_line(b, q.boxes[k].y0, q.boxes[k].y1)) return true;
        }
    }
    return false;
}

// Whether every unit of [start, end) has a box on a line of the indexed boxes
// or of the units [extra_start, extra_end).
bool tested_units_share_lines(const std::vector<compare_unit>& units, int32_t start, int32_t end,
                              const line_box_index& index, int32_t extra_start, int32_t extra_end) {
    for (int32_t t = start; t < end; ++t) {
        const compare_unit& u = units[static_cast<size_t>(t)];
        bool on_line = false;
        for (int32_t k = 0; k < box_count_of(u) && !on_line; ++k) {
            on_line = index.shares_line(u.pages[k], u.boxes[k]) ||
                      shares_line_with_range(units, extra_start, extra_end, u.pages[k], u.boxes[k]);
        }
        if (!on_line) return false;
    }
    return true;
}

int32_t clamp_to(int32_t v, size_t size) {
    return std::clamp<int64_t>(v, 0, static_cast<int64_t>(size));
}

// The line index of the open chain on one side, filled lazily: it covers the
// chain's units [start, covered_end) and catches up when the chain has grown.
struct chain_lines {
    line_box_index index;
    size_t owner = std::numeric_limits<size_t>::max();
    int32_t covered_end = 0;

    const line_box_index& cover(const std::vector<compare_unit>& units, size_t chain, int32_t start,
                                int32_t end) {
        if (owner != chain) {
            index.clear();
            owner = chain;
            covered_end = start;
        }
        for (; covered_end < end; ++covered_end) index.add(units[static_cast<size_t>(covered_end)]);
        return index;
    }
};

int32_t larger_side(const change_span& s) {
    return std::max(s.old_end - s.old_start, s.new_end - s.new_start);
}

}  // namespace

bool spans_share_lines(const std::vector<compare_unit>& units, int32_t start, int32_t end,
                       int32_t a_start, int32_t a_end, int32_t b_start, int32_t b_end) {
    start = clamp_to(start, units.size());
    end = clamp_to(end, units.size());
    if (start >= end) return true;
    line_box_index index;
    for (int32_t u = clamp_to(a_start, units.size()); u < clamp_to(a_end, units.size()); ++u)
        index.add(units[static_cast<size_t>(u)]);
    for (int32_t u = clamp_to(b_start, units.size()); u < clamp_to(b_end, units.size()); ++u)
        index.add(units[static_cast<size_t>(u)]);
    return tested_units_share_lines(units, start, end, index, 0, 0);
}

void coalesce_spans(const std::vector<compare_unit>& old_units,
                    const std::vector<compare_unit>& new_units, std::vector<change_span>& spans,
                    const std::vector<uint8_t>& moved) {
    constexpr size_t no_chain = std::numeric_limits<size_t>::max();
    size_t c = no_chain;
    chain_lines old_lines;
    chain_lines new_lines;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (moved[i] != 0) {
            c = no_chain;
            continue;
        }
        if (c == no_chain) {
            c = i;
            continue;
        }
        change_span& chain = spans[c];
        change_span& s = spans[i];
        const int32_t gap = s.old_start - chain.old_end;
        const bool apart =
            gap > max_merge_gap_units ||
            (larger_side(chain) < min_larger_side_units && larger_side(s) < min_larger_side_units) ||
            !tested_units_share_lines(
                old_units, chain.old_end, s.old_start,
                old_lines.cover(old_units, c, chain.old_start, chain.old_end), s.old_start, s.old_end) ||
            !tested_units_share_lines(
                new_units, chain.new_end, s.new_start,
                new_lines.cover(new_units, c, chain.new_start, chain.new_end), s.new_start, s.new_end);
        if (apart) {
            c = i;
            continue;
        }
        chain.old_end = s.old_end;
        chain.new_end = s.new_end;
        s.old_start = s.old_end;
        s.new_start = s.new_end;
    }
}
