// The two character classes of the comparison and the alphanumeric key.
//
// Letters and digits are the Unicode general categories L* and Nd; white
// space is the Unicode White_Space property, preceded by a fixed list that
// keeps U+FEFF (a byte order mark inside extracted text) white and leaves
// U+200B and U+180E out. Both are judged on the whole code point, so a
// supplementary letter counts as a letter. ASCII is decided without ICU.
#include <unicode/uchar.h>

#include "text/text_services.h"

namespace {

constexpr int32_t max_code_point = 0x10FFFF;

// Bits 0..10 (U+2000..U+200A), 40, 41 (U+2028, U+2029) and 47 (U+202F).
constexpr uint64_t general_punctuation_space_mask = 0x8300000007FFull;

bool is_ascii_alnum(int32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

int is_alnum_char(int32_t c) {
    if (c < 0x80) return is_ascii_alnum(c) ? 1 : 0;
    if (c > max_code_point) return 0;
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_ND_MASK)) != 0 ? 1 : 0;
}

int is_space_char(int32_t c) {
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680) return 1;
    if (c >= 0x2000 && c <= 0x202F && ((general_punctuation_space_mask >> (c - 0x2000)) & 1)) return 1;
    if (c == 0x205F || c == 0x3000 || c == 0xFEFF) return 1;
    // No other ASCII character is white space: the process never sets a
    // locale, and isspace of the "C" locale holds for the list above only.
    if (c < 0x80 || c > max_code_point) return 0;
    return u_isUWhiteSpace(c) ? 1 : 0;
}

std::string alnum_key(std::string_view text) {
    std::string key;
    size_t pos = 0;
    while (pos < text.size()) {
        const uint32_t cp = utf8_next_in(text, &pos);
        if (is_alnum_char(static_cast<int32_t>(cp))) append_utf8(key, cp);
    }
    return key;
}
