// Times batch mode on one dense page: OLD and NEW share every third word,
// the two words between are rewritten, so each pair of rewritten words is a
// region of its own (too small to be coalesced with its neighbours) and
// gets its own highlight on that one page.
// Usage: marking_bench [N...]   (rewritten words per case; default 1000
// 2000 4000 8000). Prints, per case and fastest of three runs, the
// comparison alone (in this process), the whole batch run of the real
// program beside this one, the highlights it made and the time per
// highlight, then how the 4,000 case compares with the 1,000 one: marking
// that grows linearly stays near 4 times.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compare/compare_documents.h"
#include "tests/support/backend_process.h"
#include "tests/support/pdf_fixture.h"

namespace {

constexpr int rewritten_per_region = 2;  // the smallest region that is reported
constexpr int words_per_line = 48;
constexpr double font_size = 5;      // points
constexpr double line_step = 7;      // points between baselines
constexpr double margin = 36;        // points on every side
constexpr int default_cases[] = {1000, 2000, 4000, 8000};
constexpr int linear_small = 1000, linear_large = 4000;  // the pair whose ratio is printed
constexpr int runs_per_case = 3;  // the fastest run counts

// A word of its own for every index: letters only, so that each word is one
// comparison unit.
std::string word(const char* prefix, int index) {
    static const char* syllables[] = {"ka", "lo", "mi", "ren", "tas", "vo", "pe", "dun",
                                      "sil", "ar", "bo", "che", "ni", "gru", "fa", "tem"};
    std::string w = prefix;
    do {
        w += syllables[index % 16];
        index /= 16;
    } while (index > 0);
    return w;
}

// Writes OLD and NEW: one page holding rewritten words in pairs, each
// pair followed by one shared word.
void make_pair(int rewritten, const std::string& old_path, const std::string& new_path) {
    std::vector<std::string> old_words, new_words;
    for (int i = 0; i < rewritten; ++i) {
        old_words.push_back(word("old", i));
        new_words.push_back(word("new", i));
        if (i % rewritten_per_region == rewritten_per_region - 1) {
            old_words.push_back(word("same", i));
            new_words.push_back(old_words.back());
        }
    }
    // One run of text per line, the words blank-separated; the page is made
    // as large as the longest line and the number of lines need.
    std::vector<std::string> old_lines, new_lines;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < old_words.size(); ++i) {
        if (i % words_per_line == 0) {
            old_lines.emplace_back();
            new_lines.emplace_back();
        } else {
            old_lines.back() += ' ';
            new_lines.back() += ' ';
        }
        old_lines.back() += old_words[i];
        new_lines.back() += new_words[i];
        longest = std::max({longest, old_lines.back().size(), new_lines.back().size()});
    }
    const double width = 2 * margin + static_cast<double>(longest) * fixture_advance * font_size;
    const double height = 2 * margin + static_cast<double>(old_lines.size()) * line_step;
    pdf_fixture old_doc, new_doc;
    old_doc.page(width, height);
    new_doc.page(width, height);
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
        const double y = margin + font_size + static_cast<double>(i) * line_step;
        old_doc.text(margin, y, old_lines[i], font_size);
        new_doc.text(margin, y, new_lines[i], font_size);
    }
    old_doc.save(old_path);
    new_doc.save(new_path);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One batch run of program, timed from its start to its exit; the number of
// highlights it reports, or -1 after a failure.
int timed_batch(const std::string& program, const std::string& old_path, const std::string& new_path,
                const std::string& out_path, double* seconds) {
    const auto start = std::chrono::steady_clock::now();
    backend_process batch(program, {old_path, new_path, out_path});
    batch.timeout = std::chrono::minutes(30);
    const int code = batch.finish();
    *seconds = seconds_since(start);
    if (code != 0) {
        std::fprintf(stderr, "batch run failed (%d): %s", code, batch.error_text().c_str());
        return -1;
    }
    // The summary's first line: "MARKED <highlights> <out>".
    return std::atoi(batch.rest().c_str() + std::string("MARKED ").size());
}

// The program beside this one.
std::string backend_program() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    const std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + "olvarix-backend";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> cases(std::begin(default_cases), std::end(default_cases));
    if (argc > 1) {
        cases.clear();
        for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
    }
    const std::string program = backend_program();
    std::map<int, double> batch_seconds;
    for (const int rewritten : cases) {
        const std::string tag = std::to_string(rewritten);
        const std::string old_path = fixture_path("dense-" + tag + "-old.pdf");
        const std::string new_path = fixture_path("dense-" + tag + "-new.pdf");
        const std::string out_path = fixture_path("dense-" + tag + "-out.pdf");
        make_pair(rewritten, old_path, new_path);

        double compare = 0, whole = 0;
        std::size_t regions = 0;
        int highlights = 0;
        for (int run = 0; run < runs_per_case; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::unique_ptr<compare_result> result = compare_documents(old_path.c_str(), new_path.c_str());
            const double compared = seconds_since(start);
            if (!result) return 2;
            regions = result->regions.size();
            free_compare_result(std::move(result));
            double batched = 0;
            highlights = timed_batch(program, old_path, new_path, out_path, &batched);
            if (highlights < 0) return 2;
            compare = run == 0 ? compared : std::min(compare, compared);
            whole = run == 0 ? batched : std::min(whole, batched);
        }
        batch_seconds[rewritten] = whole;
        std::printf("%5d rewritten words: %zu regions, compare %.3f s, batch %.3f s, "
                    "%d highlights on one page, %.1f us per highlight beyond the comparison\n",
                    rewritten, regions, compare, whole, highlights,
                    highlights ? (whole - compare) * 1e6 / highlights : 0.0);
    }
    if (batch_seconds.count(linear_small) && batch_seconds.count(linear_large))
        std::printf("batch %d / batch %d: %.2f\n", linear_large, linear_small,
                    batch_seconds[linear_large] / batch_seconds[linear_small]);
    return 0;
}
