// Server mode. A viewer starts the process with "--server", writes one
// command per line on stdin and reads the replies on stdout:
//
//   DIFF + two path lines  ->  progress lines, result stream, READY or DIFF_ERROR
//   RENDER side page w h   ->  a PAGE line and w*h*4 bytes of BGRA, or nothing
//   QUIT / end of input    ->  the end, exit code 0
//
// After a READY the server holds both documents open in its one MuPDF
// context, so renders need not reopen them. Anything it cannot serve (an
// unknown line, a malformed or out-of-range render, a failed render) leaves
// stdout untouched: the viewer only ever reads replies it asked for.
// Writes are not checked; a viewer that goes away shows up as the end of
// input.
#include "backend/server.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "backend/page_renderer.h"
#include "backend/result_stream.h"
#include "compare/compare_documents.h"
#include "text/mupdf_context.h"
#include "text/text_services.h"

namespace {

constexpr int line_buffer_bytes = 8192;      // one read takes at most 8191 bytes
constexpr size_t reply_buffer_bytes = 128;   // PAGE and PROGRESS lines
constexpr uint64_t max_path_utf16_units = 8190;  // the viewer's path limit, NUL excluded
constexpr uint64_t bgra_bytes = 4;

// Reads one line of at most line_buffer_bytes - 1 bytes into buffer and
// strips every trailing CR and LF, in any mix. A longer line comes back in
// pieces, one per call. Returns false at the end of input.
bool read_line(char (&buffer)[line_buffer_bytes]) {
    if (!std::fgets(buffer, line_buffer_bytes, stdin)) return false;
    size_t length = std::strlen(buffer);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
        buffer[--length] = '\0';
    return true;
}

void write_reply(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The documents of the last comparison that ended in READY. The page counts
// come from that comparison's result, not from the open documents.
struct open_documents {
    fz_document* old_doc = nullptr;
    fz_document* new_doc = nullptr;
    int32_t old_page_count = 0;
    int32_t new_page_count = 0;
};

void close_documents(fz_context* ctx, open_documents& docs) {
    fz_drop_document(ctx, docs.new_doc);
    fz_drop_document(ctx, docs.old_doc);
    docs = open_documents{};
}

// Opens OLD, then NEW, for rendering. Both or neither: when NEW fails, OLD
// is dropped again. On failure writes "ERROR <message>" and returns false.
bool open_for_rendering(fz_context* ctx, const char* old_path, const char* new_path,
                        fz_document** old_out, fz_document** new_out) {
    fz_document* volatile old_doc = nullptr;
    fz_document* volatile new_doc = nullptr;
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        old_doc = fz_open_document(ctx, old_path);
        fz_try(ctx) {
            new_doc = fz_open_document(ctx, new_path);
        }
        fz_catch(ctx) {
            fz_drop_document(ctx, old_doc);
            old_doc = nullptr;
            fz_rethrow(ctx);
        }
    }
    fz_catch(ctx) {
        report_caught(ctx);
        return false;
    }
    *old_out = old_doc;
    *new_out = new_doc;
    return true;
}

// Returns false when the input ends before both path lines were read.
bool run_diff(fz_context* ctx, open_documents& docs) {
    close_documents(ctx, docs);
    char old_path[line_buffer_bytes];
    char new_path[line_buffer_bytes];
    if (!read_line(old_path) || !read_line(new_path)) return false;

    const char* missing = !file_exists(old_path)   ? old_path
                          : !file_exists(new_path) ? new_path
                                                   : nullptr;
    if (missing) {
        std::fprintf(stderr, "ERROR file not found: %s\n", missing);
        write_reply("DIFF_ERROR");
        return true;
    }

    write_progress("model", 0, 1);
    std::unique_ptr<compare_result> result = compare_documents(old_path, new_path);
    if (!result) {
        write_reply("DIFF_ERROR");
        return true;
    }
    write_result_stream(*result);
    const auto old_page_count = static_cast<int32_t>(result->old_pages.size());
    const auto new_page_count = static_cast<int32_t>(result->new_pages.size());
    free_compare_result(std::move(result));
    write_progress("model", 1, 1);

    fz_document* old_doc = nullptr;
    fz_document* new_doc = nullptr;
    if (!open_for_rendering(ctx, old_path, new_path, &old_doc, &new_doc)) {
        write_reply("DIFF_ERROR");
        return true;
    }
    docs = open_documents{old_doc, new_doc, old_page_count, new_page_count};
    write_reply("READY");
    return true;
}

// Serves a render request, or drops it silently when it is malformed, out
// of range or comes while no documents are open.
void run_render(fz_context* ctx, const open_documents& docs, const char* line) {
    render_request req;
    if (!parse_render_line(line, &req)) return;
    if (req.side != 0 && req.side != 1) return;
    if (req.width < 1 || req.width > max_render_side) return;
    if (req.height < 1 || req.height > max_render_side) return;
    if (!docs.old_doc || !docs.new_doc) return;
    const int32_t page_count = req.side == 0 ? docs.old_page_count : docs.new_page_count;
    if (req.page < 0 || req.page >= page_count) return;

    unsigned char* raw = nullptr;
    const int status = render_page_bgra(ctx, req.side == 0 ? docs.old_doc : docs.new_doc,
                                        req.page, req.width, req.height, &raw);
    pixel_buffer pixels(raw);
    if (status != 0 || !pixels) {
        std::fprintf(stderr, "ERROR render %d/%d failed: render failed\n", req.side, req.page);
        return;
    }
    const uint64_t size =
        static_cast<uint64_t>(req.width) * static_cast<uint64_t>(req.height) * bgra_bytes;
    char header[reply_buffer_bytes];
    std::snprintf(header, sizeof header, "PAGE %d %d %d %d %llu", req.side, req.page, req.width,
                  req.height, static_cast<unsigned long long>(size));
    write_reply(header);
    std::fwrite(pixels.get(), 1, size, stdout);
    std::fflush(stdout);
}

// One signed decimal as %d reads it: white space, optional sign, digits.
// Saturates outside the int range.
bool parse_int(const char*& p, int* value) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long magnitude = 0;
    constexpr long long saturated = static_cast<long long>(INT_MAX) + 1;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (magnitude < saturated) magnitude = magnitude * 10 + (*p - '0');
    }
    if (negative) {
        *value = magnitude >= saturated ? INT_MIN : static_cast<int>(-magnitude);
    } else {
        *value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    }
    return true;
}

}  // namespace

bool parse_render_line(const char* line, render_request* request) {
    static constexpr char word[] = "RENDER";
    if (std::strncmp(line, word, sizeof word - 1) != 0) return false;
    const char* p = line + sizeof word - 1;
    render_request r;
    if (!parse_int(p, &r.side) || !parse_int(p, &r.page) || !parse_int(p, &r.width) ||
        !parse_int(p, &r.height))
        return false;
    *request = r;
    return true;
}

void write_progress(const char* name, int32_t done, int32_t total) {
    char line[reply_buffer_bytes];
    std::snprintf(line, sizeof line, "PROGRESS %s %d %d", name, static_cast<int>(done),
                  static_cast<int>(total));
    write_reply(line);
}

int file_exists(const char* path) {
    // Count the UTF-16 units the path converts to, each ill-formed byte
    // becoming one U+FFFD, so that the length limit matches the viewer's.
    uint64_t units = 0;
    const char* p = path;
    for (uint32_t cp = utf8_next(&p); cp != 0; cp = utf8_next(&p)) {
        units += cp > 0xFFFF ? 2 : 1;
        if (units > max_path_utf16_units) return 0;
    }
    // Only a regular file (a link to one counts) can be a document: opening
    // a FIFO waits for a writer and a device such as /dev/zero never ends,
    // so either would hang the comparison with the viewer waiting.
    struct stat info;
    if (stat(path, &info) != 0) return 0;
    return S_ISREG(info.st_mode) ? 1 : 0;
}

int run_server() {
    context_ptr context(new_silent_context());
    if (!context) {
        std::fputs("ERROR cannot create MuPDF context\n", stderr);
        return 2;
    }
    fz_context* ctx = context.get();
    open_documents docs;
    write_reply("IDLE");

    char line[line_buffer_bytes];
    while (read_line(line)) {
        if (line[0] == '\0') continue;
        if (std::strcmp(line, "QUIT") == 0) break;
        if (std::strcmp(line, "DIFF") == 0) {
            if (!run_diff(ctx, docs)) break;
            continue;
        }
        run_render(ctx, docs, line);
    }
    close_documents(ctx, docs);
    return 0;
}
