/*
 * Checks the text that write_result_stream produces for the viewer. The stream holds a header with
 * scale, names and page counts, one box line per page, and a block per region with its OLD and NEW
 * boxes and two labels, then a stats line and end. stream_text captures the output through POSIX
 * open_memstream, and make_result builds a zeroed result with both names copied in. Number
 * formatting, empty and unknown cases and label truncation each get a test.
 */
#include "backend/result_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The stream as the viewer would read it.
std::string stream_text(const compare_result& result) {
    char* data = nullptr;
    size_t size = 0;
    // open_memstream fills a malloc'd buffer whose data and size are final only after fclose. That
    // is why the string is built after closing and the buffer is freed afterwards.
    FILE* out = open_memstream(&data, &size);
    write_result_stream(result, out);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

compare_result make_result(const char* old_name, const char* new_name) {
    compare_result r{};
    // Copying at most size - 1 bytes keeps the zero left by r{} as the terminator, so a long name
    // is cut rather than left unterminated.
    std::strncpy(r.old_name, old_name, sizeof r.old_name - 1);
    std::strncpy(r.new_name, new_name, sizeof r.new_name - 1);
    return r;
}

TEST(ResultStream, OneChangedPassage) {
    compare_result r = make_result("a.pdf", "b.pdf");
    r.old_pages = {{0, 0, 612, 792}};
    r.new_pages = {{0, 0, 612, 792}};
    // Each box reads as page number then four coordinates, written after ob for OLD and nb for
    // NEW.
    r.regions.push_back({1, region_change, {{0, 71.25, 100.5, 180.75, 114.5}},
                         {{0, 71.25, 100.5, 200.75, 114.5}}, "old words here", "new words here"});
    r.old_unit_count = 120;
    r.new_unit_count = 121;
    r.box_total = 2;
    // The third stats number, 1, is the region count taken from regions, while box_total is
    // printed as set.
    EXPECT_EQ(stream_text(r),
              "OLVARIX 1\n"
              "scale 3\n"
              "oldname a.pdf\n"
              "newname b.pdf\n"
              "oldpages 1\n"
              "newpages 1\n"
              "opage 0 0 0 612 792\n"
              "npage 0 0 0 612 792\n"
              "regions 1\n"
              "region 1 change\n"
              "ob 0 71.25 100.5 180.75 114.5\n"
              "nb 0 71.25 100.5 200.75 114.5\n"
              "olabel old words here\n"
              "nlabel new words here\n"
              "endregion\n"
              "stats 120 121 1 2\n"
              "end\n");
}

TEST(ResultStream, NoRegionsAndEmptyNames) {
    compare_result r = make_result("", "b.pdf");
    // Numbers print with six significant digits in %g style: 1e6 becomes 1e+06 and 0.0001 stays.
    // No opage line appears for the empty OLD list, and the empty name still leaves its blank
    // after oldname.
    r.new_pages = {{0, 0, 595.276, 841.89}, {0, 0, 1e6, 0.0001}};
    r.old_unit_count = 0;
    r.new_unit_count = 7;
    EXPECT_EQ(stream_text(r),
              "OLVARIX 1\nscale 3\noldname \nnewname b.pdf\noldpages 0\nnewpages 2\n"
              "npage 0 0 0 595.276 841.89\n"
              "npage 1 0 0 1e+06 0.0001\n"
              "regions 0\nstats 0 7 0 0\nend\n");
}

TEST(ResultStream, RegionBlocksByKind) {
    compare_result r = make_result("o", "n");
    const std::string ellipsis_label = "start of a long passage \u2026";
    r.regions.push_back({1, region_insert, {}, {{2, 0, 0.5, 1190.551, -0.75}}, "", "added"});
    r.regions.push_back({2, region_delete,
                         {{0, 1, 2, 3, 4}, {0, 1234.5678, 5, 6, 7}, {1, 8, 9, 10, 11}},
                         {},
                         ellipsis_label,
                         ""});
    r.regions.push_back({3, 7, {}, {}, "x", "y"});  // unknown kind reads as a change
    r.box_total = 4;
    const std::string text = stream_text(r);
    // Only the tail is compared. 1190.551 and 1234.5678 show the rounding to 1190.55 and 1234.57,
    // and a region with no boxes on one side still writes both label lines.
    const std::string expected_regions =
        "regions 3\n"
        "region 1 insert\n"
        "nb 2 0 0.5 1190.55 -0.75\n"
        "olabel \n"
        "nlabel added\n"
        "endregion\n"
        "region 2 delete\n"
        "ob 0 1 2 3 4\n"
        "ob 0 1234.57 5 6 7\n"
        "ob 1 8 9 10 11\n"
        "olabel " + ellipsis_label + "\n"
        "nlabel \n"
        "endregion\n"
        "region 3 change\n"
        "olabel x\n"
        "nlabel y\n"
        "endregion\n"
        "stats 0 0 3 4\n"
        "end\n";
    ASSERT_GE(text.size(), expected_regions.size());
    EXPECT_EQ(text.substr(text.size() - expected_regions.size()), expected_regions);
}

TEST(ResultStream, OverlongLabelIsCutToItsBuffer) {
    compare_result r = make_result("o", "n");
    r.regions.push_back({1, region_change, {}, {}, std::string(5000, 'a'), "b"});
    const std::string text = stream_text(r);
    // "olabel " plus the label fills 4095 bytes, then the line feed.
    const std::string line = "olabel " + std::string(4095 - 7, 'a') + "\n";
    // The line ends with the 4088 letters that fit after the 7-byte prefix, and the next line
    // still starts with nlabel, so the cut drops only label text.
    EXPECT_NE(text.find("\n" + line + "nlabel b\n"), std::string::npos);
}

}  // namespace
