/*
 * Tests how change spans become reported regions. build_regions_from_spans takes spans already
 * found and turns them into numbered regions, each with a kind and a label and page boxes per
 * side; build_change_regions does the same from two unit lists alone. The cases pin the filters: a
 * span with at most one unit on each side is not reported, and a deletion matched by an equal
 * insertion elsewhere drops out as moved text. Nearby spans merge into one region that also covers
 * the matched units between them, and ids count from 1 over the regions kept.
 */
#include "compare/change_regions.h"

#include <gtest/gtest.h>

#include "tests/compare/region_test_units.h"

// Field-by-field equality lets whole box vectors be compared with EXPECT_EQ; static keeps the
// operator local to this file.
static bool operator==(const region_box& a, const region_box& b) {
    return a.page == b.page && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

namespace {

// u0 u1 ... u(n-1)
std::string numbered_words(const char* prefix, int n) {
    std::string words;
    // Each word ends with a space, as in the literal strings such as middle, so the two can be
    // concatenated into one text.
    for (int i = 0; i < n; ++i) words += std::string(prefix) + std::to_string(i) + " ";
    return words;
}

TEST(BuildRegionsFromSpans, SmallChangesAreNotReported) {
    const auto old_units = flowing_units(numbered_words("u", 10));
    const auto new_units = flowing_units("u0 x1 x2 u3 u4 u5 u6 u7 u8 u9");
    // Spans give old start, old end, new start and new end as half-open unit ranges. For example,
    // {1, 3, 1, 2} takes u1 u2 out and x1 in; that is two units on the old side, so it is
    // reported.
    struct Case {
        const char* name;
        change_span span;
        size_t regions;
    } cases[] = {
        {"one unit replaced", {1, 2, 1, 2}, 0},
        {"one unit inserted", {1, 1, 1, 2}, 0},
        {"one unit deleted", {1, 2, 1, 1}, 0},
        {"two units inserted", {1, 1, 1, 3}, 1},
        {"two units deleted", {1, 3, 1, 1}, 1},
        {"two units replaced by one", {1, 3, 1, 2}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_regions_from_spans(old_units, new_units, {c.span}).size(), c.regions) << c.name;
}

TEST(BuildRegionsFromSpans, InsertAndDeleteHaveOneSide) {
    const auto old_units = flowing_units("a b c d e f g h i j k l m n o p");
    const auto new_units = flowing_units("a x y b c d e f g h i j m n o p");
    // {1, 1, 1, 3} has an empty old range, so it is the insertion of x y. {10, 12, 12, 12} has an
    // empty new range, so it is the deletion of k l. They lie far enough apart to stay two
    // regions, numbered in span order.
    const auto regions = build_regions_from_spans(old_units, new_units, {{1, 1, 1, 3}, {10, 12, 12, 12}});
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].id, 1);
    EXPECT_EQ(regions[0].kind, region_insert);
    EXPECT_EQ(regions[0].old_label, "");
    EXPECT_TRUE(regions[0].old_boxes.empty());
    EXPECT_EQ(regions[0].new_label, "x y");
    // Each side's boxes equal collect_region_boxes over the span's unit range on that side.
    EXPECT_EQ(regions[0].new_boxes, collect_region_boxes(new_units, 1, 3));
    EXPECT_EQ(regions[1].id, 2);
    EXPECT_EQ(regions[1].kind, region_delete);
    EXPECT_EQ(regions[1].old_label, "k l");
    EXPECT_EQ(regions[1].old_boxes, collect_region_boxes(old_units, 10, 12));
    EXPECT_EQ(regions[1].new_label, "");
    EXPECT_TRUE(regions[1].new_boxes.empty());
}

TEST(BuildRegionsFromSpans, MovedTextIsNotReported) {
    // A passage deleted at the start and inserted after ten matched units.
    const std::string middle = "m0 m1 m2 m3 m4 m5 m6 m7 m8 m9 ";
    struct Case {
        const char* name;
        std::string inserted;
        size_t regions;
    } cases[] = {
        {"same keys in order", "a b c", 0},
        {"one unit more", "a b c d", 2},
        {"other order", "a c b", 2},
    };
    for (const Case& c : cases) {
        // OLD loses a b c at 0..3, and NEW holds the ten m words and then the inserted passage.
        // The insertion span therefore starts at unit 10, and its length is everything after: for
        // "a b c d" that is 4, giving {13, 13, 10, 14}.
        const auto old_units = flowing_units("a b c " + middle);
        const auto new_units = flowing_units(middle + c.inserted);
        const int32_t ins_len = static_cast<int32_t>(new_units.size()) - 10;
        // Only an insertion with the same keys in the same order cancels the deletion; a longer or
        // reordered one leaves both as regions.
        EXPECT_EQ(build_regions_from_spans(old_units, new_units, {{0, 3, 0, 0}, {13, 13, 10, 10 + ins_len}}).size(),
                  c.regions)
            << c.name;
    }
}

TEST(BuildRegionsFromSpans, MergedRegionCoversMatchedUnitsBetween) {
    const auto old_units = flowing_units(numbered_words("u", 14));
    const auto new_units = flowing_units("u0 u1 u2 v3 v4 u5 u6 u7 v8 v9 v10 v11 u12 u13");
    // The spans 3..5 and 8..12 are three matched units apart (u5 u6 u7), so they merge into one
    // change region. Its labels and boxes run over 3..12 on both sides, matched units included.
    const auto regions = build_regions_from_spans(old_units, new_units, {{3, 5, 3, 5}, {8, 12, 8, 12}});
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].id, 1);
    EXPECT_EQ(regions[0].kind, region_change);
    EXPECT_EQ(regions[0].old_label, "u3 u4 u5 u6 u7 u8 u9 u10 u11");
    EXPECT_EQ(regions[0].new_label, "v3 v4 u5 u6 u7 v8 v9 v10 v11");
    EXPECT_EQ(regions[0].old_boxes, collect_region_boxes(old_units, 3, 12));
    EXPECT_EQ(regions[0].new_boxes, collect_region_boxes(new_units, 3, 12));
}

TEST(BuildRegionsFromSpans, IdsStayConsecutive) {
    // Spans far apart, so none merge; the single-unit ones drop out.
    const auto old_units = flowing_units(numbered_words("u", 40));
    // {0, 1, 0, 1} and {13, 14, 13, 14} have one unit per side and drop out. The other three are
    // kept and still get ids 1, 2 and 3 with no gaps. The same list serves as both sides, so {3,
    // 5, 3, 5} is kept even though its keys are equal.
    const auto regions = build_regions_from_spans(
        old_units, old_units, {{0, 1, 0, 1}, {3, 5, 3, 5}, {13, 14, 13, 14}, {22, 24, 22, 24}, {32, 35, 32, 32}});
    ASSERT_EQ(regions.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(regions[i].id, i + 1);
    EXPECT_EQ(regions[2].kind, region_delete);
    EXPECT_EQ(regions[2].old_label, "u32 u33 u34");
}

TEST(BuildRegionsFromSpans, NoSpansNoRegions) {
    const auto units = flowing_units("a b c");
    // With no spans there is nothing to build, even though units are present.
    EXPECT_TRUE(build_regions_from_spans(units, units, {}).empty());
}

// build_change_regions finds the spans itself, so each case gives only the two texts and, in
// order, the old and new label of every region it expects. An empty string stands for the side a
// region lacks.
TEST(BuildChangeRegions, FromTheAlignment) {
    const std::string middle = "m0 m1 m2 m3 m4 m5 m6 m7 m8 m9 ";
    struct Case {
        const char* name;
        std::string old_words, new_words;
        std::vector<std::string> old_labels, new_labels;  // one entry per region
    } cases[] = {
        {"same keys", "a b c", "a b c", {}, {}},
        {"both empty", "", "", {}, {}},
        {"moved passage", "a b c " + middle, middle + "a b c", {}, {}},
        {"moved passage with one unit more", "a b c " + middle, middle + "a b c d", {"a b c", ""},
         {"", "a b c d"}},
        {"single word replaced", middle + "x " + middle, middle + "y " + middle, {}, {}},
        {"merged around matched units", numbered_words("u", 14),
         "u0 u1 u2 v3 v4 u5 u6 u7 v8 v9 v10 v11 u12 u13", {"u3 u4 u5 u6 u7 u8 u9 u10 u11"},
         {"v3 v4 u5 u6 u7 v8 v9 v10 v11"}},
    };
    // "single word replaced" differs in one unit per side between two equal passages, so it must
    // report nothing.
    for (const Case& c : cases) {
        const auto regions = build_change_regions(flowing_units(c.old_words), flowing_units(c.new_words));
        std::vector<std::string> old_labels, new_labels;
        for (const change_region& r : regions) {
            old_labels.push_back(r.old_label);
            new_labels.push_back(r.new_label);
        }
        EXPECT_EQ(old_labels, c.old_labels) << c.name;
        EXPECT_EQ(new_labels, c.new_labels) << c.name;
    }
}

}  // namespace
