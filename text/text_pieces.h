// First layout phase: lines of words, glued-word splitting, dropped pieces.
#pragma once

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
};

// Groups items (boxes already in ascending (y0, x0) order, at least one)
// into lines. Returns the lines in the order they were opened, each holding
// the indices of its members in the order they joined.
std::vector<std::vector<int32_t>> group_into_lines(std::span<const rect> items);

// 1 for the code points that never show on a page (controls, format
// characters, private use, U+FFFD...), else 0.
int is_invisible_char(uint32_t cp);

// The pieces of one document, pages ascending, in line order within a page.
std::vector<text_piece> collect_text_pieces(const document_text& doc,
                                            const std::vector<vocabulary_entry>& vocabulary);
