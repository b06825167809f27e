/*
 * Checks the label helpers. make_span_label joins the formatted texts of at most fourteen units of
 * a range with single blanks and skips empty ones. format_label collapses each run of white space
 * to one blank, trims the ends and caps a label at 120 code points, ending a cut with mark.
 */
#include "compare/region_labels.h"

#include <gtest/gtest.h>

#include "tests/compare/region_test_units.h"

namespace {

const std::string ellipsis = "\xE2\x80\xA6";
// The suffix a label gets when it is cut or when units past the fourteenth are left out.
const std::string mark = " " + ellipsis;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<compare_unit> units_with_texts(const std::vector<std::string>& texts) {
    std::vector<compare_unit> units;
    // Every unit gets the same placeholder box, since only the texts matter to the labels.
    for (const std::string& t : texts) units.push_back(make_unit("k", t, {{0, {0, 0, 1, 1}}}));
    return units;
}

std::vector<std::string> numbered(int n) {
    std::vector<std::string> texts;
    // Texts w1 to wn, so an expected label shows exactly which units were joined.
    for (int i = 1; i <= n; ++i) texts.push_back("w" + std::to_string(i));
    return texts;
}

// A fifteenth unit adds the ending even when every text is empty; with nothing joined before it,
// the result is the bare ellipsis, with no blank in front.
TEST(MakeSpanLabel, JoinsAtMostFourteenTexts) {
    const std::string first14 = "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14";
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        int32_t start, end;
        std::string expected;
    } cases[] = {
        {"empty range", numbered(3), 1, 1, ""},
        {"reversed range", numbered(3), 2, 1, ""},
        {"fourteen units", numbered(14), 0, 14, first14},
        {"fifteen units", numbered(15), 0, 15, first14 + mark},
        {"range inside the list", numbered(20), 5, 7, "w6 w7"},
        {"empty texts leave no double blanks", {"a", "", "b", ""}, 0, 4, "a b"},
        {"fourteen empty texts then more", std::vector<std::string>(15, ""), 0, 15, ellipsis},
        {"only empty texts", std::vector<std::string>(14, ""), 0, 14, ""},
        {"texts are formatted", {" a\t", "b\nc"}, 0, 2, "a b c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make_span_label(units_with_texts(c.texts), c.start, c.end), c.expected) << c.name;
    }
}

TEST(MakeSpanLabel, LongTextsEndInOneMark) {
    // Fifteen texts of 10 code points: the joined text passes 120 code points
    // long before the mark for the fifteenth unit.
    const std::vector<std::string> texts(15, "abcdefghij");
    std::string expected;
    for (int i = 0; i < 11; ++i) expected += (i ? " " : "") + texts[i];  // 10*11 + 10 blanks = 120
    // The cut at 120 code points and the units left out produce a single ending, not two.
    EXPECT_EQ(make_span_label(units_with_texts(texts), 0, 15), expected + mark);
}

TEST(FormatLabel, CollapsesWhiteSpaceAndCapsLength) {
    // When the 120th code point is a blank it is dropped before mark, so no double blank appears.
    // An ending already inside the limit is kept, and one past the cut is replaced. Stray bytes
    // are copied as they stand, count as one code point each and are never taken as white space.
    // Length is counted in code points, not bytes.
    const std::string x119 = repeat("x", 119);
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"white space collapses", "\t a\n\r b\xC2\xA0\xC2\xA0" "c\xE3\x80\x80  d \t", "a b c d"},
        {"white space only", " \t\n\xC2\xA0\xE3\x80\x80", ""},
        {"empty", "", ""},
        {"120 code points kept", repeat("x", 120), repeat("x", 120)},
        {"121 code points cut", repeat("x", 121), repeat("x", 120) + mark},
        {"three-byte characters cut after 360 bytes", repeat("\xE2\x82\xAC", 121),
         repeat("\xE2\x82\xAC", 120) + mark},
        {"120th code point a blank", x119 + " yyyy", x119 + mark},
        {"mark within the limit stays", "a b" + mark, "a b" + mark},
        {"mark beyond the cut replaced", repeat("x", 125) + mark, repeat("x", 120) + mark},
        {"invalid bytes copied", "\xFF" "a \xC3  b\xE2\x82", "\xFF" "a \xC3 b\xE2\x82"},
        {"invalid bytes count one each", repeat("\xFF", 121), repeat("\xFF", 120) + mark},
        {"overlong NUL is no white space", "a\xC0\x80" "b", "a\xC0\x80" "b"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_label(c.input), c.expected) << c.name;
}

}  // namespace
