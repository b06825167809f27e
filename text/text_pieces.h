// First layout phase: lines of words, glued-word splitting, dropped pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text/document_text.h"
#include "text/geometry.h"
#include "text/vocabulary.h"

// A whole word or one part of a cut word.
struct text_piece {
    int32_t page;
    std::string text;  // utf8 of its characters in ascending x0; not normalised
    double x0, y0, x1, y1;
    std::string norm;  // normalise_text(text), never empty; kept so the token
                       // step does not normalise every piece a second time
};

// Groups items (boxes already in ascending (y0, x0) order, at least one)
// into lines. Returns the lines in the order they were opened, each holding
// the indices of its members in the order they joined.
std::vector<std::vector<int32_t>> group_into_lines(std::span<const rect> items);

// The same lines in flat form. Per-page loops keep one of these and pass it
// to every call, so that grouping allocates nothing once the buffers have
// grown to the largest page.
struct line_groups {
    std::vector<int32_t> members;     // every line's members, line after line, in joining order
    std::vector<int32_t> line_start;  // line i is members[line_start[i], line_start[i + 1])
    std::vector<double> heights;      // scratch for the median height

    size_t line_count() const { return line_start.empty() ? 0 : line_start.size() - 1; }
    std::span<const int32_t> line(size_t i) const
    {
        return std::span<const int32_t>(members).subspan(
            static_cast<size_t>(line_start[i]), static_cast<size_t>(line_start[i + 1] - line_start[i]));
    }
};

// Fills `out` (previous contents discarded) with the lines of `items`.
void group_into_lines(std::span<const rect> items, line_groups& out);

// The tallest an item or a line may be and still take part in joining: three
// times the median item height, or 1e30 (no limit) for fewer than 8 items or
// a median of 0. `heights` is scratch.
double line_height_limit(std::span<const rect> items, std::vector<double>& heights);

// The horizontal distance between two neighbouring characters beyond which a
// word may be cut, from the font sizes of the line's characters and the gaps
// between its neighbouring words. Reorders both lists.
double line_split_gap(std::span<double> sizes, std::span<double> gaps);

// 1 for the code points that never show on a page (controls, format
// characters, private use, U+FFFD...), else 0.
int is_invisible_char(uint32_t cp);

// Three-way orderings used by the sorts of both layout phases. NaN sorts
// after every number, so each is a strict weak order even on damaged boxes.
int compare_doubles(double a, double b);
bool double_less(double a, double b);  // compare_doubles(a, b) < 0, for std algorithms
int compare_words_by_position(const text_word& a, const text_word& b);  // y0, then x0
int compare_chars_by_x(const text_char& a, const text_char& b);         // x0

// Produces the pieces of a document one page at a time, reusing its buffers
// across pages, lines and words. Borrows doc and vocabulary, which must
// outlive it.
class page_piece_collector {
public:
    page_piece_collector(const document_text& doc, const std::vector<vocabulary_entry>& vocabulary);

    // Appends the pieces of the next page that has words to `out` and stores
    // that page's index; false once every page has been treated.
    bool next_page(int32_t& page, std::vector<text_piece>& out);

private:
    void collect_line(int32_t page, double page_height, std::vector<text_piece>& out);
    void cut_word(const text_word& word, double split_gap, int32_t page, double page_height,
                  std::vector<text_piece>& out);
    void emit_piece(size_t begin, size_t end, std::string* norm, int32_t page, double page_height,
                    std::vector<text_piece>& out);
    bool is_acceptable_piece(const std::string& norm) const;
    bool is_frequent(const std::string& norm) const;

    const document_text& doc_;
    const std::vector<vocabulary_entry>& vocabulary_;
    std::vector<int32_t> page_order_;  // word indices by page, used only when words are out of page order
    size_t cursor_ = 0;                // next word (or page_order_ slot) to treat

    // Scratch, reused across pages, lines and words.
    std::vector<const text_word*> page_words_;
    std::vector<rect> boxes_;
    line_groups lines_;
    std::vector<const text_word*> line_words_;
    std::vector<double> sizes_, gaps_;
    std::vector<text_char> chars_;
    std::vector<size_t> run_starts_;
    std::vector<std::string> run_norms_;
    std::string joined_;
};

// The pieces of one document, pages ascending, in line order within a page.
std::vector<text_piece> collect_text_pieces(const document_text& doc,
                                            const std::vector<vocabulary_entry>& vocabulary);
