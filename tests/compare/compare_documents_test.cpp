/*
 * End-to-end tests of compare_documents on PDFs written on the fly. write_pages lays out lines at
 * fixed baselines on 612 by 792 point pages, and most cases edit one shared six-line text. Results
 * are checked for regions, boxes, labels, unit counts, page sizes and file names. The cases cover
 * real insertions, deletions and changes, edits that must yield no region, a side with only page
 * numbers, and failures that return null with one error line. A last test covers the check
 * page_sizes_match_text makes between page sizes and pages of text.
 */
#include "compare/compare_documents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/error_lines.h"
#include "tests/support/pdf_fixture.h"

namespace {

constexpr double first_baseline = 100;  // points from the page top
constexpr double line_step = 14;        // points between baselines
constexpr double body_size = 11;

struct page_text {
    std::vector<std::string> lines;
    std::string page_number;  // drawn in the bottom band when not empty
};

std::string write_pages(const std::string& name, const std::vector<page_text>& pages) {
    const std::string path = fixture_path(name);
    pdf_fixture doc;
    for (const page_text& p : pages) {
        doc.page(612, 792);
        double y = first_baseline;
        for (const std::string& line : p.lines) {
            doc.text(72, y, line, body_size);
            y += line_step;
        }
        if (!p.page_number.empty()) doc.text(300, 770, p.page_number, 10);
    }
    doc.save(path);
    return path;
}

// Baseline of a line index on any page from write_pages; expect_boxes_on_line checks boxes against
// it.
double baseline_of_line(int index) { return first_baseline + line_step * index; }

// Shared text the cases edit. Alone or with a short second page it gives over 40 units, as the
// tests below require.
const std::vector<std::string> base_text = {
    "The committee meets on the first Monday of every month",
    "in the main hall of the library building downtown.",
    "Members may bring guests whose registration is handled at the desk.",
    "Annual fees are collected during the spring meeting.",
    "Minutes are published within two weeks of each meeting.",
    "Questions should be sent to the secretary by email.",
};

std::vector<std::string> edited(std::vector<std::string> lines, int at, int erase,
                                std::vector<std::string> insert) {
    lines.erase(lines.begin() + at, lines.begin() + at + erase);
    lines.insert(lines.begin() + at, insert.begin(), insert.end());
    return lines;
}

// Every box of the side must lie on page 0 and straddle the baseline of
// the line that changed.
void expect_boxes_on_line(const std::vector<region_box>& boxes, int line, const char* side) {
    ASSERT_FALSE(boxes.empty()) << side;
    for (const region_box& b : boxes) {
        EXPECT_EQ(b.page, 0) << side;
        // The y values grow downward from the page top, so y0 above the baseline and y1 below it
        // means the box crosses the line.
        EXPECT_LT(b.y0, baseline_of_line(line)) << side;
        EXPECT_GT(b.y1, baseline_of_line(line)) << side;
        EXPECT_LT(b.x0, b.x1) << side;
    }
}

}  // namespace

// Identical two-page documents give no regions and no boxes, but unit counts, page sizes and names
// are still filled in.
TEST(CompareDocuments, SameTextGivesNoRegionButFillsEverythingElse) {
    const std::string old_path = write_pages("same-old.pdf", {{base_text, "1"}, {{"Second page."}, "2"}});
    const std::string new_path = write_pages("same-new.pdf", {{base_text, "1"}, {{"Second page."}, "2"}});
    const auto result = compare_documents(old_path.c_str(), new_path.c_str());
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->regions.empty());
    EXPECT_EQ(result->box_total, 0);
    EXPECT_GT(result->old_unit_count, 40);
    EXPECT_EQ(result->old_unit_count, result->new_unit_count);
    ASSERT_EQ(result->old_pages.size(), 2u);
    ASSERT_EQ(result->new_pages.size(), 2u);
    EXPECT_EQ(result->new_pages[1].width, 612);
    EXPECT_EQ(result->new_pages[1].height, 792);
    // The name fields must hold only the file name after the last slash, not the full path.
    EXPECT_STREQ(result->old_name, old_path.substr(old_path.rfind('/') + 1).c_str());
    EXPECT_STREQ(result->new_name, new_path.substr(new_path.rfind('/') + 1).c_str());
}

TEST(CompareDocuments, ReportsInsertionsDeletionsAndChangesWithTheirSides) {
    struct Case {
        const char* name;
        std::vector<std::string> old_lines, new_lines;
        int kind;              // expected kind of the one region
        int line;              // index of the changed line on each side it has
        const char* old_word;  // in the OLD label; "" for an empty label
        const char* new_word;
    } cases[] = {
        {"insert", base_text, edited(base_text, 3, 0, {"Parking is free for all visitors on weekends."}),
         region_insert, 3, "", "Parking"},
        {"delete", base_text, edited(base_text, 3, 1, {}), region_delete, 3, "fees", ""},
        {"change", base_text,
         edited(base_text, 3, 1, {"Annual contributions get paid via bank transfer."}), region_change, 3,
         "collected", "transfer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old_path = write_pages(std::string(c.name) + "-old.pdf", {{c.old_lines, ""}});
        const std::string new_path = write_pages(std::string(c.name) + "-new.pdf", {{c.new_lines, ""}});
        const auto result = compare_documents(old_path.c_str(), new_path.c_str());
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->regions.size(), 1u);
        const change_region& r = result->regions[0];
        EXPECT_EQ(r.id, 1);
        EXPECT_EQ(r.kind, c.kind);
        // The test is false only for "", which marks the side that must have no boxes and an empty
        // label.
        if (*c.old_word) {
            expect_boxes_on_line(r.old_boxes, c.line, "old");
            EXPECT_NE(r.old_label.find(c.old_word), std::string::npos) << r.old_label;
        } else {
            EXPECT_TRUE(r.old_boxes.empty());
            EXPECT_EQ(r.old_label, "");
        }
        if (*c.new_word) {
            expect_boxes_on_line(r.new_boxes, c.line, "new");
            EXPECT_NE(r.new_label.find(c.new_word), std::string::npos) << r.new_label;
        } else {
            EXPECT_TRUE(r.new_boxes.empty());
            EXPECT_EQ(r.new_label, "");
        }
        // With a single region, box_total must equal that region's old and new boxes together.
        EXPECT_EQ(result->box_total, static_cast<int32_t>(r.old_boxes.size() + r.new_boxes.size()));
    }
}

TEST(CompareDocuments, ReportsNothingForLayoutMovesAndSingleWords) {
    struct Case {
        const char* name;
        std::vector<page_text> old_pages, new_pages;
    } cases[] = {
        {"hyphenated",
         {{base_text, ""}},
         {{edited(base_text, 2, 1,
                  {"Members may bring guests whose regis-", "tration is handled at the desk."}),
           ""}}},
        {"moved",
         {{base_text, ""}},
         {{{base_text[0], base_text[1], base_text[4], base_text[2], base_text[3], base_text[5]}, ""}}},
        {"one-word",
         {{base_text, ""}},
         {{edited(base_text, 0, 1, {"The committee meets on the first Tuesday of every month"}), ""}}},
        {"page-numbers",
         {{base_text, "1"}, {{"Second page text stands here."}, "2"}},
         {{base_text, "17"}, {{"Second page text stands here."}, "18"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old_path = write_pages(std::string(c.name) + "-old.pdf", c.old_pages);
        const std::string new_path = write_pages(std::string(c.name) + "-new.pdf", c.new_pages);
        const auto result = compare_documents(old_path.c_str(), new_path.c_str());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->regions.size(), 0u);
        EXPECT_EQ(result->box_total, 0);
    }
}

// A document whose pages hold only page numbers gives zero units on its side. The whole text of
// the other side then becomes a single insertion or deletion.
TEST(CompareDocuments, SideWithOnlyPageNumbersHasNoUnitsAndTheOtherSideIsOneRegion) {
    const std::string numbers = write_pages("numbers.pdf", {{{}, "1"}, {{}, "2"}});
    const std::string text = write_pages("text.pdf", {{base_text, "1"}});
    struct Case {
        const char* old_path;
        const char* new_path;
        int kind;
    } cases[] = {
        {numbers.c_str(), text.c_str(), region_insert},
        {text.c_str(), numbers.c_str(), region_delete},
    };
    for (const Case& c : cases) {
        const auto result = compare_documents(c.old_path, c.new_path);
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->regions.size(), 1u);
        EXPECT_EQ(result->regions[0].kind, c.kind);
        // An insertion means OLD is the side without units; a deletion means NEW is.
        const bool old_empty = c.kind == region_insert;
        EXPECT_EQ(old_empty ? result->old_unit_count : result->new_unit_count, 0);
        EXPECT_GT(old_empty ? result->new_unit_count : result->old_unit_count, 40);
        // The empty side still reports its pages.
        EXPECT_EQ((old_empty ? result->old_pages : result->new_pages).size(), 2u);
    }
}

TEST(CompareDocuments, FailuresGiveNothingAndExactlyOneErrorLine) {
    const std::string text = write_pages("fail-text.pdf", {{base_text, ""}});
    const std::string blank = fixture_path("blank.pdf");
    // A single page with nothing drawn on it, so it has a page but no text.
    pdf_fixture().page().save(blank);
    const std::string missing_old = fixture_path("missing-old.pdf");
    const std::string missing_new = fixture_path("missing-new.pdf");
    const std::string no_text = "ERROR No extractable text found in one of the PDFs.\n";
    struct Case {
        const char* name;
        std::string old_path, new_path;
        std::string exact;  // the whole stderr when not empty
    } cases[] = {
        // NEW is missing too: had it been opened, a second line would show.
        {"unopenable old", missing_old, missing_new, ""},
        {"unopenable new", text, missing_new, ""},
        {"blank new", text, blank, no_text},
        {"blank old", blank, text, no_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stderr is captured around the call so the number of error lines, and for blank pages the
        // exact text, can be checked.
        testing::internal::CaptureStderr();
        const auto result = compare_documents(c.old_path.c_str(), c.new_path.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(count_error_lines(err), 1) << err;
        if (!c.exact.empty()) {
            EXPECT_EQ(err, c.exact);
        }
    }
}

TEST(CompareDocuments, PageSizesMustCoverExactlyThePagesOfTheText) {
    // MuPDF can swallow an allocation failure while counting pages and
    // answer 0: regions on pages 0..8 must then not go out with no pages.
    const std::vector<page_geometry> three(3, page_geometry{0, 0, 612, 792});
    struct Case {
        const char* name;
        int32_t text_pages;
        std::vector<page_geometry> pages;
        std::string err;
    } cases[] = {
        {"agree", 3, three, ""},
        {"both empty", 0, {}, ""},
        {"sizes missing", 9, {}, "ERROR dir/new.pdf: 9 pages of text but 0 page sizes\n"},
        {"sizes short", 4, three, "ERROR dir/new.pdf: 4 pages of text but 3 page sizes\n"},
        {"sizes long", 2, three, "ERROR dir/new.pdf: 2 pages of text but 3 page sizes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        // The check passes only when the count of page sizes equals the pages of text, both zero
        // included. Otherwise it writes one line naming the file and both counts.
        const bool match = page_sizes_match_text("dir/new.pdf", c.text_pages, c.pages);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(match, c.err.empty());
    }
}
