/*
 * Tests extract_document_words end to end. Each test builds a document with pdf_fixture, or writes
 * one with two_page_pdf, saves it to a fresh temporary path, extracts it, and checks the word
 * texts, page numbers, page heights and character boxes. Boxes are compared, within a tolerance,
 * with what fixture_glyph_box predicts. The cases cover splitting on white space, characters that
 * vanish without splitting a word, ligatures, crop boxes, blank and empty documents, more code
 * points than one fixture font holds, and size 0. Failing inputs must return -1, leave the
 * caller's record unchanged and print exactly one ERROR line.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/hand_written_pdf.h"
#include "tests/support/pdf_fixture.h"
#include "text/document_text.h"
#include "text/text_services.h"

namespace {

// Glyph boxes are computed in single precision, so exact equality would fail on positions such as
// 100.5 + 3 * 7.7.
constexpr double box_tolerance = 1e-3;  // MuPDF keeps coordinates in single precision

// A word's text is the concatenation of its characters' UTF-8.
std::string word_text(const text_word& w) {
    std::string s;
    for (const text_char& c : w.chars) s += c.utf8;
    return s;
}

std::vector<std::string> word_texts(const document_text& doc) {
    std::vector<std::string> out;
    for (const text_word& w : doc.words) out.push_back(word_text(w));
    return out;
}

// EXPECT rather than ASSERT, so a failed extraction still returns the default record and the
// calling test goes on to report what differs.
document_text extract(const pdf_fixture& fixture, const char* name) {
    const std::string path = fixture_path(name);
    fixture.save(path);
    document_text doc;
    EXPECT_EQ(extract_document_words(path.c_str(), &doc), 0);
    return doc;
}

// The measured box comes first and the expected box last.
void expect_box(double x0, double y0, double x1, double y1, const fixture_box& b) {
    EXPECT_NEAR(x0, b.x0, box_tolerance);
    EXPECT_NEAR(y0, b.y0, box_tolerance);
    EXPECT_NEAR(x1, b.x1, box_tolerance);
    EXPECT_NEAR(y1, b.y1, box_tolerance);
}

// One line of text in, the words that come back out.
TEST(ExtractDocumentWords, CutsLinesIntoWords) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Literals are split after a \x escape because the escape takes every following hex digit, so
    // "\xA0b" would swallow the b.
    const Case cases[] = {
        {"ab  cd", {"ab", "cd"}},                            // white-space runs make no empty word
        {"   ab   ", {"ab"}},
        {"    ", {}},
        {"a\xC2\xA0" "b", {"a", "b"}},                      // U+00A0 splits
        {"a\tb\nc\rd", {"a", "b", "c", "d"}},
        {"a\xE2\x80\x83" "b", {"a", "b"}},                  // em space comes back as a blank
        // Characters without text of their own vanish without splitting.
        {"a\x0B" "b", {"ab"}},
        {"a\x0C\x01\x1F" "b", {"ab"}},
        {"a\x7F\xC2\x85\xC2\x9F" "b", {"ab"}},
        {"a\xEE\x80\x80\xEF\xA3\xBF" "b", {"ab"}},          // private use U+E000, U+F8FF
        {"a\xEF\xBF\xBD" "b", {"ab"}},                      // U+FFFD
        {"a\xF3\xB0\x80\x80\xF4\x8F\xBF\xBD" "b", {"ab"}},  // U+F0000, U+10FFFD
        {"a\xED\xA0\x80" "b", {"ab"}},                      // surrogate code point
        {"\x0B\x0C", {}},                                   // nothing but skipped characters
        // Everything else is kept, invisible or not.
        {"a\xE2\x80\x8B" "b\xEF\xBB\xBF" "c", {"a\xE2\x80\x8B" "b\xEF\xBB\xBF" "c"}},
        {"a\xE2\x80\xA8" "b", {"a\xE2\x80\xA8" "b"}},      // U+2028 does not end a word
        {"x\xF3\xBF\xBF\xBE\xF4\x8F\xBF\xBF", {"x\xF3\xBF\xBF\xBE\xF4\x8F\xBF\xBF"}},  // U+FFFFE, U+10FFFF
        {"co\xC2\xAD", {"co\xC2\xAD"}},                     // soft hyphen at the line's end
        {"\xC3\xA9t\xC3\xA9 \xF0\x9D\x90\x80", {"\xC3\xA9t\xC3\xA9", "\xF0\x9D\x90\x80"}},
        {"\xEF\xAC\x81ne", {"fine"}},                       // ligature expanded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case gets a document of its own: one default page, with the text at (72, 100) in
        // size 10.
        const document_text doc = extract(pdf_fixture().page().text(72, 100, c.text), "line.pdf");
        EXPECT_EQ(word_texts(doc), c.words);
        for (const text_word& w : doc.words) {
            EXPECT_EQ(w.page, 0);
            ASSERT_FALSE(w.chars.empty());
            // Every character that is kept carries some text of its own.
            for (const text_char& ch : w.chars) EXPECT_NE(ch.utf8[0], '\0');
        }
    }
}

TEST(ExtractDocumentWords, CharacterAndWordBoxes) {
    // Pitch is 0.6 * 12 + 0.5 = 7.7 points. Spacing 0.5 stays below the 0.15 * 12 = 1.8 gap at
    // which a blank would be inserted.
    const double x = 100.5, y = 200, size = 12, spacing = 0.5;
    const document_text doc =
        extract(pdf_fixture().page().text(x, y, "ab \xEF\xAC\x81", size, spacing), "boxes.pdf");
    ASSERT_EQ(word_texts(doc), (std::vector<std::string>{"ab", "fi"}));

    const text_word& ab = doc.words[0];
    for (int i = 0; i < 2; ++i) {
        const text_char& c = ab.chars[static_cast<size_t>(i)];
        expect_box(c.x0, c.y0, c.x1, c.y1, fixture_glyph_box(x, y, size, i, spacing));
        // The size is compared exactly, because 12 passes through single precision unchanged.
        EXPECT_EQ(c.size, size);
    }
    const fixture_box first = fixture_glyph_box(x, y, size, 0, spacing);
    const fixture_box second = fixture_glyph_box(x, y, size, 1, spacing);
    // The word box spans from the first character's x0 to the last character's x1.
    expect_box(ab.x0, ab.y0, ab.x1, ab.y1, {first.x0, first.y0, second.x1, second.y1});

    // The ligature is glyph 3: f takes its box, i a zero-width box at its end.
    const text_word& fi = doc.words[1];
    // The blank is glyph 2, so the ligature is glyph 3: x0 = 100.5 + 3 * 7.7 = 123.6, x1 = 130.8.
    const fixture_box lig = fixture_glyph_box(x, y, size, 3, spacing);
    expect_box(fi.chars[0].x0, fi.chars[0].y0, fi.chars[0].x1, fi.chars[0].y1, lig);
    expect_box(fi.chars[1].x0, fi.chars[1].y0, fi.chars[1].x1, fi.chars[1].y1, {lig.x1, lig.y0, lig.x1, lig.y1});
    expect_box(fi.x0, fi.y0, fi.x1, fi.y1, lig);
}

TEST(ExtractDocumentWords, PagesCropBoxesAndLines) {
    pdf_fixture fixture;
    // Two runs on different baselines, so "two three" does not join "one".
    fixture.page(300, 400).text(20, 50, "one").text(20, 70, "two three");
    fixture.page(200, 250);  // blank
    fixture.page(300, 400).crop(10, 20, 210, 320).text(50, 100, "Xy", 10);
    const document_text doc = extract(fixture, "pages.pdf");

    EXPECT_EQ(doc.page_count, 3);
    // The third height is the crop box's 320 - 20 = 300, not the media box's 400.
    EXPECT_EQ(doc.page_heights, (std::vector<double>{400, 250, 300}));
    ASSERT_EQ(word_texts(doc), (std::vector<std::string>{"one", "two", "three", "Xy"}));
    // "three" is still on page 0; page numbers count from 0.
    EXPECT_EQ(doc.words[2].page, 0);
    EXPECT_EQ(doc.words[3].page, 2);

    // The crop box starts at (10, 20): every box moves by (-10, -20).
    const text_word& xy = doc.words[3];
    // The crop box's top-left corner is given top-down, so the expected boxes shift by it in both
    // x and y.
    const fixture_box x = fixture_glyph_box(50 - 10, 100 - 20, 10, 0);
    const fixture_box y = fixture_glyph_box(50 - 10, 100 - 20, 10, 1);
    expect_box(xy.chars[0].x0, xy.chars[0].y0, xy.chars[0].x1, xy.chars[0].y1, x);
    expect_box(xy.x0, xy.y0, xy.x1, xy.y1, {x.x0, x.y0, y.x1, y.y1});
}

TEST(ExtractDocumentWords, DocumentsWithoutText) {
    // A page with only a filled area yields no words but still counts; the first page has the
    // default height of 792.
    const document_text blank = extract(pdf_fixture().page().page(100, 50).fill(0, 0, 50, 50, 1, 0, 0), "blank.pdf");
    EXPECT_EQ(blank.page_count, 2);
    EXPECT_EQ(blank.page_heights, (std::vector<double>{792, 50}));
    EXPECT_TRUE(blank.words.empty());

    // A fixture with no page at all is still a readable document, with zero pages.
    const document_text empty = extract(pdf_fixture(), "empty.pdf");
    EXPECT_EQ(empty.page_count, 0);
    EXPECT_TRUE(empty.page_heights.empty());
    EXPECT_TRUE(empty.words.empty());
}

TEST(ExtractDocumentWords, ManyDistinctCodePointsRoundTrip) {
    // More distinct code points than one font of the fixture can map.
    std::string word;
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 600; ++cp) append_utf8(word, cp);
    // At size 10 the pitch is exactly 6, so glyph 599 starts at 10 + 599 * 6 = 3604; the page is
    // 5000 wide to keep it on the page.
    const document_text doc = extract(pdf_fixture().page(5000, 100).text(10, 50, word, 10), "many.pdf");
    ASSERT_EQ(word_texts(doc), std::vector<std::string>{word});
    const text_char& last = doc.words[0].chars.back();
    expect_box(last.x0, last.y0, last.x1, last.y1, fixture_glyph_box(10, 50, 10, 599));
}

TEST(ExtractDocumentWords, ZeroFontSizeBecomesTen) {
    const document_text doc = extract(pdf_fixture().page().text(50, 50, "z", 0), "size0.pdf");
    ASSERT_EQ(word_texts(doc), (std::vector<std::string>{"z"}));
    // The fixture draws the run at size 0, yet the extracted size is 10.
    EXPECT_EQ(doc.words[0].chars[0].size, 10);
}

// Extraction of path must fail: -1, exactly one "ERROR <path>: <message>"
// line among MuPDF's own messages, and the caller's record untouched.
void expect_failure_with_one_message(const std::string& path) {
    SCOPED_TRACE(path);
    document_text doc;
    // Sentinel values: any write to the record on failure shows up as a change.
    doc.page_count = 7;  // must survive the failure untouched
    doc.page_heights = {1.5};
    // Capturing stderr uses gtest's internal API; MuPDF's own messages land in the same stream.
    testing::internal::CaptureStderr();
    const int result = extract_document_words(path.c_str(), &doc);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(doc.page_count, 7);
    EXPECT_EQ(doc.page_heights, std::vector<double>{1.5});
    EXPECT_TRUE(doc.words.empty());

    int error_lines = 0;
    size_t start = 0;
    while (start < err.size()) {
        // The last line may lack a newline; substr with npos then takes the rest, and the loop
        // stops after it.
        const size_t end = err.find('\n', start);
        const std::string line = err.substr(start, end - start);
        // rfind at position 0 is a starts-with test.
        if (line.rfind("ERROR ", 0) == 0) {
            ++error_lines;
            EXPECT_EQ(line.rfind("ERROR " + path + ": ", 0), 0u) << line;
            // The message after the prefix must not be empty.
            EXPECT_GT(line.size(), ("ERROR " + path + ": ").size()) << line;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    EXPECT_EQ(error_lines, 1) << err;
}

TEST(ExtractDocumentWords, UnreadableDocumentFailsWithOneMessage) {
    const std::string garbage = fixture_path("garbage.pdf");
    // The temporary stream writes its text and closes the file at the end of the statement.
    std::ofstream(garbage) << "this is not a document";
    const std::string zero_bytes = fixture_path("zero.pdf");
    // Creates an empty file and closes it at once.
    std::ofstream{zero_bytes};
    const std::string folder = fixture_path("folder.pdf");
    std::filesystem::create_directory(folder);
    // Covers a missing file, plain text, a zero-byte file, a directory and an empty path.
    const std::string paths[] = {fixture_path("missing.pdf"), garbage, zero_bytes, folder, ""};

    for (const std::string& path : paths) expect_failure_with_one_message(path);
}

TEST(ExtractDocumentWords, DamagedPageCountFailsWithoutPartialResult) {
    // A correct page count of 2 is the control case: both pages extract, one word each.
    const std::string sound = fixture_path("count-2.pdf");
    std::ofstream(sound, std::ios::binary) << two_page_pdf(2);
    document_text doc;
    ASSERT_EQ(extract_document_words(sound.c_str(), &doc), 0);
    EXPECT_EQ(word_texts(doc), (std::vector<std::string>{"word", "word"}));
    EXPECT_EQ(doc.page_heights, (std::vector<double>{792, 792}));

    // Pages that do not exist fail the whole document, after good pages
    // too; a claimed count is never trusted with memory or a negative size.
    const long long damaged_counts[] = {3, 1000, -1, INT32_MIN, INT32_MAX};
    for (const long long count : damaged_counts) {
        const std::string path = fixture_path("count" + std::to_string(count) + ".pdf");
        // Each count gets its own file, with the same two real pages and a page tree that claims a
        // different number.
        std::ofstream(path, std::ios::binary) << two_page_pdf(count);
        expect_failure_with_one_message(path);
    }
}

}  // namespace
