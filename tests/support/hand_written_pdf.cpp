/*
 * Builds a small PDF in memory: a catalog, a page tree, a font, one content stream and two
 * identical pages that share the stream, followed by a cross-reference table of byte offsets and a
 * trailer. /Count takes page_count exactly as given, while /Kids always lists objects 5 and 6.
 */
#include "tests/support/hand_written_pdf.h"

#include <cstdio>
#include <iterator>
#include <vector>

std::string two_page_pdf(long long page_count) {
    const std::string content = "BT /F1 12 Tf 72 700 Td (word) Tj ET";
    const std::string page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count " + std::to_string(page_count) + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        page,
        page,
    };
    std::string pdf = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < std::size(objects); ++i) {
        // Each offset is taken before its object is appended, and object i + 1 sits at offsets[i].
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Seven entries: the free entry 0 plus one for each of the six objects.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char entry[32];
        // Each entry is a 10-digit offset, generation 00000 and n, ending in a blank and a
        // newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}
