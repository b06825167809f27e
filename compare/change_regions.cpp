// Change regions: the change spans of the alignment, reduced to what is
// worth reporting.
//
// Moved text is paired and flagged first, so that a moved passage never
// glues its neighbours together; then neighbouring spans are coalesced; then
// moved text is looked for once more, since coalescing can leave spans that
// now pair up (flags from the first pass stay). Every unflagged span whose
// larger side holds at least two units becomes a region with consecutive
// ids; single-unit changes and spans emptied by coalescing drop out.
//
// Cost: that of the pairing and coalescing passes plus, per region, the
// sorting of its boxes.

#include "compare/change_regions.h"

#include <algorithm>

#include "compare/moved_spans.h"
#include "compare/region_labels.h"
#include "compare/span_coalescing.h"

namespace {

// A span is reported only when its larger side holds at least this many
// units: a single replaced, inserted or deleted word is not.
constexpr int32_t min_reported_units = 2;

}  // namespace

std::vector<change_region> build_regions_from_spans(const std::vector<compare_unit>& old_units,
                                                    const std::vector<compare_unit>& new_units,
                                                    std::vector<change_span> spans) {
    std::vector<change_region> regions;
    if (spans.empty()) return regions;

    std::vector<uint8_t> moved(spans.size(), 0);
    mark_moved_spans(old_units, new_units, spans, moved);
    coalesce_spans(old_units, new_units, spans, moved);
    mark_moved_spans(old_units, new_units, spans, moved);

    for (size_t i = 0; i < spans.size(); ++i) {
        const change_span& s = spans[i];
        const int32_t old_len = s.old_end - s.old_start;
        const int32_t new_len = s.new_end - s.new_start;
        if (moved[i] != 0 || std::max(old_len, new_len) < min_reported_units) continue;

        change_region r;
        r.id = static_cast<int32_t>(regions.size()) + 1;
        r.kind = old_len > 0 && new_len > 0 ? region_change : old_len == 0 ? region_insert : region_delete;
        r.old_boxes = collect_region_boxes(old_units, s.old_start, s.old_end);
        r.new_boxes = collect_region_boxes(new_units, s.new_start, s.new_end);
        r.old_label = make_span_label(old_units, s.old_start, s.old_end);
        r.new_label = make_span_label(new_units, s.new_start, s.new_end);
        regions.push_back(std::move(r));
    }
    return regions;
}

std::vector<change_region> build_change_regions(const std::vector<compare_unit>& old_units,
                                                const std::vector<compare_unit>& new_units) {
    return build_regions_from_spans(old_units, new_units, compute_change_spans(old_units, new_units));
}
