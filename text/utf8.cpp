// Lenient UTF-8 decoding and shortest-form encoding.
//
// The decoder accepts every lead byte pattern and only checks that the
// continuation bytes are there: overlong forms, encoded surrogates and values
// up to 0x1FFFFF decode to their value, and anything else yields U+FFFD for
// one byte. Continuation bytes are tested one at a time and testing stops at
// the first failure, so a sequence cut short by the terminating NUL (or the
// end of a view) is never read past its end.
#include <cstddef>

#include "text/text_services.h"

namespace {

constexpr uint32_t replacement_char = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the sequence at p, of which at most avail bytes may be read
// (avail is at least 1); stores the number of bytes consumed in *step.
uint32_t decode(const unsigned char* p, size_t avail, size_t* step) {
    const unsigned char b0 = p[0];
    size_t extra;
    uint32_t value;
    if (b0 < 0x80) {
        *step = 1;
        return b0;
    } else if (b0 >= 0xC0 && b0 <= 0xDF) {
        extra = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        value = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF7) {
        extra = 3;
        value = b0 & 0x07;
    } else {
        *step = 1;
        return replacement_char;
    }
    for (size_t i = 1; i <= extra; ++i) {
        if (i >= avail || !is_continuation(p[i])) {
            *step = 1;
            return replacement_char;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    *step = extra + 1;
    return value;
}

}  // namespace

uint32_t utf8_next(const char** pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(*pos);
    size_t step;
    // The NUL stops every continuation test, so no bound is needed here.
    const uint32_t cp = decode(p, static_cast<size_t>(-1), &step);
    *pos += step;
    return cp;
}

uint32_t utf8_next_in(std::string_view text, size_t* pos) {
    if (*pos >= text.size()) {
        *pos = text.size();
        return 0;
    }
    size_t step;
    const uint32_t cp = decode(reinterpret_cast<const unsigned char*>(text.data()) + *pos,
                               text.size() - *pos, &step);
    *pos += step;
    return cp;
}

int32_t utf8_length(const char* text) {
    int32_t count = 0;
    while (*text) {
        utf8_next(&text);
        ++count;
    }
    return count;
}

uint32_t utf8_last_char(const char* text) {
    uint32_t last = 0;
    while (*text) last = utf8_next(&text);
    return last;
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp > 0x1FFFFF) cp = replacement_char;  // beyond what four bytes can hold
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
