// Test documents built through MuPDF's own PDF writer, so that every test
// shows exactly the case it checks: pages of given sizes, text at exact
// positions and sizes, filled areas.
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

// A fresh path inside a per-process temporary folder; the file is not
// created. name becomes the base name.
std::string fixture_path(std::string_view name);
