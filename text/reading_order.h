// Second layout phase: the pieces of every page regrouped into lines and
// turned into tokens in reading order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/document_text.h"
#include "text/vocabulary.h"

struct text_token {
    std::string norm;  // normalise_text(text); never empty
    std::string text;  // raw text of the piece
    int32_t page;
    double x0, y0, x1, y1;
};

// The document's tokens in reading order; empty when nothing survives.
std::vector<text_token> build_reading_order_tokens(const document_text& doc,
                                                   const std::vector<vocabulary_entry>& vocabulary);
