// Comparison units: one token, or two tokens that are one word divided by a
// hyphen, a dash or a line break.
//
// A pair joins without further evidence only when a hyphen-minus or a soft
// hyphen ends a line. Every other join needs the join dictionary (the keys
// of at least three code points of both documents' tokens) to hold the two
// keys spelled together, so that "some" / "thing" becomes one unit only if
// "something" is a word somewhere. Pairs are taken greedily from the left.
// Each token's key is computed once; the dictionary is searched by bisection.
#include "text/compare_units.h"

#include <algorithm>

#include "text/text_services.h"

namespace {

// A token lower than its predecessor by more than this (points) starts a new
// line; exactly this much is still the same line.
constexpr double new_line_drop_points = 1.5;

// Keys shorter than this (code points) never enter a key list: two-letter
// fragments would join far too often.
constexpr int32_t min_key_code_points = 3;

constexpr uint32_t hyphen_minus = 0x002D;
constexpr uint32_t soft_hyphen = 0x00AD;
constexpr uint32_t first_unicode_dash = 0x2010;  // hyphen
constexpr uint32_t last_unicode_dash = 0x2014;   // em dash

bool starts_new_line(const text_token& a, const text_token& b)
{
    return b.page != a.page || b.y0 > a.y0 + new_line_drop_points;
}

// The join test on keys already computed; `scratch` is reused for the
// concatenated key so that the test allocates only when it grows.
bool keys_join(const text_token& a, const text_token& b, const std::string& key_a,
               const std::string& key_b, const std::vector<std::string>& dictionary,
               std::string& scratch)
{
    if (key_a.empty() || key_b.empty())
        return false;
    const bool new_line = starts_new_line(a, b);
    const uint32_t last = utf8_last_char(a.norm.c_str());
    if (new_line && (last == hyphen_minus || last == soft_hyphen))
        return true;
    if (dictionary.empty())
        return false;
    scratch.assign(key_a);
    scratch.append(key_b);
    if (!std::binary_search(dictionary.begin(), dictionary.end(), scratch))
        return false;
    if (last == hyphen_minus || (last >= first_unicode_dash && last <= last_unicode_dash))
        return true;
    return new_line;
}

rect box_of(const text_token& t)
{
    return rect{t.x0, t.y0, t.x1, t.y1};
}

}  // namespace

std::vector<std::string> collect_token_keys(const std::vector<text_token>& tokens)
{
    std::vector<std::string> keys;
    for (const text_token& t : tokens) {
        std::string key = alnum_key(t.norm);
        if (utf8_length(key.c_str()) >= min_key_code_points)
            keys.push_back(std::move(key));
    }
    // std::string orders by unsigned bytes, as strcmp does; keys hold no NUL.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::vector<std::string> build_join_dictionary(std::vector<std::string> old_keys,
                                               std::vector<std::string> new_keys)
{
    std::vector<std::string> dictionary = std::move(old_keys);
    dictionary.reserve(dictionary.size() + new_keys.size());
    for (std::string& key : new_keys)
        dictionary.push_back(std::move(key));
    std::sort(dictionary.begin(), dictionary.end());
    dictionary.erase(std::unique(dictionary.begin(), dictionary.end()), dictionary.end());
    return dictionary;
}

int should_join_tokens(const text_token& a, const text_token& b,
                       const std::vector<std::string>& dictionary)
{
    std::string scratch;
    return keys_join(a, b, alnum_key(a.norm), alnum_key(b.norm), dictionary, scratch) ? 1 : 0;
}

std::vector<compare_unit> build_compare_units(const std::vector<text_token>& tokens,
                                              const std::vector<std::string>& dictionary)
{
    std::vector<compare_unit> units;
    units.reserve(tokens.size());
    const size_t n = tokens.size();
    std::string scratch;
    std::string key_j;     // key of tokens[j]
    std::string key_next;  // key of tokens[j + 1]
    if (n > 0)
        key_j = alnum_key(tokens[0].norm);
    size_t j = 0;
    while (j < n) {
        const text_token& t = tokens[j];
        if (j + 1 < n) {
            key_next = alnum_key(tokens[j + 1].norm);
            if (keys_join(t, tokens[j + 1], key_j, key_next, dictionary, scratch)) {
                const text_token& u = tokens[j + 1];
                compare_unit unit{key_j + key_next, t.text + u.text, {t.page, u.page},
                                  {box_of(t), box_of(u)}, 2};
                units.push_back(std::move(unit));
                j += 2;
                if (j < n)
                    key_j = alnum_key(tokens[j].norm);
                continue;
            }
        }
        units.push_back(compare_unit{t.norm, t.text, {t.page, 0}, {box_of(t), rect{0, 0, 0, 0}}, 1});
        key_j.swap(key_next);
        j += 1;
    }
    return units;
}
