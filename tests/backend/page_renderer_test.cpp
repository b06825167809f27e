/*
 * Tests render_page_bgra, which draws one page of an open MuPDF document into a newly allocated
 * BGRA buffer of width × height × 4 bytes and returns 0 with the buffer, or -1 with a null
 * pointer. open_document gives each test its own silent context and document. Its render() wraps
 * the call and keeps the width so at() can address pixels. sample_pdf writes the three-page
 * fixture once and hands every test the same path. The tests cover size limits, blank pages,
 * stretching to the requested size, crop-box mapping and recovery after failed renders.
 */
#include "backend/page_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "tests/support/pdf_fixture.h"
#include "text/mupdf_context.h"

namespace {

using bgra = std::array<int, 4>;
// Pixels are read in memory order blue, green, red, alpha, so red is {0, 0, 255, 255}; both
// colours are fully opaque.
const bgra white = {255, 255, 255, 255};
const bgra red = {0, 0, 255, 255};

// A document opened in a context of its own, as the server holds one.
class open_document {
public:
    explicit open_document(const std::string& path) : ctx_(new_silent_context()) {
        fz_context* ctx = ctx_.get();
        // volatile because fz_try and fz_catch are built on setjmp/longjmp, and a local that is
        // assigned inside the try block and read after a jump must not be held in a register that
        // the jump restores.
        fz_document* volatile doc = nullptr;
        fz_try(ctx) {
            fz_register_document_handlers(ctx);
            doc = fz_open_document(ctx, path.c_str());
        }
        fz_catch(ctx) {
            doc = nullptr;
        }
        doc_ = doc;
    }
    ~open_document() { fz_drop_document(ctx_.get(), doc_); }
    // A copy would share doc_, and both destructors would drop it.
    open_document(const open_document&) = delete;
    open_document& operator=(const open_document&) = delete;

    struct image {
        int status;
        pixel_buffer pixels;
        int width;
        bgra at(int x, int y) const {
            // Rows are packed with no padding, so pixel (x, y) starts at (y × width + x) × 4. For
            // example, (2, 1) in a 37-wide image starts at byte 156. The size_t cast keeps large
            // images from overflowing int.
            const unsigned char* p = pixels.get() + (static_cast<size_t>(y) * width + x) * 4;
            return {p[0], p[1], p[2], p[3]};
        }
    };
    image render(int page, int width, int height) const {
        // A non-null sentinel lets a test see whether render_page_bgra wrote the out-pointer; a
        // failure must set it to null.
        unsigned char* raw = reinterpret_cast<unsigned char*>(1);  // must be overwritten
        int status = render_page_bgra(ctx_.get(), doc_, page, width, height, &raw);
        return {status, pixel_buffer(raw), width};
    }
    fz_document* doc() const { return doc_; }

private:
    context_ptr ctx_;
    fz_document* doc_ = nullptr;
};

// Page 0: 612 x 792, red on its left half. Page 1: blank. Page 2: media box
// 812 x 892 cropped to (100, 50, 712, 842), red squares inside the crop
// box's top-left and bottom-right corners and red outside the crop box.
const std::string& sample_pdf() {
    static const std::string path = [] {
        std::string p = fixture_path("render.pdf");
        // Fill coordinates are in page units, and 306 is half of 612. The crop box (100, 50)-(712,
        // 842) is 612 × 792, so page 2 rendered at 612 × 792 maps one unit to one pixel.
        pdf_fixture()
            .page(612, 792)
            .fill(0, 0, 306, 792, 1, 0, 0)
            .page(612, 792)
            .page(812, 892)
            .crop(100, 50, 712, 842)
            .fill(0, 0, 100, 892, 1, 0, 0)
            .fill(100, 50, 110, 60, 1, 0, 0)
            .fill(702, 832, 712, 842, 1, 0, 0)
            .save(p);
        return p;
    }();
    return path;
}

TEST(PageRenderer, SizesOutsideTheLimitFailBeforeAnyMuPdfCall) {
    struct Case {
        int width, height;
    } const cases[] = {{0, 10}, {10, 0}, {-1, 10}, {10, -1}, {8193, 10}, {10, 8193}};
    for (const Case& c : cases) {
        unsigned char* pixels = reinterpret_cast<unsigned char*>(1);
        // No context and no document: any MuPDF call would crash.
        EXPECT_EQ(render_page_bgra(nullptr, nullptr, 0, c.width, c.height, &pixels), -1)
            << c.width << "x" << c.height;
        // A rejected size still clears the sentinel pointer.
        EXPECT_EQ(pixels, nullptr);
    }
}

TEST(PageRenderer, BlankPageIsOpaqueWhite) {
    open_document d(sample_pdf());
    // 1 × 1 checks the smallest image; 37 × 23 has odd sizes, so any row padding would show up in
    // at().
    for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 23}}) {
        auto img = d.render(1, w, h);
        ASSERT_EQ(img.status, 0);
        ASSERT_NE(img.pixels, nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(img.at(x, y), white) << x << "," << y;
    }
}

TEST(PageRenderer, PageIsStretchedOverTheWholeImage) {
    open_document d(sample_pdf());
    // Full size, then squeezed to half width: the red half stays the left half.
    for (auto [w, h] : {std::pair{612, 792}, std::pair{306, 792}, std::pair{100, 30}}) {
        // At 100 × 30 the split lies at x = 50, so pixel 48 must be red and pixel 52 white;
        // probing two pixels from the edge leaves room for antialiasing. The aspect ratio changes,
        // so the page is stretched rather than fitted.
        auto img = d.render(0, w, h);
        ASSERT_EQ(img.status, 0);
        for (int y : {0, h / 2, h - 1}) {
            EXPECT_EQ(img.at(0, y), red) << w;
            EXPECT_EQ(img.at(w / 2 - 2, y), red) << w;
            EXPECT_EQ(img.at(w / 2 + 2, y), white) << w;
            EXPECT_EQ(img.at(w - 1, y), white) << w;
        }
    }
}

// The probes sit inside and just outside each 10-pixel corner square, (0–9) and (602–611,
// 782–791). (0, 400) would land on the red strip left of the crop box if the media box were drawn.
TEST(PageRenderer, CropBoxCornersMapToImageCorners) {
    open_document d(sample_pdf());
    auto img = d.render(2, 612, 792);
    ASSERT_EQ(img.status, 0);
    const struct {
        int x, y;
        bgra expected;
    } probes[] = {
        {0, 0, red}, {9, 9, red}, {11, 11, white},            // top-left square
        {611, 791, red}, {602, 782, red}, {600, 780, white},  // bottom-right square
        {0, 400, white},                                      // left strip lies outside
    };
    for (const auto& p : probes) EXPECT_EQ(img.at(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(PageRenderer, FailedRenderLeavesTheDocumentUsable) {
    open_document d(sample_pdf());
    // Page 3 is one past the last of three pages, and -1 and 1000 cover negative and far-off
    // numbers. The final render of page 0 shows that a failure leaves the document usable.
    for (int page : {3, -1, 1000}) {
        auto img = d.render(page, 10, 10);
        EXPECT_EQ(img.status, -1) << page;
        EXPECT_EQ(img.pixels, nullptr) << page;
    }
    auto img = d.render(0, 10, 10);
    EXPECT_EQ(img.status, 0);
    EXPECT_EQ(img.at(0, 0), red);
}

}  // namespace
