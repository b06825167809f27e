// Page text extraction: the positioned words of one document.
//
// MuPDF builds the structured text of one page at a time (default options,
// so ligatures come expanded and horizontal white space as U+0020); the walk
// cuts every line into words at U+0009, U+000A, U+000D, U+0020 and U+00A0
// and drops, without ending the word, the characters that carry no text
// (controls, surrogates, private use, U+FFFD and values beyond Unicode).
// Boxes are the axis-aligned hull of each character's quad, relative to the
// top-left corner of the page bounds.
//
// Invariants: every stored word has at least one character, lies within one
// line of one page, and its box is the union of its characters' boxes.
// Memory is bounded by one page of structured text plus the result; the
// work is linear in the number of characters.
#include <cstdio>
#include <cstring>

#include "text/document_text.h"
#include "text/mupdf_context.h"
#include "text/text_services.h"

namespace {

constexpr double default_font_size = 10.0;  // points, for a size that is 0, negative or NaN
constexpr int32_t replacement_char = 0xFFFD;

bool ends_word(int32_t c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0; }

// Code points that hold no text of their own: dropped inside a word.
bool is_skipped(uint32_t cp) {
    return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0xD800 && cp <= 0xDFFF) ||
           (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0xFFFFD) ||
           (cp >= 0x100000 && cp <= 0x10FFFD) || cp == 0xFFFD || cp > 0x10FFFF;
}

void encode_utf8(uint32_t cp, char out[8]) {
    std::memset(out, 0, 8);
    std::string bytes;
    append_utf8(bytes, cp);
    std::memcpy(out, bytes.data(), bytes.size());
}

text_char make_char(const fz_stext_char& ch, uint32_t cp, fz_rect bounds) {
    text_char tc;
    encode_utf8(cp, tc.utf8);
    const fz_quad& q = ch.quad;
    const double xs[4] = {q.ul.x, q.ur.x, q.ll.x, q.lr.x};
    const double ys[4] = {q.ul.y, q.ur.y, q.ll.y, q.lr.y};
    double x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (int k = 1; k < 4; ++k) {
        x0 = xs[k] < x0 ? xs[k] : x0;
        x1 = xs[k] > x1 ? xs[k] : x1;
        y0 = ys[k] < y0 ? ys[k] : y0;
        y1 = ys[k] > y1 ? ys[k] : y1;
    }
    const double bx = bounds.x0, by = bounds.y0;
    tc.x0 = x0 - bx;
    tc.y0 = y0 - by;
    tc.x1 = x1 - bx;
    tc.y1 = y1 - by;
    tc.size = ch.size > 0 ? static_cast<double>(ch.size) : default_font_size;
    return tc;
}

// Appends the words of one structured-text page. Touches no MuPDF function,
// so nothing in here can jump out of the caller's fz_try; and since the
// process's new-handler ends it on exhaustion, no allocation throws either.
void collect_page_words(const fz_stext_page* stext, fz_rect bounds, int32_t page, document_text* doc) {
    for (const fz_stext_block* block = stext->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            bool open = false;  // the last word in doc->words is still growing
            for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                if (ends_word(ch->c)) {
                    open = false;
                    continue;
                }
                const uint32_t cp = static_cast<uint32_t>(ch->c < 0 ? replacement_char : ch->c);
                if (is_skipped(cp)) continue;
                const text_char tc = make_char(*ch, cp, bounds);
                if (!open) {
                    doc->words.push_back(text_word{page, {}, tc.x0, tc.y0, tc.x1, tc.y1});
                    open = true;
                }
                text_word& word = doc->words.back();
                word.chars.push_back(tc);
                word.x0 = tc.x0 < word.x0 ? tc.x0 : word.x0;
                word.y0 = tc.y0 < word.y0 ? tc.y0 : word.y0;
                word.x1 = tc.x1 > word.x1 ? tc.x1 : word.x1;
                word.y1 = tc.y1 > word.y1 ? tc.y1 : word.y1;
            }
        }
    }
}

// Runs the whole extraction inside one fz_try; on failure writes the
// message and returns -1, leaving whatever was collected to the caller to
// discard. The record lives in the caller's frame, not in this one, so the
// longjmp of an error cannot leave it in an indeterminate state.
int extract_into(fz_context* ctx, const char* path, document_text* doc) {
    fz_document* volatile document = nullptr;
    fz_page* volatile page = nullptr;
    fz_stext_page* volatile stext = nullptr;
    fz_device* volatile device = nullptr;
    volatile int result = 0;
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        document = fz_open_document(ctx, path);
        const int page_count = fz_count_pages(ctx, document);
        // A damaged page tree can claim any count, negative included; the
        // count itself is not checked against the pages that really exist.
        if (page_count < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "invalid number of pages: %d", page_count);
        doc->page_count = page_count;
        // The heights grow with the pages that really load: sizing them up
        // front from a claimed count of two billion would take gigabytes
        // before the first missing page ends the extraction anyway.
        for (int i = 0; i < page_count; ++i) {
            page = fz_load_page(ctx, document, i);
            const fz_rect bounds = fz_bound_page(ctx, page);
            // The height is taken in the single precision of the bounds.
            doc->page_heights.push_back(static_cast<float>(bounds.y1 - bounds.y0));
            stext = fz_new_stext_page(ctx, bounds);
            device = fz_new_stext_device(ctx, stext, nullptr);
            fz_run_page(ctx, page, device, fz_identity, nullptr);
            fz_close_device(ctx, device);
            fz_drop_device(ctx, device);
            device = nullptr;
            collect_page_words(stext, bounds, i, doc);
            fz_drop_stext_page(ctx, stext);
            stext = nullptr;
            fz_drop_page(ctx, page);
            page = nullptr;
        }
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, stext);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, document);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "ERROR %s: %s\n", path, fz_caught_message(ctx));
        result = -1;
    }
    return result;
}

}  // namespace

int extract_document_words(const char* path, document_text* out) {
    fz_context* ctx = new_silent_context();
    if (!ctx) {
        std::fputs("ERROR cannot create MuPDF context\n", stderr);
        return -1;
    }
    document_text collected;
    const int result = extract_into(ctx, path, &collected);
    fz_drop_context(ctx);
    if (result != 0) return -1;
    *out = std::move(collected);
    return 0;
}
