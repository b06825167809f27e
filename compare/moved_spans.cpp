// Moved-text pairing.
//
// Each unflagged pure deletion, taken in ascending order, pairs with the
// first (lowest-index) unflagged pure insertion that has the same keys in the
// same order, wherever it stands. Instead of scanning every span for every
// deletion, the insertions are grouped into classes of identical key
// sequences, each class listing its members in ascending index order. A
// class is found through a hash of its keys and confirmed by comparing the
// keys exactly, so hash collisions cannot pair unequal passages.
//
// Invariant: within a class, the members before its cursor are exactly the
// ones paired so far. Members are taken only by pairing, and every pairing
// takes the lowest unflagged member, so the cursor member is always the
// lowest unflagged index of the class: the one the plain scan would find.
//
// Cost: O(total units of pure deletions and insertions) expected, plus the
// exact comparisons of deletions against classes that share their hash.

#include "compare/moved_spans.h"

#include <string_view>
#include <unordered_map>

namespace {

struct insertion_class {
    std::vector<size_t> members;  // span indices, ascending
    size_t cursor = 0;            // first member not yet paired
};

uint64_t hash_keys(const std::vector<compare_unit>& units, int32_t start, int32_t end) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(end - start);
    for (int32_t u = start; u < end; ++u) {
        const uint64_t k = std::hash<std::string_view>{}(units[static_cast<size_t>(u)].key);
        h ^= k + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h;
}

bool same_keys(const std::vector<compare_unit>& a, int32_t a_start,
               const std::vector<compare_unit>& b, int32_t b_start, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (a[static_cast<size_t>(a_start + k)].key != b[static_cast<size_t>(b_start + k)].key)
            return false;
    }
    return true;
}

bool is_pure_deletion(const change_span& s) { return s.old_end > s.old_start && s.new_end == s.new_start; }
bool is_pure_insertion(const change_span& s) { return s.old_end == s.old_start && s.new_end > s.new_start; }

}  // namespace

void mark_moved_spans(const std::vector<compare_unit>& old_units,
                      const std::vector<compare_unit>& new_units,
                      const std::vector<change_span>& spans, std::vector<uint8_t>& moved) {
    std::vector<insertion_class> classes;
    std::unordered_multimap<uint64_t, size_t> class_by_hash;
    for (size_t j = 0; j < spans.size(); ++j) {
        const change_span& s = spans[j];
        if (moved[j] != 0 || !is_pure_insertion(s)) continue;
        const uint64_t h = hash_keys(new_units, s.new_start, s.new_end);
        const int32_t length = s.new_end - s.new_start;
        bool placed = false;
        for (auto [it, last] = class_by_hash.equal_range(h); it != last && !placed; ++it) {
            insertion_class& c = classes[it->second];
            const change_span& first = spans[c.members.front()];
            if (first.new_end - first.new_start == length &&
                same_keys(new_units, first.new_start, new_units, s.new_start, length)) {
                c.members.push_back(j);
                placed = true;
            }
        }
        if (!placed) {
            class_by_hash.emplace(h, classes.size());
            classes.push_back(insertion_class{{j}, 0});
        }
    }
    if (classes.empty()) return;

    for (size_t i = 0; i < spans.size(); ++i) {
        const change_span& s = spans[i];
        if (moved[i] != 0 || !is_pure_deletion(s)) continue;
        const uint64_t h = hash_keys(old_units, s.old_start, s.old_end);
        const int32_t length = s.old_end - s.old_start;
        for (auto [it, last] = class_by_hash.equal_range(h); it != last; ++it) {
            insertion_class& c = classes[it->second];
            const change_span& first = spans[c.members.front()];
            if (first.new_end - first.new_start != length ||
                !same_keys(old_units, s.old_start, new_units, first.new_start, length))
                continue;
            if (c.cursor < c.members.size()) {
                const size_t j = c.members[c.cursor++];
                moved[i] = 1;
                moved[j] = 1;
            }
            break;  // classes hold distinct key sequences: no other can match
        }
    }
}
