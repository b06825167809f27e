// The text form of a comparison result that the server sends the viewer.
#pragma once

#include <cstdio>

#include "compare/compare_documents.h"

// Writes the whole result stream, from "OLVARIX 1" to "end", to out (the
// process's output stream unless a test passes another), flushing after
// every line. Only reads result; never fails, never writes to stderr.
void write_result_stream(const compare_result& result, FILE* out = stdout);
