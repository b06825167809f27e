// Test documents built through MuPDF's own PDF writer, so that every test
// shows exactly the case it checks: pages of given sizes, text at exact
// positions and sizes, filled areas.
//
// Where extraction puts the characters. All text is set in a fixed-pitch
// font, every glyph fixture_advance * size wide. Counting every code point
// of a run (blanks included) from 0, glyph i of text(x, baseline_y, utf8,
// size, char_spacing) comes back from MuPDF's structured text with the box
//   x0 = x + i * (fixture_advance * size + char_spacing)
//   x1 = x0 + fixture_advance * size
//   y0 = baseline_y - fixture_ascent * size
//   y1 = baseline_y + fixture_descent * size
// (fixture_glyph_box computes it) in media-box coordinates; on a cropped
// page subtract the crop box's x0 and y0. MuPDF works in single precision,
// so compare boxes with a tolerance of about 1e-3 (long runs accumulate
// rounding in the pen position unless 0.6 * size is exact in binary, as
// for size 10).
//
// What MuPDF 1.21 does to the text on its way back:
// - A ligature (U+FB00..U+FB06) is one glyph i, expanded into its letters:
//   the first gets the glyph's box, every further letter a zero-width box
//   at x0 + fixture_advance * size.
// - Horizontal white space (U+0009, U+00A0, U+1680, U+2000..U+200A, U+202F,
//   U+205F, U+3000) comes back as U+0020; every other code point, controls,
//   private use, surrogate code points and U+FFFD included, comes back as
//   itself (U+0000 as U+FFFD).
// - A gap of 0.15 * size or more between two glyphs of a run (char_spacing
//   that large) gets a U+0020 inserted, which splits the word; stay below it
//   to letter-space a word without splitting it.
// - Separate runs on one baseline may join one line (with a blank for a
//   gap) or start a new one; each baseline starts a new block.
// - A run of size 0 comes back with size 0 and zero-size boxes, each
//   glyph on a line of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class pdf_fixture {
public:
    // Starts a new page of the given size in points; later calls draw on it.
    pdf_fixture& page(double width = 612, double height = 792);

    // Sets the current page's crop box, in top-down page coordinates of its
    // media box (x0, y0 is the top-left corner). Text and areas are still
    // placed relative to the media box.
    pdf_fixture& crop(double x0, double y0, double x1, double y1);

    // Draws a run of text whose first glyph's origin (baseline, left edge)
    // is at x, baseline_y (points, y growing downwards from the media box's
    // top). Any code points may be given as UTF-8, controls and private use
    // included: extraction reads back exactly these code points. Blanks
    // (U+0020) separate words as usual. char_spacing adds that many points
    // after every glyph (letter-spaced text).
    pdf_fixture& text(double x, double baseline_y, std::string_view utf8, double size = 10,
                      double char_spacing = 0);

    // Fills a rectangle (top-down coordinates) with an RGB colour, 0..1.
    pdf_fixture& fill(double x0, double y0, double x1, double y1, double r, double g, double b);

    // Writes the document. Throws std::runtime_error on failure.
    void save(const std::string& path) const;

private:
    struct run {
        double x, baseline_y, size, char_spacing;
        std::string utf8;
    };
    struct area {
        double x0, y0, x1, y1, r, g, b;
    };
    struct page_spec {
        double width, height;
        bool has_crop = false;
        double crop_x0 = 0, crop_y0 = 0, crop_x1 = 0, crop_y1 = 0;
        std::vector<run> runs;
        std::vector<area> areas;
    };
    std::vector<page_spec> pages_;
};

constexpr double fixture_advance = 0.6;   // glyph width per point of font size
constexpr double fixture_ascent = 0.932;  // box top above the baseline, per point of size
constexpr double fixture_descent = 0.317; // box bottom below the baseline, per point of size

struct fixture_box {
    double x0, y0, x1, y1;
};

// The box extraction gives glyph index (from 0) of a run drawn with
// text(x, baseline_y, ..., size, char_spacing), in media-box coordinates.
fixture_box fixture_glyph_box(double x, double baseline_y, double size, int index,
                              double char_spacing = 0);

// A fresh path inside a per-process temporary folder; the file is not
// created. name becomes the base name.
std::string fixture_path(std::string_view name);
