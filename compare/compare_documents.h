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

// Releases a result and everything it owns; null is ignored.
void free_compare_result(std::unique_ptr<compare_result> result);
