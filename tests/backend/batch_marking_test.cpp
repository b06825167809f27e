/*
 * Runs the backend program in batch mode on generated PDF pairs and checks its exit code, the
 * summary on stdout, the single error line on stderr when it fails, and the marked copy it writes.
 * write_lines builds the fixtures with pdf_fixture. Many tests also pass the same pair to
 * compare_documents in this process, so the expected highlight boxes come from the comparison
 * itself and are not hard-coded. The written copy is read back with MuPDF through read_marked_copy
 * and saved_appearances to check annotation type, contents, colour, quads and the order of saved
 * objects, while the folder-listing helpers confirm that nothing besides OUT is left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "backend/marked_copy_file.h"
#include "compare/compare_documents.h"
#include "tests/support/backend_process.h"
#include "tests/support/error_lines.h"
#include "tests/support/pdf_fixture.h"
#include "text/mupdf_context.h"

namespace {

namespace fs = std::filesystem;

// Runs the real program in batch mode, stdout and stderr captured.
process_outcome run_batch_mode(const std::string& old_path, const std::string& new_path,
                               const std::string& out_path) {
    // Passes the build's program path and the three positional arguments OLD, NEW and OUT; the
    // returned outcome carries the exit code and the captured out and err text.
    return run_backend(OLVARIX_BACKEND_PATH, {old_path, new_path, out_path});
}

// One annotation as MuPDF reads it back from the written file; page is the zero-based page index
// and type is MuPDF's annotation type number.
struct annotation {
    int page;
    int type;
    std::string contents, author;
    // Holds exactly as many components as pdf_annot_color reports, so an RGB highlight gives three
    // values and the tests compare against three-element vectors.
    std::vector<float> colour;
    float opacity;
    std::vector<fz_quad> quads;  // page space, as MuPDF reads them back
    fz_rect bounds;              // page space
};

// opened stays false when the context or the read fails; annotations may then hold whatever was
// read before the error.
struct marked_copy {
    bool opened = false;
    int page_count = 0;
    std::vector<annotation> annotations;
};

// Reads every page's annotations with MuPDF's PDF reader.
bool read_pdf_annotations(fz_context* ctx, const char* path, marked_copy* out) {
    // Volatile because these are assigned inside fz_try and read in fz_always after a possible
    // longjmp, where a non-volatile local could hold a stale value.
    pdf_document* volatile doc = nullptr;
    pdf_page* volatile page = nullptr;
    bool ok = true;
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path);
        out->page_count = pdf_count_pages(ctx, doc);
        for (int i = 0; i < out->page_count; ++i) {
            // Only one page is held at a time: it is loaded here and dropped at the end of each
            // iteration.
            page = pdf_load_page(ctx, doc, i);
            for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) {
                out->annotations.emplace_back();
                annotation& r = out->annotations.back();
                r.page = i;
                r.type = pdf_annot_type(ctx, a);
                r.contents = pdf_annot_contents(ctx, a);
                r.author = pdf_annot_author(ctx, a);
                // n receives the component count; the buffer of four fits the largest colour space
                // an annotation colour can use.
                int n = 0;
                float colour[4];
                pdf_annot_color(ctx, a, &n, colour);
                r.colour.assign(colour, colour + n);
                r.opacity = pdf_annot_opacity(ctx, a);
                r.bounds = pdf_bound_annot(ctx, a);
                // An annotation without quad points reports a count of 0 and leaves quads empty.
                for (int q = 0; q < pdf_annot_quad_point_count(ctx, a); ++q)
                    r.quads.push_back(pdf_annot_quad_point(ctx, a, q));
            }
            // Reset to nullptr right after the drop so that fz_always does not drop the same page
            // a second time.
            fz_drop_page(ctx, &page->super);
            page = nullptr;
        }
    }
    fz_always(ctx) {
        // page is non-null here only when an error escaped from inside the annotation loop, before
        // the per-page drop ran.
        fz_drop_page(ctx, page ? &page->super : nullptr);
        pdf_drop_document(ctx, doc);
    }
    // Any MuPDF error while reading marks the whole read as failed; annotations gathered before
    // the error stay in out.
    fz_catch(ctx) { ok = false; }
    return ok;
}

// The && short-circuits, so the file is not read at all when no context could be made, and opened
// stays false.
marked_copy read_marked_copy(const std::string& path) {
    marked_copy copy;
    context_ptr ctx(new_silent_context());
    copy.opened = ctx && read_pdf_annotations(ctx.get(), path.c_str(), &copy);
    return copy;
}

// Builds the exact two-line stdout of a successful run, e.g. summary(1, "o.pdf", 1, 0, 1, 0) gives
// "MARKED 1 o.pdf\nCHANGES 1 regions: 0 edited, 1 added, 0 removed\n". In these tests the first
// number equals the count of annotations written, one per run of a region's boxes on a page.
std::string summary(int marked, const std::string& out, int regions, int edited, int added,
                    int removed) {
    return "MARKED " + std::to_string(marked) + " " + out + "\nCHANGES " + std::to_string(regions) +
           " regions: " + std::to_string(edited) + " edited, " + std::to_string(added) + " added, " +
           std::to_string(removed) + " removed\n";
}

constexpr double first_baseline = 100;
constexpr double line_step = 14;

// Each inner vector becomes one 612 by 792 page whose lines start at x 72 in size 11 and move down
// by line_step; the saved file's path is returned.
std::string write_lines(const std::string& name, const std::vector<std::vector<std::string>>& pages) {
    const std::string path = fixture_path(name);
    pdf_fixture doc;
    for (const std::vector<std::string>& lines : pages) {
        doc.page(612, 792);
        double y = first_baseline;
        for (const std::string& line : lines) {
            doc.text(72, y, line, 11);
            y += line_step;
        }
    }
    doc.save(path);
    return path;
}

// Six distinct lines shared by most fixtures, so inserting, replacing or appending a line produces
// a known number and kind of regions.
const std::vector<std::string> body = {
    "The committee meets on the first Monday of every month",
    "in the main hall of the library building downtown.",
    "Members may bring guests whose registration is handled at the desk.",
    "Annual fees are collected during the spring meeting.",
    "Minutes are published within two weeks of each meeting.",
    "Questions should be sent to the secretary by email.",
};

// The folder holds nothing but the named entries (no temporary left over).
std::vector<std::string> folder_entries(const fs::path& folder) {
    // Sorted so comparisons against expected vectors do not depend on directory iteration order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

fs::path fresh_folder(const std::string& name) {
    const fs::path folder = fixture_path(name);
    fs::create_directories(folder);
    return folder;
}

// The message MuPDF itself gives when asked to save a document to path,
// or "" when that save succeeds.
std::string direct_save_message(const std::string& path) {
    // Saves a small one-line fixture with default options straight to path, so a test can match
    // the program's error line against MuPDF's own wording for the same target.
    const std::string source = write_lines("direct-save.pdf", {{"A line of text."}});
    context_ptr ctx(new_silent_context());
    pdf_document* volatile doc = nullptr;
    std::string message;
    fz_try(ctx.get()) {
        doc = pdf_open_document(ctx.get(), source.c_str());
        pdf_write_options options = pdf_default_write_options;
        pdf_save_document(ctx.get(), doc, path.c_str(), &options);
    }
    fz_always(ctx.get()) { pdf_drop_document(ctx.get(), doc); }
    // message stays empty when the save succeeds; the caller asserts it is non-empty before using
    // it.
    fz_catch(ctx.get()) { message = fz_caught_message(ctx.get()); }
    return message;
}

}  // namespace

namespace {

// Object numbers of every annotation of the saved file and of its
// appearance stream (0 for none), page by page, read from the page objects
// themselves: loading a page would make missing appearances in memory and
// hide their absence. Empty when the file cannot be read.
std::vector<std::pair<int, int>> saved_appearances(const std::string& path) {
    context_ptr owner(new_silent_context());
    fz_context* const ctx = owner.get();
    pdf_document* volatile doc = nullptr;
    std::vector<std::pair<int, int>> numbers;
    fz_try(ctx) {
        doc = pdf_open_document(ctx, path.c_str());
        for (int i = 0; i < pdf_count_pages(ctx, doc); ++i) {
            // Reads the Annots array from the page object without loading the page, so any
            // appearance present is the one that was actually saved.
            pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
            for (int k = 0; k < pdf_array_len(ctx, annots); ++k) {
                pdf_obj* annot = pdf_array_get(ctx, annots, k);
                // AP/N is the normal appearance; when it is missing or is not a stream the pair's
                // second entry is 0, which fails the later greater-than check.
                pdf_obj* appearance = pdf_dict_getp(ctx, annot, "AP/N");
                // pdf_to_num gives the object number of each indirect object; the test reads the
                // order in which objects were made from these numbers.
                numbers.emplace_back(pdf_to_num(ctx, annot),
                                     pdf_is_stream(ctx, appearance) ? pdf_to_num(ctx, appearance) : 0);
            }
        }
    }
    fz_always(ctx) { pdf_drop_document(ctx, doc); }
    // On any read error the result is emptied, so the caller's size assertion fails rather than
    // checking partial data.
    fz_catch(ctx) { numbers.clear(); }
    return numbers;
}

}  // namespace

// Identical texts give no regions, yet a copy of NEW is still written, with no annotations and no
// temporary left in the folder.
TEST(BatchMarking, NoRegionsGivesAnUnmarkedCopyAndAZeroSummary) {
    const std::string old_path = write_lines("plain-old.pdf", {body});
    const std::string new_path = write_lines("plain-new.pdf", {body});
    const fs::path folder = fresh_folder("plain-out");
    const std::string out = (folder / "marked.pdf").string();
    const process_outcome run = run_batch_mode(old_path, new_path, out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, summary(0, out, 0, 0, 0, 0));
    EXPECT_EQ(run.err, "");
    const marked_copy copy = read_marked_copy(out);
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(copy.page_count, 1);
    EXPECT_TRUE(copy.annotations.empty());
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"marked.pdf"});
}

// OLD has one extra line after the first and one at the end, giving two delete regions; deletions
// have no text in NEW to mark, so MARKED is 0 while removed is 2.
TEST(BatchMarking, DeletionsAreCountedButNotMarked) {
    std::vector<std::string> longer = body;
    longer.insert(longer.begin() + 1, "Parking is free for all visitors on weekends.");
    longer.push_back("Refreshments are served after every meeting in the hall.");
    const std::string old_path = write_lines("deleted-old.pdf", {longer});
    const std::string new_path = write_lines("deleted-new.pdf", {body});
    const std::string out = fixture_path("deleted-out.pdf");
    const process_outcome run = run_batch_mode(old_path, new_path, out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, summary(0, out, 2, 0, 0, 2));
    const marked_copy copy = read_marked_copy(out);
    ASSERT_TRUE(copy.opened);
    EXPECT_TRUE(copy.annotations.empty());
}

// Rewriting the last line of page 1 and the first line of page 2 yields one edited region spanning
// the page break; its boxes are split by page into two yellow highlights, hence MARKED 2 with one
// region.
TEST(BatchMarking, AChangeAcrossTwoPagesGetsOneYellowAnnotationPerPage) {
    // The last line of page 1 and the first of page 2 are rewritten.
    const std::vector<std::string> page1 = body;
    const std::vector<std::string> page2 = {"Guests are asked to sign the visitor book on arrival.",
                                            "The library closes at nine in the evening."};
    std::vector<std::string> new_page1 = page1;
    new_page1.back() = "Questions should be put to our treasurer through postal letters";
    std::vector<std::string> new_page2 = page2;
    new_page2.front() = "Newcomers always receive printed welcome packs upon arrival.";
    const std::string old_path = write_lines("pages-old.pdf", {page1, page2});
    const std::string new_path = write_lines("pages-new.pdf", {new_page1, new_page2});
    const std::string out = fixture_path("pages-out.pdf");
    const process_outcome run = run_batch_mode(old_path, new_path, out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, summary(2, out, 1, 1, 0, 0));
    const marked_copy copy = read_marked_copy(out);
    ASSERT_TRUE(copy.opened);
    ASSERT_EQ(copy.annotations.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const annotation& a = copy.annotations[i];
        EXPECT_EQ(a.page, i);
        EXPECT_EQ(a.type, PDF_ANNOT_HIGHLIGHT);
        EXPECT_EQ(a.contents, "Changed");
        EXPECT_EQ(a.author, "Olvarix");
        EXPECT_EQ(a.colour, (std::vector<float>{1, 1, 0}));
        EXPECT_FLOAT_EQ(a.opacity, 0.5f);
    }
}

TEST(BatchMarking, RegionsSharingTwoPagesKeepTheirOrderOnEachPageAndAllGetAppearances) {
    // A change on page 1, an insert running from the foot of page 1 onto
    // page 2, then a change and an insert on page 2: each page holds
    // highlights of several regions, and one region marks both pages.
    const std::vector<std::string> page2 = {
        "Guests are asked to sign the visitor book on arrival.",
        "The library closes at nine in the evening.",
        "Coats and umbrellas belong in the cloakroom by the stairs.",
        "Lost property is kept at the front desk for one month.",
        "The reading room stays quiet during every session.",
    };
    std::vector<std::string> new_page1 = body, new_page2 = page2;
    new_page1[1] = "in a modest annex beside our civic museum downtown.";
    new_page1.push_back("Parking is free for all visitors on weekends");
    new_page2.insert(new_page2.begin(), "and bicycles may be left in the courtyard.");
    new_page2[3] = "Coats and umbrellas go onto numbered hooks near the stairs.";
    new_page2.push_back("Children under twelve attend with an adult member.");
    const std::string old_path = write_lines("shared-old.pdf", {body, page2});
    const std::string new_path = write_lines("shared-new.pdf", {new_page1, new_page2});

    // One highlight per run of a region's boxes on a page, read back page
    // by page in the order they were made.
    struct highlight {
        int page;
        std::string contents;
        std::vector<region_box> boxes;
    };
    // The expected highlights are built from the comparison's own result, so box coordinates need
    // not be written into the test.
    const auto result = compare_documents(old_path.c_str(), new_path.c_str());
    ASSERT_NE(result, nullptr);
    std::vector<highlight> expected;
    // A new highlight starts each time box.page changes within a region; the crossing insert has
    // boxes on page 0 then page 1 and so produces two entries.
    for (const change_region& region : result->regions) {
        ASSERT_NE(region.kind, region_delete);
        const std::string contents = region.kind == region_insert ? "Added" : "Changed";
        int page = -1;
        for (const region_box& box : region.new_boxes) {
            if (box.page != page) expected.push_back({box.page, contents, {}});
            page = box.page;
            expected.back().boxes.push_back(box);
        }
    }
    // stable_sort by page alone keeps region order within each page: page 0 gets Changed then the
    // first half of the insert, page 1 gets the second half, then Changed, then Added.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const highlight& a, const highlight& b) { return a.page < b.page; });
    std::vector<std::pair<int, std::string>> layout;
    for (const highlight& h : expected) layout.emplace_back(h.page, h.contents);
    const std::vector<std::pair<int, std::string>> planned = {
        {0, "Changed"}, {0, "Added"}, {1, "Added"}, {1, "Changed"}, {1, "Added"}};
    // Guards the test's premise: if the comparison grouped the text differently, the checks below
    // would no longer cover several regions sharing a page.
    ASSERT_EQ(layout, planned);

    const std::string out = fixture_path("shared-out.pdf");
    const process_outcome run = run_batch_mode(old_path, new_path, out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, summary(5, out, 4, 2, 2, 0));
    const marked_copy copy = read_marked_copy(out);
    ASSERT_TRUE(copy.opened);
    ASSERT_EQ(copy.annotations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("highlight " + std::to_string(i));
        const annotation& a = copy.annotations[i];
        EXPECT_EQ(a.page, expected[i].page);
        EXPECT_EQ(a.contents, expected[i].contents);
        // Added highlights are green (0, 1, 0) and Changed ones are yellow (1, 1, 0).
        EXPECT_EQ(a.colour, (std::vector<float>{a.contents == "Added" ? 0.0f : 1.0f, 1, 0}));
        ASSERT_EQ(a.quads.size(), expected[i].boxes.size());
        for (std::size_t q = 0; q < a.quads.size(); ++q) {
            // Only the upper-left and lower-right corners are checked here; the full corner order
            // is checked in the three-line insert test.
            EXPECT_NEAR(a.quads[q].ul.x, expected[i].boxes[q].x0, 0.01);
            EXPECT_NEAR(a.quads[q].ul.y, expected[i].boxes[q].y0, 0.01);
            EXPECT_NEAR(a.quads[q].lr.x, expected[i].boxes[q].x1, 0.01);
            EXPECT_NEAR(a.quads[q].lr.y, expected[i].boxes[q].y1, 0.01);
        }
    }
    // Every highlight is saved with its appearance, made right after the
    // highlight itself and before the next one (here page order is the order
    // they were made in), as when each highlight loads its page afresh.
    const std::vector<std::pair<int, int>> numbers = saved_appearances(out);
    // Five highlights, each with its own annotation object, give five pairs.
    ASSERT_EQ(numbers.size(), 5u);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE("highlight " + std::to_string(i));
        // Each appearance has a higher object number than its own annotation and a lower one than
        // the next annotation, so each appearance was made right after its highlight.
        EXPECT_GT(numbers[i].second, numbers[i].first);
        if (i + 1 < numbers.size()) {
            EXPECT_LT(numbers[i].second, numbers[i + 1].first);
        }
    }
}

// Three inserted lines form one insert region, marked by a single annotation with one quad per
// line, checked both with and without a crop box.
TEST(BatchMarking, AnInsertOverThreeLinesGetsOneGreenAnnotationWithThreeQuadsInCornerOrder) {
    // The second page is cropped away from the media box corner: the
    // highlight must still sit on the inserted words.
    struct Case {
        const char* name;
        bool cropped;
    } cases[] = {{"uncropped", false}, {"cropped", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = body;
        lines.insert(lines.begin() + 3, {"Parking is free for all visitors on weekends",
                                         "and bicycles may be left in the courtyard",
                                         "behind the reading room without a permit."});
        pdf_fixture old_doc, new_doc;
        old_doc.page(612, 792);
        new_doc.page(612, 792);
        if (c.cropped) {
            // The crop moves the visible top down by 20, which crop_top adds back below when
            // comparing quads with baselines measured in the media box.
            old_doc.crop(10, 20, 560, 700);
            new_doc.crop(10, 20, 560, 700);
        }
        // Both files place their lines from the same baseline, so the body lines after the insert
        // point move down three steps in NEW.
        for (std::size_t i = 0; i < body.size(); ++i) old_doc.text(72, first_baseline + line_step * i, body[i], 11);
        for (std::size_t i = 0; i < lines.size(); ++i) new_doc.text(72, first_baseline + line_step * i, lines[i], 11);
        const std::string old_path = fixture_path(std::string(c.name) + "-old.pdf");
        const std::string new_path = fixture_path(std::string(c.name) + "-new.pdf");
        old_doc.save(old_path);
        new_doc.save(new_path);

        const auto result = compare_documents(old_path.c_str(), new_path.c_str());
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->regions.size(), 1u);
        const std::vector<region_box>& boxes = result->regions[0].new_boxes;
        // One box per inserted line.
        ASSERT_EQ(boxes.size(), 3u);

        const std::string out = fixture_path(std::string(c.name) + "-out.pdf");
        const process_outcome run = run_batch_mode(old_path, new_path, out);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, summary(1, out, 1, 0, 1, 0));
        const marked_copy copy = read_marked_copy(out);
        ASSERT_TRUE(copy.opened);
        ASSERT_EQ(copy.annotations.size(), 1u);
        const annotation& a = copy.annotations[0];
        EXPECT_EQ(a.type, PDF_ANNOT_HIGHLIGHT);
        EXPECT_EQ(a.contents, "Added");
        EXPECT_EQ(a.author, "Olvarix");
        EXPECT_EQ(a.colour, (std::vector<float>{0, 1, 0}));
        EXPECT_FLOAT_EQ(a.opacity, 0.5f);
        ASSERT_EQ(a.quads.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const region_box& b = boxes[i];
            const fz_quad& q = a.quads[i];
            // Corner order is upper-left, upper-right, lower-left, lower-right, with y0 the top; a
            // box (x0, y0, x1, y1) gives (x0,y0), (x1,y0), (x0,y1), (x1,y1).
            const float expected[8] = {float(b.x0), float(b.y0), float(b.x1), float(b.y0),
                                       float(b.x0), float(b.y1), float(b.x1), float(b.y1)};
            const float got[8] = {q.ul.x, q.ul.y, q.ur.x, q.ur.y, q.ll.x, q.ll.y, q.lr.x, q.lr.y};
            for (int k = 0; k < 8; ++k) EXPECT_NEAR(got[k], expected[k], 0.01) << "quad " << i << " " << k;
            // The quad covers the line it marks, measured in the media box.
            const double crop_top = c.cropped ? 20 : 0;
            EXPECT_LT(q.ul.y + crop_top, first_baseline + line_step * (3 + i));
            EXPECT_GT(q.ll.y + crop_top, first_baseline + line_step * (3 + i));
        }
    }
}

// Every failure exits with 2, writes nothing to stdout and exactly one error line to stderr, and
// leaves no new file beside OUT.
TEST(BatchMarking, FailuresWriteOneErrorLineNoSummaryAndNoOutput) {
    const std::string old_path = write_lines("fail-old.pdf", {body});
    std::vector<std::string> changed = body;
    changed[3] = "Annual contributions get paid via bank transfer.";
    const std::string new_path = write_lines("fail-new.pdf", {changed});
    // An XHTML rendering of the changed text: MuPDF can open it for comparison, but it is not a
    // PDF to mark.
    const std::string xhtml = fixture_path("fail-new.xhtml");
    {
        std::ofstream f(xhtml);
        f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
        for (const std::string& line : changed) f << "<p>" << line << "</p>";
        f << "</body></html>\n";
    }
    // The comparison itself reads XHTML: only the marking may refuse it.
    ASSERT_NE(compare_documents(old_path.c_str(), xhtml.c_str()), nullptr);
    const fs::path folder = fresh_folder("fail-out");
    // A folder stands where OUT points, so writing there must fail with the directory error.
    const fs::path occupied = folder / "is-a-folder.pdf";
    fs::create_directories(occupied);
    // The parent folder "none" is never created.
    const std::string no_folder = (folder / "none" / "c.pdf").string();
    struct Case {
        const char* name;
        std::string old_path, new_path, out_path;
        bool saving_fails;  // the line carries MuPDF's own message for a save to OUT
        std::string line;   // else this exact line, when given
    } cases[] = {
        {"new not a pdf", old_path, xhtml, (folder / "a.pdf").string(), false, ""},
        {"old missing", (folder / "missing.pdf").string(), new_path, (folder / "b.pdf").string(), false, ""},
        {"out in a missing folder", old_path, new_path, no_folder, false,
         "ERROR cannot write " + no_folder + ": No such file or directory\n"},
        {"out is a folder", old_path, new_path, occupied.string(), false,
         "ERROR cannot write " + occupied.string() + ": Is a directory\n"},
        // A name MuPDF turns into a sink, where a full save cannot work.
        {"out is the null sink", old_path, new_path, "nul:", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const process_outcome run = run_batch_mode(c.old_path, c.new_path, c.out_path);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(count_error_lines(run.err), 1) << run.err;
        if (c.saving_fails) {
            // The expected text is whatever MuPDF reports for a direct save to the same path, so
            // the test does not depend on MuPDF's exact wording.
            const std::string message = direct_save_message(c.out_path);
            ASSERT_NE(message, "");
            EXPECT_NE(run.err.find("ERROR " + message + "\n"), std::string::npos) << run.err;
        }
        // Rows with neither a fixed line nor a save message only check the exit code, the line
        // count and that nothing was written.
        if (!c.line.empty()) {
            EXPECT_EQ(run.err, c.line);
        }
        // OUT exists afterwards only in the folder row, where the test made it itself; every other
        // target must still be absent.
        EXPECT_EQ(fs::exists(c.out_path), c.out_path == occupied.string());
        // Nothing new beside OUT: no result, no temporary file.
        EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"is-a-folder.pdf"});
    }
}

// With OUT equal to NEW, the program must finish reading NEW before it replaces that file with the
// marked copy.
TEST(BatchMarking, OutEqualToNewReplacesNewWithItsMarkedCopy) {
    const std::string old_path = write_lines("self-old.pdf", {body});
    std::vector<std::string> lines = body;
    lines.insert(lines.begin() + 2, "Parking is free for all visitors on weekends.");
    const std::string new_path = write_lines("self-new.pdf", {lines});
    const process_outcome run = run_batch_mode(old_path, new_path, new_path);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, summary(1, new_path, 1, 0, 1, 0));
    const marked_copy copy = read_marked_copy(new_path);
    ASSERT_TRUE(copy.opened);
    ASSERT_EQ(copy.annotations.size(), 1u);
    EXPECT_EQ(copy.annotations[0].contents, "Added");
    // The text is intact: comparing the marked copy with the source of NEW
    // finds nothing.
    const std::string again = write_lines("self-again.pdf", {lines});
    const auto result = compare_documents(again.c_str(), new_path.c_str());
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->regions.empty());
}

// Padding the path with "/." segments pushes it past 1100 characters while it still names
// folder/marked.pdf.
TEST(BatchMarking, AVeryLongOutPathCutsOnlyTheSummaryLine) {
    const std::string old_path = write_lines("long-old.pdf", {body});
    const std::string new_path = write_lines("long-new.pdf", {body});
    const fs::path folder = fresh_folder("long-out");
    std::string out = folder.string();
    while (out.size() < 1100) out += "/.";
    out += "/marked.pdf";
    const process_outcome run = run_batch_mode(old_path, new_path, out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The first line is cut to 1023 characters before its newline; "MARKED 0 " takes 9, leaving
    // 1014 characters of the path, while the CHANGES line stays whole.
    const std::string first = ("MARKED 0 " + out).substr(0, 1023) + "\n";
    EXPECT_EQ(run.out, first + "CHANGES 0 regions: 0 edited, 0 added, 0 removed\n");
    EXPECT_TRUE(fs::exists(folder / "marked.pdf"));
}

// OUT is a relative symbolic link; the program writes the marked copy to its target, replacing "an
// earlier result", and leaves the link itself in place.
TEST(BatchMarking, OutThroughASymbolicLinkWritesTheFileItPointsTo) {
    const std::string old_path = write_lines("link-old.pdf", {body});
    std::vector<std::string> lines = body;
    lines.insert(lines.begin() + 2, "Parking is free for all visitors on weekends.");
    const std::string new_path = write_lines("link-new.pdf", {lines});
    const fs::path targets = fresh_folder("link-targets");
    const fs::path links = fresh_folder("link-links");
    {
        std::ofstream f(targets / "marked.pdf");
        f << "an earlier result";
    }
    // A relative link, resolved from the folder that holds it.
    const fs::path relative = fs::path("..") / targets.filename() / "marked.pdf";
    fs::create_symlink(relative, links / "out.pdf");
    const std::string out = (links / "out.pdf").string();
    const process_outcome run = run_batch_mode(old_path, new_path, out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, summary(1, out, 1, 0, 1, 0));
    ASSERT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(fs::read_symlink(out), relative);
    const marked_copy copy = read_marked_copy((targets / "marked.pdf").string());
    ASSERT_TRUE(copy.opened);
    ASSERT_EQ(copy.annotations.size(), 1u);
    EXPECT_EQ(copy.annotations[0].contents, "Added");
    // Neither folder holds a temporary or a second file afterwards.
    EXPECT_EQ(folder_entries(targets), std::vector<std::string>{"marked.pdf"});
    EXPECT_EQ(folder_entries(links), std::vector<std::string>{"out.pdf"});
}

// "/dev/null" and "nul:" in any letter case count as sinks; no colon, a trailing slash, a folder
// prefix or extra letters do not.
TEST(BatchMarking, OnlyMupdfsOwnSinkNamesAreLeftToMupdf) {
    struct Case {
        const char* path;
        bool sink;
    } cases[] = {
        {"/dev/null", true}, {"nul:", true},       {"NUL:", true},         {"Nul:", true},
        {"nul", false},      {"/dev/null/", false}, {"dir/nul:", false},   {"/dev/nulls", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_mupdf_sink(c.path), c.sink) << c.path;
}

namespace {

// Turns the first page of the PDF at path a quarter to the right.
void rotate_first_page(const std::string& path) {
    // Saves to a sibling file and renames it over the original, so the document is never written
    // to the file it was opened from.
    const std::string turned = path + ".turned";
    context_ptr ctx(new_silent_context());
    pdf_document* volatile doc = nullptr;
    pdf_page* volatile page = nullptr;
    fz_try(ctx.get()) {
        doc = pdf_open_document(ctx.get(), path.c_str());
        page = pdf_load_page(ctx.get(), doc, 0);
        // Sets Rotate to 90 in the page dictionary, turning the displayed page a quarter
        // clockwise.
        pdf_dict_put_int(ctx.get(), page->obj, PDF_NAME(Rotate), 90);
        pdf_write_options options = pdf_default_write_options;
        pdf_save_document(ctx.get(), doc, turned.c_str(), &options);
    }
    fz_always(ctx.get()) {
        fz_drop_page(ctx.get(), page ? &page->super : nullptr);
        pdf_drop_document(ctx.get(), doc);
    }
    // FAIL returns from this helper, so the rename is skipped when opening or saving fails.
    fz_catch(ctx.get()) { FAIL() << fz_caught_message(ctx.get()); }
    fs::rename(turned, path);
}

}  // namespace

// After both files are turned, the displayed page is 792 wide. The quads of all annotations, taken
// in order, must equal the concatenated boxes of the non-delete regions, and each annotation's
// bounds must enclose every box it marks.
TEST(BatchMarking, HighlightsOnARotatedPageCoverTheExtractedBoxes) {
    // Extraction and annotations both work in the page as displayed; a
    // highlight placed in unrotated PDF space would land beside the text.
    std::vector<std::string> lines = body;
    lines.insert(lines.begin() + 2, "Parking is free for all visitors on weekends.");
    const std::string old_path = write_lines("turned-old.pdf", {body});
    const std::string new_path = write_lines("turned-new.pdf", {lines});
    rotate_first_page(old_path);
    rotate_first_page(new_path);
    const auto result = compare_documents(old_path.c_str(), new_path.c_str());
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->new_pages.size(), 1u);
    EXPECT_EQ(result->new_pages[0].width, 792);  // the page as displayed
    std::vector<region_box> marked_boxes;  // in annotation order
    for (const change_region& region : result->regions)
        if (region.kind != region_delete)
            marked_boxes.insert(marked_boxes.end(), region.new_boxes.begin(), region.new_boxes.end());
    ASSERT_FALSE(marked_boxes.empty());

    const std::string out = fixture_path("turned-out.pdf");
    const process_outcome run = run_batch_mode(old_path, new_path, out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const marked_copy copy = read_marked_copy(out);
    ASSERT_TRUE(copy.opened);
    // next walks marked_boxes across all annotations, which holds only while annotations come in
    // region order and quads in box order.
    std::size_t next = 0;
    for (const annotation& a : copy.annotations) {
        for (const fz_quad& q : a.quads) {
            ASSERT_LT(next, marked_boxes.size());
            const region_box& b = marked_boxes[next++];
            EXPECT_NEAR(q.ul.x, b.x0, 0.01);
            EXPECT_NEAR(q.ul.y, b.y0, 0.01);
            EXPECT_NEAR(q.lr.x, b.x1, 0.01);
            EXPECT_NEAR(q.lr.y, b.y1, 0.01);
            EXPECT_LE(a.bounds.x0, b.x0);
            EXPECT_LE(a.bounds.y0, b.y0);
            EXPECT_GE(a.bounds.x1, b.x1);
            EXPECT_GE(a.bounds.y1, b.y1);
        }
    }
    // Every box was matched by a quad, so no box went unmarked.
    EXPECT_EQ(next, marked_boxes.size());
}

namespace {

// What stands at OUT before a run: a regular file, nothing, a link to a folder, or a link to a
// missing file.
enum class out_kind { file, none, link_to_folder, dangling_link };

// A copy of the program that any user may run, for the rows that run as
// an ordinary user: the build folder may sit where only root can reach.
std::string program_for_everyone() {
    // The static lambda makes the copy once per process; later calls return the same path.
    static const std::string copy = [] {
        const fs::path folder = fresh_folder("program");
        // Mode 0755 on both the folder and the program lets an id without group access reach and
        // execute it.
        fs::permissions(folder, fs::perms(0755));
        const fs::path program = folder / "olvarix-backend";
        fs::copy_file(OLVARIX_BACKEND_PATH, program);
        fs::permissions(program, fs::perms(0755));
        return program.string();
    }();
    return copy;
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    // Keeps only the permission bits (07777) and gives 0 when stat fails, for example when OUT
    // does not exist.
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string bytes_of(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    // Reads the whole file as raw bytes, giving an empty string when it cannot be opened.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Names beginning with ".olvarix-": temporary copies left behind.
std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : folder_entries(folder))
        if (name.rfind(".olvarix-", 0) == 0) names.push_back(name);
    return names;
}

}  // namespace

// Each row prepares OUT, runs the program under /bin/sh with a shell prelude, then checks either a
// whole replacement carrying the expected mode or a refusal that leaves OUT byte for byte and mode
// for mode as it was. In every row, no temporary may remain in the folder or in a link's target
// folder.
TEST(BatchMarking, OutIsReplacedWholeWithItsModeOrRefusedAndLeftExactlyAsItWas) {
    const std::string old_path = write_lines("out-old.pdf", {body});
    std::vector<std::string> lines = body;
    lines.insert(lines.begin() + 2, "Parking is free for all visitors on weekends.");
    const std::string new_path = write_lines("out-new.pdf", {lines});
    // Whatever the umask, the ordinary user must reach both documents.
    fs::permissions(fs::path(old_path).parent_path(), fs::perms(0755));
    fs::permissions(old_path, fs::perms(0644));
    fs::permissions(new_path, fs::perms(0644));
    // Only root can switch to another user; a non-root run is already an ordinary user.
    const bool root = geteuid() == 0;
    const std::string earlier = "an earlier result";
    std::string skipped;  // a row that cannot run here
    // An existing OUT keeps its own mode whatever the umask, as 0664 under umask 077 shows; a new
    // OUT gets 0666 minus the umask, so 022 gives 0644 and 077 gives 0600.
    struct Case {
        const char* name;
        out_kind kind;
        mode_t mode;        // of an existing OUT file
        const char* shell;  // set-up of the child before the program starts
        bool as_user;       // run as an ordinary user
        mode_t result_mode; // of OUT after a successful run; 0: the run fails
        const char* reason; // of the failure line
    } cases[] = {
        {"private file", out_kind::file, 0600, "umask 022", false, 0600, ""},
        {"group-readable file", out_kind::file, 0640, "umask 022", false, 0640, ""},
        {"group-writable file", out_kind::file, 0664, "umask 077", false, 0664, ""},
        {"new file, umask 022", out_kind::none, 0, "umask 022", false, 0644, ""},
        {"new file, umask 077", out_kind::none, 0, "umask 077", false, 0600, ""},
        // Only one descriptor is free: NEW holds it during the save, so no
        // fresh file can be made beside OUT.
        {"no descriptor left", out_kind::file, 0640, "exec 3>&-; ulimit -n 4", false, 0, "Too many open files"},
        {"link to a folder", out_kind::link_to_folder, 0, "", false, 0, "Is a directory"},
        {"dangling link", out_kind::dangling_link, 0, "", false, 0, "symbolic link to a missing file"},
        {"read-only file", out_kind::file, 0444, "", true, 0, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row reuses the same folder name, which is made writable by all so the ordinary
        // user can create files there.
        const fs::path folder = fresh_folder("out-case");
        fs::permissions(folder, fs::perms(0777));  // writable by the ordinary user too
        const fs::path out = folder / "out.pdf";
        const fs::path elsewhere = fresh_folder("out-elsewhere");
        switch (c.kind) {
        case out_kind::file:
            // The mode is set after writing, so even the 0444 row's file holds the earlier bytes.
            std::ofstream(out) << earlier;
            fs::permissions(out, fs::perms(c.mode));
            break;
        case out_kind::none:
            break;
        case out_kind::link_to_folder:
            fs::create_symlink(elsewhere, out);
            break;
        case out_kind::dangling_link:
            fs::create_symlink(elsewhere / "missing.pdf", out);
            break;
        }

        // In sh -c, "sh" becomes $0 and the arguments after it become "$@", so the prelude runs
        // first and exec then replaces the shell with the program, which keeps the umask and
        // descriptor limit.
        std::vector<std::string> args = {"-c", std::string(c.shell) + "\nexec \"$@\"", "sh"};
        if (c.as_user) {
            // As root, the row runs the shared copy through setpriv with ids 65534 and no
            // supplementary groups; without setpriv the row is skipped and reported at the end.
            if (root) {
                if (!fs::exists("/usr/bin/setpriv")) {
                    skipped = c.name;
                    continue;
                }
                args.insert(args.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                         "--clear-groups", program_for_everyone()});
            } else {
                args.push_back(OLVARIX_BACKEND_PATH);
            }
        } else {
            args.push_back(OLVARIX_BACKEND_PATH);
        }
        args.insert(args.end(), {old_path, new_path, out.string()});
        const process_outcome run = run_backend("/bin/sh", args);

        // A non-zero result_mode marks a row expected to succeed.
        if (c.result_mode != 0) {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(run.out, summary(1, out.string(), 1, 0, 1, 0));
            EXPECT_EQ(run.err, "");
            // Success rows never start from a link, so OUT must end as a regular file.
            EXPECT_FALSE(fs::is_symlink(out));
            EXPECT_EQ(mode_of(out), c.result_mode);
            const marked_copy copy = read_marked_copy(out.string());
            ASSERT_TRUE(copy.opened);
            ASSERT_EQ(copy.annotations.size(), 1u);
            EXPECT_EQ(copy.annotations[0].contents, "Added");
        } else {
            EXPECT_EQ(run.exit_code, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(count_error_lines(run.err), 1) << run.err;
            // The error_code overload returns an empty path instead of throwing when OUT is no
            // longer a link.
            std::error_code ignored;  // a replaced link must fail the check, not the test
            const std::string line =
                "ERROR cannot write " + out.string() + ": " + c.reason + "\n";
            // Searched for rather than compared whole; the single-line count above already rules
            // out extra lines.
            EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
            switch (c.kind) {
            // A refused file keeps its earlier bytes and its mode.
            case out_kind::file:
                EXPECT_FALSE(fs::is_symlink(out));
                EXPECT_EQ(bytes_of(out), earlier);
                EXPECT_EQ(mode_of(out), c.mode);
                break;
            case out_kind::none:
                EXPECT_FALSE(fs::exists(out));
                break;
            case out_kind::link_to_folder:
                EXPECT_TRUE(fs::is_symlink(out));
                EXPECT_EQ(fs::read_symlink(out, ignored), elsewhere);
                // Nothing may have been written into the folder the link points to.
                EXPECT_TRUE(folder_entries(elsewhere).empty());
                break;
            case out_kind::dangling_link:
                EXPECT_TRUE(fs::is_symlink(out));
                EXPECT_FALSE(fs::exists(elsewhere / "missing.pdf"));
                break;
            }
        }
        // Temporaries are checked in both the OUT folder and the link target folder.
        EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
        EXPECT_EQ(leftovers(elsewhere), std::vector<std::string>{});
    }
    // Skipping after the loop lets every other row run and record its results first.
    if (!skipped.empty()) GTEST_SKIP() << skipped << ": setpriv is missing, cannot run as an ordinary user";
}
