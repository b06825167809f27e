// Page sizes of a document.
#pragma once

#include <optional>
#include <vector>

struct page_geometry {
    double x0, y0;        // always 0
    double width, height; // rounded to thousandths
};

// The entry of a page with these bounds: the size subtracted in single
// precision, then rounded to thousandths; the corner moved to 0, 0.
page_geometry make_page_geometry(float x0, float y0, float x1, float y1);

// One entry per page, or nothing after writing one "ERROR ..." line.
std::optional<std::vector<page_geometry>> read_page_geometry(const char* path);
