// Server mode: the line protocol on stdin/stdout.
#pragma once

#include <cstdint>

// Serves commands until "QUIT" or end of input. Returns the exit code: 0 at
// the end, 2 when no MuPDF context can be had.
int run_server();

// Writes "PROGRESS <name> <done> <total>" and a line feed to stdout and
// flushes it.
void write_progress(const char* name, int32_t done, int32_t total);

// 1 when the UTF-8 path names an existing file that is not a directory,
// else 0. Only regular files count: a FIFO or a device is no document. Paths longer than the viewer's platform limit (8190 UTF-16 units)
// give 0 without a look at the file system.
int file_exists(const char* path);

// The four numbers of a render command as the protocol reads them.
struct render_request {
    int side;  // 0 OLD, 1 NEW
    int page;  // from 0
    int width;
    int height;
};

// Reads "RENDER" followed by four decimal integers, each after optional
// white space and with an optional sign; anything after the fourth is
// ignored. Returns false unless all four were read. A number outside the
// int range is read as INT_MIN or INT_MAX, which no check lets through.
bool parse_render_line(const char* line, render_request* request);
