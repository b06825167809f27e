// Writing the marked copy to OUT so that OUT is never lost, truncated or
// shown to anyone who could not read it before.
#pragma once

#include <mupdf/pdf.h>

// Saves doc in full to out_path. The copy is written to a fresh file beside
// OUT (beside the file OUT leads to, for a symbolic link), with OUT's
// permission bits from the start, and renamed over it only once complete.
// Returns false after writing one "ERROR ..." line; OUT is then untouched.
// Never throws; MuPDF errors are caught inside.
bool save_marked_copy(fz_context* ctx, pdf_document* doc, const char* out_path);

// True for the output names MuPDF itself turns into a sink that keeps
// nothing ("/dev/null", "nul:" in any case); these are saved by MuPDF as
// named, never replaced by a renamed file.
bool is_mupdf_sink(const char* path);
