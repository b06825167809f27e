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
// position sort; the exchange sort is quadratic in the length of one line,
// and skipped when a line is already in order, where it would swap nothing.
#include "text/reading_order.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
    for (size_t i = 0; i < line.size(); ++i)
        for (size_t j = i + 1; j < line.size(); ++j)
            if (x0(line[i]) > x0(line[j]))
                std::swap(line[i], line[j]);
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
