// Comparison keys, the join dictionary and comparison units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/geometry.h"
#include "text/reading_order.h"

// One element of a compared sequence: one token, or two joined tokens.
struct compare_unit {
    std::string key;   // what the alignment compares
    std::string text;  // raw text shown in labels
    int32_t pages[2];  // page of each box
    rect boxes[2];     // token boxes in token order
    int32_t box_count; // 1 or 2
};

// The distinct alnum keys of at least 3 code points of the tokens, sorted in
// byte order.
std::vector<std::string> collect_token_keys(const std::vector<text_token>& tokens);

// The join dictionary: both key lists merged, sorted in byte order, each key
// once. Consumes both lists.
std::vector<std::string> build_join_dictionary(std::vector<std::string> old_keys,
                                               std::vector<std::string> new_keys);

// 1 when token a and the token b that follows it form one unit, else 0.
int should_join_tokens(const text_token& a, const text_token& b,
                       const std::vector<std::string>& dictionary);

// The units of one document, pairs joined greedily from left to right.
std::vector<compare_unit> build_compare_units(const std::vector<text_token>& tokens,
                                              const std::vector<std::string>& dictionary);
