// How often each normalised word occurs in both documents together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/document_text.h"

struct vocabulary_entry {
    std::string text;  // normalised word
    int32_t count;     // occurrences in OLD and NEW together, >= 1
};

// Byte-order comparison of two strings (strcmp semantics): <0, 0 or >0.
int compare_strings(const std::string& a, const std::string& b);

// One entry per distinct normalised word of both documents, sorted strictly
// ascending in byte order. Caller owns the result.
std::vector<vocabulary_entry> build_vocabulary(const document_text& old_doc,
                                               const document_text& new_doc);
