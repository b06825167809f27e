#include "text/reading_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/pdf_fixture.h"
#include "tests/text/layout_records.h"

namespace {

std::vector<std::string> token_texts(const std::vector<text_token>& tokens)
{
    std::vector<std::string> out;
    for (const text_token& t : tokens)
        out.push_back(t.text);
    return out;
}

std::vector<std::string> tokens_of(std::vector<text_word> words)
{
    return token_texts(build_reading_order_tokens(make_document(std::move(words)), {}));
}

TEST(ReadingOrderTokens, RaisedMarkJoinsOnlyWithEnoughOverlap)
{
    // A line from 100 to 110 and a mark standing right of its first words.
    struct Case {
        const char* name;
        double mark_y1;
        std::vector<std::string> order;
    } cases[] = {
        {"overlap 3 of 4 needed: the mark is a line of its own", 103, {"*", "alpha", "beta", "gamma"}},
        {"overlap 6: the mark takes its place by x0", 106, {"alpha", "beta", "*", "gamma"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokens_of({laid_out_word(0, "alpha", 100, 100, 110), laid_out_word(0, "beta", 150, 100, 110),
                             laid_out_word(0, "*", 200, 97, c.mark_y1), laid_out_word(0, "gamma", 250, 100, 110)}),
                  c.order)
            << c.name;
    }
}

TEST(ReadingOrderTokens, RealPageWithMarkAndPageNumbers)
{
    // A body line (size 10, 12.5 high) with a small raised mark between its
    // first two words: the first word joins the mark's line only when it
    // overlaps it by more than 0.4 of its own height. Page numbers in the
    // top and bottom bands vanish; the same digits mid-page stay.
    struct Case {
        double mark_baseline;
        std::vector<std::string> order;
    } cases[] = {
        {111, {"Title", "*", "alpha", "beta", "gamma", "12", "apples"}},
        {116, {"Title", "alpha", "*", "beta", "gamma", "12", "apples"}},
    };
    for (const Case& c : cases) {
        pdf_fixture pdf;
        pdf.page(612, 792)
            .text(300, 40, "7")
            .text(72, 80, "Title", 14)
            .text(72, 120, "alpha beta gamma")
            .text(104, c.mark_baseline, "*", 6)
            .text(72, 400, "12 apples")
            .text(300, 770, "12");
        const std::string path = fixture_path("mark_and_page_numbers.pdf");
        pdf.save(path);
        document_text doc;
        ASSERT_EQ(extract_document_words(path.c_str(), &doc), 0);
        const auto vocabulary = build_vocabulary(doc, document_text{});
        EXPECT_EQ(token_texts(build_reading_order_tokens(doc, vocabulary)), c.order) << c.mark_baseline;
    }
}

TEST(ReadingOrderTokens, EqualX0KeepsTheExchangeSortOrder)
{
    // In (y0, x0) order the pieces come as 5, 5', 3; the exchange sort gives
    // 3, 5', 5, where a stable sort would give 3, 5, 5'.
    EXPECT_EQ(tokens_of({laid_out_word(0, "five", 5, 100, 110), laid_out_word(0, "fivebis", 5, 100.5, 110.5),
                         laid_out_word(0, "three", 3, 101, 111)}),
              (std::vector<std::string>{"three", "fivebis", "five"}));
}

TEST(ReadingOrderTokens, PiecesTyingOnPositionKeepTheirOrder)
{
    // Equal in y0 and x0, the pieces stay in the order of the words; enough
    // of them that an unstable sort would reorder them.
    std::vector<text_word> words;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        expected.push_back("w" + std::to_string(i));
        words.push_back(laid_out_word(0, expected.back(), 100, 500, 510));
    }
    EXPECT_EQ(tokens_of(words), expected);
}

TEST(ReadingOrderTokens, ExchangeSortMatchesThePlainLoop)
{
    // Random lines with many ties and the odd NaN: the result must be the
    // permutation of the plain exchange loop, fast path or not.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        const size_t n = random() % 12;
        std::vector<text_piece> pieces(n);
        for (text_piece& p : pieces) {
            const unsigned r = random() % 20;
            p.x0 = r == 0 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(r % 5);
        }
        if (round % 3 == 0)  // often already in order
            std::sort(pieces.begin(), pieces.end(),
                      [](const text_piece& a, const text_piece& b) { return compare_doubles(a.x0, b.x0) < 0; });
        std::vector<int32_t> line(n), expected(n);
        for (size_t i = 0; i < n; ++i)
            line[i] = expected[i] = static_cast<int32_t>(i);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (pieces[static_cast<size_t>(expected[i])].x0 > pieces[static_cast<size_t>(expected[j])].x0)
                    std::swap(expected[i], expected[j]);
        exchange_sort_by_x(line, pieces);
        ASSERT_EQ(line, expected) << "round " << round;
    }
}

// The exchange loop itself, on plain keys.
std::vector<int32_t> literal_exchange_order(const std::vector<double>& keys)
{
    std::vector<int32_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (keys[static_cast<size_t>(order[i])] > keys[static_cast<size_t>(order[j])])
                std::swap(order[i], order[j]);
    return order;
}

TEST(ReadingOrderTokens, LongLinePermutationMatchesThePlainLoop)
{
    // Few distinct keys give long runs of ties, whose order is the point;
    // NaN, infinities and a negative zero stand in for damaged boxes.
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), -0.0, 0.0};
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        const size_t n = round < 2980 ? random() % 40 : 600 + random() % 1500;
        const unsigned distinct = 1 + random() % 6;
        std::vector<double> keys(n);
        for (double& k : keys)
            k = random() % 12 == 0 ? specials[random() % 5] : static_cast<double>(random() % distinct);
        std::vector<int32_t> order;
        exchange_sort_permutation(keys, order);
        ASSERT_EQ(order, literal_exchange_order(keys)) << "round " << round;
        if (n > 512) {  // and through the line sort, which takes this path for long lines
            std::vector<text_piece> pieces(n);
            std::vector<int32_t> line(n);
            for (size_t i = 0; i < n; ++i) {
                pieces[i].x0 = keys[i];
                line[i] = static_cast<int32_t>(i);
            }
            exchange_sort_by_x(line, pieces);
            ASSERT_EQ(line, order) << "round " << round;
        }
    }
}

TEST(ReadingOrderTokens, VeryLongLineDoesNotHang)
{
    // Every glyph of a page on one line, right to left: the exchange loop
    // would need 10^10 comparisons here.
    const size_t n = 200000;
    std::vector<text_piece> pieces(n);
    std::vector<int32_t> line(n);
    for (size_t i = 0; i < n; ++i) {
        pieces[i].x0 = static_cast<double>((n - i) / 3);  // triples of equal x0
        line[i] = static_cast<int32_t>(i);
    }
    exchange_sort_by_x(line, pieces);
    for (size_t i = 1; i < n; ++i)
        ASSERT_LE(pieces[static_cast<size_t>(line[i - 1])].x0, pieces[static_cast<size_t>(line[i])].x0) << i;
    std::vector<int32_t> seen(line.begin(), line.end());
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(seen[i], static_cast<int32_t>(i));
}

TEST(ReadingOrderTokens, RowsRunAcrossColumns)
{
    EXPECT_EQ(tokens_of({laid_out_word(0, "left1", 50, 100, 110), laid_out_word(0, "left2", 50, 115, 125),
                         laid_out_word(0, "right1", 350, 100, 110), laid_out_word(0, "right2", 350, 115, 125)}),
              (std::vector<std::string>{"left1", "right1", "left2", "right2"}));
}

TEST(ReadingOrderTokens, LargeInitialStandsAlone)
{
    // Eight pieces with the median height 10: the 60-high initial exceeds
    // the limit 30 and the next piece cannot join its line, although the
    // initial stands right of the whole first row.
    std::vector<text_word> words = {laid_out_word(0, "W", 500, 99, 159, 40)};
    const char* texts[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (int i = 0; i < 7; ++i)
        words.push_back(laid_out_word(0, texts[i], 100 + 50 * (i % 2), 100 + 15 * (i / 2), 110 + 15 * (i / 2)));
    EXPECT_EQ(tokens_of(words), (std::vector<std::string>{"W", "a", "b", "c", "d", "e", "f", "g"}));
    words.pop_back();  // seven pieces: no limit, everything joins the initial's line
    const auto tokens = tokens_of(words);
    EXPECT_EQ(tokens.back(), "W");
}

TEST(ReadingOrderTokens, TokensCarryNormalisedAndRawText)
{
    const document_text doc =
        make_document({laid_out_word(0, "Hello", 100, 500, 510), laid_out_word(0, "\xE2\x80\x8B" "A", 140, 500, 510),
                       laid_out_word(0, "W\xC3\xB6rld", 160, 500, 510)});
    const auto tokens = build_reading_order_tokens(doc, {});
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].norm, "hello");
    EXPECT_EQ(tokens[0].text, "Hello");
    EXPECT_EQ(tokens[1].text, "\xE2\x80\x8B" "A");
    EXPECT_EQ(tokens[2].norm, "w\xC3\xB6rld");
    for (const text_token& t : tokens) {
        EXPECT_FALSE(t.norm.empty());
        EXPECT_EQ(t.norm, normalise_text(t.text));
    }
    EXPECT_DOUBLE_EQ(tokens[0].x0, 100);
    EXPECT_DOUBLE_EQ(tokens[0].x1, 125);
    EXPECT_DOUBLE_EQ(tokens[0].y0, 500);
    EXPECT_DOUBLE_EQ(tokens[0].y1, 510);
}

TEST(ReadingOrderTokens, PagesNeverDecrease)
{
    std::vector<text_word> words;
    for (int i = 0; i < 30; ++i)
        words.push_back(laid_out_word((i * 7) % 5, "w" + std::to_string(i), 100 + (i * 13) % 200, 100 + (i * 31) % 700,
                                      110 + (i * 31) % 700));
    const auto tokens = build_reading_order_tokens(make_document(words, 5), {});
    ASSERT_EQ(tokens.size(), words.size());
    for (size_t i = 1; i < tokens.size(); ++i)
        EXPECT_LE(tokens[i - 1].page, tokens[i].page);
}

TEST(ReadingOrderTokens, NothingSurvivesNoTokens)
{
    // Only page numbers in the bands, and a document without words.
    const document_text numbers = make_document(
        {laid_out_word(0, "1", 300, 950, 960), laid_out_word(1, "2", 300, 20, 30), laid_out_word(1, " ", 300, 500, 510)},
        2);
    EXPECT_TRUE(build_reading_order_tokens(numbers, {}).empty());
    EXPECT_TRUE(build_reading_order_tokens(document_text{}, {}).empty());
}

}  // namespace
