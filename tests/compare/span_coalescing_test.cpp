/*
 * Checks spans_share_lines and coalesce_spans in two ways: against hand-made cases, and on random
 * input against plain_share_lines and plain_coalesce, simple loops written straight from the
 * rules. A span merges into the chain before it when the unchanged gap between them is at most 6
 * units, at least one side has 4 or more units, and every gap unit shares a line with a unit of
 * either span in both the old and the new units. A moved span breaks the chain. Random units come
 * from a coarse generator with clashing boxes and from one laid out like text flowing over pages.
 */
#include "compare/span_coalescing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/compare/region_test_units.h"

// Field-by-field equality so the framework can compare span lists.
static bool operator==(const change_span& a, const change_span& b) {
    return a.old_start == b.old_start && a.old_end == b.old_end && a.new_start == b.new_start &&
           a.new_end == b.new_end;
}

// Prints a span as (old_start,old_end,new_start,new_end) in failure messages.
static std::ostream& operator<<(std::ostream& os, const change_span& s) {
    return os << "(" << s.old_start << "," << s.old_end << "," << s.new_start << "," << s.new_end << ")";
}

namespace {

using unit_boxes = std::vector<placed_box>;

// The tested units are the gap; the units before and after stand for the two spans around it. Two
// boxes share a line when both have positive height, are on the same page and overlap vertically
// by more than half the smaller height. {0, 5, 10, 15} against {0, 0, 10, 10} overlaps by 5,
// exactly half of 10, so it does not count.
TEST(SpansShareLines, BoxesOnOneLine) {
    const unit_boxes line = {{0, {0, 0, 10, 10}}};
    struct Case {
        const char* name;
        std::vector<unit_boxes> before, tested, after;
        bool expected;
    } cases[] = {
        {"empty tested range", {line}, {}, {}, true},
        {"same line as the span before", {line}, {line}, {}, true},
        {"same line as the span after", {}, {line}, {line}, true},
        {"no neighbours", {}, {line}, {}, false},
        {"other page", {{{1, {0, 0, 10, 10}}}}, {line}, {}, false},
        {"tested unit without box", {line}, {{}}, {}, false},
        {"neighbour without box", {{}}, {line}, {}, false},
        {"overlap exactly half", {{{0, {0, 5, 10, 15}}}}, {line}, {}, false},
        {"overlap above half", {{{0, {0, 4.9, 10, 14.9}}}}, {line}, {}, true},
        {"tall neighbour around a small box", {{{0, {0, -100, 10, 100}}}}, {line}, {}, true},
        {"small neighbour inside a tall box", {line}, {{{0, {0, -100, 10, 100}}}}, {}, true},
        {"tested box of height 0", {line}, {{{0, {0, 5, 10, 5}}}}, {}, false},
        {"neighbour box of height 0", {{{0, {0, 5, 10, 5}}}}, {line}, {}, false},
        {"second box of a tested unit", {line}, {{{0, {0, 50, 10, 60}}, {0, {0, 1, 10, 9}}}}, {}, true},
        {"second box of a neighbour", {{{0, {0, 50, 10, 60}}, {0, {0, 1, 10, 9}}}}, {line}, {}, true},
        {"every tested unit must share", {line}, {line, {{0, {0, 30, 10, 40}}}}, {line}, false},
        {"x plays no part", {{{0, {900, 0, 950, 10}}}}, {line}, {}, true},
    };
    for (const Case& c : cases) {
        std::vector<compare_unit> units;
        for (const auto* part : {&c.before, &c.tested, &c.after})
            for (const unit_boxes& b : *part) units.push_back(make_unit("k", "t", b));
        // Tested units lie in [t0, t1); the spans before and after them are [0, t0) and [t1, n).
        const int32_t t0 = static_cast<int32_t>(c.before.size());
        const int32_t t1 = t0 + static_cast<int32_t>(c.tested.size());
        const int32_t n = static_cast<int32_t>(units.size());
        EXPECT_EQ(spans_share_lines(units, t0, t1, 0, t0, t1, n), c.expected) << c.name;
    }
}

TEST(CoalesceSpans, MergesCloseSpansOnSharedLines) {
    // Twenty units, so every span in the cases has its units on both sides.
    const std::string words = "u0 u1 u2 u3 u4 u5 u6 u7 u8 u9 u10 u11 u12 u13 u14 u15 u16 u17 u18 u19";
    struct Case {
        const char* name;
        int old_per_line, new_per_line;
        std::vector<change_span> spans;
        // Each case has one moved flag per span, in the same order.
        std::vector<uint8_t> moved;
        std::vector<change_span> expected;
    } cases[] = {
        {"gap of 6 merges", 100, 100, {{0, 4, 0, 4}, {10, 12, 10, 12}}, {0, 0},
         {{0, 12, 0, 12}, {12, 12, 12, 12}}},
        {"gap of 7 does not", 100, 100, {{0, 4, 0, 4}, {11, 13, 11, 13}}, {0, 0},
         {{0, 4, 0, 4}, {11, 13, 11, 13}}},
        {"larger sides 3 and 3", 100, 100, {{0, 3, 0, 3}, {5, 8, 5, 8}}, {0, 0},
         {{0, 3, 0, 3}, {5, 8, 5, 8}}},
        {"larger sides 3 and 4", 100, 100, {{0, 3, 0, 3}, {5, 9, 5, 9}}, {0, 0},
         {{0, 9, 0, 9}, {9, 9, 9, 9}}},
        {"larger side on OLD only", 100, 100, {{0, 4, 0, 1}, {6, 7, 3, 4}}, {0, 0},
         {{0, 7, 0, 4}, {7, 7, 4, 4}}},
        {"the example: units 3 to 11", 100, 100, {{3, 5, 3, 5}, {8, 12, 8, 12}}, {0, 0},
         {{3, 12, 3, 12}, {12, 12, 12, 12}}},
        {"a grown chain absorbs a single unit", 100, 100,
         {{0, 2, 0, 2}, {4, 8, 4, 8}, {10, 11, 10, 11}}, {0, 0, 0},
         {{0, 11, 0, 11}, {8, 8, 8, 8}, {11, 11, 11, 11}}},
        {"two pure insertions", 100, 100, {{2, 2, 2, 6}, {4, 4, 8, 12}}, {0, 0},
         {{2, 2, 2, 6}, {4, 4, 8, 12}}},
        {"two pure deletions", 100, 100, {{2, 6, 2, 2}, {8, 12, 4, 4}}, {0, 0},
         {{2, 6, 2, 2}, {8, 12, 4, 4}}},
        {"deletion then insertion", 100, 100, {{2, 6, 2, 2}, {8, 8, 4, 8}}, {0, 0},
         {{2, 8, 2, 8}, {8, 8, 8, 8}}},
        {"gap on a line of its own in OLD", 3, 100, {{0, 3, 0, 3}, {6, 10, 6, 10}}, {0, 0},
         {{0, 3, 0, 3}, {6, 10, 6, 10}}},
        {"gap on a line of its own in NEW", 100, 3, {{0, 3, 0, 3}, {6, 10, 6, 10}}, {0, 0},
         {{0, 3, 0, 3}, {6, 10, 6, 10}}},
        {"chain through a span that is not moved", 100, 100,
         {{0, 4, 0, 4}, {6, 8, 6, 6}, {10, 14, 8, 12}}, {0, 0, 0},
         {{0, 14, 0, 12}, {8, 8, 6, 6}, {14, 14, 12, 12}}},
        {"a moved span keeps its neighbours apart", 100, 100,
         {{0, 4, 0, 4}, {6, 8, 6, 6}, {10, 14, 8, 12}}, {0, 1, 0},
         {{0, 4, 0, 4}, {6, 8, 6, 6}, {10, 14, 8, 12}}},
    };
    for (const Case& c : cases) {
        // Spans here are {old_start, old_end, new_start, new_end}. In "gap of 6 merges", 10 - 4 =
        // 6, so {0, 4} takes {10, 12} and becomes {0, 12}. The absorbed span is left empty at its
        // end, (12,12,12,12), so the list keeps its length. With 3 words to a line, gap units 3 to
        // 5 sit on a line of their own, share it with neither span, and keep the spans apart.
        std::vector<change_span> spans = c.spans;
        coalesce_spans(flowing_units(words, c.old_per_line), flowing_units(words, c.new_per_line), spans,
                       c.moved);
        EXPECT_EQ(spans, c.expected) << c.name;
    }
}

// ---- Plain versions, read straight from the rules, for the random check ----

bool plain_share_lines(const std::vector<compare_unit>& units, int32_t start, int32_t end,
                       int32_t a_start, int32_t a_end, int32_t b_start, int32_t b_end) {
    // Every unit of the tested range needs one box that shares a line with some box of a unit in
    // either neighbour range. An empty range passes.
    for (int32_t t = start; t < end; ++t) {
        bool found = false;
        for (int32_t k = 0; k < units[t].box_count && !found; ++k) {
            const rect& b = units[t].boxes[k];
            const double hb = b.y1 - b.y0;
            // A box of zero or negative height never shares a line.
            if (!(hb > 0)) continue;
            for (int32_t n = 0; n < static_cast<int32_t>(units.size()) && !found; ++n) {
                // Only units inside one of the two neighbour ranges count; the ranges may overlap
                // each other or the tested range.
                if (!((n >= a_start && n < a_end) || (n >= b_start && n < b_end))) continue;
                for (int32_t m = 0; m < units[n].box_count && !found; ++m) {
                    const rect& q = units[n].boxes[m];
                    const double hq = q.y1 - q.y0;
                    const double hm = hb < hq ? hb : hq;
                    const double overlap = (b.y1 < q.y1 ? b.y1 : q.y1) - (b.y0 > q.y0 ? b.y0 : q.y0);
                    // Example: b = {y 0..10} and q = {y 5..20} give hm = 10 and overlap = 5, which
                    // is not above 5, so they do not share a line.
                    found = units[n].pages[m] == units[t].pages[k] && hq > 0 && hm > 0 &&
                            overlap > 0.5 * hm;
                }
            }
        }
        if (!found) return false;
    }
    return true;
}

void plain_coalesce(const std::vector<compare_unit>& old_units, const std::vector<compare_unit>& new_units,
                    std::vector<change_span>& spans, const std::vector<uint8_t>& moved) {
    // c is the index of the span the chain grows into; it is -1 at the start and after a moved
    // span, so the next span opens a new chain instead of merging.
    int c = -1;
    // The size of a span is its longer side, so a pure insertion of 4 units counts as 4.
    auto larger = [](const change_span& s) { return std::max(s.old_end - s.old_start, s.new_end - s.new_start); };
    for (int i = 0; i < static_cast<int>(spans.size()); ++i) {
        if (moved[i]) {
            c = -1;
            continue;
        }
        if (c < 0) {
            c = i;
            continue;
        }
        change_span& C = spans[c];
        change_span& s = spans[i];
        // The gap is measured on the old side only; the chain's whole range so far serves as the
        // neighbour before the gap, and the gap must share lines in both the old and the new
        // units. When any test fails, s becomes the new chain head.
        if (s.old_start - C.old_end > 6 || (larger(C) < 4 && larger(s) < 4) ||
            !plain_share_lines(old_units, C.old_end, s.old_start, C.old_start, C.old_end, s.old_start, s.old_end) ||
            !plain_share_lines(new_units, C.new_end, s.new_start, C.new_start, C.new_end, s.new_start, s.new_end)) {
            c = i;
            continue;
        }
        // The chain takes the ends of s, and s shrinks to an empty span at its own end, so the
        // list keeps one entry per input span and stays aligned with moved.
        C.old_end = s.old_end;
        C.new_end = s.new_end;
        s.old_start = s.old_end;
        s.new_start = s.new_end;
    }
}

// Units with boxes on two pages and a coarse grid of tops and heights, so
// that exact half overlaps, zero and negative heights and missing boxes occur.
std::vector<compare_unit> random_units(std::mt19937& rng, int count) {
    // Heights include 0 and -5, so boxes that can never share a line occur.
    const double heights[] = {10, 10, 10, 5, 20, 2.5, 40, 0, -5};
    std::vector<compare_unit> units;
    for (int i = 0; i < count; ++i) {
        // One unit in ten has no box; of the rest, one in four has a second box.
        const int boxes = rng() % 10 == 0 ? 0 : 1 + static_cast<int>(rng() % 4 == 0);
        unit_boxes b;
        for (int k = 0; k < boxes; ++k) {
            // Tops on a 2.5 grid from 0 to 17.5 give exact half overlaps, such as top 0 and top 5
            // with height 10.
            const double y0 = 2.5 * static_cast<double>(rng() % 8);
            const double h = heights[rng() % std::size(heights)];
            // Pages 0 and 1 are mixed at random, so boxes at the same height may still fail on the
            // page test.
            b.push_back({static_cast<int32_t>(rng() % 2), {0, y0, 10, y0 + h}});
        }
        units.push_back(make_unit("k", "t", b));
    }
    return units;
}

// Units as text flows: lines of a few words down several pages, so that a
// chain spans many lines and pages and the per-page window of the line index
// leaves boxes out. Tops jitter within a tenth or jump a few points, line
// heights vary, lines sometimes overlap, a few boxes have height 0 or below,
// and some units have a second box on the next line or the next page.
std::vector<compare_unit> flowing_random_units(std::mt19937& rng, int count) {
    const double line_heights[] = {10, 10, 12, 4, 30};
    const double line_gaps[] = {2, 2, 8, 0, -4};
    const double top_jitter[] = {0, 0, 0, 0.04, -0.04, 1.5, 3};
    auto pick = [&](const auto& values) { return values[rng() % std::size(values)]; };
    std::vector<compare_unit> units;
    int32_t page = 0;
    double top = 40;
    double height = pick(line_heights);
    int in_line = 0;
    // Each line holds 1 to 6 words, drawn again at every new line.
    int per_line = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < count; ++i) {
        if (in_line == per_line) {
            // A gap of -4 makes the new line overlap the previous one.
            top += height + pick(line_gaps);
            height = pick(line_heights);
            in_line = 0;
            per_line = 1 + static_cast<int>(rng() % 6);
            // Past a top of 150 the flow moves to a new page, and one time in four it skips a
            // page.
            if (top > 150) {
                page += 1 + static_cast<int32_t>(rng() % 4 == 0);
                top = 40;
            }
        }
        const double y0 = top + pick(top_jitter);
        // One box in twelve gets height 0 or -1 instead of the line height.
        const double h = rng() % 12 == 0 ? -static_cast<double>(rng() % 2) : height;
        const double x = 30.0 * in_line++;
        unit_boxes b;
        // One unit in fifteen has no box on its own line.
        if (rng() % 15 != 0) b.push_back({page, {x, y0, x + 20, y0 + h}});
        // One unit in six gets a second box below its line or at the top of the next page.
        if (rng() % 6 == 0) {
            // The second part of a joined word: next line, or top of next page.
            if (rng() % 2 == 0) b.push_back({page, {0, top + height + 2, 20, top + 2 * height + 2}});
            else b.push_back({page + 1, {0, 40, 20, 40 + height}});
        }
        units.push_back(make_unit("k", "t", b));
    }
    return units;
}

using units_maker = std::vector<compare_unit> (*)(std::mt19937&, int);

TEST(SpansShareLines, AgreesWithPlainScan) {
    std::mt19937 rng(777);
    for (int round = 0; round < 6000; ++round) {
        // The first 3000 rounds use the coarse generator and the rest use the flowing one.
        const units_maker make = round < 3000 ? random_units : flowing_random_units;
        const auto units = make(rng, 30);
        // A start from 0 to 30 and a length from 0 to 7, clipped at 30, so empty ranges and ranges
        // ending at the last unit both occur.
        auto range = [&](int32_t& s, int32_t& e) {
            s = static_cast<int32_t>(rng() % 31);
            e = s + static_cast<int32_t>(rng() % 8);
            e = std::min(e, 30);
        };
        int32_t t0, t1, a0, a1, b0, b1;
        range(t0, t1);
        range(a0, a1);
        range(b0, b1);
        // Stops at the first disagreement and reports its round; the fixed seed makes the round
        // reproducible.
        ASSERT_EQ(spans_share_lines(units, t0, t1, a0, a1, b0, b1),
                  plain_share_lines(units, t0, t1, a0, a1, b0, b1))
            << "round " << round;
    }
}

TEST(CoalesceSpans, AgreesWithPlainPass) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 2000; ++round) {
        // A span list as the alignment makes it: ascending, at least one
        // matched unit between spans, as many on OLD as on NEW.
        std::vector<change_span> spans;
        std::vector<uint8_t> moved;
        // Both sides start at the same index, from 0 to 2, so the first span need not begin at
        // unit 0.
        int32_t o = static_cast<int32_t>(rng() % 3), n = o;
        const int count = 1 + static_cast<int>(rng() % 25);
        for (int s = 0; s < count; ++s) {
            int32_t old_len = static_cast<int32_t>(rng() % 7);
            const int32_t new_len = static_cast<int32_t>(rng() % 7);
            // A span with both sides empty is no change, so its old side is forced to one unit.
            if (old_len == 0 && new_len == 0) old_len = 1;
            spans.push_back({o, o + old_len, n, n + new_len});
            // About one span in ten is moved and breaks the chain around it.
            moved.push_back(rng() % 10 == 0);
            // The same gap of 1 to 8 units follows each span on both sides, so gaps of 7 and 8
            // exercise the limit of 6.
            const int32_t gap = 1 + static_cast<int32_t>(rng() % 8);
            o += old_len + gap;
            n += new_len + gap;
        }
        const units_maker make = round < 1000 ? random_units : flowing_random_units;
        // o and n have passed the last span and its trailing gap, so every span index points at an
        // existing unit.
        const auto old_units = make(rng, o);
        const auto new_units = make(rng, n);
        std::vector<change_span> fast = spans;
        std::vector<change_span> plain = spans;
        // Both passes start from copies of the same list and share the moved flags.
        coalesce_spans(old_units, new_units, fast, moved);
        plain_coalesce(old_units, new_units, plain, moved);
        ASSERT_EQ(fast, plain) << "round " << round;
    }
}

}  // namespace
