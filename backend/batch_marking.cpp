// Batch mode: compare, highlight NEW's side of every insert and change in a
// copy of NEW, save it to OUT, print the summary.
//
// One annotation covers one run of a region's NEW boxes on one page (the
// boxes come page by page, so a run is all of a region's boxes on a page),
// with one quad per box. Deleted text has nothing to point at in NEW and is
// only counted. The copy is written to a fresh file beside OUT (beside the
// file OUT leads to when OUT is a symbolic link) and renamed over it only
// when the save has completed: a failed save never leaves a truncated OUT
// behind, and OUT may name NEW itself, which MuPDF keeps reading while it
// saves. The summary is printed only after OUT is in place,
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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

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

// A full save of doc to path; false after reporting.
bool save_pdf(fz_context* ctx, pdf_document* doc, const char* path) {
    fz_try(ctx) {
        pdf_write_options options = pdf_default_write_options;
        pdf_save_document(ctx, doc, path, &options);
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

// The folder part of path including its last '/', or "" for a bare name.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The mode a plain overwrite of path would leave: the existing file's, or
// the default for a new file under the process's umask.
mode_t mode_for(const char* path) {
    struct stat info;
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The file a save to path should end up in: for an existing regular file
// reached through symbolic links, the file they lead to, so that the
// marked copy goes where the link points and the link stays a link;
// otherwise path itself.
std::string save_target(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string(path);
}

}  // namespace

bool is_mupdf_sink(const char* path) {
    return std::strcmp(path, "/dev/null") == 0 || fz_strcasecmp(path, "nul:") == 0;
}

namespace {

// Saves doc to a fresh file beside OUT's target, then renames it over the
// target. On any failure reports it, removes the fresh file and leaves the
// target as it was. Where no fresh file can be made beside it (a missing or
// read-only folder) MuPDF is left to save to OUT itself, which then fails
// with its own message in the usual cases. Names that MuPDF treats as a
// sink go to MuPDF unchanged: a rename over /dev/null would replace the
// device itself.
bool save_beside_and_replace(fz_context* ctx, pdf_document* doc, const char* out_path) {
    if (is_mupdf_sink(out_path)) return save_pdf(ctx, doc, out_path);
    const std::string target = save_target(out_path);
    std::string temp = folder_of(target) + ".olvarix-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return save_pdf(ctx, doc, out_path);
    fchmod(fd, mode_for(target.c_str()));
    close(fd);
    if (!save_pdf(ctx, doc, temp.c_str())) {
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "ERROR cannot write %s: %s\n", out_path, std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    return true;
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
    if (!save_beside_and_replace(ctx.get(), doc.get(), out_path)) return 2;
    write_summary(marked, out_path, *result);
    return 0;
}
