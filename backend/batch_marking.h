// Batch mode: a highlighted copy of NEW and the summary lines.
#pragma once

// Compares, writes the marked copy to out_path, prints the summary.
// Returns the exit code: 0 on success, 2 on any failure.
int run_batch(const char* old_path, const char* new_path, const char* out_path);

