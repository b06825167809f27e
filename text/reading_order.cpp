// Reading order: the surviving pieces of each page regrouped into lines,
// lines top to bottom, pieces left to right within a line, each piece one
// token.
//
// The lines are rebuilt from the pieces (not reused from the word lines):
// cutting and dropping change the median height, so the grouping may differ.
// Within a line the pieces are ordered by an exchange sort whose treatment
// of equal x0 values is part of the result (it is not stable: 5, 5', 3 comes
// out as 3, 5', 5). Pieces are produced and consumed one page at a time, so
// only the tokens outlive a page. Cost: O(n log n) per page for the
// position sort. The exchange sort is run literally on ordinary lines and
// skipped when a line is already in order, where it would swap nothing; a
// line too long for its quadratic loop (a damaged or hostile page can put
// every glyph on one line) gets the same permutation in O(n log n) from
// exchange_sort_permutation.
#include "text/reading_order.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Lines up to this many pieces run the exchange loop itself: at most about
// 130,000 comparisons, and no scratch memory.
constexpr size_t max_literal_exchange_sort = 512;

// Prefix sums over slots 0..n-1, with a search for the slot where a running
// total is reached.
class fenwick_tree {
public:
    // n slots, each holding `fill`.
    void reset(size_t n, int32_t fill)
    {
        n_ = n;
        tree_.assign(n + 1, 0);
        for (size_t i = 1; i <= n && fill != 0; ++i) {
            tree_[i] += fill;
            const size_t parent = i + (i & (~i + 1));
            if (parent <= n)
                tree_[parent] += tree_[i];
        }
    }
    void add(size_t slot, int32_t delta)
    {
        for (size_t i = slot + 1; i <= n_; i += i & (~i + 1))
            tree_[i] += delta;
    }
    // Sum of slots [0, end).
    int64_t prefix(size_t end) const
    {
        int64_t sum = 0;
        for (size_t i = end; i > 0; i -= i & (~i + 1))
            sum += tree_[i];
        return sum;
    }
    // The first slot at which the running sum exceeds k (slots hold 0 or 1,
    // so this is the k-th occupied slot, counted from 0).
    size_t find(int64_t k) const
    {
        size_t pos = 0, step = 1;
        while (step * 2 <= n_)
            step *= 2;
        for (; step > 0; step /= 2) {
            if (pos + step <= n_ && tree_[pos + step] <= k) {
                pos += step;
                k -= tree_[pos];
            }
        }
        return pos;
    }

private:
    size_t n_ = 0;
    std::vector<int32_t> tree_;
};

}  // namespace

int compare_pieces_by_position(const text_piece& a, const text_piece& b)
{
    int c = compare_doubles(a.y0, b.y0);
    return c != 0 ? c : compare_doubles(a.x0, b.x0);
}

void exchange_sort_by_x(std::span<int32_t> line, const std::vector<text_piece>& pieces)
{
    auto x0 = [&](int32_t index) { return pieces[static_cast<size_t>(index)].x0; };
    // Without NaN, a line whose neighbours never descend has no pair i < j
    // with x0[i] > x0[j], so the exchange sort would not swap anything.
    bool in_order = true;
    for (size_t i = 0; i < line.size() && in_order; ++i)
        in_order = !std::isnan(x0(line[i])) && (i == 0 || x0(line[i - 1]) <= x0(line[i]));
    if (in_order)
        return;
    if (line.size() <= max_literal_exchange_sort) {
        for (size_t i = 0; i < line.size(); ++i)
            for (size_t j = i + 1; j < line.size(); ++j)
                if (x0(line[i]) > x0(line[j]))
                    std::swap(line[i], line[j]);
        return;
    }
    std::vector<double> keys(line.size());
    for (size_t i = 0; i < line.size(); ++i)
        keys[i] = x0(line[i]);
    std::vector<int32_t> order;
    exchange_sort_permutation(keys, order);
    std::vector<int32_t> before(line.begin(), line.end());
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = before[static_cast<size_t>(order[i])];
}

// Why this gives the exchange loop's permutation without running it.
//
// One pass i of the loop carries the value at i rightwards: at every later
// value strictly below the carried one it leaves the carried value there and
// carries the smaller one on; the last one carried, the leftmost minimum,
// lands at i. NaN compares false both ways, so a NaN is never carried off
// and never left anywhere: NaNs keep their places and the other values run
// through the loop as if the NaNs were not there.
//
// Take one value X and the subsequence of values <= X. The carried value
// only ever meets, picks up or leaves a value <= X through values <= X, so
// this subsequence evolves exactly as the loop run on it alone, pass for
// pass. In it, call the values below X "smaller". A pass whose first value
// is smaller never moves an X. A pass whose first value is an X carries
// that X to the first smaller value and leaves it there, past the X's in
// between, while one smaller value leaves for the output. Write the
// subsequence as X-blocks B0, s, B1, s, B2, ... (s a smaller value): each s
// in turn turns the leading run C of X's (initially B0) into C rotated left
// by one, followed by the next block. After the last s, C is the order in
// which the X's come out.
//
// So for each value X, in ascending order: walk its elements by position,
// rotating C once per smaller value passed and appending each X. Rotations
// and appends on a cycle are index arithmetic on the head of the cycle plus
// an insertion position for each appended element; the insertions are
// resolved afterwards, last first, by finding free slots in a Fenwick tree.
void exchange_sort_permutation(std::span<const double> keys, std::vector<int32_t>& order)
{
    const size_t n = keys.size();
    std::vector<int32_t> by_value;  // positions of the non-NaN keys, by key, ties by position
    by_value.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (!std::isnan(keys[i]))
            by_value.push_back(static_cast<int32_t>(i));
    std::stable_sort(by_value.begin(), by_value.end(), [&](int32_t a, int32_t b) {
        return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });

    fenwick_tree smaller;  // positions of the values already placed (all below the current X)
    smaller.reset(n, 0);
    fenwick_tree free_slots;
    std::vector<int64_t> insert_at;
    std::vector<int32_t> cycle;
    std::vector<int32_t> sorted;  // positions of the non-NaN keys in output order
    sorted.reserve(by_value.size());
    for (size_t first = 0; first < by_value.size();) {
        const double x = keys[static_cast<size_t>(by_value[first])];
        size_t last = first;
        while (last < by_value.size() && !(x < keys[static_cast<size_t>(by_value[last])]))
            ++last;
        const size_t count = last - first;

        // Head of the cycle C as an index into the cycle's own list, which
        // grows by inserting each new X just before the head.
        insert_at.clear();
        int64_t head = 0, passed = 0;
        for (size_t e = first; e < last; ++e) {
            const int64_t size = static_cast<int64_t>(e - first);
            const int64_t before = smaller.prefix(static_cast<size_t>(by_value[e]));
            if (size > 0)
                head = (head + (before - passed)) % size;
            passed = before;
            insert_at.push_back(head);
            ++head;
        }
        head = (head + (static_cast<int64_t>(first) - passed)) % static_cast<int64_t>(count);

        free_slots.reset(count, 1);
        cycle.assign(count, 0);
        for (size_t e = count; e-- > 0;) {
            const size_t slot = free_slots.find(insert_at[e]);
            cycle[slot] = by_value[first + e];
            free_slots.add(slot, -1);
        }
        for (size_t t = 0; t < count; ++t)
            sorted.push_back(cycle[(static_cast<size_t>(head) + t) % count]);
        for (size_t e = first; e < last; ++e)
            smaller.add(static_cast<size_t>(by_value[e]), 1);
        first = last;
    }

    order.resize(n);
    size_t next = 0;
    for (size_t i = 0; i < n; ++i)
        order[i] = std::isnan(keys[i]) ? static_cast<int32_t>(i) : sorted[next++];
}

std::vector<text_token> build_reading_order_tokens(const document_text& doc,
                                                   const std::vector<vocabulary_entry>& vocabulary)
{
    std::vector<text_token> tokens;
    tokens.reserve(doc.words.size());  // about one token per word; cut words add a few
    page_piece_collector collector(doc, vocabulary);
    std::vector<text_piece> pieces;  // one page's pieces
    std::vector<int32_t> order;
    std::vector<rect> boxes;
    line_groups lines;
    std::vector<int32_t> line;
    int32_t page = 0;
    while (true) {
        pieces.clear();
        if (!collector.next_page(page, pieces))
            break;
        if (pieces.empty())
            continue;
        order.resize(pieces.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int32_t>(i);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return compare_pieces_by_position(pieces[static_cast<size_t>(a)], pieces[static_cast<size_t>(b)]) < 0;
        });
        boxes.clear();
        for (int32_t i : order) {
            const text_piece& p = pieces[static_cast<size_t>(i)];
            boxes.push_back({p.x0, p.y0, p.x1, p.y1});
        }
        group_into_lines(boxes, lines);
        for (size_t l = 0; l < lines.line_count(); ++l) {
            line.clear();
            for (int32_t member : lines.line(l))
                line.push_back(order[static_cast<size_t>(member)]);
            exchange_sort_by_x(line, pieces);
            for (int32_t i : line) {
                text_piece& p = pieces[static_cast<size_t>(i)];
                tokens.push_back({std::move(p.norm), std::move(p.text), page, p.x0, p.y0, p.x1, p.y1});
            }
        }
    }
    return tokens;
}
