// Glued-word splitting: the pieces of a document, page by page.
//
// Each page's words are sorted by (y0, x0) and grouped into lines. Every
// line gets a split gap, the larger of a fifth of its middle font size and
// half its middle gap between words, never below 2 points. A word whose
// neighbouring characters (in x0 order) stand further apart than the split
// gap falls into candidate pieces; the cut stands only when the vocabulary
// does not count the whole word as frequent and counts every piece as
// frequent, so letter-spaced headings and words that merely look glued stay
// whole. Pieces that are tiny, invisible, page numbers in the top or bottom
// band of the page, or empty after normalisation are dropped.
//
// Invariants: pieces come out by ascending page, in line order, within a
// line in (y0, x0) order of the words, within a word in ascending x0; every
// piece has a visible code point and a non-empty normalised text. All sorts
// are stable, so characters with equal x0 (the zero-width letters of an
// expanded ligature) keep their stored order. Cost: O(n log n) per page, one
// normalisation per piece plus one per candidate piece of a gapped word; the
// scratch buffers are reused, so only the pieces themselves are allocated.
#include "text/text_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "text/text_services.h"

namespace {

// A word counts as frequent, and may therefore be a piece, when both
// documents together hold it at least this often.
constexpr int32_t frequent_word_count = 3;
// The split gap is at least this share of the line's middle font size...
constexpr double split_gap_per_size = 0.2;
// ...and at least this share of the line's middle gap between words...
constexpr double split_gap_per_word_gap = 0.5;
// ...and never below this, in points.
constexpr double min_split_gap = 2.0;
// Font size assumed for a line without characters, in points.
constexpr double fallback_font_size = 10.0;
// Pieces narrower or lower than this, in points, are specks, not text.
constexpr double min_piece_extent = 0.5;
// Page numbers are only recognised in the top and bottom 7 % of the page:
// above this share of the page height...
constexpr double page_number_top_band = 0.07;
// ...or below this one.
constexpr double page_number_bottom_band = 0.93;

// The value at index m/2 of the values sorted ascending: the upper of the
// two middle values for an even count.
double upper_middle(std::span<double> values)
{
    auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end(), double_less);
    return *mid;
}

void append_char(std::string& out, const text_char& c)
{
    out.append(c.utf8, strnlen(c.utf8, sizeof c.utf8));
}

bool is_ascii_alnum(uint32_t cp)
{
    return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}

bool is_all_invisible(const std::string& text)
{
    if (text.empty())
        return false;
    const char* pos = text.c_str();
    while (*pos != '\0')
        if (!is_invisible_char(utf8_next(&pos)))
            return false;
    return true;
}

bool is_page_number(const std::string& text, double y0, double y1, double page_height)
{
    auto is_blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    if (begin == end)
        return false;
    for (size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return page_number_top_band * page_height >= y1 || y0 >= page_number_bottom_band * page_height;
}

}  // namespace

int compare_doubles(double a, double b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    const bool a_nan = std::isnan(a), b_nan = std::isnan(b);
    return static_cast<int>(a_nan) - static_cast<int>(b_nan);
}

bool double_less(double a, double b)
{
    return compare_doubles(a, b) < 0;
}

int compare_words_by_position(const text_word& a, const text_word& b)
{
    int c = compare_doubles(a.y0, b.y0);
    return c != 0 ? c : compare_doubles(a.x0, b.x0);
}

int compare_chars_by_x(const text_char& a, const text_char& b)
{
    return compare_doubles(a.x0, b.x0);
}

int is_invisible_char(uint32_t cp)
{
    struct range {
        uint32_t first, last;
    };
    static constexpr range invisible[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x061C, 0x061C},
        {0x180E, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},
        {0xD800, 0xDFFF}, {0xE000, 0xF8FF}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
        {0xFFFD, 0xFFFD}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
    };
    for (const range& r : invisible)
        if (cp >= r.first && cp <= r.last)
            return 1;
    return 0;
}

double line_split_gap(std::span<double> sizes, std::span<double> gaps)
{
    double s = split_gap_per_size * (sizes.empty() ? fallback_font_size : upper_middle(sizes));
    if (!gaps.empty()) {
        const double g = split_gap_per_word_gap * upper_middle(gaps);
        if (g > s)
            s = g;
    }
    return s > min_split_gap ? s : min_split_gap;
}

page_piece_collector::page_piece_collector(const document_text& doc,
                                           const std::vector<vocabulary_entry>& vocabulary)
    : doc_(doc), vocabulary_(vocabulary)
{
    // Extraction delivers words by ascending page. Records built any other
    // way are put in that order by a stable sort of their indices, which
    // keeps the order of `words` within each page.
    const auto& words = doc.words;
    bool in_page_order = true;
    for (size_t i = 1; i < words.size() && in_page_order; ++i)
        in_page_order = words[i - 1].page <= words[i].page;
    if (!in_page_order) {
        page_order_.resize(words.size());
        for (size_t i = 0; i < words.size(); ++i)
            page_order_[i] = static_cast<int32_t>(i);
        std::stable_sort(page_order_.begin(), page_order_.end(),
                         [&](int32_t a, int32_t b) { return words[a].page < words[b].page; });
    }
}

bool page_piece_collector::next_page(int32_t& page, std::vector<text_piece>& out)
{
    const auto& words = doc_.words;
    auto word_at = [&](size_t slot) -> const text_word& {
        return page_order_.empty() ? words[slot] : words[static_cast<size_t>(page_order_[slot])];
    };
    // Pages below 0 are never treated.
    while (cursor_ < words.size() && word_at(cursor_).page < 0)
        ++cursor_;
    if (cursor_ >= words.size())
        return false;

    page = word_at(cursor_).page;
    page_words_.clear();
    while (cursor_ < words.size() && word_at(cursor_).page == page)
        page_words_.push_back(&word_at(cursor_++));

    std::stable_sort(page_words_.begin(), page_words_.end(), [](const text_word* a, const text_word* b) {
        return compare_words_by_position(*a, *b) < 0;
    });
    boxes_.clear();
    for (const text_word* w : page_words_)
        boxes_.push_back({w->x0, w->y0, w->x1, w->y1});
    group_into_lines(boxes_, lines_);

    const bool has_height = page < doc_.page_count && static_cast<size_t>(page) < doc_.page_heights.size();
    const double page_height = has_height ? doc_.page_heights[static_cast<size_t>(page)] : 0.0;
    for (size_t l = 0; l < lines_.line_count(); ++l) {
        line_words_.clear();
        for (int32_t member : lines_.line(l))
            line_words_.push_back(page_words_[static_cast<size_t>(member)]);
        collect_line(page, page_height, out);
    }
    return true;
}

void page_piece_collector::collect_line(int32_t page, double page_height, std::vector<text_piece>& out)
{
    // A line's members joined in (y0, x0) order already; the stable sort
    // keeps it so and makes the order independent of how lines were built.
    std::stable_sort(line_words_.begin(), line_words_.end(), [](const text_word* a, const text_word* b) {
        return compare_words_by_position(*a, *b) < 0;
    });
    sizes_.clear();
    gaps_.clear();
    for (size_t i = 0; i < line_words_.size(); ++i) {
        for (const text_char& c : line_words_[i]->chars)
            sizes_.push_back(c.size);
        if (i > 0)
            gaps_.push_back(line_words_[i]->x0 - line_words_[i - 1]->x1);
    }
    const double split_gap = line_split_gap(sizes_, gaps_);
    for (const text_word* word : line_words_)
        cut_word(*word, split_gap, page, page_height, out);
}

bool page_piece_collector::is_frequent(const std::string& norm) const
{
    return vocabulary_count(vocabulary_, norm) >= frequent_word_count;
}

bool page_piece_collector::is_acceptable_piece(const std::string& norm) const
{
    if (norm.empty())
        return false;
    if (utf8_length(norm.c_str()) == 1) {
        // A lone punctuation mark (a full stop, a bracket) is no word of its
        // own, however often it occurs; dashes, letters and digits may be.
        const char* pos = norm.c_str();
        const uint32_t cp = utf8_next(&pos);
        const bool may_stand_alone = cp == 0x2D || (cp >= 0x2010 && cp <= 0x2014) || is_ascii_alnum(cp) ||
                                     is_alnum_char(static_cast<int32_t>(cp));
        if (!may_stand_alone)
            return false;
    }
    return is_frequent(norm);
}

void page_piece_collector::cut_word(const text_word& word, double split_gap, int32_t page,
                                    double page_height, std::vector<text_piece>& out)
{
    if (word.chars.empty())
        return;
    chars_.assign(word.chars.begin(), word.chars.end());
    std::stable_sort(chars_.begin(), chars_.end(),
                     [](const text_char& a, const text_char& b) { return compare_chars_by_x(a, b) < 0; });

    run_starts_.clear();
    run_starts_.push_back(0);
    for (size_t j = 1; j < chars_.size(); ++j)
        if (chars_[j].x0 - chars_[j - 1].x1 > split_gap)
            run_starts_.push_back(j);
    run_starts_.push_back(chars_.size());
    const size_t runs = run_starts_.size() - 1;
    if (runs == 1) {
        emit_piece(0, chars_.size(), nullptr, page, page_height, out);
        return;
    }

    joined_.clear();
    for (const text_char& c : chars_)
        append_char(joined_, c);
    std::string whole_norm = normalise_text(joined_);
    bool cut = !is_frequent(whole_norm);
    run_norms_.clear();
    for (size_t r = 0; cut && r < runs; ++r) {
        joined_.clear();
        for (size_t j = run_starts_[r]; j < run_starts_[r + 1]; ++j)
            append_char(joined_, chars_[j]);
        run_norms_.push_back(normalise_text(joined_));
        cut = is_acceptable_piece(run_norms_.back());
    }
    if (!cut) {
        emit_piece(0, chars_.size(), &whole_norm, page, page_height, out);
        return;
    }
    for (size_t r = 0; r < runs; ++r)
        emit_piece(run_starts_[r], run_starts_[r + 1], &run_norms_[r], page, page_height, out);
}

void page_piece_collector::emit_piece(size_t begin, size_t end, std::string* norm, int32_t page,
                                      double page_height, std::vector<text_piece>& out)
{
    text_piece piece{page, {}, chars_[begin].x0, chars_[begin].y0, chars_[begin].x1, chars_[begin].y1, {}};
    for (size_t j = begin; j < end; ++j) {
        const text_char& c = chars_[j];
        piece.x0 = std::min(piece.x0, c.x0);
        piece.y0 = std::min(piece.y0, c.y0);
        piece.x1 = std::max(piece.x1, c.x1);
        piece.y1 = std::max(piece.y1, c.y1);
        append_char(piece.text, c);
    }
    if (piece.x1 - piece.x0 < min_piece_extent || piece.y1 - piece.y0 < min_piece_extent)
        return;
    if (is_all_invisible(piece.text))
        return;
    if (is_page_number(piece.text, piece.y0, piece.y1, page_height))
        return;
    piece.norm = norm != nullptr ? std::move(*norm) : normalise_text(piece.text);
    if (piece.norm.empty())
        return;
    out.push_back(std::move(piece));
}

std::vector<text_piece> collect_text_pieces(const document_text& doc,
                                            const std::vector<vocabulary_entry>& vocabulary)
{
    std::vector<text_piece> pieces;
    page_piece_collector collector(doc, vocabulary);
    int32_t page = 0;
    while (collector.next_page(page, pieces)) {
    }
    return pieces;
}
