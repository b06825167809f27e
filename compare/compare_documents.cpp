// The comparison driver: two paths in, one result out.
//
// The text model turns each document into comparison units; the units of
// both are aligned and turned into regions; the page sizes of both are read
// last. Every intermediate product belongs to this function while it runs
// and goes as soon as its consumer is done: the words, vocabulary, tokens
// and join dictionary are released before the regions are built, so that
// the heaviest stage runs with only the two unit lists in memory. A failure
// at any stage ends the call with nothing returned and exactly one "ERROR"
// line on stderr, written by the failing stage or here; no partial result
// ever leaves this file. Each document is opened twice, once by extraction
// and once for its page sizes, each time in a context of the stage's own.
// The two reads must agree on the page count: a file replaced in between,
// or a MuPDF that quietly answered 0 pages under memory pressure, would
// otherwise give regions on pages the result says do not exist.
#include "compare/compare_documents.h"

#include <cstdio>
#include <utility>

#include "compare/base_name.h"
#include "text/compare_units.h"
#include "text/document_text.h"
#include "text/reading_order.h"
#include "text/vocabulary.h"

namespace {

// Frees a container's memory now rather than at the end of the scope.
template <class T>
void release(T& owner) {
    T().swap(owner);
}

struct unit_lists {
    std::vector<compare_unit> old_units;
    std::vector<compare_unit> new_units;
    int32_t old_page_count = 0;  // pages the text was extracted from
    int32_t new_page_count = 0;
};

// Both documents as comparison units, or nothing after the message.
bool build_units(const char* old_path, const char* new_path, unit_lists* out) {
    document_text old_doc;
    if (extract_document_words(old_path, &old_doc) != 0) return false;
    document_text new_doc;
    if (extract_document_words(new_path, &new_doc) != 0) return false;
    // Counted before any later stage filters words: a document whose words
    // are all page numbers still compares, one without any words does not.
    if (old_doc.words.empty() || new_doc.words.empty()) {
        std::fprintf(stderr, "ERROR No extractable text found in one of the PDFs.\n");
        return false;
    }

    out->old_page_count = old_doc.page_count;
    out->new_page_count = new_doc.page_count;

    std::vector<vocabulary_entry> vocabulary = build_vocabulary(old_doc, new_doc);
    std::vector<text_token> old_tokens = build_reading_order_tokens(old_doc, vocabulary);
    std::vector<text_token> new_tokens = build_reading_order_tokens(new_doc, vocabulary);
    std::vector<std::string> old_keys = collect_token_keys(old_tokens);
    std::vector<std::string> new_keys = collect_token_keys(new_tokens);
    std::vector<std::string> dictionary =
        build_join_dictionary(std::move(old_keys), std::move(new_keys));
    out->old_units = build_compare_units(old_tokens, dictionary);
    out->new_units = build_compare_units(new_tokens, dictionary);

    release(old_tokens);
    release(new_tokens);
    release(dictionary);
    release(vocabulary);
    release(old_doc.words);
    release(old_doc.page_heights);
    release(new_doc.words);
    release(new_doc.page_heights);
    return true;
}

int32_t count_boxes(const std::vector<change_region>& regions) {
    int64_t total = 0;
    for (const change_region& region : regions)
        total += static_cast<int64_t>(region.old_boxes.size() + region.new_boxes.size());
    return static_cast<int32_t>(total);
}

}  // namespace

bool page_sizes_match_text(const char* path, int32_t text_pages, const std::vector<page_geometry>& pages) {
    if (pages.size() == static_cast<size_t>(text_pages)) return true;
    std::fprintf(stderr, "ERROR %s: %d pages of text but %zu page sizes\n", path, text_pages,
                 pages.size());
    return false;
}

std::unique_ptr<compare_result> compare_documents(const char* old_path, const char* new_path) {
    unit_lists units;
    if (!build_units(old_path, new_path, &units)) return nullptr;

    std::vector<change_region> regions = build_change_regions(units.old_units, units.new_units);
    const int32_t box_total = count_boxes(regions);

    std::optional<std::vector<page_geometry>> old_pages = read_page_geometry(old_path);
    if (!old_pages || !page_sizes_match_text(old_path, units.old_page_count, *old_pages))
        return nullptr;
    std::optional<std::vector<page_geometry>> new_pages = read_page_geometry(new_path);
    if (!new_pages || !page_sizes_match_text(new_path, units.new_page_count, *new_pages))
        return nullptr;

    auto result = std::make_unique<compare_result>();  // value-initialised: names all zero
    copy_base_name(result->old_name, old_path);
    copy_base_name(result->new_name, new_path);
    result->old_pages = std::move(*old_pages);
    result->new_pages = std::move(*new_pages);
    result->regions = std::move(regions);
    result->old_unit_count = static_cast<int32_t>(units.old_units.size());
    result->new_unit_count = static_cast<int32_t>(units.new_units.size());
    result->box_total = box_total;
    return result;
}

void free_compare_result(std::unique_ptr<compare_result> result) { result.reset(); }
