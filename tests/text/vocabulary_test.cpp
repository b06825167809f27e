#include "text/vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/text/layout_records.h"

namespace {

document_text words_of(std::vector<std::string> texts)
{
    std::vector<text_word> words;
    double y = 100;
    for (const std::string& t : texts) {
        words.push_back(laid_out_word(0, t, 50, y, y + 10));
        y += 15;
    }
    return make_document(std::move(words));
}

std::vector<std::pair<std::string, int32_t>> entries_of(const std::vector<vocabulary_entry>& vocabulary)
{
    std::vector<std::pair<std::string, int32_t>> out;
    for (const vocabulary_entry& e : vocabulary)
        out.emplace_back(e.text, e.count);
    return out;
}

TEST(Vocabulary, CountsBothDocumentsInByteOrder)
{
    // Case and compatibility forms share an entry; an é-word sorts after
    // every ASCII word, a digit before letters; a word that normalises to
    // nothing is an entry with the empty text, first.
    const document_text old_doc = words_of({"Zebra", "apple", "Word", "\xEF\xAC\x81ne", "\xC3\xA9t\xC3\xA9",
                                            "9lives", "\xE2\x80\x87"});
    const document_text new_doc = words_of({"word", "\xEF\xBC\xB7ORD", "fine", "zebra"});
    const auto vocabulary = build_vocabulary(old_doc, new_doc);
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"", 1},      {"9lives", 1}, {"apple", 1},          {"fine", 2},
        {"word", 3},  {"zebra", 2},  {"\xC3\xA9t\xC3\xA9", 1},
    };
    EXPECT_EQ(entries_of(vocabulary), expected);
}

TEST(Vocabulary, JoinsCharactersInStoredOrder)
{
    // Stored as "ba" although b stands right of a: the vocabulary holds the
    // stored text, whatever the positions say. A word with a wide gap inside
    // counts whole, not as the pieces it may later be cut into.
    const document_text doc = make_document(
        {make_word(0, {make_char("b", 20, 100, 25, 110), make_char("a", 10, 100, 15, 110)}),
         laid_out_word(0, "spaced", 10, 300, 310, 5, 10, 3, 40)});
    const auto vocabulary = build_vocabulary(doc, document_text{});
    const std::vector<std::pair<std::string, int32_t>> expected = {{"ba", 1}, {"spaced", 1}};
    EXPECT_EQ(entries_of(vocabulary), expected);
}

TEST(Vocabulary, EmptyDocumentsGiveNoEntries)
{
    EXPECT_TRUE(build_vocabulary(document_text{}, document_text{}).empty());
}

TEST(Vocabulary, CountsFoundByBisection)
{
    // Every stored text is found with its count, every text between two
    // entries is missing.
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i)
        for (int k = 0; k <= i % 4; ++k)
            texts.push_back("w" + std::to_string(i * 2));
    const auto vocabulary = build_vocabulary(words_of(texts), document_text{});
    ASSERT_EQ(vocabulary.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(vocabulary_count(vocabulary, "w" + std::to_string(i * 2)), i % 4 + 1) << i;
        EXPECT_EQ(vocabulary_count(vocabulary, "w" + std::to_string(i * 2 + 1)), 0) << i;
    }
    EXPECT_EQ(vocabulary_count(vocabulary, ""), 0);
    EXPECT_EQ(vocabulary_count({}, "w0"), 0);
}

TEST(Vocabulary, CompareStringsUsesUnsignedBytes)
{
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"apple", "zebra", -1}, {"z", "\xC3\xA9", -1}, {"\xC3\xA9", "z", 1},
        {"ab", "abc", -1},      {"", "a", -1},         {"same", "same", 0},
    };
    for (const Case& c : cases) {
        const int r = compare_strings(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

}  // namespace
