/*
 * Exercises line grouping, the line height limit, the split gap, piece collection and the
 * invisible-character test, all on records built by hand with layout_records.h. Most tests are
 * tables of cases run in a loop, with the case name streamed into each failure. group_into_lines
 * is run both through its returning form and through a line_groups object reused across cases, and
 * both must give the same lines. The collect_text_pieces tests build a one-page document 1000 high
 * from laid-out words and, where cuts matter, a vocabulary sorted by make_vocabulary.
 */
#include "text/text_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text/layout_records.h"

namespace {

using lines_t = std::vector<std::vector<int32_t>>;

// n items of height 10 side by side on one row at y0.
std::vector<rect> row(int n, double y0, double x = 0)
{
    std::vector<rect> items;
    // Items are 15 wide on a pitch of 20, so row(2, 100) gives {0, 100, 15, 110} and {20, 100, 35,
    // 110}, five points apart.
    for (int i = 0; i < n; ++i, x += 20)
        items.push_back({x, y0, x + 15, y0 + 10});
    return items;
}

// Line indices count items in input order, so the items of a keep their indices and those of b
// follow them.
std::vector<rect> concat(std::vector<rect> a, const std::vector<rect>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GroupIntoLines, JoinsOnlyTheLastLineByOverlap)
{
    // Worked overlaps, with items 10 high: 100..110 then 106..116 overlap by 4, exactly 0.4 h, and
    // split, while 105.9 gives 4.1 and joins. In the growing line the third item, 108..118,
    // overlaps the first by only 2, but the line already reaches 114, so the overlap is 6. In the
    // earlier-line case the zero-height item at 101 is the last line, and 110..120 is checked only
    // against it.
    struct Case {
        const char* name;
        std::vector<rect> items;
        // Each inner list holds the item indices of one line in input order; the tall-item cases
        // have 7 and 8 items, and only the 8-item one gets the median height 10 and so a limit of
        // 30, which the 100-high item exceeds.
        lines_t lines;
    } cases[] = {
        {"two rows", concat(row(2, 100), row(2, 115)), {{0, 1}, {2, 3}}},
        {"two columns at one height share a line",
         {{50, 100, 90, 110}, {350, 100, 390, 110}, {50, 115, 90, 125}, {350, 115, 390, 125}},
         {{0, 1}, {2, 3}}},
        {"overlap of exactly 0.4 h opens a line", {{0, 100, 10, 110}, {20, 106, 30, 116}}, {{0}, {1}}},
        {"overlap just above 0.4 h joins", {{0, 100, 10, 110}, {20, 105.9, 30, 115.9}}, {{0, 1}}},
        {"zero height opens a line of its own and takes nobody",
         {{0, 100, 10, 110}, {20, 101, 30, 101}, {40, 101, 50, 111}},
         {{0}, {1}, {2}}},
        {"overlapping an earlier line but not the last opens a line",
         {{0, 100, 10, 140}, {20, 101, 30, 101}, {40, 110, 50, 120}},
         {{0}, {1}, {2}}},
        {"below 8 items a tall item takes others in", concat({{0, 100, 10, 200}}, row(6, 100, 20)),
         {{0, 1, 2, 3, 4, 5, 6}}},
        {"from 8 items a tall item keeps a line of its own", concat({{0, 100, 10, 200}}, row(7, 100, 20)),
         {{0}, {1, 2, 3, 4, 5, 6, 7}}},
        {"a line grows downwards with each member",
         {{0, 100, 10, 110}, {20, 104, 30, 114}, {40, 108, 50, 118}, {60, 112, 70, 122}},
         {{0, 1, 2, 3}}},
    };
    // One line_groups serves every case, so each call must replace whatever the previous case left
    // in it.
    line_groups reused;
    for (const Case& c : cases) {
        EXPECT_EQ(group_into_lines(c.items), c.lines) << c.name;
        group_into_lines(c.items, reused);
        lines_t flat;
        // line(i) is read as a range of item indices and copied out to compare with the expected
        // lines.
        for (size_t i = 0; i < reused.line_count(); ++i)
            flat.emplace_back(reused.line(i).begin(), reused.line(i).end());
        EXPECT_EQ(flat, c.lines) << c.name << " (reused buffers)";
    }
    // Empty input yields no lines at all.
    EXPECT_TRUE(group_into_lines(std::vector<rect>{}).empty());
}

TEST(GroupIntoLines, HeightLimitIsThreeMedians)
{
    // Each height h becomes an item 10 wide from y0 100 to 100 + h, on a pitch of 20.
    auto items_of_heights = [](std::vector<double> heights) {
        std::vector<rect> items;
        double x = 0;
        for (double h : heights) {
            items.push_back({x, 100, x + 10, 100 + h});
            x += 20;
        }
        return items;
    };
    // The limit is three times the median height, and 1e30 is what comes back when there is no
    // limit. Sorted, the second case is 10, 10, 10, 10, 12, 12, 12, 40, whose middle pair averages
    // 11, giving 33; the odd case has the median 5, giving 15.
    struct Case {
        std::vector<double> heights;
        double limit;
    } cases[] = {
        {{10, 10, 10, 10, 12, 12, 12}, 1e30},           // fewer than 8 items
        {{40, 12, 10, 12, 10, 10, 12, 10}, 33},          // mean of the middle pair 10 and 12
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 15},               // odd count: the middle value
        {{0, 0, 0, 0, 0, 5, 5, 5}, 1e30},                // median 0: no limit
        {{-3, -3, -3, -3, -3, 9, 9, 9}, 1e30},           // negative heights count as 0
    };
    // The same scratch vector goes to every call, so what one case leaves in it must not change
    // the next result.
    std::vector<double> scratch;
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(line_height_limit(items_of_heights(c.heights), scratch), c.limit);

    // With the limit 33 the 40-high word stands alone, and the next word
    // cannot join it: that line's extent already exceeds the limit.
    std::vector<rect> page = items_of_heights({40, 10, 10, 10, 10, 12, 12, 12});
    EXPECT_EQ(group_into_lines(page), (lines_t{{0}, {1, 2, 3, 4, 5, 6, 7}}));
    // At 33 the first item still sorts last, so the median stays 11 and the limit stays 33.
    page[0].y1 = 133;  // exactly at the limit: an ordinary member
    EXPECT_EQ(group_into_lines(page), (lines_t{{0, 1, 2, 3, 4, 5, 6, 7}}));
}

TEST(SplitGap, UpperMiddleValuesWithAFloor)
{
    // Taken together the cases give the largest of 2, 0.2 times the upper middle size and 0.5
    // times the upper middle gap, with size 10 when there are no characters. Sizes {12, 9, 11, 10}
    // sort to 9, 10, 11, 12, so the size term is 0.2 x 11 = 2.2, above 0.5 x 3 = 1.5 from gaps {3,
    // 1}; for gaps {10, 2} the upper middle is 10, so 5 beats the size term 2.
    struct Case {
        const char* name;
        std::vector<double> sizes, gaps;
        double split_gap;
    } cases[] = {
        {"upper middle size, gap term smaller", {12, 9, 11, 10}, {3, 1}, 0.2 * 11},
        {"all size 8 falls to the floor", {8, 8, 8, 8}, {}, 2.0},
        {"no characters: size 10", {}, {}, 2.0},
        {"upper middle gap, not the mean", {10, 10}, {10, 2}, 5.0},
        {"odd number of gaps", {10}, {20, 4, 6}, 3.0},
        {"upper middle size, not the mean", {20, 10}, {}, 4.0},
        {"negative gaps", {10}, {-5, -1}, 2.0},
    };
    for (Case c : cases)
        EXPECT_DOUBLE_EQ(line_split_gap(c.sizes, c.gaps), c.split_gap) << c.name;
}

// Raw texts, so cut pieces show their original case.
std::vector<std::string> piece_texts(const std::vector<text_piece>& pieces)
{
    std::vector<std::string> out;
    for (const text_piece& p : pieces)
        out.push_back(p.text);
    return out;
}

TEST(CollectTextPieces, CutsOnlyWhatTheVocabularySupports)
{
    // One word on its own line: the split gap is 2 (size 10), so the gap of
    // 5 before `gap_at` makes two candidate pieces.
    struct Case {
        const char* name;
        const char* word;
        size_t gap_at;
        double gap;
        // A count of 3 makes an entry frequent and a count of 2 does not; a cut needs both halves
        // frequent and the whole word not frequent, and a lone full stop never cuts even at count
        // 50.
        std::vector<vocabulary_entry> vocabulary;
        // Expected raw piece texts: the FooBar case looks up foo and bar but yields Foo and Bar.
        std::vector<std::string> pieces;
    } cases[] = {
        {"both halves frequent", "foobar", 3, 5, {{"foo", 3}, {"bar", 3}}, {"foo", "bar"}},
        {"whole word frequent", "foobar", 3, 5, {{"foo", 3}, {"bar", 3}, {"foobar", 3}}, {"foobar"}},
        {"whole word counted twice is not frequent", "foobar", 3, 5, {{"foo", 3}, {"bar", 3}, {"foobar", 2}},
         {"foo", "bar"}},
        {"one half counted twice", "foobar", 3, 5, {{"foo", 3}, {"bar", 2}}, {"foobar"}},
        {"one half unknown", "foobar", 3, 5, {{"foo", 9}}, {"foobar"}},
        {"empty vocabulary", "foobar", 3, 5, {}, {"foobar"}},
        {"gap equal to the split gap makes no cut", "foobar", 3, 2, {{"foo", 3}, {"bar", 3}}, {"foobar"}},
        {"pieces are looked up normalised", "FooBar", 3, 5, {{"foo", 3}, {"bar", 3}}, {"Foo", "Bar"}},
        {"lone full stop never cuts", "foo.", 3, 5, {{"foo", 3}, {".", 50}}, {"foo."}},
        {"lone hyphen-minus when frequent", "foo-", 3, 5, {{"foo", 3}, {"-", 3}}, {"foo", "-"}},
        {"lone hyphen-minus when not frequent", "foo-", 3, 5, {{"foo", 3}, {"-", 2}}, {"foo-"}},
        {"lone en dash when frequent", "foo\xE2\x80\x93", 3, 5, {{"foo", 3}, {"\xE2\x80\x93", 3}},
         {"foo", "\xE2\x80\x93"}},
        {"lone letter when frequent", "afoo", 1, 5, {{"a", 3}, {"foo", 3}}, {"a", "foo"}},
        {"lone letter when not frequent", "afoo", 1, 5, {{"a", 2}, {"foo", 3}}, {"afoo"}},
        {"lone non-ASCII letter when frequent", "\xC3\xA9t\xC3\xA9", 1, 5,
         {{"\xC3\xA9", 3}, {"t\xC3\xA9", 3}}, {"\xC3\xA9", "t\xC3\xA9"}},
    };
    // The gap goes before the character at gap_at, so with width 5 from x 100 the halves of foobar
    // span 100..115 and 120..135; a gap of 2, equal to the split gap, is not enough to cut.
    for (const Case& c : cases) {
        const document_text doc = make_document({laid_out_word(0, c.word, 100, 500, 510, 5, 10, c.gap_at, c.gap)});
        // make_vocabulary sorts the entries by compare_strings before collect_text_pieces sees
        // them.
        EXPECT_EQ(piece_texts(collect_text_pieces(doc, make_vocabulary(c.vocabulary))), c.pieces) << c.name;
    }
}

TEST(CollectTextPieces, CutPiecesCarryTheirOwnBoxesAndTexts)
{
    const document_text doc = make_document({laid_out_word(0, "FooBar", 100, 500, 510, 5, 10, 3, 5)});
    const auto pieces = collect_text_pieces(doc, make_vocabulary({{"foo", 3}, {"bar", 3}}));
    // Each cut piece's box covers only its own characters, so the 5-point gap lies between x1 115
    // of the first and x0 120 of the second.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].page, 0);
    EXPECT_EQ(pieces[0].norm, "foo");
    EXPECT_DOUBLE_EQ(pieces[0].x0, 100);
    EXPECT_DOUBLE_EQ(pieces[0].x1, 115);
    EXPECT_EQ(pieces[1].norm, "bar");
    EXPECT_DOUBLE_EQ(pieces[1].x0, 120);
    EXPECT_DOUBLE_EQ(pieces[1].x1, 135);
    EXPECT_DOUBLE_EQ(pieces[1].y0, 500);
    EXPECT_DOUBLE_EQ(pieces[1].y1, 510);
}

TEST(CollectTextPieces, SplitGapComesFromTheWholeLine)
{
    // Large type on the line lifts the split gap to 0.2 x 30 = 6, so the gap
    // of 5 inside the small word no longer cuts it; on a line of its own the
    // small word has the split gap 2 and is cut.
    const auto vocabulary = make_vocabulary({{"foo", 3}, {"bar", 3}});
    auto page_with_big_type_at = [](double y) {
        return make_document({laid_out_word(0, "foobar", 100, 500, 510, 5, 10, 3, 5),
                              laid_out_word(0, "BIG", 140, y, y + 10, 5, 30),
                              laid_out_word(0, "TYPE", 160, y, y + 10, 5, 30)});
    };
    // At y 500 all three words share one line: 6 characters of size 10 and 7 of size 30 put 30 in
    // the upper middle, so the split gap is 6 and the gap of 5 stays inside foobar.
    EXPECT_EQ(piece_texts(collect_text_pieces(page_with_big_type_at(500), vocabulary)),
              (std::vector<std::string>{"foobar", "BIG", "TYPE"}));
    // foobar's line, at y0 500, comes before the big type's line at 600.
    EXPECT_EQ(piece_texts(collect_text_pieces(page_with_big_type_at(600), vocabulary)),
              (std::vector<std::string>{"foo", "bar", "BIG", "TYPE"}));
}

TEST(CollectTextPieces, CharactersTyingOnX0KeepTheirStoredOrder)
{
    // An expanded ligature gives its first letter a zero-width box with the
    // same x0 as the next letter. Long enough that an unstable sort would
    // scramble the ties.
    const std::string letters = "fifefifofufafifefifofufafifefifofufa";
    std::vector<text_char> chars;
    double x = 100;
    for (size_t i = 0; i < letters.size(); i += 2) {
        // The first letter of each pair gets x0 equal to x1, a zero-width box at the x0 of the
        // letter that follows it.
        chars.push_back(make_char(letters.substr(i, 1), x, 500, x, 510));
        chars.push_back(make_char(letters.substr(i + 1, 1), x, 500, x + 5, 510));
        x += 5;
    }
    // With an empty vocabulary nothing is cut, so the word must come back as one piece whose text
    // keeps the stored order of every tie.
    const auto pieces = collect_text_pieces(make_document({make_word(0, chars)}), {});
    EXPECT_EQ(piece_texts(pieces), std::vector<std::string>{letters});
}

TEST(CollectTextPieces, WordsTyingOnPositionKeepTheirOrder)
{
    std::vector<text_word> words;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        expected.push_back("w" + std::to_string(i));
        // All 40 words share the box 100..125 by 500..510, so only their order in the document can
        // decide.
        words.push_back(laid_out_word(0, expected.back(), 100, 500, 510));
    }
    EXPECT_EQ(piece_texts(collect_text_pieces(make_document(words), {})), expected);
}

TEST(CollectTextPieces, PieceTextFollowsX0NotStoredOrder)
{
    // Stored order is c, a, b; make_word's box already spans 100..125 from the minima and maxima.
    const text_word word = make_word(0, {make_char("c", 120, 500, 125, 510), make_char("a", 100, 500, 105, 510),
                                         make_char("b", 110, 500, 115, 510)});
    const auto pieces = collect_text_pieces(make_document({word}), {});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].text, "abc");
    EXPECT_DOUBLE_EQ(pieces[0].x0, 100);
    EXPECT_DOUBLE_EQ(pieces[0].x1, 125);
}

TEST(CollectTextPieces, DropsSpecksInvisiblesAndPageNumbers)
{
    // Page height 1000: the page-number bands are y1 <= 70 and y0 >= 930.
    struct Case {
        // In a band, digits with a letter or full-width digits keep the word, while blanks around
        // the digits still count as a page number; y1 70.5 lies past the top band and is kept.
        // Width 0.4 or height 0.4 drops the word, width 0.5 keeps it, and words with nothing
        // visible or nothing left after normalising are dropped.
        const char* name;
        text_word word;
        bool kept;
    } cases[] = {
        {"page number in the bottom band", laid_out_word(0, "12", 100, 940, 950), false},
        {"page number on the bottom band's edge", laid_out_word(0, "12", 100, 930, 940), false},
        {"page number in the top band", laid_out_word(0, "12", 100, 60, 70), false},
        {"digits just below the top band", laid_out_word(0, "12", 100, 61, 70.5), true},
        {"digits and a letter in the band", laid_out_word(0, "12a", 100, 940, 950), true},
        {"digits mid-page", laid_out_word(0, "12", 100, 500, 510), true},
        {"full-width digits in the band", laid_out_word(0, "\xEF\xBC\x91\xEF\xBC\x92", 100, 940, 950), true},
        {"page number between blanks", laid_out_word(0, " 12 ", 100, 940, 950), false},
        {"0.4 wide", laid_out_word(0, "x", 100, 500, 510, 0.4), false},
        {"0.5 wide", laid_out_word(0, "x", 100, 500, 510, 0.5), true},
        {"0.4 high", laid_out_word(0, "x", 100, 500, 500.4), false},
        {"zero-width space alone", laid_out_word(0, "\xE2\x80\x8B", 100, 500, 510), false},
        {"soft hyphen and private use", laid_out_word(0, "\xC2\xAD\xEE\x80\x80", 100, 500, 510), false},
        {"zero-width space before a letter", laid_out_word(0, "\xE2\x80\x8B" "a", 100, 500, 510), true},
        {"nothing left after normalising", laid_out_word(0, "\xE2\x80\x87", 100, 500, 510), false},
    };
    for (const Case& c : cases) {
        const auto pieces = collect_text_pieces(make_document({c.word}), {});
        ASSERT_EQ(pieces.size(), c.kept ? 1u : 0u) << c.name;
        if (c.kept) {
            std::string text;
            append_word_text(text, c.word);
            EXPECT_EQ(pieces[0].text, text) << c.name;  // untrimmed, invisibles kept
            // The norm is the comparison form of that raw text, invisibles included.
            EXPECT_EQ(pieces[0].norm, normalise_text(text)) << c.name;
        }
    }
}

TEST(CollectTextPieces, PagesAscendWhateverTheWordOrder)
{
    // Page 1 has no words; a word beyond the known pages has height 0, so
    // digits there count as a page number anywhere.
    document_text doc = make_document({laid_out_word(2, "c", 100, 500, 510), laid_out_word(0, "a", 100, 500, 510),
                                       laid_out_word(2, "d", 100, 500, 510), laid_out_word(0, "b", 100, 500, 510),
                                       laid_out_word(5, "7", 100, 500, 510)},
                                      3);
    const auto pieces = collect_text_pieces(doc, {});
    // Pieces come page by page, and within a page in stored word order, since a and b, like c and
    // d, share one box.
    EXPECT_EQ(piece_texts(pieces), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(pieces[0].page, 0);
    EXPECT_EQ(pieces[2].page, 2);
    // A default document_text, with no pages and no words, yields no pieces.
    EXPECT_TRUE(collect_text_pieces(document_text{}, {}).empty());
}

TEST(IsInvisibleChar, RangeEdges)
{
    struct Case {
        uint32_t cp;
        // The expected value is compared as an int, 1 or 0. The cases sit on both sides of each
        // range end: 0x001F and 0x007F are invisible while 0x0020 and 0x007E are not, and 0xFFF9
        // to 0xFFFB and 0xFFFD are invisible while 0xFFFC and 0xFFFE are not.
        int invisible;
    } cases[] = {
        {0x0000, 1},   {0x001F, 1},   {0x0020, 0},   {0x007E, 0},   {0x007F, 1},   {0x009F, 1},
        {0x00A0, 0},   {0x00AD, 1},   {0x061C, 1},   {0x180E, 1},   {0x200A, 0},   {0x200B, 1},
        {0x200F, 1},   {0x2010, 0},   {0x202A, 1},   {0x202E, 1},   {0x202F, 0},   {0x2060, 1},
        {0x206F, 1},   {0x2070, 0},   {0xD800, 1},   {0xDFFF, 1},   {0xE000, 1},   {0xF8FF, 1},
        {0xF900, 0},   {0xFEFF, 1},   {0xFFF8, 0},   {0xFFF9, 1},   {0xFFFB, 1},   {0xFFFC, 0},
        {0xFFFD, 1},   {0xFFFE, 0},   {0xF0000, 1},  {0xFFFFD, 1},  {0xFFFFE, 0},  {0x100000, 1},
        {0x10FFFD, 1}, {0x10FFFE, 0}, {'a', 0},
    };
    // std::hex writes the failing code point in hex.
    for (const Case& c : cases)
        EXPECT_EQ(is_invisible_char(c.cp), c.invisible) << std::hex << c.cp;
}

}  // namespace
