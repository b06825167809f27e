/*
 * Checks collect_region_boxes against hand-worked results; it turns the boxes of a range of
 * comparison units into padded, merged region boxes sorted by page and row. It also checks the two
 * helpers round_thousandths and compare_boxes_by_row. Each table case builds its units with
 * make_unit, runs the function over them and compares the whole result, with the case name in the
 * failure message.
 */
#include "compare/region_geometry.h"

#include <gtest/gtest.h>

#include "tests/compare/region_test_units.h"

// Found by argument lookup from inside the test framework.
static bool operator==(const region_box& a, const region_box& b) {
    return a.page == b.page && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Lets the framework print a mismatched region box as {page, x0, y0, x1, y1}.
static std::ostream& operator<<(std::ostream& os, const region_box& b) {
    return os << "{" << b.page << ", " << b.x0 << ", " << b.y0 << ", " << b.x1 << ", " << b.y1 << "}";
}

namespace {

// Each expected box is padded by 0.75 on the left and right and 0.5 on the top and bottom, so {10,
// 20, 30, 32} becomes {9.25, 19.5, 30.75, 32.5}. Boxes on one line merge while the horizontal gap
// is at most 25. The cases show that a box joins the line only when its vertical overlap with the
// line exceeds 0.4 times its own height: 112 - 108 = 4 against 0.4 × 10 stays apart, while 112 -
// 107.9 = 4.1 joins.
TEST(CollectRegionBoxes, WorkedExamples) {
    // In "tops in one tenth share a row", the tops 100.04 and 99.96 fall in one row, so x0 puts
    // the box at 10 first even though it was gathered second. Its 280-point gap keeps the two
    // boxes apart.
    struct Case {
        const char* name;
        std::vector<std::vector<placed_box>> unit_boxes;  // one entry per unit
        std::vector<region_box> expected;
    } cases[] = {
        {"one box gets its margin", {{{3, {10, 20, 30, 32}}}}, {{3, 9.25, 19.5, 30.75, 32.5}}},
        {"gap of exactly 25 merges",
         {{{0, {0, 0, 100, 10}}}, {{0, {125, 0, 140, 10}}}},
         {{0, -0.75, -0.5, 140.75, 10.5}}},
        {"gap above 25 splits",
         {{{0, {0, 0, 100, 10}}}, {{0, {125.001, 0, 140, 10}}}},
         {{0, -0.75, -0.5, 100.75, 10.5}, {0, 124.251, -0.5, 140.75, 10.5}}},
        {"overlap of exactly 0.4 h opens a line",
         {{{0, {10, 100, 60, 112}}}, {{0, {65, 108, 80, 118}}}},
         {{0, 9.25, 99.5, 60.75, 112.5}, {0, 64.25, 107.5, 80.75, 118.5}}},
        {"overlap above 0.4 h joins the line",
         {{{0, {10, 100, 60, 112}}}, {{0, {65, 107.9, 80, 118}}}},
         {{0, 9.25, 99.5, 80.75, 118.5}}},
        {"tops in one tenth share a row",
         {{{0, {300, 100.04, 320, 110}}}, {{0, {10, 99.96, 30, 110}}}},
         {{0, 9.25, 99.46, 30.75, 110.5}, {0, 299.25, 99.54, 320.75, 110.5}}},
        {"pages ascending",
         {{{1, {10, 10, 20, 20}}}, {{0, {50, 50, 60, 60}}}, {{1, {10, 40, 20, 50}}}},
         {{0, 49.25, 49.5, 60.75, 60.5}, {1, 9.25, 9.5, 20.75, 20.5}, {1, 9.25, 39.5, 20.75, 50.5}}},
        {"two boxes of one unit on two lines",
         {{{0, {200, 10, 260, 20}}, {0, {10, 30, 40, 40}}}},
         {{0, 199.25, 9.5, 260.75, 20.5}, {0, 9.25, 29.5, 40.75, 40.5}}},
        {"half thousandth rounds away from zero",
         {{{0, {0.8125, 0.5625, 10, 10}}}, {{5, {0.6875, 20, 10, 30}}}},
         {{0, 0.063, 0.063, 10.75, 10.5}, {5, -0.063, 19.5, 10.75, 30.5}}},
        {"height 0 never joins a line",
         {{{0, {10, 10, 20, 20}}}, {{0, {22, 15, 30, 15}}}},
         {{0, 9.25, 9.5, 20.75, 20.5}, {0, 21.25, 14.5, 30.75, 15.5}}},
        // The empty box opens a line of its own; the third box would fit the
        // first line but is only tried against the second.
        {"boxes only join the line opened last",
         {{{0, {10, 0, 20, 20}}}, {{0, {30, 5, 40, 5}}}, {{0, {50, 6, 60, 16}}}},
         {{0, 9.25, -0.5, 20.75, 20.5}, {0, 29.25, 4.5, 40.75, 5.5}, {0, 49.25, 5.5, 60.75, 16.5}}},
        // Equal in row key and x0: gathered order decides. The short box first
        // leaves the tall one outside its line; the tall one first takes it in.
        {"ties keep gathered order, short first",
         {{{0, {10, 100, 20, 110}}}, {{0, {10, 100, 20, 130}}}},
         {{0, 9.25, 99.5, 20.75, 110.5}, {0, 9.25, 99.5, 20.75, 130.5}}},
        {"ties keep gathered order, tall first",
         {{{0, {10, 100, 20, 130}}}, {{0, {10, 100, 20, 110}}}},
         {{0, 9.25, 99.5, 20.75, 130.5}}},
    };
    // Each inner list becomes one unit with a placeholder key and text, and the range covers every
    // unit.
    for (const Case& c : cases) {
        std::vector<compare_unit> units;
        for (const auto& boxes : c.unit_boxes) units.push_back(make_unit("k", "t", boxes));
        EXPECT_EQ(collect_region_boxes(units, 0, static_cast<int32_t>(units.size())), c.expected)
            << c.name;
    }
}

TEST(CollectRegionBoxes, RangeSelectsUnits) {
    // Three words to a line: a, b and c sit at x 0, 30 and 60 with top 0, and d, e and f sit below
    // them with top 20.
    const std::vector<compare_unit> units = flowing_units("a b c d e f", 3);
    // Empty and reversed ranges, and a unit without boxes, all yield no regions.
    EXPECT_TRUE(collect_region_boxes(units, 2, 2).empty());
    EXPECT_TRUE(collect_region_boxes(units, 4, 2).empty());
    EXPECT_TRUE(collect_region_boxes(std::vector<compare_unit>{make_unit("k", "t", {})}, 0, 1).empty());
    // Units 1 to 3: the end of the first line and the start of the second.
    const std::vector<region_box> expected = {{0, 29.25, -0.5, 80.75, 10.5}, {0, -0.75, 19.5, 20.75, 30.5}};
    // b and c are 10 apart, well under the gap of 25, so they merge into 29.25..80.75; d lies 10
    // points lower and is not merged with them.
    EXPECT_EQ(collect_region_boxes(units, 1, 4), expected);
}

TEST(RoundThousandths, HalvesGoAwayFromZero) {
    struct Case {
        double v, expected;
    } cases[] = {{0.0625, 0.063}, {-0.0625, -0.063}, {1.2344, 1.234}, {-0.0004, -0.0}, {7.0, 7.0}};
    // 0.0625 is exactly half a thousandth above 0.062, so it goes to 0.063, and its negative goes
    // to -0.063; the doubles are compared exactly.
    for (const Case& c : cases) EXPECT_EQ(round_thousandths(c.v), c.expected) << c.v;
}

// The row key groups tops by tenths. 99.96 and 100.04 tie, so x0 decides and 5 sorts after 0.
// 100.04 and 100.06 fall in different rows, so the higher box sorts first despite its larger x0.
// The last case shows that right and bottom edges play no part.
TEST(CompareBoxesByRow, RowKeyThenLeftEdge) {
    struct Case {
        rect a, b;
        int sign;
    } cases[] = {
        {{0, 99.96, 1, 1}, {0, 100.04, 1, 1}, 0},
        {{5, 99.96, 1, 1}, {0, 100.04, 1, 1}, 1},
        {{5, 100.04, 1, 1}, {0, 100.06, 1, 1}, -1},
        {{0, 10, 1, 1}, {0, 10, 2, 5}, 0},
    };
    for (const Case& c : cases) {
        const int r = compare_boxes_by_row(c.a, c.b);
        // Only the sign of the result is checked, reduced to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.x0 << "," << c.a.y0 << " vs " << c.b.x0 << "," << c.b.y0;
    }
}

}  // namespace
