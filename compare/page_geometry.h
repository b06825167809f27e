// Page sizes of a document.
#pragma once

#include <optional>
#include <vector>

struct page_geometry {
    double x0, y0;        // always 0
    double width, height; // rounded to thousandths
};

// One entry per page, or nothing after writing one "ERROR ..." line.
std::optional<std::vector<page_geometry>> read_page_geometry(const char* path);
