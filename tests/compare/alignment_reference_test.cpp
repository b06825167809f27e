// The alignment against its plain form, on inputs shaped like documents.
//
// The plain form below is the method the fast alignment must reproduce,
// written the slow, literal way: string keys compared with strcmp, a key
// index of (key, position) entries sorted by strcmp then position and
// searched by two bisections, the longest run searched row by row, recursion
// into the range before each block of 4 units or more and a loop for the
// range after it, a breadth-first queue for range pairs whose longest run is
// shorter, and a final sort by NEW start. The change spans are derived from
// its blocks the literal way as well, greedy chain included.
#include "compare/alignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compare/change_spans.h"
#include "tests/support/key_units.h"

namespace plain {

struct key_index_entry {
    const char* key;
    int32_t position;
};

struct block {
    int32_t old_start;
    int32_t new_start;
    int32_t length;
    bool operator==(const block&) const = default;
};

struct range {
    int32_t old_lo, old_hi, new_lo, new_hi;
};

struct row_pair {
    int32_t j;
    int32_t k;
};

int compare_index_entries(const void* x, const void* y)
{
    const key_index_entry* a = static_cast<const key_index_entry*>(x);
    const key_index_entry* b = static_cast<const key_index_entry*>(y);
    const int c = std::strcmp(a->key, b->key);
    if (c != 0)
        return c;
    return a->position - b->position;
}

int compare_blocks_by_new(const void* x, const void* y)
{
    const block* a = static_cast<const block*>(x);
    const block* b = static_cast<const block*>(y);
    if (a->new_start != b->new_start)
        return a->new_start - b->new_start;
    return a->old_start - b->old_start;
}

int compare_blocks_by_old(const void* x, const void* y)
{
    const block* a = static_cast<const block*>(x);
    const block* b = static_cast<const block*>(y);
    if (a->old_start != b->old_start)
        return a->old_start - b->old_start;
    return a->new_start - b->new_start;
}

struct keys {
    std::vector<const char*> old_keys;
    std::vector<const char*> new_keys;
    std::vector<key_index_entry> index;
};

block find_longest_match(const keys& k, int32_t old_lo, int32_t old_hi, int32_t new_lo, int32_t new_hi)
{
    block best{old_lo, new_lo, 0};
    std::vector<row_pair> previous;
    std::vector<row_pair> current;
    const int32_t count = static_cast<int32_t>(k.index.size());
    for (int32_t i = old_lo; i < old_hi; ++i) {
        const char* key = k.old_keys[i];
        // First entry whose key is not less than the OLD key.
        int32_t lo = 0, hi = count;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (std::strcmp(k.index[mid].key, key) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        const int32_t first = lo;
        // From there, the first entry whose key is greater.
        hi = count;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (std::strcmp(k.index[mid].key, key) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        const int32_t last = lo;
        current.clear();
        // The entries of one key ascend in position: those before new_lo are
        // skipped by a bisection and the walk stops at new_hi, which skips
        // exactly the entries outside the NEW range. The previous row ascends
        // as well and is scanned once, forward.
        int32_t e = first;
        for (int32_t hi_e = last; e < hi_e;) {
            const int32_t mid = e + (hi_e - e) / 2;
            if (k.index[mid].position < new_lo)
                e = mid + 1;
            else
                hi_e = mid;
        }
        size_t scan = 0;
        for (; e < last && k.index[e].position < new_hi; ++e) {
            const int32_t j = k.index[e].position;
            while (scan < previous.size() && previous[scan].j < j - 1)
                ++scan;
            const int32_t run = (scan < previous.size() && previous[scan].j == j - 1) ? previous[scan].k + 1 : 1;
            current.push_back(row_pair{j, run});
            if (run > best.length)
                best = block{i - run + 1, j - run + 1, run};
        }
        std::swap(previous, current);
    }
    return best;
}

std::vector<block> match_range_queue(const keys& k, int32_t old_lo, int32_t old_hi, int32_t new_lo, int32_t new_hi)
{
    std::vector<block> blocks;
    std::vector<range> queue{range{old_lo, old_hi, new_lo, new_hi}};
    for (size_t next = 0; next < queue.size(); ++next) {
        const range r = queue[next];
        const block m = find_longest_match(k, r.old_lo, r.old_hi, r.new_lo, r.new_hi);
        if (m.length == 0)
            continue;
        blocks.push_back(m);
        if (r.old_lo < m.old_start && r.new_lo < m.new_start)
            queue.push_back(range{r.old_lo, m.old_start, r.new_lo, m.new_start});
        if (m.old_start + m.length < r.old_hi && m.new_start + m.length < r.new_hi)
            queue.push_back(range{m.old_start + m.length, r.old_hi, m.new_start + m.length, r.new_hi});
    }
    if (!blocks.empty())
        std::qsort(blocks.data(), blocks.size(), sizeof(block), compare_blocks_by_old);
    return blocks;
}

void match_range(const keys& k, int32_t old_lo, int32_t old_hi, int32_t new_lo, int32_t new_hi,
                 std::vector<block>& list)
{
    if (old_lo >= old_hi)
        return;
    while (new_lo < new_hi) {
        const block m = find_longest_match(k, old_lo, old_hi, new_lo, new_hi);
        if (m.length < 4) {
            const std::vector<block> queued = match_range_queue(k, old_lo, old_hi, new_lo, new_hi);
            list.insert(list.end(), queued.begin(), queued.end());
            return;
        }
        list.push_back(m);
        match_range(k, old_lo, m.old_start, new_lo, m.new_start, list);
        old_lo = m.old_start + m.length;
        new_lo = m.new_start + m.length;
        if (old_lo >= old_hi)
            return;
    }
}

std::vector<block> find_matching_blocks(const std::vector<std::string>& old_seq,
                                        const std::vector<std::string>& new_seq)
{
    keys k;
    for (const std::string& s : old_seq)
        k.old_keys.push_back(s.c_str());
    for (const std::string& s : new_seq)
        k.new_keys.push_back(s.c_str());
    for (size_t p = 0; p < new_seq.size(); ++p)
        k.index.push_back(key_index_entry{k.new_keys[p], static_cast<int32_t>(p)});
    if (!k.index.empty())
        std::qsort(k.index.data(), k.index.size(), sizeof(key_index_entry), compare_index_entries);
    std::vector<block> list;
    match_range(k, 0, static_cast<int32_t>(old_seq.size()), 0, static_cast<int32_t>(new_seq.size()), list);
    if (!list.empty())
        std::qsort(list.data(), list.size(), sizeof(block), compare_blocks_by_new);
    return list;
}

struct span {
    int32_t old_start, old_end, new_start, new_end;
    bool operator==(const span&) const = default;
};

std::vector<span> compute_change_spans(std::vector<block> blocks, int32_t old_n, int32_t new_n)
{
    if (!blocks.empty())
        std::qsort(blocks.data(), blocks.size(), sizeof(block), compare_blocks_by_old);
    std::vector<block> retained;
    int32_t old_end = 0, new_end = 0;
    for (const block& b : blocks) {
        if (b.old_start >= old_end && b.new_start >= new_end) {
            retained.push_back(b);
            old_end = b.old_start + b.length;
            new_end = b.new_start + b.length;
        }
    }
    std::vector<span> spans;
    int32_t old_pos = 0, new_pos = 0;
    for (const block& b : retained) {
        if (b.old_start > old_pos || b.new_start > new_pos)
            spans.push_back(span{old_pos, b.old_start, new_pos, b.new_start});
        old_pos = b.old_start + b.length;
        new_pos = b.new_start + b.length;
    }
    if (old_pos < old_n || new_pos < new_n)
        spans.push_back(span{old_pos, old_n, new_pos, new_n});
    return spans;
}

std::ostream& operator<<(std::ostream& os, const block& b)
{
    return os << "(" << b.old_start << ", " << b.new_start << ", " << b.length << ")";
}

std::ostream& operator<<(std::ostream& os, const span& s)
{
    return os << "(" << s.old_start << ", " << s.old_end << ", " << s.new_start << ", " << s.new_end << ")";
}

}  // namespace plain

namespace {

// The plain method is slow by design; the sanitizer build runs fewer and
// shorter documents.
#if defined(__SANITIZE_ADDRESS__)
constexpr int document_rounds = 60;
constexpr int shortest_document_units = 400;
constexpr int longest_document_units = 1500;
#else
constexpr int document_rounds = 240;
constexpr int shortest_document_units = 1000;
constexpr int longest_document_units = 4000;
#endif

// Word spellings built from pieces so that many keys share prefixes, hold
// multi-byte sequences with common lead bytes, or differ only in a trailing
// punctuation mark.
const char* const word_pieces[] = {"a", "th", "e", "\xC3\xA9", "n", "\xC3\x9F", "s", "\xE2\x80\x94", "o",
                                   "\xCE\xB1", "r", "1", "-", "\xC3\xA8", "\xF0\x9F\x98\x80", "t"};
constexpr int piece_count = sizeof(word_pieces) / sizeof(word_pieces[0]);

std::string spelled(int rank)
{
    std::string word;
    do {
        word += word_pieces[rank % piece_count];
        rank /= piece_count;
    } while (rank > 0);
    return word;
}

class document_maker {
public:
    explicit document_maker(uint32_t seed) : rng_(seed)
    {
        for (int r = 1; r <= vocabulary_size; ++r)
            cdf_.push_back((cdf_.empty() ? 0 : cdf_.back()) + 1.0 / r);
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // A word of English-like frequency, now and then with a comma or period.
    std::string word()
    {
        const double u = std::uniform_real_distribution<double>(0, cdf_.back())(rng_);
        std::string w = spelled(static_cast<int>(std::lower_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin()));
        const int p = pick(0, 19);
        if (p == 0)
            w += ",";
        else if (p == 1)
            w += ".";
        return w;
    }

    std::vector<std::string> paragraph()
    {
        std::vector<std::string> p(static_cast<size_t>(pick(8, 90)));
        for (std::string& w : p)
            w = word();
        return p;
    }

    // Rows of a label and a few figures drawn from a handful of values.
    std::vector<std::string> table()
    {
        static const char* const figures[] = {"0", "0.0", "1", "10", "100", "\xE2\x80\x93", "n/a", "12.5", "1,000"};
        std::vector<std::string> t;
        const int rows = pick(2, 12), columns = pick(2, 6);
        for (int r = 0; r < rows; ++r) {
            t.push_back(word());
            for (int c = 0; c < columns; ++c)
                t.push_back(figures[pick(0, 8)]);
        }
        return t;
    }

    // A long run of one key, as dot leaders or rules drawn with characters.
    std::vector<std::string> leader()
    {
        static const char* const fillers[] = {".", "\xE2\x80\xA6", "_", "the"};
        return std::vector<std::string>(static_cast<size_t>(pick(20, 150)), fillers[pick(0, 3)]);
    }

    std::vector<std::string> block()
    {
        const int kind = pick(0, 9);
        if (kind < 7)
            return paragraph();
        if (kind < 9)
            return table();
        return leader();
    }

    // Pages with the same header and footer lines around a few blocks.
    std::vector<std::vector<std::string>> document(size_t units)
    {
        std::vector<std::vector<std::string>> blocks;
        size_t total = 0;
        for (int page = 1; total < units; ++page) {
            blocks.push_back({"ACME", "Annual", "Report", "2023", "\xE2\x80\x94", "Confidential"});
            const int count = pick(1, 4);
            for (int b = 0; b < count; ++b)
                blocks.push_back(block());
            blocks.push_back({"Page", std::to_string(page), "of", "40"});
            total = 0;
            for (const auto& b : blocks)
                total += b.size();
        }
        return blocks;
    }

    // A copy with the edits of a revision: words inserted, deleted and
    // replaced, figures changed, blocks moved, duplicated, dropped and added,
    // and leader runs made longer or shorter.
    std::vector<std::vector<std::string>> revise(std::vector<std::vector<std::string>> blocks, int edits)
    {
        for (int e = 0; e < edits; ++e) {
            const size_t at = static_cast<size_t>(pick(0, static_cast<int>(blocks.size()) - 1));
            std::vector<std::string>& b = blocks[at];
            switch (pick(0, 8)) {
            case 0:
            case 1: {  // words inserted
                const size_t p = static_cast<size_t>(pick(0, static_cast<int>(b.size())));
                std::vector<std::string> added(static_cast<size_t>(pick(1, 5)));
                for (std::string& w : added)
                    w = word();
                b.insert(b.begin() + static_cast<long>(p), added.begin(), added.end());
                break;
            }
            case 2: {  // words deleted
                if (b.size() < 2)
                    break;
                const size_t p = static_cast<size_t>(pick(0, static_cast<int>(b.size()) - 1));
                const size_t n = std::min(b.size() - p, static_cast<size_t>(pick(1, 6)));
                b.erase(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + n));
                break;
            }
            case 3:  // a word or figure replaced
                b[static_cast<size_t>(pick(0, static_cast<int>(b.size()) - 1))] = chance(50) ? word() : "100";
                break;
            case 4: {  // a block moved
                std::vector<std::string> moved = std::move(b);
                blocks.erase(blocks.begin() + static_cast<long>(at));
                blocks.insert(blocks.begin() + pick(0, static_cast<int>(blocks.size())), std::move(moved));
                break;
            }
            case 5: {  // a block duplicated elsewhere
                std::vector<std::string> copy = b;
                blocks.insert(blocks.begin() + pick(0, static_cast<int>(blocks.size())), std::move(copy));
                break;
            }
            case 6:  // a block dropped
                if (blocks.size() > 1)
                    blocks.erase(blocks.begin() + static_cast<long>(at));
                break;
            case 7:  // a new block
                blocks.insert(blocks.begin() + static_cast<long>(at), block());
                break;
            default:  // a run of one key made longer or shorter
                if (b.size() > 3 && b[0] == b[1] && b[1] == b[2])
                    b.resize(static_cast<size_t>(pick(1, 180)), b[0]);
                else
                    b.insert(b.begin(), static_cast<size_t>(pick(5, 60)), b[0]);
            }
            std::erase_if(blocks, [](const std::vector<std::string>& x) { return x.empty(); });
            if (blocks.empty())
                blocks.push_back(paragraph());
        }
        return blocks;
    }

private:
    static constexpr int vocabulary_size = 2500;
    std::mt19937 rng_;
    std::vector<double> cdf_;
};

std::vector<std::string> flatten(const std::vector<std::vector<std::string>>& blocks)
{
    std::vector<std::string> out;
    for (const auto& b : blocks)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::vector<plain::block> plain_blocks(const std::vector<match_block>& blocks)
{
    std::vector<plain::block> out;
    for (const match_block& b : blocks)
        out.push_back(plain::block{b.old_start, b.new_start, b.length});
    return out;
}

std::vector<plain::span> plain_spans(const std::vector<change_span>& spans)
{
    std::vector<plain::span> out;
    for (const change_span& s : spans)
        out.push_back(plain::span{s.old_start, s.old_end, s.new_start, s.new_end});
    return out;
}

TEST(FindMatchingBlocks, EqualsThePlainMethodOnDocumentLikeInputs)
{
    const alignment_tuning fingerprints_only{0, alignment_tuning{}.fingerprint_base};
    for (int round = 0; round < document_rounds; ++round) {
        document_maker make(static_cast<uint32_t>(1000 + round));
        const auto old_blocks =
            make.document(static_cast<size_t>(make.pick(shortest_document_units, longest_document_units)));
        std::vector<std::string> old_seq = flatten(old_blocks), new_seq;
        const char* shape;
        switch (round % 10) {
        case 0:
            shape = "another document with the same header and footer lines";
            new_seq = flatten(make.document(old_seq.size()));
            break;
        case 1:
            shape = "heavily revised";
            new_seq = flatten(make.revise(old_blocks, make.pick(100, 300)));
            break;
        case 2:
            shape = "blocks in reverse order";
            new_seq = flatten(std::vector<std::vector<std::string>>(old_blocks.rbegin(), old_blocks.rend()));
            break;
        default:
            shape = "revised";
            new_seq = flatten(make.revise(old_blocks, make.pick(1, 40)));
        }
        if (round % 7 == 3)
            std::swap(old_seq, new_seq);

        const std::vector<plain::block> expected = plain::find_matching_blocks(old_seq, new_seq);
        const std::vector<compare_unit> old_units = units_of_keys(old_seq), new_units = units_of_keys(new_seq);
        ASSERT_EQ(plain_blocks(find_matching_blocks(old_units, new_units)), expected)
            << "round " << round << ": " << shape;
        ASSERT_EQ(plain_blocks(find_matching_blocks(old_units, new_units, fingerprints_only)), expected)
            << "fingerprints only, round " << round << ": " << shape;
        ASSERT_EQ(plain_spans(compute_change_spans(old_units, new_units)),
                  plain::compute_change_spans(expected, static_cast<int32_t>(old_seq.size()),
                                              static_cast<int32_t>(new_seq.size())))
            << "round " << round << ": " << shape;
    }
}

}  // namespace
