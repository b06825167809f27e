// Timed driver for the alignment on document-sized inputs.
//
//   alignment_bench [case...]     cases: edited, repeated-key, repeated-key-edited,
//                                 short-blocks, short-blocks-edited, unrelated,
//                                 staircase
//
// Each case builds two unit sequences, aligns them a few times and prints the
// alignment's wall time, the number of blocks, the units they cover and how
// far the alignment raised the peak memory above that of the inputs. Run one
// case per process (also under /usr/bin/time -v for the whole process's peak).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compare/alignment.h"

namespace {

// Words drawn with probability proportional to 1 / rank, as in English text.
class zipf_words {
public:
    zipf_words(int vocabulary, std::mt19937& rng) : rng_(rng)
    {
        double sum = 0;
        for (int r = 1; r <= vocabulary; ++r) {
            sum += 1.0 / r;
            cdf_.push_back(sum);
        }
        for (double& c : cdf_)
            c /= sum;
    }
    int next()
    {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
        return static_cast<int>(std::lower_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin());
    }

private:
    std::mt19937& rng_;
    std::vector<double> cdf_;
};

std::vector<compare_unit> to_units(const std::vector<int>& words)
{
    std::vector<compare_unit> units;
    units.reserve(words.size());
    for (int w : words) {
        std::string key = "w" + std::to_string(w);
        units.push_back(compare_unit{key, key, {0, 0}, {}, 1});
    }
    return units;
}

// A few hundred edits: replaced, inserted and deleted stretches of 1 to 8
// words at random places.
std::vector<int> edited(std::vector<int> words, int edits, const std::function<int()>& word, std::mt19937& rng)
{
    for (int e = 0; e < edits; ++e) {
        const size_t at = std::uniform_int_distribution<size_t>(0, words.size() - 1)(rng);
        const size_t len = std::uniform_int_distribution<size_t>(1, 8)(rng);
        switch (e % 3) {
        case 0:
            for (size_t i = at; i < std::min(words.size(), at + len); ++i)
                words[i] = word();
            break;
        case 1:
            for (size_t i = 0; i < len; ++i)
                words.insert(words.begin() + static_cast<long>(at), word());
            break;
        default:
            words.erase(words.begin() + static_cast<long>(at),
                        words.begin() + static_cast<long>(std::min(words.size(), at + len)));
        }
    }
    return words;
}

// Short phrases from a small set, strung together at random.
std::vector<int> phrase_text(const std::vector<std::vector<int>>& phrases, size_t units, std::mt19937& rng)
{
    std::vector<int> words;
    std::uniform_int_distribution<size_t> pick(0, phrases.size() - 1);
    while (words.size() < units) {
        const std::vector<int>& p = phrases[pick(rng)];
        words.insert(words.end(), p.begin(), p.end());
    }
    return words;
}

constexpr int timed_runs = 5;

// The process's peak resident set so far (VmHWM), in KiB; 0 if unknown.
long peak_rss_kib()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(f);
    return kib;
}

bool run_case(const std::string& name)
{
    std::mt19937 rng(12345);
    std::vector<int> old_words, new_words;
    if (name == "edited" || name == "unrelated") {
        zipf_words zipf(20000, rng);
        for (int i = 0; i < 300000; ++i)
            old_words.push_back(zipf.next());
        if (name == "edited") {
            new_words = edited(old_words, 300, [&] { return zipf.next(); }, rng);
        } else {
            for (int i = 0; i < 300000; ++i)
                new_words.push_back(zipf.next());
        }
    } else if (name == "repeated-key" || name == "repeated-key-edited") {
        old_words.assign(20000, 0);
        new_words.assign(20000, 0);
        if (name == "repeated-key-edited") {
            // A hundred other keys scattered over each side.
            for (int e = 0; e < 100; ++e) {
                old_words[std::uniform_int_distribution<size_t>(0, 19999)(rng)] = 1 + e % 7;
                new_words[std::uniform_int_distribution<size_t>(0, 19999)(rng)] = 1 + e % 5;
            }
        }
    } else if (name == "short-blocks" || name == "short-blocks-edited") {
        // 60 phrases of 2 to 6 words over 40 words, strung to 300,000 units.
        std::vector<std::vector<int>> phrases(60);
        for (std::vector<int>& p : phrases) {
            p.resize(std::uniform_int_distribution<size_t>(2, 6)(rng));
            for (int& w : p)
                w = std::uniform_int_distribution<int>(0, 39)(rng);
        }
        old_words = phrase_text(phrases, 300000, rng);
        if (name == "short-blocks-edited") {
            new_words = edited(old_words, 300, [&] { return std::uniform_int_distribution<int>(0, 39)(rng); }, rng);
        } else {
            new_words = phrase_text(phrases, 300000, rng);
        }
    } else if (name == "staircase") {
        // Distinct blocks of 770, 769, ... 1 words (about 300,000 in all),
        // each followed by a separator that differs between the sides: every
        // block is found at the front of the range after the one before.
        int word = 0;
        for (int len = 770; len >= 1; --len) {
            for (int t = 0; t < len; ++t, ++word) {
                old_words.push_back(word);
                new_words.push_back(word);
            }
            old_words.push_back(-1 - len);
            new_words.push_back(-1000 - len);
        }
    } else {
        std::fprintf(stderr, "unknown case %s\n", name.c_str());
        return false;
    }
    const std::vector<compare_unit> old_units = to_units(old_words);
    const std::vector<compare_unit> new_units = to_units(new_words);

    // The machine may be shared: report the fastest and the median of a few
    // runs. The peak memory is that of the first run.
    const long rss_before = peak_rss_kib();
    std::vector<match_block> blocks;
    std::vector<double> times;
    long rss_after = 0;
    for (int run = 0; run < timed_runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        blocks = find_matching_blocks(old_units, new_units);
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        if (run == 0)
            rss_after = peak_rss_kib();
    }
    std::sort(times.begin(), times.end());

    // Cheap sanity check: real runs forming a chain.
    long covered = 0;
    for (size_t t = 0; t < blocks.size(); ++t) {
        const match_block& b = blocks[t];
        for (int u = 0; u < b.length; ++u) {
            if (old_words[b.old_start + u] != new_words[b.new_start + u]) {
                std::fprintf(stderr, "block %zu is no run\n", t);
                return false;
            }
        }
        if (t > 0 && (blocks[t - 1].old_start + blocks[t - 1].length > b.old_start ||
                      blocks[t - 1].new_start + blocks[t - 1].length > b.new_start)) {
            std::fprintf(stderr, "blocks %zu and %zu do not form a chain\n", t - 1, t);
            return false;
        }
        covered += b.length;
    }
    std::printf("%-20s old %6zu  new %6zu  blocks %5zu  matched %6ld  fastest %6.1f ms  median %6.1f ms  "
                "peak +%ld KiB over the units\n",
                name.c_str(), old_units.size(), new_units.size(), blocks.size(), covered, times.front(),
                times[times.size() / 2], rss_after - rss_before);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> cases;
    for (int a = 1; a < argc; ++a)
        cases.emplace_back(argv[a]);
    if (cases.empty())
        cases = {"edited",       "repeated-key", "repeated-key-edited", "short-blocks-edited",
                 "short-blocks", "unrelated",    "staircase"};
    for (const std::string& c : cases) {
        if (!run_case(c))
            return 1;
        std::fflush(stdout);
    }
    return 0;
}
