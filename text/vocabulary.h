// How often each normalised word occurs in both documents together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// The count of the entry whose text equals `norm` (found by bisection in
// byte order), or 0 when the vocabulary does not hold it.
int32_t vocabulary_count(const std::vector<vocabulary_entry>& vocabulary, const std::string& norm);

// Appends the word's characters' UTF-8, in stored order, to out.
void append_word_text(std::string& out, const text_word& word);
