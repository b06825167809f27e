// Batch mode: compare, highlight NEW's side of every insert and change in a
// copy of NEW, save it to OUT, print the summary.
//
// One annotation covers one run of a region's NEW boxes on one page (the
// boxes come page by page, so a run is all of a region's boxes on a page),
// with one quad per box. Deleted text has nothing to point at in NEW and is
// only counted. The copy replaces OUT only once it is complete (see
// marked_copy_file.cpp), so OUT may even name NEW itself, which MuPDF keeps
// reading while it saves. The summary is printed only after OUT is in place,
// so a non-empty stdout always means a complete marked copy exists.
// O(boxes) MuPDF calls; each group loads and releases its page.
#include "backend/batch_marking.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "backend/marked_copy_file.h"
#include "compare/compare_documents.h"
#include "text/mupdf_context.h"

namespace {

constexpr float highlight_opacity = 0.5f;
constexpr float added_colour[3] = {0.0f, 1.0f, 0.0f};    // green: inserted text
constexpr float changed_colour[3] = {1.0f, 1.0f, 0.0f};  // yellow: changed text
constexpr const char* annotation_author = "Olvarix";
constexpr std::size_t summary_line_bytes = 1024;  // longer lines are cut

void report_caught(fz_context* ctx) { std::fprintf(stderr, "ERROR %s\n", fz_caught_message(ctx)); }

// NEW opened by the PDF reader itself, or null after reporting.
pdf_document* open_pdf(fz_context* ctx, const char* path) {
    pdf_document* volatile doc = nullptr;
    fz_try(ctx) { doc = pdf_open_document(ctx, path); }
    fz_catch(ctx) {
        report_caught(ctx);
        return nullptr;
    }
    return doc;
}

// Adds one highlight with the given quads to page `number`; false after
// reporting. The page and the annotation reference are released either way.
bool add_highlight(fz_context* ctx, pdf_document* doc, int number, const fz_quad* quads, int count,
                   const float* colour, const char* contents) {
    pdf_page* volatile page = nullptr;
    pdf_annot* volatile annot = nullptr;
    fz_try(ctx) {
        page = pdf_load_page(ctx, doc, number);
        annot = pdf_create_annot(ctx, page, PDF_ANNOT_HIGHLIGHT);
        // Quads are in page space (crop box corner at 0, 0, y down), the
        // space of the region boxes; MuPDF maps them into PDF space.
        pdf_set_annot_quad_points(ctx, annot, count, quads);
        pdf_set_annot_color(ctx, annot, 3, colour);
        pdf_set_annot_opacity(ctx, annot, highlight_opacity);
        pdf_set_annot_author(ctx, annot, annotation_author);
        pdf_set_annot_contents(ctx, annot, contents);
        pdf_update_annot(ctx, annot);
    }
    fz_always(ctx) {
        pdf_drop_annot(ctx, annot);
        fz_drop_page(ctx, page ? &page->super : nullptr);
    }
    fz_catch(ctx) {
        report_caught(ctx);
        return false;
    }
    return true;
}

struct pdf_closer {
    fz_context* ctx;
    void operator()(pdf_document* doc) const { pdf_drop_document(ctx, doc); }
};

fz_quad box_quad(const region_box& box) {
    const float x0 = static_cast<float>(box.x0), y0 = static_cast<float>(box.y0);
    const float x1 = static_cast<float>(box.x1), y1 = static_cast<float>(box.y1);
    return fz_quad{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
}

// Highlights NEW's side of every insert and change; the number of
// annotations made, or -1 after reporting.
int mark_regions(fz_context* ctx, pdf_document* doc, const compare_result& result) {
    const int page_count = static_cast<int>(result.new_pages.size());
    int marked = 0;
    std::vector<fz_quad> quads;
    for (const change_region& region : result.regions) {
        if (region.kind == region_delete) continue;
        const bool added = region.kind == region_insert;
        const std::vector<region_box>& boxes = region.new_boxes;
        for (std::size_t start = 0, end = 0; start < boxes.size(); start = end) {
            const int page = boxes[start].page;
            quads.clear();
            for (end = start; end < boxes.size() && boxes[end].page == page; ++end)
                quads.push_back(box_quad(boxes[end]));
            if (page < 0 || page >= page_count) continue;
            if (!add_highlight(ctx, doc, page, quads.data(), static_cast<int>(quads.size()),
                               added ? added_colour : changed_colour, added ? "Added" : "Changed"))
                return -1;
            ++marked;
        }
    }
    return marked;
}

void write_summary_line(const char* line) {
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void write_summary(int marked, const char* out_path, const compare_result& result) {
    int edited = 0, added = 0, removed = 0;
    for (const change_region& region : result.regions) {
        if (region.kind == region_insert)
            ++added;
        else if (region.kind == region_delete)
            ++removed;
        else
            ++edited;
    }
    char line[summary_line_bytes];
    std::snprintf(line, sizeof line, "MARKED %d %s", marked, out_path);
    write_summary_line(line);
    std::snprintf(line, sizeof line, "CHANGES %d regions: %d edited, %d added, %d removed",
                  static_cast<int>(result.regions.size()), edited, added, removed);
    write_summary_line(line);
}

}  // namespace

int run_batch(const char* old_path, const char* new_path, const char* out_path) {
    std::unique_ptr<compare_result> result = compare_documents(old_path, new_path);
    if (!result) return 2;  // the failing stage has written its own line

    context_ptr ctx(new_silent_context());
    if (!ctx) {
        std::fprintf(stderr, "ERROR cannot create MuPDF context\n");
        return 2;
    }
    std::unique_ptr<pdf_document, pdf_closer> doc(open_pdf(ctx.get(), new_path),
                                                  pdf_closer{ctx.get()});
    if (!doc) return 2;
    const int marked = mark_regions(ctx.get(), doc.get(), *result);
    if (marked < 0) return 2;
    if (!save_marked_copy(ctx.get(), doc.get(), out_path)) return 2;
    write_summary(marked, out_path, *result);
    return 0;
}
