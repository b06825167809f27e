// Longest-common-run alignment (gestalt pattern matching, no junk rule).
//
// The idea: find the longest run of equal keys in the two sequences, then
// decompose in the same way the range pair before it and the range pair
// after it, until no range pair shares a key. Of several longest runs in a
// range pair the one with the smallest old_start wins, then the smallest
// new_start; runs are measured inside the range pair only. The blocks found
// are sorted by (new_start, old_start) at the end, so the order in which the
// range pairs are visited does not matter: an explicit stack holds the range
// pairs before blocks and a loop walks on to the range pair after each block,
// so nothing recurses, however many blocks there are.
//
// Keys are mapped to integer ids once; everything after that compares ids.
// A range pair is searched in one of two exact ways:
//  - Row search, for range pairs where it is cheap: for each OLD position in
//    turn, the NEW positions holding its key (from the key index, positions
//    grouped by key in ascending order) extend the runs of the previous row.
//    The first strictly longer run wins, which gives the tie-break.
//  - Fingerprint search, for the rest: "is there a run of at least c units?"
//    is answered by putting polynomial fingerprints of every NEW window of c
//    units in a table (fingerprint -> its NEW starts, ascending) and looking
//    up the OLD windows in ascending order. The first OLD window that really
//    matches (verified unit by unit, so a fingerprint collision only costs
//    time) is the smallest old_start with such a run, and the smallest NEW
//    start with the same window gives new_start; that run is then extended to
//    its full length l >= c. Searching c upwards (c = l + 1 after a success)
//    or downwards (after a failure) ends with the longest length, and the run
//    found at the last success is exactly the tie-break's run: every longest
//    run also starts with a matching window of that c.
// Upper bounds keep the fingerprint search to one or two passes in the usual
// case: for every position an upper bound on any run starting there (how far
// its units, its 4-unit windows and its 16-unit windows keep occurring
// somewhere on the other side), a range pair's longest run is at most the
// largest clipped bound, the range before a block cannot hold a run as long
// as the level that found the block (its positions were all scanned), and
// the range after a block cannot hold a longer one. Along a chain of range
// pairs after blocks the NEW end stays put, so the table of the last pass
// stays valid there and a run of the same level is found again without a
// rebuild (only table heads before the new NEW start are skipped, for good).
//
// Complexity: building the ids, the key index, the fingerprint prefixes and
// the bounds is linear. A fingerprint pass is linear in the range pair (only
// positions whose bound reaches the window length touch the table); a row
// search visits, per OLD position, that key's NEW positions in range, and is
// chosen only where that sum is a small multiple of the range pair. A search
// makes at most a few passes plus about log2 of the bound. Two documents that
// differ by a few hundred edits need about one pass per block over ranges
// that shrink like a balanced tree. The worst case left is a long chain of
// blocks of falling lengths, each at the front of the range after the one
// before: one pass over the rest per block, n^1.5 for a staircase of blocks
// of n^0.5 lengths. Scratch (rows, table, chains) grows to the largest need
// of the alignment; no search allocates on its own.
//
// Left out on purpose: the breadth-first queue for ranges whose longest run
// is short, the recursion into the range before each block and the
// bisection of a key index sorted by string. They fix only the order in
// which blocks are found and the cost of a look-up, never which blocks are
// found; the ids group equal keys exactly as that index does.
#include "compare/alignment.h"

#include <algorithm>
#include <string_view>

namespace {

// Fingerprints are polynomials in the tuning's base modulo the Mersenne
// prime 2^61 - 1; unit value = key id + 1.
constexpr uint64_t fingerprint_modulus = (uint64_t{1} << 61) - 1;

// Window lengths (units) whose occurrence on the other side bounds how long a
// run starting at a position can be.
constexpr int32_t short_window_units = 4;
constexpr int32_t long_window_units = 16;
// Bits of the occurrence filter of those windows per window put in, and the
// most bits it ever takes (2 MiB): about 3% false positives at most.
constexpr size_t occurrence_filter_bits_per_window = 32;
constexpr size_t occurrence_filter_max_bits = size_t{1} << 24;

// Positions per block of the reach summary: a block whose largest reach is
// below the window length of a pass is skipped whole.
constexpr int32_t reach_block_units = 64;

// OLD positions whose key counts predict the cost of a row search.
constexpr int32_t row_search_sample_units = 1024;

// After this many ascending steps of one search, the next step bisects
// between the run found and the upper bound.
constexpr int ascending_steps_before_bisection = 4;

uint64_t mul_mod(uint64_t a, uint64_t b)
{
    const __uint128_t product = static_cast<__uint128_t>(a) * b;
    const uint64_t sum = (static_cast<uint64_t>(product) & fingerprint_modulus) +
                         static_cast<uint64_t>(product >> 61);
    return sum >= fingerprint_modulus ? sum - fingerprint_modulus : sum;
}

uint64_t add_mod(uint64_t a, uint64_t b)
{
    const uint64_t sum = a + b;
    return sum >= fingerprint_modulus ? sum - fingerprint_modulus : sum;
}

// FNV-1a over the bytes, finished by a multiplication so that the low bits
// used as a table index depend on every byte.
uint64_t hash_key(std::string_view key)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9ULL;
}

size_t power_of_two_at_least(size_t n)
{
    size_t p = 16;
    while (p < n)
        p <<= 1;
    return p;
}

// Ids for the keys of both sequences: equal keys (byte for byte) get equal
// ids, ids count from 0 in order of first appearance. The distinct keys are
// copied into one compact block so that look-ups stay in cache instead of
// reaching back into the units.
class key_id_map {
public:
    int32_t id_of(std::string_view key)
    {
        const uint64_t h = hash_key(key);
        size_t s = h & mask_;
        while (slots_[s].id >= 0) {
            if (slots_[s].hash == h && spelled(slots_[s].id) == key)
                return slots_[s].id;
            s = (s + 1) & mask_;
        }
        const int32_t id = static_cast<int32_t>(offsets_.size());
        offsets_.push_back(static_cast<uint32_t>(bytes_.size()));
        lengths_.push_back(static_cast<uint32_t>(key.size()));
        bytes_.append(key);
        slots_[s] = slot{h, id};
        if (2 * offsets_.size() > slots_.size())
            grow();
        return id;
    }
    int32_t count() const { return static_cast<int32_t>(offsets_.size()); }

private:
    struct slot {
        uint64_t hash;
        int32_t id;  // -1: empty
    };
    std::string_view spelled(int32_t id) const { return std::string_view(bytes_).substr(offsets_[id], lengths_[id]); }
    void grow()
    {
        std::vector<slot> old = std::move(slots_);
        slots_.assign(2 * old.size(), slot{0, -1});
        mask_ = slots_.size() - 1;
        for (const slot& o : old) {
            if (o.id < 0)
                continue;
            size_t s = o.hash & mask_;
            while (slots_[s].id >= 0)
                s = (s + 1) & mask_;
            slots_[s] = o;
        }
    }

    std::vector<slot> slots_ = std::vector<slot>(1024, slot{0, -1});
    size_t mask_ = 1023;
    std::string bytes_;
    std::vector<uint32_t> offsets_;
    std::vector<uint32_t> lengths_;
};

int32_t assign_key_ids(const std::vector<compare_unit>& old_units,
                       const std::vector<compare_unit>& new_units, std::vector<int32_t>& old_ids,
                       std::vector<int32_t>& new_ids)
{
    key_id_map ids;
    old_ids.resize(old_units.size());
    new_ids.resize(new_units.size());
    for (size_t i = 0; i < old_units.size(); ++i)
        old_ids[i] = ids.id_of(old_units[i].key);
    for (size_t j = 0; j < new_units.size(); ++j)
        new_ids[j] = ids.id_of(new_units[j].key);
    return ids.count();
}

// For every position of one sequence an upper bound on the length of any
// run starting there, with the largest bound of each block of positions.
class reach_bounds {
public:
    void assign(std::vector<int32_t> at)
    {
        at_ = std::move(at);
        const size_t n = at_.size();
        block_max_.assign((n + reach_block_units - 1) / reach_block_units, 0);
        for (size_t p = 0; p < n; ++p)
            block_max_[p / reach_block_units] = std::max(block_max_[p / reach_block_units], at_[p]);
    }

    int32_t operator[](int32_t p) const { return at_[p]; }

    // Largest min(bound at p, hi - p) over p in [lo, hi): no run inside the
    // range starts longer.
    int32_t clipped_max(int32_t lo, int32_t hi) const
    {
        int32_t best = 0;
        for (int32_t p = lo; p < hi;) {
            const int32_t block = p / reach_block_units;
            const int32_t end = std::min(hi, (block + 1) * reach_block_units);
            if (std::min(block_max_[block], hi - p) <= best) {
                p = end;
                continue;
            }
            for (; p < end; ++p)
                best = std::max(best, std::min(at_[p], hi - p));
        }
        return best;
    }

    // Calls visit(p) for each p in [lo, hi] whose bound is at least `level`,
    // ascending, until visit returns true; returns whether it did.
    template <class Visit>
    bool find_ascending(int32_t lo, int32_t hi, int32_t level, Visit visit) const
    {
        for (int32_t p = lo; p <= hi;) {
            const int32_t block = p / reach_block_units;
            const int32_t end = std::min(hi, (block + 1) * reach_block_units - 1);
            if (block_max_[block] < level) {
                p = end + 1;
                continue;
            }
            for (; p <= end; ++p) {
                if (at_[p] >= level && visit(p))
                    return true;
            }
        }
        return false;
    }

    // Calls visit(p) for each p in [lo, hi] whose bound is at least `level`,
    // descending.
    template <class Visit>
    void for_each_descending(int32_t lo, int32_t hi, int32_t level, Visit visit) const
    {
        for (int32_t p = hi; p >= lo;) {
            const int32_t block = p / reach_block_units;
            const int32_t start = std::max(lo, block * reach_block_units);
            if (block_max_[block] < level) {
                p = start - 1;
                continue;
            }
            for (; p >= start; --p) {
                if (at_[p] >= level)
                    visit(p);
            }
        }
    }

private:
    std::vector<int32_t> at_;
    std::vector<int32_t> block_max_;
};

struct row_entry {
    int32_t j;  // NEW position
    int32_t k;  // length of the run ending at j and at the current OLD position
};

struct table_slot {
    uint64_t fingerprint;
    int32_t head;    // smallest NEW start still of interest with this fingerprint
    uint32_t stamp;  // the slot is in use when it equals the table's stamp
};

// The longest run of a search and, when windows found it, the window length
// of the pass that found it (0 for the row search).
struct search_result {
    match_block block;
    int32_t level;
};

class aligner {
public:
    aligner(const std::vector<compare_unit>& old_units, const std::vector<compare_unit>& new_units,
            const alignment_tuning& tuning);

    // The longest run inside r, given that no run there is longer than
    // `bound`. `may_reuse` says that the last table built still describes
    // NEW windows up to r.new_hi starting at or before r.new_lo.
    search_result find_longest_match(const range_pair& r, int32_t bound, bool may_reuse);

    // Every block of the decomposition of the whole sequences, unsorted.
    std::vector<match_block> match_range();

private:
    bool row_search_promises(const range_pair& r, int64_t budget) const;
    bool row_search(const range_pair& r, int32_t bound, int64_t budget, match_block* best);
    int32_t reach_bound(const range_pair& r) const;
    void build_table(const range_pair& r, int32_t level);
    bool scan(const range_pair& r, int32_t level, int32_t from, match_block* found);
    int32_t common_run(int32_t p, int32_t q, int32_t limit) const;
    uint64_t window(const std::vector<uint64_t>& prefix, int32_t start, int32_t length) const;
    void compute_reach(const std::vector<int32_t>& ids, const std::vector<uint64_t>& prefix,
                       const std::vector<int32_t>& other_count, const std::vector<uint64_t>& other_prefix,
                       int32_t other_n, reach_bounds& bounds, std::vector<uint64_t>& filter);

    alignment_tuning tuning_;
    int32_t old_n_ = 0;
    int32_t new_n_ = 0;
    std::vector<int32_t> old_ids_;
    std::vector<int32_t> new_ids_;
    // Key index: the NEW positions of key id x are index_pos_[index_start_[x]
    // .. index_start_[x + 1]), ascending.
    std::vector<int32_t> index_start_;
    std::vector<int32_t> index_pos_;
    // Fingerprint prefixes: prefix[t] covers units [0, t).
    std::vector<uint64_t> old_prefix_;
    std::vector<uint64_t> new_prefix_;
    std::vector<uint64_t> power_;
    // Upper bound on the length of any run starting at each position.
    reach_bounds old_reach_;
    reach_bounds new_reach_;
    // Rows of the row search.
    std::vector<row_entry> row_prev_;
    std::vector<row_entry> row_cur_;
    // Window table of the fingerprint search; `next_same_[q]` is the next
    // larger NEW start with the fingerprint of start q, or -1.
    std::vector<table_slot> table_;
    std::vector<int32_t> next_same_;
    size_t table_mask_ = 0;
    uint32_t stamp_ = 0;
    int32_t table_level_ = 0;
    uint64_t builds_ = 0;
};

aligner::aligner(const std::vector<compare_unit>& old_units,
                 const std::vector<compare_unit>& new_units, const alignment_tuning& tuning)
    : tuning_(tuning),
      old_n_(static_cast<int32_t>(old_units.size())),
      new_n_(static_cast<int32_t>(new_units.size()))
{
    const int32_t key_count = assign_key_ids(old_units, new_units, old_ids_, new_ids_);

    // Key index by counting: positions come out grouped by id, ascending.
    index_start_.assign(static_cast<size_t>(key_count) + 1, 0);
    for (int32_t id : new_ids_)
        ++index_start_[id + 1];
    for (int32_t x = 0; x < key_count; ++x)
        index_start_[x + 1] += index_start_[x];
    index_pos_.resize(new_ids_.size());
    {
        std::vector<int32_t> fill(index_start_.begin(), index_start_.end() - 1);
        for (int32_t j = 0; j < new_n_; ++j)
            index_pos_[fill[new_ids_[j]]++] = j;
    }
    std::vector<int32_t> old_count(static_cast<size_t>(key_count), 0);
    for (int32_t id : old_ids_)
        ++old_count[id];
    std::vector<int32_t> new_count(static_cast<size_t>(key_count));
    for (int32_t x = 0; x < key_count; ++x)
        new_count[x] = index_start_[x + 1] - index_start_[x];

    const int32_t longest = std::max(old_n_, new_n_);
    power_.resize(static_cast<size_t>(longest) + 1);
    const uint64_t base = tuning.fingerprint_base % fingerprint_modulus;
    power_[0] = 1;
    for (int32_t t = 0; t < longest; ++t)
        power_[t + 1] = mul_mod(power_[t], base);
    auto fill_prefix = [base](const std::vector<int32_t>& ids, std::vector<uint64_t>& prefix) {
        prefix.resize(ids.size() + 1);
        prefix[0] = 0;
        for (size_t t = 0; t < ids.size(); ++t)
            prefix[t + 1] = add_mod(mul_mod(prefix[t], base), static_cast<uint64_t>(ids[t]) + 1);
    };
    fill_prefix(old_ids_, old_prefix_);
    fill_prefix(new_ids_, new_prefix_);

    std::vector<uint64_t> filter;
    compute_reach(old_ids_, old_prefix_, new_count, new_prefix_, new_n_, old_reach_, filter);
    compute_reach(new_ids_, new_prefix_, old_count, old_prefix_, old_n_, new_reach_, filter);

}

uint64_t aligner::window(const std::vector<uint64_t>& prefix, int32_t start, int32_t length) const
{
    return add_mod(prefix[start + length],
                   fingerprint_modulus - mul_mod(prefix[start], power_[length]));
}

// reach[i] bounds any run starting at i: its units must all occur on the
// other side, and so must every window of 4 and of 16 units inside it.
// Window occurrence is tested in a bit filter of fingerprints; a false
// positive only loosens the bound.
void aligner::compute_reach(const std::vector<int32_t>& ids, const std::vector<uint64_t>& prefix,
                            const std::vector<int32_t>& other_count,
                            const std::vector<uint64_t>& other_prefix, int32_t other_n,
                            reach_bounds& bounds, std::vector<uint64_t>& filter)
{
    const int32_t n = static_cast<int32_t>(ids.size());
    std::vector<int32_t> reach(static_cast<size_t>(n), 0);
    int32_t run = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
        run = other_count[ids[i]] > 0 ? run + 1 : 0;
        reach[i] = run;
    }
    if (n == 0 || other_n == 0) {
        bounds.assign(std::move(reach));
        return;
    }
    const uint64_t filter_mask =
        std::min(occurrence_filter_max_bits,
                 power_of_two_at_least(std::max<size_t>(
                     1024, occurrence_filter_bits_per_window * static_cast<size_t>(other_n)))) -
        1;
    filter.resize(std::max(filter.size(), static_cast<size_t>((filter_mask + 1) / 64)));
    for (int32_t width : {short_window_units, long_window_units}) {
        if (width > n || width > other_n)
            continue;
        std::fill(filter.begin(), filter.begin() + static_cast<long>((filter_mask + 1) / 64), 0);
        for (int32_t q = 0; q + width <= other_n; ++q) {
            const uint64_t bit = window(other_prefix, q, width) & filter_mask;
            filter[bit >> 6] |= uint64_t{1} << (bit & 63);
        }
        run = 0;
        for (int32_t i = n - 1; i >= 0; --i) {
            if (i + width <= n) {
                const uint64_t bit = window(prefix, i, width) & filter_mask;
                run = (filter[bit >> 6] >> (bit & 63)) & 1 ? run + 1 : 0;
            }
            reach[i] = std::min(reach[i], width - 1 + run);
        }
    }
    bounds.assign(std::move(reach));
}

bool aligner::row_search_promises(const range_pair& r, int64_t budget) const
{
    const int64_t old_len = r.old_hi - r.old_lo;
    const int64_t new_len = r.new_hi - r.new_lo;
    const int32_t sample_end = static_cast<int32_t>(std::min<int64_t>(r.old_hi, r.old_lo + row_search_sample_units));
    int64_t visits = 0;
    for (int32_t i = r.old_lo; i < sample_end; ++i) {
        const int32_t id = old_ids_[i];
        visits += 1 + std::min<int64_t>(index_start_[id + 1] - index_start_[id], new_len);
        if (visits > budget)
            return false;
    }
    return visits * old_len <= budget * (sample_end - r.old_lo);
}

// Row by row: a run ending at (i, j) is one longer than the run ending at
// (i - 1, j - 1). The previous row and the current key's positions both
// ascend in j, so one forward walk finds every j - 1. Stops early once a
// run reaches `bound`: nothing later could replace it. Gives up (false) once
// it has visited more than `budget` positions and index entries.
bool aligner::row_search(const range_pair& r, int32_t bound, int64_t budget, match_block* best)
{
    *best = match_block{r.old_lo, r.new_lo, 0};
    // A row holds at most one entry per NEW position of the range.
    const size_t row_room = static_cast<size_t>(r.new_hi - r.new_lo);
    if (row_prev_.size() < row_room) {
        row_prev_.resize(std::max(row_room, 2 * row_prev_.size()));
        row_cur_.resize(row_prev_.size());
    }
    row_entry* prev = row_prev_.data();
    row_entry* cur = row_cur_.data();
    int32_t prev_n = 0;
    int64_t visits = 0;
    for (int32_t i = r.old_lo; i < r.old_hi; ++i) {
        const int32_t id = old_ids_[i];
        const int32_t* first = index_pos_.data() + index_start_[id];
        const int32_t* last = index_pos_.data() + index_start_[id + 1];
        first = std::lower_bound(first, last, r.new_lo);
        int32_t cur_n = 0;
        int32_t p = 0;
        for (; first != last && *first < r.new_hi; ++first) {
            const int32_t j = *first;
            while (p < prev_n && prev[p].j < j - 1)
                ++p;
            const int32_t k = (p < prev_n && prev[p].j == j - 1) ? prev[p].k + 1 : 1;
            cur[cur_n++] = row_entry{j, k};
            if (k > best->length) {
                *best = match_block{i - k + 1, j - k + 1, k};
                if (k >= bound)
                    return true;
            }
        }
        visits += 1 + cur_n;
        if (visits > budget)
            return false;
        std::swap(prev, cur);
        prev_n = cur_n;
    }
    return true;
}

// The largest clipped reach on either side: no run in r can be longer.
int32_t aligner::reach_bound(const range_pair& r) const
{
    return std::min(old_reach_.clipped_max(r.old_lo, r.old_hi), new_reach_.clipped_max(r.new_lo, r.new_hi));
}

// Table of the NEW windows of `level` units that start in
// [r.new_lo, r.new_hi - level] and may begin so long a run; inserted from
// the right, so each fingerprint's chain ascends from its head.
void aligner::build_table(const range_pair& r, int32_t level)
{
    ++builds_;
    size_t candidates = 0;
    new_reach_.for_each_descending(r.new_lo, r.new_hi - level, level, [&](int32_t) { ++candidates; });
    // The table grows to the largest need of the alignment and no further;
    // stamps make clearing it between passes unnecessary.
    if (next_same_.empty())
        next_same_.resize(static_cast<size_t>(new_n_));
    const size_t capacity = power_of_two_at_least(2 * candidates);
    if (table_.size() < capacity)
        table_.assign(capacity, table_slot{0, -1, 0});
    table_mask_ = capacity - 1;
    if (++stamp_ == 0) {  // wrapped: forget every old stamp
        for (table_slot& s : table_)
            s.stamp = 0;
        stamp_ = 1;
    }
    table_level_ = level;
    new_reach_.for_each_descending(r.new_lo, r.new_hi - level, level, [&](int32_t q) {
        const uint64_t f = window(new_prefix_, q, level);
        size_t s = f & table_mask_;
        for (;;) {
            table_slot& slot = table_[s];
            if (slot.stamp != stamp_) {
                slot = table_slot{f, q, stamp_};
                next_same_[q] = -1;
                return;
            }
            if (slot.fingerprint == f) {
                next_same_[q] = slot.head;
                slot.head = q;
                return;
            }
            s = (s + 1) & table_mask_;
        }
    });
}

int32_t aligner::common_run(int32_t p, int32_t q, int32_t limit) const
{
    int32_t t = 0;
    while (t < limit && old_ids_[p + t] == new_ids_[q + t])
        ++t;
    return t;
}

// The first OLD start p >= from (ascending) whose window of `level` units
// equals a NEW window of the table inside r, paired with the smallest such
// NEW start, and extended to the full run inside r.
bool aligner::scan(const range_pair& r, int32_t level, int32_t from, match_block* found)
{
    return old_reach_.find_ascending(from, r.old_hi - level, level, [&](int32_t p) {
        const uint64_t f = window(old_prefix_, p, level);
        size_t s = f & table_mask_;
        while (table_[s].stamp == stamp_ && table_[s].fingerprint != f)
            s = (s + 1) & table_mask_;
        table_slot& slot = table_[s];
        if (slot.stamp != stamp_)
            return false;
        // Starts before r.new_lo are of no use to this range pair nor to any
        // later user of the table, whose NEW ranges start further right.
        int32_t q = slot.head;
        while (q >= 0 && q < r.new_lo)
            q = next_same_[q];
        slot.head = q;
        for (; q >= 0; q = next_same_[q]) {
            const int32_t length = common_run(p, q, std::min(r.old_hi - p, r.new_hi - q));
            if (length >= level) {
                *found = match_block{p, q, length};
                return true;
            }
            // Equal fingerprints, different windows: try the next start.
        }
        return false;
    });
}

search_result aligner::find_longest_match(const range_pair& r, int32_t bound, bool may_reuse)
{
    const search_result none{match_block{r.old_lo, r.new_lo, 0}, 0};
    int32_t hi = std::min({bound, r.old_hi - r.old_lo, r.new_hi - r.new_lo});
    if (hi <= 0)
        return none;
    hi = std::min(hi, reach_bound(r));
    if (hi <= 0)
        return none;
    // The row search where it promises to cost less than a few fingerprint
    // passes, judged by the key counts of the first OLD positions; it gives
    // up if the rest of the range turns out dearer.
    const int64_t budget =
        tuning_.row_search_entries_per_unit * (int64_t{r.old_hi - r.old_lo} + (r.new_hi - r.new_lo));
    if (row_search_promises(r, budget)) {
        match_block m;
        if (row_search(r, hi, budget, &m))
            return search_result{m, 0};
    }

    // Invariant: every run in r is at most hi long. When lo > 0, best.block
    // is lo long and is the tie-break's choice among the runs of at least
    // best.level units, and no OLD start before it begins such a run.
    search_result best = none;
    int32_t lo = 0;
    if (may_reuse && table_level_ > 0 && table_level_ <= hi) {
        match_block m;
        if (scan(r, table_level_, r.old_lo, &m)) {
            best = search_result{m, table_level_};
            lo = m.length;
        } else {
            hi = table_level_ - 1;
        }
    }
    bool tried_bound = false;
    int ascending_steps = 0;
    while (lo < hi) {
        int32_t level;
        if (lo > 0) {
            level = ascending_steps < ascending_steps_before_bisection ? lo + 1 : lo + (hi - lo + 1) / 2;
            ++ascending_steps;
        } else if (!tried_bound) {
            level = hi;  // the bound is usually exact
            tried_bound = true;
        } else {
            level = (hi + 1) / 2;
        }
        build_table(r, level);
        match_block m;
        if (scan(r, level, lo > 0 ? best.block.old_start : r.old_lo, &m)) {
            best = search_result{m, level};
            lo = m.length;
        } else {
            hi = level - 1;
        }
    }
    return best;
}

std::vector<match_block> aligner::match_range()
{
    std::vector<match_block> blocks;
    struct pending {
        range_pair range;
        int32_t bound;  // no run inside is longer
    };
    std::vector<pending> stack;
    stack.push_back(pending{range_pair{0, old_n_, 0, new_n_}, std::min(old_n_, new_n_)});
    while (!stack.empty()) {
        pending item = stack.back();
        stack.pop_back();
        range_pair r = item.range;
        int32_t bound = item.bound;
        bool table_serves_chain = false;
        while (r.old_lo < r.old_hi && r.new_lo < r.new_hi && bound > 0) {
            const uint64_t builds = builds_;
            const search_result found = find_longest_match(r, bound, table_serves_chain);
            if (builds_ != builds)
                table_serves_chain = true;
            const match_block m = found.block;
            if (m.length == 0)
                break;
            blocks.push_back(m);
            // Before the block: a run as long as the block would have won
            // the tie-break, and every OLD start there was scanned at
            // found.level without success.
            const int32_t before_bound = found.level > 0 ? found.level - 1 : m.length - 1;
            if (r.old_lo < m.old_start && r.new_lo < m.new_start && before_bound > 0)
                stack.push_back(pending{range_pair{r.old_lo, m.old_start, r.new_lo, m.new_start}, before_bound});
            r.old_lo = m.old_start + m.length;
            r.new_lo = m.new_start + m.length;
            bound = m.length;
        }
    }
    return blocks;
}

}  // namespace

int compare_blocks_by_new(const match_block& a, const match_block& b)
{
    if (a.new_start != b.new_start)
        return a.new_start - b.new_start;
    return a.old_start - b.old_start;
}

int compare_blocks_by_old(const match_block& a, const match_block& b)
{
    if (a.old_start != b.old_start)
        return a.old_start - b.old_start;
    return a.new_start - b.new_start;
}

std::vector<match_block> find_matching_blocks(const std::vector<compare_unit>& old_units,
                                              const std::vector<compare_unit>& new_units,
                                              const alignment_tuning& tuning)
{
    if (old_units.empty() || new_units.empty())
        return {};
    aligner a(old_units, new_units, tuning);
    std::vector<match_block> blocks = a.match_range();
    std::sort(blocks.begin(), blocks.end(),
              [](const match_block& x, const match_block& y) { return compare_blocks_by_new(x, y) < 0; });
    return blocks;
}

std::vector<match_block> find_matching_blocks(const std::vector<compare_unit>& old_units,
                                              const std::vector<compare_unit>& new_units)
{
    return find_matching_blocks(old_units, new_units, alignment_tuning{});
}

match_block find_longest_match(const std::vector<compare_unit>& old_units,
                               const std::vector<compare_unit>& new_units, const range_pair& range,
                               const alignment_tuning& tuning)
{
    aligner a(old_units, new_units, tuning);
    return a.find_longest_match(range, std::min(range.old_hi - range.old_lo, range.new_hi - range.new_lo),
                                false)
        .block;
}
