// Short labels of a unit range.
//
// A label joins the raw texts of the first units of a range, then puts its
// white space in order (words separated by single blanks, none at the ends)
// and caps it at a number of code points. Whatever is left out is shown by
// the continuation mark, a blank followed by a horizontal ellipsis.
//
// Words are copied byte for byte, so ill-formed UTF-8 passes through as it
// came; counting walks the text with the same lenient decoder that splits it.
// Cost: linear in the bytes of the texts read.

#include "compare/region_labels.h"

#include <algorithm>

#include "text/text_services.h"

namespace {

// Units whose texts go into a label at most.
constexpr int64_t label_max_units = 14;
// Code points a label keeps before the continuation mark.
constexpr int32_t label_max_code_points = 120;
// A blank and U+2026 HORIZONTAL ELLIPSIS.
constexpr char continuation_mark[] = " \xE2\x80\xA6";

}  // namespace

std::string format_label(const std::string& text) {
    std::string joined;
    joined.reserve(text.size());
    const char* pos = text.c_str();
    const char* word_start = nullptr;  // null between words
    auto end_word = [&](const char* word_end) {
        if (word_start == nullptr) return;
        if (!joined.empty()) joined.push_back(' ');
        joined.append(word_start, word_end);
        word_start = nullptr;
    };
    while (*pos != '\0') {
        const char* before = pos;
        const uint32_t cp = utf8_next(&pos);
        if (is_space_char(static_cast<int32_t>(cp)) != 0) end_word(before);
        else if (word_start == nullptr) word_start = before;
    }
    end_word(pos);
    if (joined.empty()) return joined;

    // Byte offset just past the 120th code point, if there is more after it.
    const char* cut = joined.c_str();
    for (int32_t n = 0; n < label_max_code_points && *cut != '\0'; ++n) utf8_next(&cut);
    if (*cut == '\0') return joined;

    size_t keep = static_cast<size_t>(cut - joined.c_str());
    while (keep > 0 && (joined[keep - 1] == ' ' || joined[keep - 1] == '\t')) --keep;
    joined.resize(keep);
    joined += continuation_mark;
    return joined;
}

std::string make_span_label(const std::vector<compare_unit>& units, int32_t start, int32_t end) {
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t last = std::min<int64_t>(end, static_cast<int64_t>(units.size()));
    if (first >= last) return std::string();

    const int64_t limit = std::min(last, first + label_max_units);
    std::string joined;
    for (int64_t u = first; u < limit; ++u) {
        const std::string& text = units[static_cast<size_t>(u)].text;
        if (text.empty()) continue;
        if (!joined.empty()) joined.push_back(' ');
        joined += text;
    }
    if (last > limit) joined += continuation_mark;
    return format_label(joined);
}
