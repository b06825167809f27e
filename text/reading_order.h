// Second layout phase: the pieces of every page regrouped into lines and
// turned into tokens in reading order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text/document_text.h"
#include "text/text_pieces.h"
#include "text/vocabulary.h"

struct text_token {
    std::string norm;  // normalise_text(text); never empty
    std::string text;  // raw text of the piece
    int32_t page;
    double x0, y0, x1, y1;
};

// The document's tokens in reading order; empty when nothing survives.
// Caller owns the result.
std::vector<text_token> build_reading_order_tokens(const document_text& doc,
                                                   const std::vector<vocabulary_entry>& vocabulary);

// Three-way ordering of pieces: y0 ascending, then x0 ascending.
int compare_pieces_by_position(const text_piece& a, const text_piece& b);

// Puts the line's piece indices in ascending x0 of their pieces by the
// exchange sort that fixes the order of equal x0 values: for each i, every
// later j in turn, swapping whenever x0 at i is greater than x0 at j.
void exchange_sort_by_x(std::span<int32_t> line, const std::vector<text_piece>& pieces);

// The permutation that exchange loop gives to `keys`, computed in
// O(n log n): order[i] is the index into keys of the value it puts at i.
// `order` is overwritten.
void exchange_sort_permutation(std::span<const double> keys, std::vector<int32_t>& order);
