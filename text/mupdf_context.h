// MuPDF contexts as every stage creates them, and small owners for MuPDF
// objects so that C++ code above the fz_try frames never leaks.
#pragma once

#include <memory>

#include <mupdf/fitz.h>

// A fresh context: default allocator, no locking, a 32 MiB store and
// warnings silenced (the error callback stays MuPDF's). Null on failure.
// Caller owns it and drops it with fz_drop_context.
fz_context* new_silent_context();

// Writes "ERROR " and the message of the MuPDF error just caught, as one
// line on stderr. Call only inside fz_catch.
void report_caught(fz_context* ctx);

struct context_deleter {
    void operator()(fz_context* ctx) const { fz_drop_context(ctx); }
};
using context_ptr = std::unique_ptr<fz_context, context_deleter>;
