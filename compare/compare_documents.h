// One complete comparison of two documents named by path.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compare/change_regions.h"
#include "compare/page_geometry.h"

struct compare_result {
    char old_name[260];  // base name of the OLD path, NUL-padded
    char new_name[260];
    std::vector<page_geometry> old_pages;
    std::vector<page_geometry> new_pages;
    std::vector<change_region> regions;  // id order
    int32_t old_unit_count;
    int32_t new_unit_count;
    int32_t box_total;  // all old and new boxes of all regions
};

// The result, or null after exactly one "ERROR ..." line on stderr.
std::unique_ptr<compare_result> compare_documents(const char* old_path, const char* new_path);

// True when pages, a document's page sizes, has one entry for each of the
// text_pages pages its text was extracted from; otherwise writes one
// "ERROR <path>: ..." line and returns false.
bool page_sizes_match_text(const char* path, int32_t text_pages, const std::vector<page_geometry>& pages);

// Releases a result and everything it owns; null is ignored.
void free_compare_result(std::unique_ptr<compare_result> result);
