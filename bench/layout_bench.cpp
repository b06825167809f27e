// Time and memory of the layout stage on a long, dense document: the
// vocabulary of two documents and the reading-order tokens of each.
//
// Usage: layout_bench [pages] [folder]. Writes OLD and NEW (NEW differs in
// one line per page) into the folder unless they are there already, extracts
// both, then times build_vocabulary and the two token builds. The peak
// resident size is reset after extraction, so the reported peak belongs to
// the layout stage alone (on top of the extracted words).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pdf_fixture.h"
#include "text/document_text.h"
#include "text/reading_order.h"
#include "text/text_services.h"
#include "text/vocabulary.h"

namespace {

constexpr int lines_per_page = 64;
constexpr double font_size = 9;
constexpr double line_pitch = 11;
constexpr double top_margin = 60;
constexpr double line_width = 480;  // points of text per line

// A few thousand made-up words drawn with a skewed frequency, so that the
// vocabulary has both frequent and rare words as real text does.
std::string word_for(uint64_t r)
{
    static const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "der", "lan",
                                      "mor", "sen", "tal", "ber", "gon", "rix"};
    const uint64_t rank = (r % 64) * (r % 64) * (r % 97) / 40 + r % 7;  // small ranks are common
    std::string w;
    uint64_t v = rank + 1;
    while (v > 0) {
        w += syllables[v % 16];
        v /= 16;
    }
    return w;
}

uint64_t next_random(uint64_t& state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

void write_document(const std::string& path, int pages, bool changed)
{
    pdf_fixture doc;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int p = 0; p < pages; ++p) {
        doc.page(612, 792);
        doc.text(72, top_margin - 20, "Heading", 14, 4);  // letter-spaced
        for (int l = 0; l < lines_per_page; ++l) {
            std::string line;
            while (static_cast<double>(line.size()) * fixture_advance * font_size < line_width) {
                if (!line.empty())
                    line += ' ';
                line += word_for(next_random(state));
            }
            if (changed && l == p % lines_per_page)
                line = "this line was rewritten in the new version " + std::to_string(p);
            doc.text(72, top_margin + line_pitch * (l + 1), line, font_size);
        }
        doc.text(300, 770, std::to_string(p + 1), font_size);  // page number
    }
    doc.save(path);
}

long peak_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

long current_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    install_out_of_memory_handler();
    const int pages = argc > 1 ? std::atoi(argv[1]) : 500;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const std::string old_path = (folder / ("layout_bench_old_" + std::to_string(pages) + ".pdf")).string();
    const std::string new_path = (folder / ("layout_bench_new_" + std::to_string(pages) + ".pdf")).string();

    auto start = std::chrono::steady_clock::now();
    if (!std::filesystem::exists(old_path))
        write_document(old_path, pages, false);
    if (!std::filesystem::exists(new_path))
        write_document(new_path, pages, true);
    std::printf("documents: %d pages each, %.2f s to write (0 when reused)\n", pages, seconds_since(start));

    document_text old_doc, new_doc;
    start = std::chrono::steady_clock::now();
    if (extract_document_words(old_path.c_str(), &old_doc) != 0 || extract_document_words(new_path.c_str(), &new_doc) != 0)
        return 2;
    std::printf("extraction: %zu + %zu words, %.2f s\n", old_doc.words.size(), new_doc.words.size(),
                seconds_since(start));

    // Start a fresh peak so that it measures the layout stage alone.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long base = current_kib();

    start = std::chrono::steady_clock::now();
    const std::vector<vocabulary_entry> vocabulary = build_vocabulary(old_doc, new_doc);
    const double vocabulary_s = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const std::vector<text_token> old_tokens = build_reading_order_tokens(old_doc, vocabulary);
    const double old_s = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const std::vector<text_token> new_tokens = build_reading_order_tokens(new_doc, vocabulary);
    const double new_s = seconds_since(start);

    std::printf("build_vocabulary: %zu entries, %.3f s\n", vocabulary.size(), vocabulary_s);
    std::printf("tokens OLD: %zu, %.3f s\n", old_tokens.size(), old_s);
    std::printf("tokens NEW: %zu, %.3f s\n", new_tokens.size(), new_s);
    std::printf("layout total: %.3f s\n", vocabulary_s + old_s + new_s);
    std::printf("resident before layout: %ld KiB; peak during layout: %ld KiB (+%ld KiB)\n", base, peak_kib(),
                peak_kib() - base);
    return 0;
}
