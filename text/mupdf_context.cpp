/*
 * Builds MuPDF contexts with a 32 MiB store and silenced warnings, and reports caught MuPDF errors
 * on stderr.
 */
#include "text/mupdf_context.h"

#include <cstdio>

namespace {

constexpr size_t store_limit_bytes = 33554432;  // 32 MiB resource store

void ignore_warning(void*, const char*) {}

}  // namespace

void report_caught(fz_context* ctx) { std::fprintf(stderr, "ERROR %s\n", fz_caught_message(ctx)); }

fz_context* new_silent_context() {
    fz_context* ctx = fz_new_context(nullptr, nullptr, store_limit_bytes);
    // A null context from a failed creation is passed straight back for the caller to check.
    if (ctx) fz_set_warning_callback(ctx, ignore_warning, nullptr);
    return ctx;
}
