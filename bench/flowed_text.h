// Flows paragraphs of plain text onto fixture pages: left-aligned lines, a
// page number at the foot of every page. Widths are estimated, not measured,
// so lines end well inside the right margin.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/pdf_fixture.h"

class flowed_text {
public:
    explicit flowed_text(pdf_fixture& doc) : doc_(doc) { new_page(); }

    // Adds a paragraph, breaking lines between words; a blank line follows.
    void paragraph(std::string_view text) {
        std::string line;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find(' ', at);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view word = text.substr(at, end - at);
            at = end + 1;
            if (word.empty()) continue;
            if (!line.empty() && estimated_width(line.size() + 1 + word.size()) > line_width) {
                emit_line(line);
                line.clear();
            }
            if (!line.empty()) line += ' ';
            line += word;
        }
        if (!line.empty()) emit_line(line);
        baseline_ += leading;
    }

    // Adds a heading line in a larger size.
    void heading(std::string_view text) {
        if (baseline_ + 2 * leading > page_height - margin) new_page();
        doc_.text(margin, baseline_ + 4, text, heading_size);
        baseline_ += 2 * leading;
    }

    void page_break() { new_page(); }

private:
    static constexpr double page_width = 612, page_height = 792;  // US Letter, points
    static constexpr double margin = 72;                          // points on every side
    static constexpr double font_size = 11, heading_size = 14;    // points
    static constexpr double leading = 14;                          // points between baselines
    static constexpr double average_advance = 0.55;                // of the font size per byte
    static constexpr double line_width = page_width - 2 * margin - 36;  // slack for wide glyphs

    static double estimated_width(std::size_t bytes) { return bytes * average_advance * font_size; }

    void emit_line(const std::string& line) {
        if (baseline_ > page_height - margin) new_page();
        doc_.text(margin, baseline_, line, font_size);
        baseline_ += leading;
    }

    void new_page() {
        doc_.page(page_width, page_height);
        ++page_number_;
        doc_.text(page_width / 2 - 6, page_height - margin / 2, std::to_string(page_number_), 9);
        baseline_ = margin + font_size;
    }

    pdf_fixture& doc_;
    double baseline_ = 0;
    int page_number_ = 0;
};
