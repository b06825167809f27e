// One page of an open document drawn to raw BGRA pixels of an exact size.
#pragma once

#include <cstdlib>
#include <memory>

#include <mupdf/fitz.h>

// Largest accepted width or height of a render, in pixels.
constexpr int max_render_side = 8192;

// Draws page page_index of doc, its bounds stretched over width x height
// pixels (aspect not kept), into a new buffer of width * height * 4 bytes:
// rows top to bottom, each pixel blue, green, red, 255. Returns 0 with
// *pixels_out set to that buffer (caller owns it, releases it with free()),
// or -1 with *pixels_out null. Uses ctx and doc (both borrowed) and writes
// nothing to any stream; MuPDF errors never escape.
int render_page_bgra(fz_context* ctx, fz_document* doc, int page_index, int width, int height,
                     unsigned char** pixels_out);

struct pixel_buffer_deleter {
    void operator()(unsigned char* pixels) const { std::free(pixels); }
};
using pixel_buffer = std::unique_ptr<unsigned char[], pixel_buffer_deleter>;
