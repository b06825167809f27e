/*
 * Checks compute_change_spans on short strings, one unit per character, against the exact spans it
 * must return in order. Each span is a half-open old range paired with a new range. Unchanged runs
 * at either end or between changes produce no span, an empty side becomes one whole insertion or
 * deletion, and a moved block shows as a separate deletion and insertion.
 */
#include "compare/change_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/key_units.h"

namespace {

// Plain copy of a span's four bounds, so whole lists compare with the defaulted == and print
// through operator<< on failure.
struct span_values {
    int32_t old_start, old_end, new_start, new_end;
    bool operator==(const span_values&) const = default;
};

std::ostream& operator<<(std::ostream& os, const span_values& s)
{
    return os << "(" << s.old_start << ", " << s.old_end << ", " << s.new_start << ", " << s.new_end << ")";
}

TEST(ComputeChangeSpans, WorkedExamples)
{
    struct Case {
        const char* old_seq;
        const char* new_seq;
        std::vector<span_values> spans;
    } cases[] = {
        {"", "", {}},
        {"abcd", "abcd", {}},
        {"", "abc", {{0, 0, 0, 3}}},
        {"abc", "", {{0, 3, 0, 0}}},
        {"abc", "xy", {{0, 3, 0, 2}}},
        // Blocks at both ends leave no span before or after them.
        {"abcXdef", "abcYYdef", {{3, 4, 3, 5}}},
        {"xabcdy", "zabcdw", {{0, 1, 0, 1}, {5, 6, 5, 6}}},
        // a b deleted before c d e, and inserted after it.
        {"abcde", "cdeab", {{0, 2, 0, 0}, {5, 5, 3, 5}}},
        {"abxab", "ab", {{2, 5, 2, 2}}},
        {"ab", "abxab", {{2, 2, 2, 5}}},
    };
    for (const Case& c : cases) {
        std::vector<span_values> got;
        for (const change_span& s : compute_change_spans(units_of(c.old_seq), units_of(c.new_seq)))
            got.push_back(span_values{s.old_start, s.old_end, s.new_start, s.new_end});
        EXPECT_EQ(got, c.spans) << c.old_seq << " / " << c.new_seq;
    }
}

}  // namespace
