// The result stream: one line per fact of a comparison result, each flushed
// the moment it is complete so that the viewer can read it as it comes.
#include "backend/result_stream.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace {

constexpr int stream_version = 1;
constexpr double coordinate_scale = 3;     // fixed; the viewer reads it from the stream
constexpr size_t line_buffer_bytes = 1024;  // every line but the labels
constexpr size_t label_buffer_bytes = 4096;  // label lines

// Formats one line into a buffer of N bytes (a longer text is cut to N - 1
// bytes), then writes it with its line feed and flushes. Write errors are
// not looked at: a viewer that went away is noticed by the end of input.
template <size_t N>
[[gnu::format(printf, 2, 3)]] void write_line(FILE* out, const char* format, ...) {
    char line[N];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, N, format, args);
    va_end(args);
    size_t length = n < 0 ? 0 : (static_cast<size_t>(n) < N ? static_cast<size_t>(n) : N - 1);
    line[length] = '\n';
    std::fwrite(line, 1, length + 1, out);
    std::fflush(out);
}

// The kind words the viewer understands; anything unknown reads as a change.
const char* kind_word(int32_t kind) {
    if (kind == region_insert) return "insert";
    if (kind == region_delete) return "delete";
    return "change";
}

void write_pages(FILE* out, const char* tag, const std::vector<page_geometry>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) {
        const page_geometry& p = pages[i];
        write_line<line_buffer_bytes>(out, "%s %d %g %g %g %g", tag, static_cast<int>(i), p.x0,
                                      p.y0, p.width, p.height);
    }
}

void write_boxes(FILE* out, const char* tag, const std::vector<region_box>& boxes) {
    for (const region_box& b : boxes)
        write_line<line_buffer_bytes>(out, "%s %d %g %g %g %g", tag, static_cast<int>(b.page),
                                      b.x0, b.y0, b.x1, b.y1);
}

// A base-name field is NUL-padded; never read past its end even if it is full.
int field_length(const char (&field)[260]) {
    return static_cast<int>(strnlen(field, sizeof field));
}

}  // namespace

void write_result_stream(const compare_result& result, FILE* out) {
    write_line<line_buffer_bytes>(out, "OLVARIX %d", stream_version);
    write_line<line_buffer_bytes>(out, "scale %g", coordinate_scale);
    write_line<line_buffer_bytes>(out, "oldname %.*s", field_length(result.old_name),
                                  result.old_name);
    write_line<line_buffer_bytes>(out, "newname %.*s", field_length(result.new_name),
                                  result.new_name);
    write_line<line_buffer_bytes>(out, "oldpages %d", static_cast<int>(result.old_pages.size()));
    write_line<line_buffer_bytes>(out, "newpages %d", static_cast<int>(result.new_pages.size()));
    write_pages(out, "opage", result.old_pages);
    write_pages(out, "npage", result.new_pages);
    write_line<line_buffer_bytes>(out, "regions %d", static_cast<int>(result.regions.size()));
    for (const change_region& region : result.regions) {
        write_line<line_buffer_bytes>(out, "region %d %s", static_cast<int>(region.id),
                                      kind_word(region.kind));
        write_boxes(out, "ob", region.old_boxes);
        write_boxes(out, "nb", region.new_boxes);
        write_line<label_buffer_bytes>(out, "olabel %s", region.old_label.c_str());
        write_line<label_buffer_bytes>(out, "nlabel %s", region.new_label.c_str());
        write_line<line_buffer_bytes>(out, "endregion");
    }
    write_line<line_buffer_bytes>(out, "stats %d %d %d %d", static_cast<int>(result.old_unit_count),
                                  static_cast<int>(result.new_unit_count),
                                  static_cast<int>(result.regions.size()),
                                  static_cast<int>(result.box_total));
    write_line<line_buffer_bytes>(out, "end");
}
