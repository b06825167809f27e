// Hand-built extraction records for the layout tests: words placed exactly
// where a case needs them, without going through a document.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/document_text.h"
#include "text/text_services.h"
#include "text/vocabulary.h"

inline text_char make_char(std::string_view utf8, double x0, double y0, double x1, double y1,
                           double size = 10)
{
    text_char c{};
    std::memcpy(c.utf8, utf8.data(), std::min(utf8.size(), sizeof c.utf8 - 1));
    c.x0 = x0;
    c.y0 = y0;
    c.x1 = x1;
    c.y1 = y1;
    c.size = size;
    return c;
}

// A word of the given characters in the given (stored) order, boxed by them.
inline text_word make_word(int32_t page, std::vector<text_char> chars)
{
    text_word w{page, std::move(chars), 0, 0, 0, 0};
    w.x0 = w.chars[0].x0;
    w.y0 = w.chars[0].y0;
    w.x1 = w.chars[0].x1;
    w.y1 = w.chars[0].y1;
    for (const text_char& c : w.chars) {
        w.x0 = std::min(w.x0, c.x0);
        w.y0 = std::min(w.y0, c.y0);
        w.x1 = std::max(w.x1, c.x1);
        w.y1 = std::max(w.y1, c.y1);
    }
    return w;
}

// The code points of `text` side by side from x, each `width` wide, between
// y0 and y1; `gap` extra points before the character at index `gap_at`.
inline text_word laid_out_word(int32_t page, std::string_view text, double x, double y0, double y1,
                               double width = 5, double size = 10, size_t gap_at = 0, double gap = 0)
{
    std::vector<text_char> chars;
    std::string owned(text);
    const char* pos = owned.c_str();
    while (*pos != '\0') {
        const char* start = pos;
        utf8_next(&pos);
        if (chars.size() == gap_at && gap_at > 0)
            x += gap;
        chars.push_back(make_char(std::string_view(start, static_cast<size_t>(pos - start)), x, y0,
                                  x + width, y1, size));
        x += width;
    }
    return make_word(page, std::move(chars));
}

inline document_text make_document(std::vector<text_word> words, int32_t page_count = 1,
                                   double page_height = 1000)
{
    document_text doc;
    doc.words = std::move(words);
    doc.page_count = page_count;
    doc.page_heights.assign(static_cast<size_t>(page_count), page_height);
    return doc;
}

// A vocabulary from (text, count) pairs in any order.
inline std::vector<vocabulary_entry> make_vocabulary(std::vector<vocabulary_entry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const vocabulary_entry& a, const vocabulary_entry& b) {
        return compare_strings(a.text, b.text) < 0;
    });
    return entries;
}
