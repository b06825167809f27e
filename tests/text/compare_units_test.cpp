/*
 * Tests the rules that turn extracted text tokens into comparison units. should_join_tokens
 * decides whether two neighbouring tokens form one word, from their page and vertical offset, a
 * trailing hyphen or dash, and a dictionary of known words. collect_token_keys and
 * build_join_dictionary build that dictionary from the tokens of two documents.
 * build_compare_units walks the tokens and pairs them. Every token comes from one helper with a
 * fixed box, so only its page and vertical position vary.
 */
#include "text/compare_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One line down: far more than the 1.5 points of vertical offset at which a token starts counting
// as being on a new line.
constexpr double line_height = 12.0;

// A token whose raw text equals its normalised text, on `page`, top at y0.
text_token token(const std::string& norm, int32_t page, double y0, double x0 = 0)
{
    // The box is always 20 wide and 10 tall; the joining rules read only page and y0 from it.
    return text_token{norm, norm, page, x0, y0, x0 + 20, y0 + 10};
}

TEST(ShouldJoinTokens, FollowsTheJoinTable)
{
    // Each row names its case, so a failing row can be told apart in the loop's output.
    const std::vector<std::string> none;
    // b's position relative to a (page 0, y0 100).
    enum where { same_line, next_line, next_page, exactly_1_5_lower, just_over_1_5_lower };
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        where at;
        std::vector<std::string> dictionary;
        // Expected result of should_join_tokens: 1 to join, 0 to keep apart.
        int join;
    } cases[] = {
        {"hyphen at line end joins without the dictionary", "docu-", "ment", next_line, none, 1},
        {"a new page is a new line", "docu-", "ment", next_page, none, 1},
        {"hyphen on one line needs the dictionary", "e-", "mail", same_line, none, 0},
        {"hyphen on one line, word in the dictionary", "e-", "mail", same_line, {"email", "zeta"}, 1},
        {"soft hyphen at line end", "docu\u00AD", "ment", next_line, none, 1},
        {"soft hyphen on one line never joins", "docu\u00AD", "ment", same_line, {"document"}, 0},
        {"line break with the word in the dictionary", "some", "thing", next_line, {"alpha", "something"}, 1},
        {"line break, word unknown", "some", "thing", next_line, {"alpha", "somethings"}, 0},
        {"line break, empty dictionary", "some", "thing", next_line, none, 0},
        {"same line never joins plain words", "some", "thing", same_line, {"something"}, 0},
        {"U+2010 on one line, in the dictionary", "well\u2010", "known", same_line, {"wellknown"}, 1},
        {"U+2012 at line end, in the dictionary", "well\u2012", "known", next_line, {"wellknown"}, 1},
        {"U+2014 at line end, not in the dictionary", "word\u2014", "next", next_line, {"wordnexts"}, 0},
        {"U+2014 on one line, in the dictionary", "word\u2014", "next", same_line, {"wordnext"}, 1},
        {"U+2015 is no dash of the rule", "word\u2015", "next", same_line, {"wordnext"}, 0},
        {"exactly 1.5 lower is the same line", "some", "thing", exactly_1_5_lower, {"something"}, 0},
        {"exactly 1.5 lower: hyphen needs the dictionary", "docu-", "ment", exactly_1_5_lower, none, 0},
        {"more than 1.5 lower is a new line", "some", "thing", just_over_1_5_lower, {"something"}, 1},
        {"first key empty", "\u2014", "word", next_line, {"word"}, 0},
        {"second key empty", "word-", "\u2022", next_line, none, 0},
        {"both keys empty", "-", "-", next_line, none, 0},
    };
    // Token a is always on page 0 with y0 100; only b's place changes from row to row.
    for (const Case& c : cases) {
        const text_token a = token(c.a, 0, 100);
        text_token b = token(c.b, 0, 100, 40);
        switch (c.at) {
        // Half a point lower and 40 to the right still counts as the same line.
        case same_line: b.y0 = 100.5; break;
        case next_line: b = token(c.b, 0, 100 + line_height); break;
        case next_page: b = token(c.b, 1, 100); break;
        // An offset of exactly 1.5 (100 to 101.5) is still the same line; 101.5001 is the first
        // offset that counts as a new line.
        case exactly_1_5_lower: b.y0 = 101.5; break;
        case just_over_1_5_lower: b.y0 = 101.5001; break;
        }
        EXPECT_EQ(should_join_tokens(a, b, c.dictionary), c.join) << c.name;
    }
}

TEST(CollectTokenKeys, KeepsDistinctKeysOfThreeCodePointsInByteOrder)
{
    std::vector<text_token> tokens;
    // "the" comes twice but is kept once; "well-known," keeps only letters and digits, giving
    // "wellknown"; "(42)" becomes "42", which is too short.
    for (const char* norm : {"the", "of", "in", "well-known,", "the", "\u00e9t\u00e9", "\u00e9\u00e9", "(42)", "b2b",
                             "\u2014", "zeta"})
        tokens.push_back(token(norm, 0, 0));
    // "of", "in", "42" and "éé" have two code points; "—" has none.
    EXPECT_EQ(collect_token_keys(tokens),
              (std::vector<std::string>{"b2b", "the", "wellknown", "zeta", "\u00e9t\u00e9"}));
    // No tokens give no keys.
    EXPECT_TRUE(collect_token_keys({}).empty());

    // A two-letter word never enters the dictionary, so two one-letter
    // tokens never join into it.
    const std::vector<std::string> dictionary =
        build_join_dictionary(collect_token_keys({token("of", 0, 0)}), collect_token_keys({token("of", 0, 0)}));
    // Both lists hold only the two-letter "of", which is dropped, so the merged dictionary is
    // empty.
    EXPECT_TRUE(dictionary.empty());
    EXPECT_EQ(should_join_tokens(token("o", 0, 0), token("f", 0, line_height), dictionary), 0);
}

TEST(BuildJoinDictionary, MergesBothListsOnceInByteOrder)
{
    // Duplicates collapse ("gamma"), and "émile" sorts last because its first UTF-8 byte is above
    // every ASCII byte.
    EXPECT_EQ(build_join_dictionary({"alpha", "gamma"}, {"beta", "gamma", "\u00e9mile"}),
              (std::vector<std::string>{"alpha", "beta", "gamma", "\u00e9mile"}));
    EXPECT_EQ(build_join_dictionary({}, {"beta"}), (std::vector<std::string>{"beta"}));
    EXPECT_TRUE(build_join_dictionary({}, {}).empty());
}

TEST(BuildCompareUnits, PairsGreedilyFromTheLeft)
{
    // a-, b-, c on three lines: a- and b- join by the hyphen rule; b- is not
    // tried again with c, so c stays alone.
    const std::vector<compare_unit> units =
        build_compare_units({token("a-", 0, 100), token("b-", 0, 112), token("c", 0, 124)}, {});
    // Three tokens give two units: a- and b- make "ab" with both boxes, and c stays a unit on its
    // own.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].key, "ab");
    EXPECT_EQ(units[0].text, "a-b-");
    EXPECT_EQ(units[0].box_count, 2);
    EXPECT_EQ(units[1].key, "c");
    EXPECT_EQ(units[1].box_count, 1);

    // A dictionary alone makes no units.
    EXPECT_TRUE(build_compare_units({}, {"anything"}).empty());
}

TEST(BuildCompareUnits, FillsJoinedAndSingleUnits)
{
    // The raw text "Docu-" differs from the normalised "docu-", so the test can check that the
    // unit's text is built from the raw fields.
    text_token docu{"docu-", "Docu-", 3, 400, 700, 440, 712};
    // The joined key takes letters and digits only, from both tokens.
    text_token ment{"ment,", "ment,", 4, 50, 60, 90, 72};
    text_token well{"well-known,", "Well-known,", 4, 100, 60, 180, 72};
    // docu- sits on page 3 and ment, on page 4, so the page change counts as a line break and the
    // hyphen rule joins them.
    const std::vector<compare_unit> units = build_compare_units({docu, ment, well}, {"wellknown"});
    ASSERT_EQ(units.size(), 2u);

    const compare_unit& joined = units[0];
    EXPECT_EQ(joined.key, "document");
    // The key is built from the normalised text and the displayed text from the raw text,
    // concatenated without a blank.
    EXPECT_EQ(joined.text, "Docu-ment,");
    ASSERT_EQ(joined.box_count, 2);
    EXPECT_EQ(joined.pages[0], 3);
    EXPECT_EQ(joined.pages[1], 4);
    EXPECT_EQ(joined.boxes[0].x0, 400);
    EXPECT_EQ(joined.boxes[0].y1, 712);
    EXPECT_EQ(joined.boxes[1].x0, 50);
    EXPECT_EQ(joined.boxes[1].y1, 72);

    // A single token keeps its whole normalised text, punctuation included.
    const compare_unit& single = units[1];
    EXPECT_EQ(single.key, "well-known,");
    EXPECT_EQ(single.text, "Well-known,");
    ASSERT_EQ(single.box_count, 1);
    EXPECT_EQ(single.pages[0], 4);
    EXPECT_EQ(single.boxes[0].x1, 180);
}

}  // namespace
