// Times the server as a viewer sees it: one DIFF of a long document pair,
// renders of a dense page at a typical screen size, and the memory peak of
// the largest render. Run: build/server_bench [folder]; with a folder the
// long pair is written there and kept, so that other renderers can be timed
// on the same page.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <algorithm>

#include "backend/page_renderer.h"
#include "tests/support/backend_process.h"
#include "tests/support/pdf_fixture.h"
#include "text/mupdf_context.h"

namespace {

constexpr int pages_in_long_pair = 500;
constexpr int lines_per_page = 48;
constexpr int words_per_line = 11;
constexpr int render_repeats = 10;
constexpr int screen_width = 1224;  // a letter page at 144 dpi
constexpr int screen_height = 1584;

std::string word(std::mt19937& rng) {
    static const char* syllables[] = {"ka", "lo", "mi", "ren", "tas", "vo", "pe", "dun",
                                      "sil", "ar", "bo", "che", "ni", "gru", "fa", "tem"};
    std::uniform_int_distribution<int> count(1, 4), pick(0, 15);
    std::string w;
    for (int i = count(rng); i > 0; --i) w += syllables[pick(rng)];
    return w;
}

// OLD and NEW of pages_in_long_pair pages; every seventh page of NEW has a
// changed, an added and a removed passage.
void make_long_pair(const std::string& old_path, const std::string& new_path) {
    std::mt19937 rng(7);
    pdf_fixture old_doc, new_doc;
    for (int p = 0; p < pages_in_long_pair; ++p) {
        old_doc.page();
        new_doc.page();
        for (int l = 0; l < lines_per_page; ++l) {
            std::string line;
            for (int w = 0; w < words_per_line; ++w) line += (w ? " " : "") + word(rng);
            const double y = 60 + l * 14.5;
            old_doc.text(54, y, line, 9);
            std::string changed = line;
            if (p % 7 == 3 && l == 10) changed = "entirely different words stand here now " + line;
            if (p % 7 == 3 && l == 20) changed = line.substr(0, line.size() / 3);
            if (p % 7 == 5 && l == 30) changed += " plus an appended clause";
            new_doc.text(54, y, changed, 9);
        }
    }
    old_doc.save(old_path);
    new_doc.save(new_path);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peak_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Sends a DIFF and reads up to its verdict line; returns the verdict.
std::string run_diff(backend_process& server, const std::string& a, const std::string& b) {
    server.write("DIFF\n" + a + "\n" + b + "\n");
    for (;;) {
        std::string line = server.read_line();
        if (line.empty() || line == "READY\n" || line == "DIFF_ERROR\n") return line;
    }
}

// Times render_page_bgra alone, in this process: the page drawn and
// converted, without the pipe. Returns the fastest and the median in ms.
std::pair<double, double> time_in_process(const std::string& path, int width, int height) {
    context_ptr ctx(new_silent_context());
    fz_document* volatile doc = nullptr;
    fz_try(ctx.get()) {
        fz_register_document_handlers(ctx.get());
        doc = fz_open_document(ctx.get(), path.c_str());
    }
    fz_catch(ctx.get()) {
        return {-1, -1};
    }
    std::vector<double> ms;
    for (int i = 0; i < render_repeats; ++i) {
        unsigned char* raw = nullptr;
        auto start = std::chrono::steady_clock::now();
        render_page_bgra(ctx.get(), doc, 0, width, height, &raw);
        ms.push_back(seconds_since(start) * 1000);
        pixel_buffer pixels(raw);
    }
    fz_drop_document(ctx.get(), doc);
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    std::string program(self);
    program = program.substr(0, program.rfind('/') + 1) + "olvarix-backend";
    const std::string keep = argc > 1 ? std::string(argv[1]) + "/" : "";
    const std::string old_path = keep.empty() ? fixture_path("long-old.pdf") : keep + "long-old.pdf";
    const std::string new_path = keep.empty() ? fixture_path("long-new.pdf") : keep + "long-new.pdf";
    make_long_pair(old_path, new_path);

    backend_process server(program, {"--server"});
    server.timeout = std::chrono::minutes(30);
    server.read_line();
    auto start = std::chrono::steady_clock::now();
    std::string verdict = run_diff(server, old_path, new_path);
    std::printf("DIFF of %d + %d pages: %.3f s, %s", pages_in_long_pair, pages_in_long_pair,
                seconds_since(start), verdict.c_str());

    const std::string request = "RENDER 1 0 " + std::to_string(screen_width) + " " +
                                std::to_string(screen_height) + "\n";
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < render_repeats; ++i) {
        server.write(request);
        server.read_line();
        server.read_bytes(static_cast<size_t>(screen_width) * screen_height * 4);
    }
    std::printf("render %dx%d of a page of %d lines: %.2f ms each (page 0 of %s)\n", screen_width,
                screen_height, lines_per_page, seconds_since(start) * 1000 / render_repeats,
                new_path.c_str());

    server.write("QUIT\n");
    server.finish();
    const auto [fastest, median] = time_in_process(new_path, screen_width, screen_height);
    std::printf("  render_page_bgra alone: fastest %.2f ms, median %.2f ms\n", fastest, median);

    // The largest render in a fresh server holding a one-page pair, so that
    // the peak is the render's and not the long comparison's.
    const std::string small_old = fixture_path("small-old.pdf");
    const std::string small_new = fixture_path("small-new.pdf");
    pdf_fixture().page().text(72, 100, "one small page of text to compare").save(small_old);
    pdf_fixture().page().text(72, 100, "one small page of words to compare").save(small_new);
    backend_process fresh(program, {"--server"});
    fresh.read_line();
    run_diff(fresh, small_old, small_new);
    const long before = peak_kib(fresh.pid());
    start = std::chrono::steady_clock::now();
    fresh.write("RENDER 1 0 8192 8192\n");
    fresh.read_line();
    fresh.read_bytes(static_cast<size_t>(8192) * 8192 * 4);
    const double big = seconds_since(start);
    std::printf("render 8192x8192: %.2f s, peak resident %ld MiB (before it %ld MiB)\n", big,
                peak_kib(fresh.pid()) / 1024, before / 1024);
    fresh.write("QUIT\n");
    return fresh.finish();
}
