// Page sizes of a document, read in a MuPDF context of this call's own.
//
// Every page contributes the size of its bounds (the crop box), moved to the
// origin: the result's boxes are all measured from a page's top-left corner,
// so only the size matters to the viewer. The width and height are taken as
// MuPDF hands them, in single precision, subtracted there, and only then
// widened and rounded to thousandths, so that the reported sizes are the ones
// a reader of the same bounds computes. A failure on any page discards the
// whole list. One page is loaded at a time: O(pages) time, O(1) MuPDF memory.
#include "compare/page_geometry.h"

#include <algorithm>
#include <cstdio>

#include <mupdf/fitz.h>

#include "compare/region_geometry.h"
#include "text/mupdf_context.h"

namespace {

// The opened document, or null after reporting MuPDF's message.
fz_document* open_any_document(fz_context* ctx, const char* path) {
    fz_document* volatile doc = nullptr;
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, path);
    }
    fz_catch(ctx) {
        report_caught(ctx);
        return nullptr;
    }
    return doc;
}

// The page count, or -1 after reporting MuPDF's message. A damaged file can
// make MuPDF report a negative count; that is a failure like any other.
int count_document_pages(fz_context* ctx, fz_document* doc) {
    volatile int count = -1;
    fz_try(ctx) {
        count = fz_count_pages(ctx, doc);
        if (count < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "invalid number of pages: %d", count);
    }
    fz_catch(ctx) {
        report_caught(ctx);
        return -1;
    }
    return count;
}

// Fills *bounds with page `number`'s bounds; false after reporting MuPDF's
// message. The page is released either way.
bool read_page_bounds(fz_context* ctx, fz_document* doc, int number, fz_rect* bounds) {
    fz_page* volatile page = nullptr;
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, number);
        *bounds = fz_bound_page(ctx, page);
    }
    fz_always(ctx) { fz_drop_page(ctx, page); }
    fz_catch(ctx) {
        report_caught(ctx);
        return false;
    }
    return true;
}

struct document_closer {
    fz_context* ctx;
    void operator()(fz_document* doc) const { fz_drop_document(ctx, doc); }
};

}  // namespace

page_geometry make_page_geometry(float x0, float y0, float x1, float y1) {
    // The subtraction stays in single precision on purpose (see above).
    const float width = x1 - x0;
    const float height = y1 - y0;
    return page_geometry{0.0, 0.0, round_thousandths(static_cast<double>(width)),
                         round_thousandths(static_cast<double>(height))};
}

std::optional<std::vector<page_geometry>> read_page_geometry(const char* path) {
    context_ptr ctx(new_silent_context());
    if (!ctx) {
        std::fprintf(stderr, "ERROR cannot create MuPDF context\n");
        return std::nullopt;
    }
    std::unique_ptr<fz_document, document_closer> doc(open_any_document(ctx.get(), path),
                                                      document_closer{ctx.get()});
    if (!doc) return std::nullopt;
    const int count = count_document_pages(ctx.get(), doc.get());
    if (count < 0) return std::nullopt;

    // A damaged file may claim far more pages than it has; the list grows
    // with the pages that really load instead of trusting the claim.
    constexpr int reserve_pages_at_most = 4096;
    std::vector<page_geometry> pages;
    pages.reserve(static_cast<size_t>(std::min(count, reserve_pages_at_most)));
    for (int i = 0; i < count; ++i) {
        fz_rect bounds;
        if (!read_page_bounds(ctx.get(), doc.get(), i, &bounds)) return std::nullopt;
        pages.push_back(make_page_geometry(bounds.x0, bounds.y0, bounds.x1, bounds.y1));
    }
    return pages;
}
