// A PDF written byte by byte, for damage that MuPDF's writer would never
// produce.
#pragma once

#include <string>

// A PDF of two pages with one word each, whose page tree claims page_count
// pages; objects are numbered from 1 and the cross-reference table is exact,
// so MuPDF reads the file as written.
std::string two_page_pdf(long long page_count);
