#include "compare/alignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compare/change_spans.h"
#include "tests/support/key_units.h"

// Found by argument lookup from inside the test macros.
inline bool operator==(const match_block& a, const match_block& b)
{
    return a.old_start == b.old_start && a.new_start == b.new_start && a.length == b.length;
}

inline std::ostream& operator<<(std::ostream& os, const match_block& b)
{
    return os << "(" << b.old_start << ", " << b.new_start << ", " << b.length << ")";
}

namespace {

std::vector<compare_unit> units_of_ids(const std::vector<int>& ids)
{
    std::vector<std::string> keys;
    for (int id : ids)
        keys.push_back("k" + std::to_string(id));
    return units_of_keys(keys);
}

// The tunings that drive each search method on its own, and the default mix.
struct tuning_case {
    const char* name;
    alignment_tuning tuning;
};
const tuning_case tunings[] = {
    {"default", alignment_tuning{}},
    {"rows only", alignment_tuning{int64_t{1} << 40, alignment_tuning{}.fingerprint_base}},
    {"fingerprints only", alignment_tuning{0, alignment_tuning{}.fingerprint_base}},
    // Base 1: windows holding the same keys in any order collide.
    {"fingerprints with collisions", alignment_tuning{0, 1}},
};

// Reference: the longest run inside the range pair by the plain quadratic
// row search, and the decomposition by plain recursion.
match_block reference_longest(const std::vector<int>& a, const std::vector<int>& b, int alo, int ahi, int blo,
                              int bhi)
{
    match_block best{alo, blo, 0};
    std::vector<int> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (int i = alo; i < ahi; ++i) {
        for (int j = blo; j < bhi; ++j) {
            cur[j + 1] = a[i] == b[j] ? (j > blo ? prev[j] : 0) + 1 : 0;
            if (cur[j + 1] > best.length)
                best = match_block{i - cur[j + 1] + 1, j - cur[j + 1] + 1, cur[j + 1]};
        }
        std::swap(prev, cur);
    }
    return best;
}

void reference_decompose(const std::vector<int>& a, const std::vector<int>& b, int alo, int ahi, int blo, int bhi,
                         std::vector<match_block>& out)
{
    const match_block m = reference_longest(a, b, alo, ahi, blo, bhi);
    if (m.length == 0)
        return;
    out.push_back(m);
    reference_decompose(a, b, alo, m.old_start, blo, m.new_start, out);
    reference_decompose(a, b, m.old_start + m.length, ahi, m.new_start + m.length, bhi, out);
}

std::vector<match_block> reference_blocks(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<match_block> out;
    reference_decompose(a, b, 0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()), out);
    std::sort(out.begin(), out.end(),
              [](const match_block& x, const match_block& y) { return compare_blocks_by_new(x, y) < 0; });
    return out;
}

// The blocks are real runs, form a chain that no two neighbours could join
// into one, and with the spans tile both sequences.
void expect_well_formed(const std::vector<int>& a, const std::vector<int>& b, const std::vector<match_block>& blocks,
                        const std::vector<change_span>& spans)
{
    for (size_t t = 0; t < blocks.size(); ++t) {
        const match_block& m = blocks[t];
        ASSERT_GE(m.length, 1);
        for (int u = 0; u < m.length; ++u)
            ASSERT_EQ(a[m.old_start + u], b[m.new_start + u]);
        if (t > 0) {
            const match_block& p = blocks[t - 1];
            ASSERT_LE(p.old_start + p.length, m.old_start);
            ASSERT_LE(p.new_start + p.length, m.new_start);
            ASSERT_FALSE(p.old_start + p.length == m.old_start && p.new_start + p.length == m.new_start)
                << "joinable " << p << " " << m;
        }
    }
    // Walk blocks and spans together in order; every unit once.
    int old_pos = 0, new_pos = 0;
    size_t s = 0;
    for (size_t t = 0; t <= blocks.size(); ++t) {
        const int old_next = t < blocks.size() ? blocks[t].old_start : static_cast<int>(a.size());
        const int new_next = t < blocks.size() ? blocks[t].new_start : static_cast<int>(b.size());
        if (old_next > old_pos || new_next > new_pos) {
            ASSERT_LT(s, spans.size());
            EXPECT_EQ(spans[s].old_start, old_pos);
            EXPECT_EQ(spans[s].old_end, old_next);
            EXPECT_EQ(spans[s].new_start, new_pos);
            EXPECT_EQ(spans[s].new_end, new_next);
            ++s;
        }
        if (t < blocks.size()) {
            old_pos = blocks[t].old_start + blocks[t].length;
            new_pos = blocks[t].new_start + blocks[t].length;
        }
    }
    EXPECT_EQ(s, spans.size());
}

// Every tuning of the alignment finds exactly the plain decomposition's
// blocks, and the spans built on them are well formed.
void expect_plain_decomposition(const std::vector<int>& a, const std::vector<int>& b, int round)
{
    const std::vector<match_block> expected = reference_blocks(a, b);
    const std::vector<compare_unit> old_units = units_of_ids(a), new_units = units_of_ids(b);
    for (const tuning_case& t : tunings) {
        ASSERT_EQ(find_matching_blocks(old_units, new_units, t.tuning), expected) << t.name << " round " << round;
    }
    expect_well_formed(a, b, expected, compute_change_spans(old_units, new_units));
}

TEST(FindMatchingBlocks, WorkedExamples)
{
    struct Case {
        const char* old_seq;
        const char* new_seq;
        std::vector<match_block> blocks;
    } cases[] = {
        {"", "", {}},
        {"", "abc", {}},
        {"abc", "", {}},
        {"abc", "xyz", {}},
        {"a", "a", {{0, 0, 1}}},
        {"abc", "abc", {{0, 0, 3}}},
        {"abcdefg", "abcdefg", {{0, 0, 7}}},
        // Of two equal runs the earlier one in OLD wins, then in NEW.
        {"abxab", "ab", {{0, 0, 2}}},
        {"ab", "abxab", {{0, 0, 2}}},
        {"aaa", "aa", {{0, 0, 2}}},
        // Once c d e is matched, a b lies before it in OLD and after it in NEW.
        {"abcde", "cdeab", {{2, 0, 3}}},
        {"xabcdy", "zabcdw", {{1, 1, 4}}},
        // The crossing run s t u v w is shorter, so it is never found.
        {"qabcdrstuvw", "stuvwqabcdr", {{0, 5, 6}}},
        // Short runs on both sides of a long one, and between two long ones.
        {"abXcdefghYab", "abZcdefghWab", {{0, 0, 2}, {3, 3, 6}, {10, 10, 2}}},
        {"pqrsAtuvwxBpq", "pqrsCtuvwxDpq", {{0, 0, 4}, {5, 5, 5}, {11, 11, 2}}},
    };
    for (const tuning_case& t : tunings) {
        for (const Case& c : cases) {
            EXPECT_EQ(find_matching_blocks(units_of(c.old_seq), units_of(c.new_seq), t.tuning), c.blocks)
                << t.name << ": " << c.old_seq << " / " << c.new_seq;
        }
    }
}

// Random small sequences over tiny alphabets, against the plain reference.
TEST(FindMatchingBlocks, EqualsPlainDecompositionOnRandomSmallSequences)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 1 + round % 4;
        std::uniform_int_distribution<int> size(0, 40), key(0, alphabet - 1);
        std::vector<int> a(size(rng)), b;
        for (int& x : a)
            x = key(rng);
        if (round % 3 == 0) {
            // An edited copy, so that long runs occur too.
            b = a;
            for (int e = 0; e < 3 && !b.empty(); ++e)
                b[std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng)] = key(rng);
        } else {
            b.resize(size(rng));
            for (int& x : b)
                x = key(rng);
        }
        expect_plain_decomposition(a, b, round);
        if (HasFatalFailure())
            return;
    }
}

// Longer inputs shaped like documents: a text over a small vocabulary, and a
// copy with replaced, inserted, deleted, moved and repeated stretches.
TEST(FindMatchingBlocks, EqualsPlainDecompositionOnEditedCopies)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const int alphabet = 2 + round % 7;
        std::uniform_int_distribution<int> key(0, alphabet - 1);
        std::vector<int> a(150 + round * 7);
        for (int& x : a)
            x = key(rng);
        if (round % 4 == 1) {
            // A block of 12 repeated over and over.
            for (size_t i = 12; i < a.size(); ++i)
                a[i] = a[i % 12];
        }
        std::vector<int> b = a;
        for (int e = 0; e < 6; ++e) {
            std::uniform_int_distribution<size_t> at(0, b.size() - 1);
            const size_t p = at(rng), len = 1 + at(rng) % 12;
            switch (e % 4) {
            case 0:
                b.insert(b.begin() + static_cast<long>(p), len, alphabet);  // a key OLD lacks
                break;
            case 1:
                b.erase(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(std::min(b.size(), p + len)));
                break;
            case 2: {
                // Move a stretch elsewhere.
                const size_t end = std::min(b.size(), p + len);
                std::vector<int> piece(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(end));
                b.erase(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(end));
                const size_t to = std::uniform_int_distribution<size_t>(0, b.size())(rng);
                b.insert(b.begin() + static_cast<long>(to), piece.begin(), piece.end());
                break;
            }
            default:
                for (size_t i = p; i < std::min(b.size(), p + len); ++i)
                    b[i] = key(rng);
            }
            if (b.empty())
                b.push_back(0);
        }
        expect_plain_decomposition(a, b, round);
        if (HasFatalFailure())
            return;
    }
}

// Inputs shaped like real documents, a few thousand units long: the row
// search is the plain method there, and the fingerprint search and the
// default mix must find the very same blocks.
TEST(FindMatchingBlocks, AgreesWithRowSearchOnDocumentSizedInputs)
{
    std::mt19937 rng(31337);
    // Word ranks drawn with probability proportional to 1 / rank.
    std::vector<double> cdf;
    for (int r = 1; r <= 2000; ++r)
        cdf.push_back((cdf.empty() ? 0 : cdf.back()) + 1.0 / r);
    auto zipf = [&] {
        const double u = std::uniform_real_distribution<double>(0, cdf.back())(rng);
        return static_cast<int>(std::lower_bound(cdf.begin(), cdf.end(), u) - cdf.begin());
    };
    std::vector<std::vector<int>> phrases(12);
    for (std::vector<int>& p : phrases) {
        p.resize(std::uniform_int_distribution<size_t>(2, 5)(rng));
        for (int& w : p)
            w = std::uniform_int_distribution<int>(0, 9)(rng);
    }
    auto phrase_text = [&](size_t n) {
        std::vector<int> out;
        while (out.size() < n) {
            const std::vector<int>& p = phrases[std::uniform_int_distribution<size_t>(0, phrases.size() - 1)(rng)];
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    auto edit = [&](std::vector<int> v, int edits, auto word) {
        for (int e = 0; e < edits; ++e) {
            const size_t at = std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng);
            const size_t len = std::uniform_int_distribution<size_t>(1, 6)(rng);
            if (e % 3 == 0)
                v.erase(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(std::min(v.size(), at + len)));
            else if (e % 3 == 1)
                v.insert(v.begin() + static_cast<long>(at), len, word());
            else
                v[at] = word();
        }
        return v;
    };

    struct Case {
        const char* name;
        std::vector<int> a, b;
    };
    std::vector<Case> cases;
    {
        std::vector<int> a(3000);
        for (int& x : a)
            x = zipf();
        cases.push_back({"edited text", a, edit(a, 30, zipf)});
        std::vector<int> b(3000);
        for (int& x : b)
            x = zipf();
        cases.push_back({"unrelated texts", a, b});
    }
    {
        const std::vector<int> a = phrase_text(3000);
        cases.push_back({"edited phrases", a, edit(a, 30, [&] { return std::uniform_int_distribution<int>(0, 9)(rng); })});
        cases.push_back({"unrelated phrases", a, phrase_text(3000)});
    }
    {
        std::vector<int> a(2000, 0), b(2000, 0);
        for (int e = 0; e < 40; ++e) {
            a[std::uniform_int_distribution<size_t>(0, a.size() - 1)(rng)] = 1 + e % 3;
            b[std::uniform_int_distribution<size_t>(0, b.size() - 1)(rng)] = 1 + e % 2;
        }
        cases.push_back({"one key with a few others", a, b});
    }
    const alignment_tuning rows_only = tunings[1].tuning;
    for (const Case& c : cases) {
        const std::vector<compare_unit> old_units = units_of_ids(c.a), new_units = units_of_ids(c.b);
        const std::vector<match_block> expected = find_matching_blocks(old_units, new_units, rows_only);
        EXPECT_EQ(find_matching_blocks(old_units, new_units), expected) << c.name;
        EXPECT_EQ(find_matching_blocks(old_units, new_units, tunings[2].tuning), expected) << c.name;
    }
}

// Runs count only inside the range pair, whatever precedes or follows it.
TEST(FindLongestMatch, MeasuresRunsInsideTheRangePairOnly)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 1500; ++round) {
        const int alphabet = 1 + round % 3;
        std::uniform_int_distribution<int> size(1, 30), key(0, alphabet - 1);
        std::vector<int> a(size(rng)), b(size(rng));
        for (int& x : a)
            x = key(rng);
        for (int& x : b)
            x = key(rng);
        const int alo = std::uniform_int_distribution<int>(0, static_cast<int>(a.size()))(rng);
        const int ahi = std::uniform_int_distribution<int>(alo, static_cast<int>(a.size()))(rng);
        const int blo = std::uniform_int_distribution<int>(0, static_cast<int>(b.size()))(rng);
        const int bhi = std::uniform_int_distribution<int>(blo, static_cast<int>(b.size()))(rng);
        const match_block expected = reference_longest(a, b, alo, ahi, blo, bhi);
        for (const tuning_case& t : tunings) {
            ASSERT_EQ(find_longest_match(units_of_ids(a), units_of_ids(b), range_pair{alo, ahi, blo, bhi}, t.tuning),
                      expected)
                << t.name << " round " << round;
        }
    }
}

}  // namespace
