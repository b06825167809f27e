// Page rendering for the viewer.
//
// The page's bounds (its crop box) are mapped onto the whole requested
// pixel rectangle, x and y scaled independently, so that a point at (x, y)
// from the bounds' top-left corner lands on column x * width / page width
// and row y * height / page height: the same origin and scale the viewer
// uses for region boxes. MuPDF draws into a white RGB pixmap; one pass then
// turns it into opaque BGRA. Every MuPDF object made here is released on
// every path, and the pixel buffer is the only allocation whose failure is
// not fatal to the process (a huge render just fails).
#include "backend/page_renderer.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int white_sample = 255;
constexpr unsigned char opaque_alpha = 255;
constexpr uint64_t rgb_bytes = 3;
constexpr uint64_t bgra_bytes = 4;

// Runs the page through a draw device onto pix. The device is released on
// failure too; the error then goes on to the caller's try.
void draw_page(fz_context* ctx, fz_page* page, fz_pixmap* pix, fz_matrix transform,
               fz_irect clip) {
    fz_device* volatile dev = nullptr;
    fz_try(ctx) {
        dev = fz_new_draw_device_with_bbox(ctx, transform, pix, &clip);
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// Copies the RGB pixmap into the BGRA buffer; pixels the pixmap does not
// cover come out opaque white, so every byte of the buffer is written.
void convert_to_bgra(fz_context* ctx, fz_pixmap* pix, unsigned char* out, int width, int height) {
    const int pix_w = fz_pixmap_width(ctx, pix);
    const int pix_h = fz_pixmap_height(ctx, pix);
    const int rows = pix_h < height ? pix_h : height;
    const int columns = pix_w < width ? pix_w : width;
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    for (int r = 0; r < height; ++r) {
        unsigned char* dst = out + static_cast<uint64_t>(r) * static_cast<uint64_t>(width) * bgra_bytes;
        int c = 0;
        if (r < rows) {
            const unsigned char* src = samples + r * stride;
            for (; c < columns; ++c, src += rgb_bytes, dst += bgra_bytes) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = opaque_alpha;
            }
        }
        for (; c < width; ++c, dst += bgra_bytes) {
            dst[0] = dst[1] = dst[2] = white_sample;
            dst[3] = opaque_alpha;
        }
    }
}

}  // namespace

int render_page_bgra(fz_context* ctx, fz_document* doc, int page_index, int width, int height,
                     unsigned char** pixels_out) {
    if (!pixels_out) return -1;
    *pixels_out = nullptr;
    if (width <= 0 || height <= 0 || width > max_render_side || height > max_render_side) return -1;

    fz_page* volatile page = nullptr;
    fz_pixmap* volatile pix = nullptr;
    unsigned char* volatile buffer = nullptr;
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, page_index);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float page_w = bounds.x1 - bounds.x0;
        const float page_h = bounds.y1 - bounds.y0;
        if (!(page_w > 0) || !(page_h > 0)) fz_throw(ctx, FZ_ERROR_GENERIC, "bad mediabox");
        const float sx = static_cast<float>(width / static_cast<double>(page_w));
        const float sy = static_cast<float>(height / static_cast<double>(page_h));
        const fz_matrix transform =
            fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(sx, sy));
        const fz_irect area = fz_make_irect(0, 0, width, height);

        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), area, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pix, white_sample);
        draw_page(ctx, page, pix, transform, area);

        const uint64_t size =
            static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bgra_bytes;
        buffer = static_cast<unsigned char*>(std::malloc(size));
        if (!buffer) fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
        convert_to_bgra(ctx, pix, buffer, width, height);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        std::free(buffer);
        return -1;
    }
    *pixels_out = buffer;
    return 0;
}
