// The comparison form of a text: NFKC, then simple lower case, then without
// white space.
//
// The text goes to UTF-16 (every ill-formed UTF-8 sequence becomes U+FFFD),
// through ICU's NFKC normaliser, and then code point by code point through
// the one-to-one lower-case mapping (no language rules, so U+0130 becomes i
// and a final capital sigma becomes σ) and the white-space test straight into
// the UTF-8 result. Pure ASCII takes a shortcut with the identical result:
// NFKC leaves ASCII unchanged, lower case only touches A..Z, and the only
// ASCII white space is U+0009..U+000D and U+0020.
//
// Every step is linear in the length of the text. Short texts (nearly every
// word) are converted in buffers on the stack; only the result is allocated.
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <climits>
#include <vector>

#include "text/text_services.h"

namespace {

// UTF-16 units held on the stack before a buffer goes to the heap.
constexpr int32_t stack_units = 256;

// A UTF-16 buffer that lives on the stack while it is small.
class utf16_buffer {
public:
    UChar* data() { return heap_.empty() ? local_ : heap_.data(); }
    int32_t capacity() const { return heap_.empty() ? stack_units : static_cast<int32_t>(heap_.size()); }
    void reserve(int32_t units) {
        if (units > capacity()) heap_.assign(static_cast<size_t>(units), 0);
    }

private:
    UChar local_[stack_units];
    std::vector<UChar> heap_;
};

bool is_ascii(std::string_view text) {
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    }
    return true;
}

// The byte-wise form, both the shortcut for ASCII and the fallback for a
// text that cannot be converted: ASCII blanks and 0x09..0x0D removed, A..Z lowered, every other byte kept as it is.
std::string normalise_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        if (ch == ' ' || (ch >= '\t' && ch <= '\r')) continue;
        out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    }
    return out;
}

// ICU reports a refused allocation as an error code; the system's rule for
// that is the same everywhere.
void check_memory(UErrorCode err) {
    if (err == U_MEMORY_ALLOCATION_ERROR) out_of_memory();
}

// NFKC of src into dst; false when ICU fails (the caller keeps src).
bool normalise_nfkc(const UChar* src, int32_t length, utf16_buffer* dst, int32_t* out_length) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&err);
    check_memory(err);
    if (U_FAILURE(err)) return false;
    int32_t n = unorm2_normalize(nfkc, src, length, dst->data(), dst->capacity(), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        err = U_ZERO_ERROR;
        dst->reserve(n);
        n = unorm2_normalize(nfkc, src, length, dst->data(), dst->capacity(), &err);
    }
    check_memory(err);
    if (U_FAILURE(err)) return false;
    *out_length = n;
    return true;
}

}  // namespace

std::string normalise_text_unicode(std::string_view text) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return normalise_bytes(text);
    const auto bytes = static_cast<int32_t>(text.size());

    // Each UTF-8 byte yields at most one UTF-16 unit.
    utf16_buffer utf16;
    utf16.reserve(bytes);
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), utf16.capacity(), &length, text.data(), bytes, 0xFFFD,
                         nullptr, &err);
    check_memory(err);
    if (U_FAILURE(err)) return normalise_bytes(text);

    const UChar* units = utf16.data();
    utf16_buffer normalised;
    int32_t normalised_length = 0;
    if (normalise_nfkc(units, length, &normalised, &normalised_length)) {
        units = normalised.data();
        length = normalised_length;
    }

    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length;) {
        UChar32 cp;
        U16_NEXT(units, i, length, cp);
        // After replacement and NFKC no lone surrogate remains; should one
        // appear, it is written as U+FFFD rather than as invalid UTF-8.
        if (U_IS_SURROGATE(cp)) cp = 0xFFFD;
        const UChar32 lower = u_tolower(cp);
        if (is_space_char(lower)) continue;
        append_utf8(out, static_cast<uint32_t>(lower));
    }
    return out;
}

std::string normalise_text(std::string_view text) {
    // On ASCII the byte-wise form is exactly the full result.
    return is_ascii(text) ? normalise_bytes(text) : normalise_text_unicode(text);
}
