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
//
// Marking is linear in the highlights of a page; two MuPDF costs shape it.
// Loading a page walks every annotation already on it, so a page stays
// loaded while its highlights come one after another, instead of being
// loaded again for each. And pdf_update_annot, which makes a highlight's
// appearance stream, goes over every annotation of every loaded page; once
// the earlier highlights are up to date that walk is narrowed to the new one
// (see add_highlight). Highlights are made, with their appearances, one by
// one in region and run order, exactly as a load per highlight would make
// them, so the saved file is the same object for object. One page is held
// at a time and released when a highlight for another page comes; a page
// that comes back is loaded again. Cost: O(boxes) MuPDF calls, plus one
// load of each run of highlights on a page, which walks the annotations
// already there.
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

// Page `number` of doc, or null after reporting. Caller owns it.
pdf_page* load_page(fz_context* ctx, pdf_document* doc, int number) {
    pdf_page* volatile page = nullptr;
    fz_try(ctx) { page = pdf_load_page(ctx, doc, number); }
    fz_catch(ctx) {
        report_caught(ctx);
        return nullptr;
    }
    return page;
}

// Adds one highlight with the given quads to page and makes its appearance
// stream; false after reporting. The annotation reference is released
// either way; the page stays loaded.
//
// pdf_update_annot brings every annotation of the loaded pages up to date,
// whichever one it is given. Right after a page is loaded (first_on_page)
// it must see them all, as NEW's own may need new appearances; after that
// every earlier highlight of the page is already up to date, so the walk is
// narrowed to the new one, which is the tail of the page's list. The file
// comes out the same, object for object, without the quadratic walk.
bool add_highlight(fz_context* ctx, pdf_page* page, bool first_on_page, const fz_quad* quads,
                   int count, const float* colour, const char* contents) {
    pdf_annot* volatile annot = nullptr;
    pdf_annot* volatile whole_list = nullptr;
    volatile bool narrowed = false;
    fz_try(ctx) {
        annot = pdf_create_annot(ctx, page, PDF_ANNOT_HIGHLIGHT);
        // Quads are in page space (crop box corner at 0, 0, y down), the
        // space of the region boxes; MuPDF maps them into PDF space.
        pdf_set_annot_quad_points(ctx, annot, count, quads);
        pdf_set_annot_color(ctx, annot, 3, colour);
        pdf_set_annot_opacity(ctx, annot, highlight_opacity);
        pdf_set_annot_author(ctx, annot, annotation_author);
        pdf_set_annot_contents(ctx, annot, contents);
        if (!first_on_page && pdf_next_annot(ctx, annot) == nullptr) {
            whole_list = page->annots;
            page->annots = annot;
            narrowed = true;
        }
        pdf_update_annot(ctx, annot);
    }
    fz_always(ctx) {
        if (narrowed) page->annots = whole_list;
        pdf_drop_annot(ctx, annot);
    }
    fz_catch(ctx) {
        report_caught(ctx);
        return false;
    }
    return true;
}

// The one page of NEW being marked: loaded when its first highlight comes,
// released when a highlight for another page comes or the marking ends.
class page_being_marked {
public:
    page_being_marked(fz_context* ctx, pdf_document* doc) : ctx_(ctx), doc_(doc) {}
    ~page_being_marked() { release(); }
    page_being_marked(const page_being_marked&) = delete;
    page_being_marked& operator=(const page_being_marked&) = delete;

    // Page `number`, after releasing the page held before if it is another
    // one; null after reporting. Borrowed: valid until the next call.
    pdf_page* get(int number) {
        if (page_ && number_ == number) {
            fresh_ = false;
            return page_;
        }
        release();
        page_ = load_page(ctx_, doc_, number);
        number_ = number;
        fresh_ = true;
        return page_;
    }
    // True while the page returned last has had no highlight added since it
    // was loaded.
    bool fresh() const { return fresh_; }

    void release() {
        fz_drop_page(ctx_, page_ ? &page_->super : nullptr);
        page_ = nullptr;
    }

private:
    fz_context* ctx_;
    pdf_document* doc_;
    pdf_page* page_ = nullptr;
    int number_ = -1;
    bool fresh_ = false;
};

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
// annotations made, or -1 after reporting. No page stays loaded.
int mark_regions(fz_context* ctx, pdf_document* doc, const compare_result& result) {
    const int page_count = static_cast<int>(result.new_pages.size());
    page_being_marked current(ctx, doc);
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
            pdf_page* const loaded = current.get(page);
            if (!loaded ||
                !add_highlight(ctx, loaded, current.fresh(), quads.data(), static_cast<int>(quads.size()),
                               added ? added_colour : changed_colour, added ? "Added" : "Changed"))
                return -1;
            ++marked;
        }
    }
    current.release();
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
