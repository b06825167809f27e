// Timed region building on synthetic documents with ~5,000 change spans.
// Usage: regions_bench   (prints one line per case, best of five runs: the
// regions from the given spans, then with the alignment that finds them)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compare/change_regions.h"

namespace {

constexpr int words_per_line = 12;
constexpr int lines_per_page = 45;

// Units laid out as running text: 12 words a line, 45 lines a page.
std::vector<compare_unit> running_text(const std::vector<std::string>& keys) {
    std::vector<compare_unit> units(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const int line = static_cast<int>(i / words_per_line) % lines_per_page;
        const int col = static_cast<int>(i % words_per_line);
        compare_unit& u = units[i];
        u.key = keys[i];
        u.text = keys[i];
        u.box_count = 1;
        u.pages[0] = static_cast<int32_t>(i / (words_per_line * lines_per_page));
        u.boxes[0] = rect{40.0 + col * 45.0, 50.0 + line * 14.0, 80.0 + col * 45.0, 60.0 + line * 14.0};
    }
    return units;
}

struct bench_case {
    const char* name;
    std::vector<compare_unit> old_units, new_units;
    std::vector<change_span> spans;
};

// Builds OLD and NEW side by side from a list of span shapes: matched units
// (shared keys) between spans, span units with keys of their own.
struct case_builder {
    std::mt19937 rng{2024};
    std::vector<std::string> old_keys, new_keys;
    std::vector<change_span> spans;
    int fresh = 0;

    std::string word() { return "w" + std::to_string(rng() % 5000); }
    void matched(int n) {
        for (int k = 0; k < n; ++k) {
            const std::string w = word();
            old_keys.push_back(w);
            new_keys.push_back(w);
        }
    }
    void span(const std::vector<std::string>& old_part, const std::vector<std::string>& new_part) {
        const auto os = static_cast<int32_t>(old_keys.size());
        const auto ns = static_cast<int32_t>(new_keys.size());
        old_keys.insert(old_keys.end(), old_part.begin(), old_part.end());
        new_keys.insert(new_keys.end(), new_part.begin(), new_part.end());
        spans.push_back({os, static_cast<int32_t>(old_keys.size()), ns, static_cast<int32_t>(new_keys.size())});
    }
    std::vector<std::string> fresh_words(int n) {
        std::vector<std::string> out;
        for (int k = 0; k < n; ++k) out.push_back("x" + std::to_string(fresh++));
        return out;
    }
    bench_case finish(const char* name) {
        return {name, running_text(old_keys), running_text(new_keys), spans};
    }
};

// Scattered edits of every kind, far apart, with 500 moved passages.
bench_case scattered() {
    case_builder b;
    std::vector<std::vector<std::string>> moved;
    for (int i = 0; i < 5000; ++i) {
        b.matched(8 + static_cast<int>(b.rng() % 60));
        const int kind = static_cast<int>(b.rng() % 10);
        const int n = 1 + static_cast<int>(b.rng() % 8);
        if (kind == 0 && moved.size() < 500) {
            moved.push_back(b.fresh_words(n));
            b.span(moved.back(), {});
        } else if (kind == 1 && !moved.empty()) {
            b.span({}, moved.back());
            moved.pop_back();
        } else if (kind < 4) {
            b.span(b.fresh_words(n), {});
        } else if (kind < 7) {
            b.span({}, b.fresh_words(n));
        } else {
            b.span(b.fresh_words(n), b.fresh_words(1 + static_cast<int>(b.rng() % 8)));
        }
    }
    b.matched(10);
    return b.finish("scattered edits, 500 moved passages");
}

// Edits every few words: coalescing makes one chain of the whole text.
bench_case one_long_chain() {
    case_builder b;
    b.matched(3);
    b.span(b.fresh_words(5), b.fresh_words(5));
    for (int i = 1; i < 5000; ++i) {
        b.matched(1 + static_cast<int>(b.rng() % 6));
        b.span(b.fresh_words(1 + static_cast<int>(b.rng() % 3)), b.fresh_words(1 + static_cast<int>(b.rng() % 3)));
    }
    b.matched(3);
    return b.finish("one chain of 5,000 spans");
}

// 2,500 deletions and 2,500 insertions of the same three words.
bench_case repeated_moves() {
    case_builder b;
    const std::vector<std::string> same = {"the", "same", "words"};
    for (int i = 0; i < 5000; ++i) {
        b.matched(10 + static_cast<int>(b.rng() % 20));
        if (i % 2 == 0) b.span(same, {});
        else b.span({}, same);
    }
    b.matched(10);
    return b.finish("2,500 equal deletions and insertions");
}

}  // namespace

int main() {
    const bench_case cases[] = {scattered(), one_long_chain(), repeated_moves()};
    for (const bench_case& c : cases) {
        double best_ms = 1e300;
        double best_aligned_ms = 1e300;
        size_t regions = 0;
        size_t aligned_regions = 0;
        for (int run = 0; run < 5; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            regions = build_regions_from_spans(c.old_units, c.new_units, c.spans).size();
            const auto t1 = std::chrono::steady_clock::now();
            aligned_regions = build_change_regions(c.old_units, c.new_units).size();
            const auto t2 = std::chrono::steady_clock::now();
            best_ms = std::min(best_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
            best_aligned_ms = std::min(best_aligned_ms, std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
        std::printf("%-38s spans %5zu  units %6zu/%6zu  regions %5zu  %7.2f ms | with alignment: regions %5zu  %8.2f ms\n",
                    c.name, c.spans.size(), c.old_units.size(), c.new_units.size(), regions, best_ms,
                    aligned_regions, best_aligned_ms);
    }
    return 0;
}
