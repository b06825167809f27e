// The positioned words of one document, as page text extraction delivers them.
#pragma once

#include <cstdint>
#include <vector>

// One character of a word. Coordinates are points relative to the top-left
// corner of the page bounds, y growing downwards.
struct text_char {
    char utf8[8];  // UTF-8 of the code point, NUL-padded; never empty
    double x0, y0, x1, y1;
    double size;   // font size, always > 0
};

// Characters between two word-ending white-space characters on one line.
struct text_word {
    int32_t page;
    std::vector<text_char> chars;  // stored (extraction) order; never empty
    double x0, y0, x1, y1;         // union of the character boxes
};

struct document_text {
    std::vector<text_word> words;       // pages ascending, extraction order
    std::vector<double> page_heights;   // one per page
    int32_t page_count = 0;
};

// Opens the document at path (UTF-8, any format MuPDF reads) and fills *out
// with its words and page heights. Returns 0 on success; on failure writes
// one "ERROR ..." line to stderr, leaves *out untouched and returns -1.
int extract_document_words(const char* path, document_text* out);
