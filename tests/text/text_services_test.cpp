#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "text/text_services.h"

// Under AddressSanitizer a refused malloc must come back as null, as it does
// in the real program, instead of stopping the run with a report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Decoding: each case lists the code points utf8_next returns, with the
// number of bytes each step consumes.
struct decode_step {
    uint32_t cp;
    int bytes;
};
struct decode_case {
    const char* text;
    std::vector<decode_step> steps;
};

const decode_case decode_cases[] = {
    {"", {}},
    {"h\xC3\xA9llo", {{'h', 1}, {0xE9, 2}, {'l', 1}, {'l', 1}, {'o', 1}}},
    {"\xC3" "A", {{0xFFFD, 1}, {'A', 1}}},
    {"\xE2\x82", {{0xFFFD, 1}, {0xFFFD, 1}}},             // cut short by the NUL
    {"\xF0\x9F\x98", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},
    {"\xC0\x80", {{0x0000, 2}}},                          // overlong forms keep their value
    {"\xC1\x81", {{'A', 2}}},
    {"\xED\xA0\x80", {{0xD800, 3}}},                      // encoded surrogate
    {"\xF7\xBF\xBF\xBF", {{0x1FFFFF, 4}}},
    {"\xF0\x9D\x90\x80", {{0x1D400, 4}}},
    {"\xF8", {{0xFFFD, 1}}},
    {"\x80" "a", {{0xFFFD, 1}, {'a', 1}}},
    {"\xFF\xFE", {{0xFFFD, 1}, {0xFFFD, 1}}},
    {"co-", {{'c', 1}, {'o', 1}, {'-', 1}}},
};

TEST(Utf8, DecodesStepsLengthAndLastChar) {
    for (const auto& c : decode_cases) {
        SCOPED_TRACE(c.text);
        const char* pos = c.text;
        for (const auto& step : c.steps) {
            const char* before = pos;
            EXPECT_EQ(utf8_next(&pos), step.cp);
            EXPECT_EQ(pos - before, step.bytes);
        }
        // At the NUL: 0, one step past it.
        const char* end = pos;
        EXPECT_EQ(utf8_next(&pos), 0u);
        EXPECT_EQ(pos, end + 1);
        EXPECT_EQ(end, c.text + std::strlen(c.text));

        EXPECT_EQ(utf8_length(c.text), static_cast<int32_t>(c.steps.size()));
        EXPECT_EQ(utf8_last_char(c.text), c.steps.empty() ? 0u : c.steps.back().cp);

        // The bounded decoder steps identically over a view of the text.
        const std::string_view view(c.text);
        size_t at = 0;
        for (const auto& step : c.steps) EXPECT_EQ(utf8_next_in(view, &at), step.cp);
        EXPECT_EQ(at, view.size());
        EXPECT_EQ(utf8_next_in(view, &at), 0u);
        EXPECT_EQ(at, view.size());
    }
}

TEST(Utf8, BoundedDecoderNeverReadsPastTheView) {
    // The view ends inside a three-byte sequence; the bytes after it are
    // valid continuations that must not be used.
    const char bytes[] = "\xE2\x82\xAC";
    size_t at = 0;
    EXPECT_EQ(utf8_next_in(std::string_view(bytes, 2), &at), 0xFFFDu);
    EXPECT_EQ(at, 1u);
}

TEST(Utf8, AppendsShortestForm) {
    struct Case {
        uint32_t cp;
        const char* utf8;
    };
    const Case cases[] = {
        {0x00, ""},  // written as one NUL byte, checked by length below
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        append_utf8(out, c.cp);
        const std::string expected = c.cp == 0 ? std::string("x", 1) + '\0' : "x" + std::string(c.utf8);
        EXPECT_EQ(out, expected) << std::hex << c.cp;
    }
}

// normalise_text on every kind of input the comparison meets.
struct normalise_case {
    const char* text;
    const char* expected;
};

const normalise_case normalise_cases[] = {
    {"", ""},
    {"Hello World", "helloworld"},
    {"\xEF\xAC\x81ne", "fine"},                        // U+FB01 ligature
    {"\xEF\xBC\xA1\xEF\xBC\xA2", "ab"},                // fullwidth A B
    {"\t \xC2\xA0\n\r\x0B\x0C", ""},                   // only white space
    {"a\xE2\x80\x87" "b", "ab"},                       // U+2007 figure space
    {"x\xEF\xBB\xBFy", "xy"},                          // U+FEFF
    {"a\xE2\x80\x8B" "b", "a\xE2\x80\x8B" "b"},        // U+200B is not white space
    {"a\xE1\xA0\x8E" "b", "a\xE1\xA0\x8E" "b"},        // nor is U+180E
    {"a\xC2\x85" "b", "ab"},                           // U+0085 is
    {"a\x1C\x1F" "b", "a\x1C\x1F" "b"},                // ASCII separators are not
    {"\xC4\xB0stanbul", "istanbul"},                   // U+0130: simple mapping, no language rules
    {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // final Σ stays σ
    {"Stra\xC3\x9F" "E", "stra\xC3\x9F" "e"},          // ß has no one-to-one lower/upper change
    {"\xF0\x9D\x90\x80" "BC", "abc"},                  // U+1D400 bold A
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},          // Deseret capital to small
    {"e\xCC\x81", "\xC3\xA9"},                         // composed by NFKC
    {"\xE2\x91\xA0", "1"},                             // circled digit one
    {"x\xC3" "A", "x\xEF\xBF\xBD" "a"},                // invalid byte
    {"\xE2\x82", "\xEF\xBF\xBD"},                      // truncated sequence
    {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong
    {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
    {"\xF7\xBF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // 0x1FFFFF
    {"A \xC3\x89T\xC3\x89", "a\xC3\xA9t\xC3\xA9"},
};

TEST(NormaliseText, ComparisonForm) {
    for (const auto& c : normalise_cases) {
        EXPECT_EQ(normalise_text(c.text), c.expected) << c.text;
    }
}

TEST(NormaliseText, KeepsEmbeddedNul) {
    EXPECT_EQ(normalise_text(std::string_view("A\0B", 3)), std::string("a\0b", 3));
    EXPECT_EQ(normalise_text(std::string_view("\xC3\x89\0B", 4)), std::string("\xC3\xA9\0b", 4));
}

TEST(NormaliseText, LongTextLeavesTheStackBuffer) {
    // U+FDFA expands to 18 code points under NFKC, so 100 of them outgrow
    // any buffer sized from the input.
    std::string text, expected;
    const std::string one = normalise_text("\xEF\xB7\xBA");
    EXPECT_GT(one.size(), 18u);
    for (int i = 0; i < 100; ++i) {
        text += "\xEF\xB7\xBA ";
        expected += one;
    }
    EXPECT_EQ(normalise_text(text), expected);
    EXPECT_EQ(normalise_text(std::string(5000, 'X') + "\xC3\x89"), std::string(5000, 'x') + "\xC3\xA9");
}

TEST(NormaliseText, AsciiShortcutMatchesTheFullPath) {
    // Every ASCII byte alone and next to every other class of byte.
    std::string all;
    for (int b = 0; b < 0x80; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(normalise_text(one), normalise_text_unicode(one)) << b;
        all += one;
    }
    EXPECT_EQ(normalise_text(all), normalise_text_unicode(all));
}

// The classes at the edges of their fixed lists and of ASCII.
TEST(CharClasses, FixedListsAndUnicodeProperties) {
    struct Case {
        int32_t c;
        int alnum;
        int space;
    };
    const Case cases[] = {
        {0x00, 0, 0},     {0x08, 0, 0},    {0x09, 0, 1},     {0x0D, 0, 1},    {0x0E, 0, 0},
        {0x1C, 0, 0},     {0x1F, 0, 0},    {0x20, 0, 1},     {0x2D, 0, 0},    {0x2F, 0, 0},
        {0x30, 1, 0},     {0x37, 1, 0},    {0x39, 1, 0},     {0x3A, 0, 0},    {0x40, 0, 0},
        {0x41, 1, 0},     {0x5A, 1, 0},    {0x5B, 0, 0},     {0x5F, 0, 0},    {0x60, 0, 0},
        {0x61, 1, 0},     {0x7A, 1, 0},    {0x7B, 0, 0},     {0x7F, 0, 0},    {0x85, 0, 1},
        {0xA0, 0, 1},     {0xAA, 1, 0},    {0xAD, 0, 0},     {0xB2, 0, 0},    {0xE9, 1, 0},
        {0x0301, 0, 0},   {0x0660, 1, 0},  {0x1680, 0, 1},   {0x180E, 0, 0},  {0x1FFF, 0, 0},
        {0x2000, 0, 1},   {0x200A, 0, 1},  {0x200B, 0, 0},   {0x2027, 0, 0},  {0x2028, 0, 1},
        {0x2029, 0, 1},   {0x202E, 0, 0},  {0x202F, 0, 1},   {0x2030, 0, 0},  {0x205F, 0, 1},
        {0x2160, 0, 0},   {0x3000, 0, 1},  {0x3042, 1, 0},   {0x4E00, 1, 0},  {0xD800, 0, 0},
        {0xDC00, 0, 0},   {0xE000, 0, 0},  {0xFEFF, 0, 1},   {0xFF10, 1, 0},  {0xFFFD, 0, 0},
        {0x10400, 1, 0},  {0x1D400, 1, 0}, {0x1D7CE, 1, 0},  {0x1F600, 0, 0}, {0x20000, 1, 0},
        {0x10FFFF, 0, 0}, {0x110000, 0, 0}, {0x1FFFFF, 0, 0}, {-1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_alnum_char(c.c), c.alnum) << std::hex << c.c;
        EXPECT_EQ(is_space_char(c.c), c.space) << std::hex << c.c;
    }
}

TEST(AlnumKey, KeepsOnlyLettersAndDigits) {
    const normalise_case cases[] = {
        {"e-mail!", "email"},
        {"--", ""},
        {"Ab12", "Ab12"},
        {"", ""},
        {"\xC3\xA9t\xC3\xA9.", "\xC3\xA9t\xC3\xA9"},
        {"x\xCC\x81y", "xy"},                       // combining mark dropped
        {"\xF0\x9D\x90\x80" "1", "\xF0\x9D\x90\x80" "1"},
        {"a\xC3" "b\xE2\x82", "ab"},                // invalid bytes are no letters
        {"\xC1\x81", "A"},                          // an overlong form decodes to its value
    };
    for (const auto& c : cases) EXPECT_EQ(alnum_key(c.text), c.expected) << c.text;
}

TEST(Allocation, ZeroBytesAndNullBlock) {
    auto* block = static_cast<char*>(xmalloc(0));
    ASSERT_NE(block, nullptr);
    block[0] = 'x';
    block = static_cast<char*>(xrealloc(block, 0));
    ASSERT_NE(block, nullptr);
    block[0] = 'y';
    std::free(block);

    auto* grown = static_cast<char*>(xrealloc(nullptr, 3));
    ASSERT_NE(grown, nullptr);
    std::memcpy(grown, "ab", 3);
    grown = static_cast<char*>(xrealloc(grown, 1 << 20));
    EXPECT_STREQ(grown, "ab");
    std::free(grown);
}

TEST(AllocationDeathTest, RefusalEndsTheProcess) {
    EXPECT_EXIT(out_of_memory(), testing::ExitedWithCode(2), "^ERROR out of memory\n$");
    // AddressSanitizer may put a warning of its own before the message.
    EXPECT_EXIT(xmalloc(UINT64_MAX), testing::ExitedWithCode(2), "(^|\n)ERROR out of memory\n$");
    EXPECT_EXIT(
        {
            install_out_of_memory_handler();
            install_out_of_memory_handler();
            std::get_new_handler()();
        },
        testing::ExitedWithCode(2), "^ERROR out of memory\n$");
}

}  // namespace
