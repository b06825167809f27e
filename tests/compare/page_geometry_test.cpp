/*
 * Tests page geometry. make_page_geometry turns a box's bounds into a size, and read_page_geometry
 * opens a document and lists one size per page in page order, using the crop box where one is set.
 * Each size is the difference of the bounds taken in single precision and rounded to thousandths,
 * with x0 and y0 set to zero. Unreadable files and damaged page counts must give no value and
 * exactly one error line, while a document without pages gives an empty list.
 */
#include "compare/page_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

#include "tests/support/error_lines.h"
#include "tests/support/hand_written_pdf.h"
#include "tests/support/pdf_fixture.h"

TEST(PageGeometry, SubtractsInSinglePrecisionThenRoundsToThousandths) {
    struct Case {
        float x0, y0, x1, y1;
        double width, height;
    } cases[] = {
        {0, 0, 595.2756f, 841.8898f, 595.276, 841.89},   // A4
        {10, 20, 622, 812, 612, 792},                     // only the size counts
        // In double precision these bounds would give 607.574.
        {4.22567701f, 0, 611.800171f, 1, 607.575, 1},
        {0, 0, 0.0005f, 0.0015f, 0.001, 0.002},           // halves away from zero
    };
    for (const Case& c : cases) {
        // For example, 611.800171f minus 4.22567701f is subtracted as float, and rounding that
        // float to thousandths gives 607.575.
        const page_geometry g = make_page_geometry(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(g.x0, 0.0);
        EXPECT_EQ(g.y0, 0.0);
        EXPECT_EQ(g.width, c.width) << c.x1;
        EXPECT_EQ(g.height, c.height) << c.y1;
    }
}

TEST(PageGeometry, ReadsEveryPageInOrderWithItsCropBox) {
    const std::string path = fixture_path("sizes.pdf");
    // The second page's crop box, 10,20 to 410,320, gives 400 by 300 instead of its 612 by 792
    // media size. The third page has no text and is still listed.
    pdf_fixture()
        .page(595.2756, 841.8898)
        .text(72, 72, "first")
        .page(612, 792)
        .crop(10, 20, 410, 320)
        .text(72, 72, "second")
        .page(200, 100)
        .save(path);
    const auto pages = read_page_geometry(path.c_str());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 3u);
    const double expected[3][2] = {{595.276, 841.89}, {400, 300}, {200, 100}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*pages)[i].x0, 0.0);
        EXPECT_EQ((*pages)[i].y0, 0.0);
        EXPECT_EQ((*pages)[i].width, expected[i][0]) << i;
        EXPECT_EQ((*pages)[i].height, expected[i][1]) << i;
    }
}

TEST(PageGeometry, UnreadableDocumentGivesNothingAndOneErrorLine) {
    const std::string missing = fixture_path("missing.pdf");
    const std::string garbage = fixture_path("garbage.pdf");
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The file holds plain text rather than a PDF, so opening it must fail rather than yield
    // pages.
    std::fputs("this is not a document at all", f);
    std::fclose(f);
    for (const std::string& path : {missing, garbage}) {
        testing::internal::CaptureStderr();
        const auto pages = read_page_geometry(path.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(pages.has_value()) << path;
        EXPECT_EQ(count_error_lines(err), 1) << err;
    }
}

TEST(PageGeometry, DamagedPageCountFailsWithOneErrorLine) {
    // A page tree may claim pages that do not exist, or a negative number of
    // them: either is a failure with one message, never a silent null or an
    // allocation sized by the claim.
    const long long damaged_counts[] = {3, -1, INT32_MIN, INT32_MAX};
    for (const long long count : damaged_counts) {
        // Each count gets its own file, named after it, so a failing case can be told apart on
        // disk.
        const std::string path = fixture_path("geometry-count" + std::to_string(count) + ".pdf");
        std::ofstream(path, std::ios::binary) << two_page_pdf(count);
        testing::internal::CaptureStderr();
        const auto pages = read_page_geometry(path.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(pages.has_value()) << count;
        EXPECT_EQ(count_error_lines(err), 1) << count << ": " << err;
    }
}

TEST(PageGeometry, DocumentWithoutPagesIsAnEmptyListNotAFailure) {
    const std::string path = fixture_path("no-pages.pdf");
    // Saved with no page call, so the document has no pages; an empty list, not an empty optional,
    // is expected.
    pdf_fixture().save(path);
    const auto pages = read_page_geometry(path.c_str());
    ASSERT_TRUE(pages.has_value());
    EXPECT_TRUE(pages->empty());
}
