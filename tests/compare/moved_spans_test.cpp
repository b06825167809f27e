/*
 * Tests mark_moved_spans, which flags a deletion span and an insertion span as a pair when their
 * keys are equal unit for unit in order. It leaves replacements and already-flagged spans alone. A
 * table fixes the tie rules, and a seeded random test checks the function against
 * plain_mark_moved, a direct double loop, over 2000 rounds.
 */
#include "compare/moved_spans.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/compare/region_test_units.h"

namespace {

TEST(MarkMovedSpans, PairsEqualDeletionAndInsertion) {
    // OLD and NEW are lists of one-letter keys; the spans point into them.
    struct Case {
        const char* name;
        std::string old_keys, new_keys;
        std::vector<change_span> spans;
        // Both flag lists hold one flag per span, in span order; 1 marks a span taken as moved.
        std::vector<uint8_t> flags_before, flags_after;
    } cases[] = {
        {"moved a b c", "a b c", "a b c", {{0, 3, 0, 0}, {3, 3, 0, 3}}, {0, 0}, {1, 1}},
        {"longer insertion", "a b c", "a b c d", {{0, 3, 0, 0}, {3, 3, 0, 4}}, {0, 0}, {0, 0}},
        {"other order", "a b c", "a c b", {{0, 3, 0, 0}, {3, 3, 0, 3}}, {0, 0}, {0, 0}},
        {"earlier deletion wins", "a b x a b", "a b",
         {{0, 2, 0, 0}, {3, 5, 0, 0}, {5, 5, 0, 2}}, {0, 0, 0}, {1, 0, 1}},
        {"earlier deletion wins with the insertion first", "a b x a b", "a b",
         {{0, 0, 0, 2}, {0, 2, 2, 2}, {3, 5, 2, 2}}, {0, 0, 0}, {1, 1, 0}},
        {"lowest insertion wins", "a b", "x a b y a b",
         {{0, 2, 0, 0}, {2, 2, 1, 3}, {2, 2, 4, 6}}, {0, 0, 0}, {1, 1, 0}},
        {"flagged insertion skipped", "a b", "a b a b",
         {{0, 2, 0, 0}, {2, 2, 0, 2}, {2, 2, 2, 4}}, {0, 1, 0}, {1, 1, 1}},
        {"flagged deletion skipped", "a b", "a b",
         {{0, 2, 0, 0}, {2, 2, 0, 2}}, {1, 0}, {1, 0}},
        {"replacement never flagged", "a b", "a b",
         {{0, 2, 0, 2}, {2, 2, 0, 2}}, {0, 0}, {0, 0}},
        {"keys compared byte for byte", "a b", "a B", {{0, 2, 0, 0}, {2, 2, 0, 2}}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        // The flags are copied per case because mark_moved_spans changes them in place.
        std::vector<uint8_t> flags = c.flags_before;
        mark_moved_spans(flowing_units(c.old_keys), flowing_units(c.new_keys), c.spans, flags);
        EXPECT_EQ(flags, c.flags_after) << c.name;
    }
}

// The pairing read plainly: every deletion scans every span from the first.
void plain_mark_moved(const std::vector<compare_unit>& old_units,
                      const std::vector<compare_unit>& new_units,
                      const std::vector<change_span>& spans, std::vector<uint8_t>& moved) {
    // Deletions are taken in span order, and each pairs with the first unflagged insertion of
    // equal length whose keys match. Flagging both at once stops either from pairing again. In
    // "earlier deletion wins", span 0 takes the only insertion and span 1 stays unflagged.
    for (size_t i = 0; i < spans.size(); ++i) {
        const change_span& d = spans[i];
        const int32_t len = d.old_end - d.old_start;
        // A deletion needs old units and an empty new range; flagged spans are skipped.
        if (moved[i] || len == 0 || d.new_end != d.new_start) continue;
        for (size_t j = 0; j < spans.size(); ++j) {
            const change_span& s = spans[j];
            // Only pure insertions of the same length qualify, so a span with both sides, a
            // replacement, never pairs.
            if (moved[j] || s.old_end != s.old_start || s.new_end - s.new_start != len) continue;
            bool equal = true;
            for (int32_t k = 0; k < len && equal; ++k)
                equal = old_units[d.old_start + k].key == new_units[s.new_start + k].key;
            if (equal) {
                moved[i] = moved[j] = 1;
                break;
            }
        }
    }
}

TEST(MarkMovedSpans, AgreesWithPlainScan) {
    // The fixed seed makes every run draw the same rounds, so the round number in a failure can be
    // replayed.
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 2000; ++round) {
        // Few short keys, so equal passages are common.
        std::string old_keys, new_keys;
        const int n = 1 + pick(40);
        // Both sides get n units, each keyed a or b, so equal runs are frequent.
        for (int u = 0; u < n; ++u) old_keys += std::string(1, static_cast<char>('a' + pick(2))) + " ";
        for (int u = 0; u < n; ++u) new_keys += std::string(1, static_cast<char>('a' + pick(2))) + " ";
        const auto old_units = flowing_units(old_keys);
        const auto new_units = flowing_units(new_keys);
        // Random spans of 0 to 3 units per side; the pairing ignores their order.
        std::vector<change_span> spans;
        std::vector<uint8_t> flags;
        const int count = pick(12);
        for (int s = 0; s < count; ++s) {
            // Kind 0 makes a deletion, 1 an insertion, and 2 or 3 a replacement. Lengths are 1 or
            // 2, clipped at n, so every range stays inside the units.
            const int kind = pick(4);
            const int len = 1 + pick(2);
            const int os = pick(n - len + 1 > 0 ? n - len + 1 : 1);
            const int ns = pick(n - len + 1 > 0 ? n - len + 1 : 1);
            const int old_len = kind == 1 ? 0 : std::min(len, n - os);
            const int new_len = kind == 0 ? 0 : std::min(len, n - ns);
            spans.push_back({os, os + old_len, ns, ns + new_len});
            // About one span in eight starts flagged, which exercises the skip rules.
            flags.push_back(pick(8) == 0);
        }
        // Both copies start from the same flags, so any difference comes from the pairing alone.
        std::vector<uint8_t> fast = flags;
        std::vector<uint8_t> plain = flags;
        mark_moved_spans(old_units, new_units, spans, fast);
        plain_mark_moved(old_units, new_units, spans, plain);
        ASSERT_EQ(fast, plain) << "round " << round;
    }
}

}  // namespace
