/*
 * Drives the backend's server mode through pipes and unit-tests file_exists and parse_render_line.
 * The server prints IDLE, then reads line commands: DIFF followed by an OLD and a NEW path line,
 * RENDER with side, page, width and height, and QUIT. A DIFF answers with PROGRESS lines around
 * the result stream and READY, or with DIFF_ERROR plus an ERROR line on stderr. A RENDER after a
 * successful DIFF answers with a PAGE header and raw BGRA bytes. Expected replies are built
 * in-process with the same library calls, so the server must pass on exactly what they produce.
 */
#include "backend/server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend/page_renderer.h"
#include "backend/result_stream.h"
#include "compare/compare_documents.h"
#include "tests/support/backend_process.h"
#include "tests/support/pdf_fixture.h"
#include "text/mupdf_context.h"

namespace {

// Documents shared by the protocol tests. OLD has one page, NEW two: a
// changed passage on page 0 and an added passage on page 1, plus a red
// area so that renders are not blank.
struct documents {
    std::string old_pdf = fixture_path("old.pdf");
    std::string new_pdf = fixture_path("new.pdf");
    std::string no_text_pdf = fixture_path("blank.pdf");
    std::string not_a_document = fixture_path("garbage.pdf");
    // Nothing is ever written here, so this path stays missing.
    std::string missing = fixture_path("missing.pdf");
    std::string directory = fixture_path("folder");
    std::string fifo = fixture_path("pipe.pdf");
    std::string link = fixture_path("link.pdf");

    documents() {
        pdf_fixture()
            .page()
            .text(72, 100, "Alpha bravo charlie delta echo foxtrot golf hotel india juliet")
            .text(72, 120, "kilo lima mike november oscar papa quebec romeo sierra tango")
            .save(old_pdf);
        pdf_fixture()
            .page()
            .text(72, 100, "Alpha bravo charlie zebra yankee xray echo foxtrot golf hotel")
            .text(72, 120, "kilo lima mike november oscar papa quebec romeo sierra tango")
            .fill(300, 300, 400, 400, 1, 0, 0)
            .page(300, 400)
            .text(40, 60, "uniform victor whiskey and a few more words appended here")
            .save(new_pdf);
        pdf_fixture().page().save(no_text_pdf);
        // A regular file whose text is not a document: it passes the existence check and fails on
        // opening.
        std::ofstream(not_a_document) << "this is not a document\n";
        // The directory, fifo and symlink to old_pdf feed the file_exists cases; their return
        // codes are not checked.
        mkdir(directory.c_str(), 0700);
        mkfifo(fifo.c_str(), 0600);
        symlink(old_pdf.c_str(), link.c_str());
    }
};

const documents& docs() {
    // As a function-local static, the fixtures are written once per test process, on first use.
    static const documents d;
    return d;
}

// A DIFF request is three LF-terminated lines: the command, the OLD path and the NEW path.
std::string diff(const std::string& old_path, const std::string& new_path) {
    return "DIFF\n" + old_path + "\n" + new_path + "\n";
}

// The stream the server must send for this pair, made in-process.
std::string expected_stream(const std::string& old_path, const std::string& new_path) {
    // Runs the same comparison as the server. On failure it returns a text that no stream can
    // equal, so the test fails visibly.
    std::unique_ptr<compare_result> result = compare_documents(old_path.c_str(), new_path.c_str());
    if (!result) return "(comparison failed)";
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    write_result_stream(*result, out);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    // The result is released through free_compare_result once it has been written.
    free_compare_result(std::move(result));
    return text;
}

std::string good_diff_reply() {
    // A successful DIFF reply is PROGRESS model 0 1, the stream, PROGRESS model 1 1, then READY.
    // IDLE is not part of it, since the server prints IDLE only once, at start.
    return "PROGRESS model 0 1\n" + expected_stream(docs().old_pdf, docs().new_pdf) +
           "PROGRESS model 1 1\nREADY\n";
}

// Each case starts a fresh server with the whole script as stdin. The exit code is 0 even when
// commands fail, and stdout is compared after the initial IDLE line.
TEST(Server, CommandScripts) {
    const documents& d = docs();
    struct Case {
        const char* what;
        std::string input;
        std::string out;        // everything after "IDLE\n"
        std::string err;        // exact stderr, unless err_part is set
        std::string err_part;   // a line stderr must contain
    };
    // A command must be the whole line, so "quit", " QUIT", "QUIT " and "DIFF " are skipped, and
    // the path lines of a real DIFF are never taken as commands. Trailing CRs are removed. Lines
    // are read in 8191-byte pieces, so 8191 x's followed by QUIT yield a QUIT line, while 8190 x's
    // put the Q in the first piece and leave "UIT". An incomplete DIFF at end of input gets no
    // reply.
    const Case cases[] = {
        {"empty input", "", "", "", ""},
        {"QUIT without a line feed", "QUIT", "", "", ""},
        {"nothing after QUIT is read", "QUIT\n" + diff(d.missing, d.missing), "", "", ""},
        {"end of input before the path lines", "DIFF\n", "", "", ""},
        {"end of input before the NEW path", "DIFF\n" + d.old_pdf + "\n", "", "", ""},
        {"render before any DIFF", "RENDER 0 0 20 10\n", "", "", ""},
        {"lines that are not commands; paths after 'DIFF ' are commands",
         "quit\n QUIT\nQUIT \nDIFF \n" + d.old_pdf + "\n" + d.new_pdf + "\n\n" +
             diff(d.missing, d.new_pdf),
         "DIFF_ERROR\n", "ERROR file not found: " + d.missing + "\n", ""},
        {"CR LF endings and lines of only CR",
         "\r\nDIFF\r\n" + d.missing + "\r\r\n" + d.new_pdf + "\r\n\r\r\nQUIT\r\n" +
             diff(d.missing, d.missing),
         "DIFF_ERROR\n", "ERROR file not found: " + d.missing + "\n", ""},
        {"a long line is read in pieces of 8191 bytes",
         std::string(8191, 'x') + "QUIT\n" + diff(d.missing, d.missing), "", "", ""},
        {"a line of 8194 bytes is not QUIT",
         std::string(8190, 'x') + "QUIT\n" + diff(d.missing, d.missing), "DIFF_ERROR\n",
         "ERROR file not found: " + d.missing + "\n", ""},
        {"missing OLD", diff(d.missing, d.new_pdf), "DIFF_ERROR\n",
         "ERROR file not found: " + d.missing + "\n", ""},
        {"missing NEW", diff(d.old_pdf, d.missing), "DIFF_ERROR\n",
         "ERROR file not found: " + d.missing + "\n", ""},
        {"both missing names OLD", diff(d.missing, d.missing + "2"), "DIFF_ERROR\n",
         "ERROR file not found: " + d.missing + "\n", ""},
        {"directory", diff(d.old_pdf, d.directory), "DIFF_ERROR\n",
         "ERROR file not found: " + d.directory + "\n", ""},
        // Opening a pipe waits for a writer and a device never ends: either
        // would hang the comparison.
        {"fifo", diff(d.old_pdf, d.fifo), "DIFF_ERROR\n", "ERROR file not found: " + d.fifo + "\n",
         ""},
        {"device", diff("/dev/zero", d.new_pdf), "DIFF_ERROR\n",
         "ERROR file not found: /dev/zero\n", ""},
        {"empty path line", "DIFF\n\n" + d.new_pdf + "\n", "DIFF_ERROR\n",
         "ERROR file not found: \n", ""},
        {"QUIT on a path line is a path", diff("QUIT", d.new_pdf) + diff(d.old_pdf, d.missing),
         "DIFF_ERROR\nDIFF_ERROR\n", "ERROR file not found: QUIT\nERROR file not found: " +
                                         d.missing + "\n",
         ""},
        {"document without text", diff(d.no_text_pdf, d.new_pdf),
         "PROGRESS model 0 1\nDIFF_ERROR\n", "",
         "ERROR No extractable text found in one of the PDFs.\n"},
        {"file that is no document", diff(d.not_a_document, d.new_pdf),
         "PROGRESS model 0 1\nDIFF_ERROR\n", "", "ERROR "},
        {"success", diff(d.old_pdf, d.new_pdf), good_diff_reply(), "", ""},
        {"success twice, IDLE once",
         diff(d.old_pdf, d.new_pdf) + diff(d.no_text_pdf, d.new_pdf) +
             diff(d.old_pdf, d.new_pdf),
         good_diff_reply() + "PROGRESS model 0 1\nDIFF_ERROR\n" + good_diff_reply(), "",
         "ERROR No extractable text"},
        {"failed DIFF after a good one drops later renders",
         diff(d.old_pdf, d.new_pdf) + diff(d.old_pdf, d.missing) + "RENDER 1 0 20 10\n",
         good_diff_reply() + "DIFF_ERROR\n", "ERROR file not found: " + d.missing + "\n", ""},
    };
    // A missing, directory, fifo, device or empty path fails before any PROGRESS line and names
    // the first bad path, OLD before NEW. Only a file that exists but cannot be compared gets
    // PROGRESS model 0 1 first. After a failed DIFF, later RENDERs get no reply even if an earlier
    // DIFF succeeded.
    for (const Case& c : cases) {
        process_outcome r = run_backend(OLVARIX_BACKEND_PATH, {"--server"}, c.input);
        EXPECT_EQ(r.exit_code, 0) << c.what;
        EXPECT_EQ(r.out, "IDLE\n" + c.out) << c.what;
        // err_part is used where the text after ERROR is not fixed by this test.
        if (c.err_part.empty())
            EXPECT_EQ(r.err, c.err) << c.what;
        else
            EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.what << ": " << r.err;
    }
}

// Counts the lines of text that start with prefix.
int count_lines(const std::string& text, const std::string& prefix) {
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        size_t lf = text.find('\n', at);
        // Compares the prefix only at line starts, so "region " with its blank skips the "regions
        // N" header. A last line without LF ends the loop through npos.
        if (text.compare(at, prefix.size(), prefix) == 0) ++n;
        at = lf == std::string::npos ? text.size() : lf + 1;
    }
    return n;
}

TEST(Server, ResultStreamDescribesThePair) {
    const std::string stream = expected_stream(docs().old_pdf, docs().new_pdf);
    const std::string& o = docs().old_pdf;
    const std::string& n = docs().new_pdf;
    // rfind at position 0 is a starts-with test. Names appear as base names, cut after the last
    // '/'. OLD's page and NEW's first page are 612 × 792, and NEW's second page is 300 × 400.
    EXPECT_EQ(stream.rfind("OLVARIX 1\nscale 3\noldname " + o.substr(o.rfind('/') + 1) +
                               "\nnewname " + n.substr(n.rfind('/') + 1) +
                               "\noldpages 1\nnewpages 2\n"
                               "opage 0 0 0 612 792\nnpage 0 0 0 612 792\nnpage 1 0 0 300 400\n",
                           0),
              0u)
        << stream;
    const int regions = count_lines(stream, "region ");
    const int boxes = count_lines(stream, "ob ") + count_lines(stream, "nb ");
    EXPECT_GE(regions, 2) << stream;
    // The regions header must equal the number of region blocks, and the stats line must end with
    // that count and the total of ob and nb lines.
    EXPECT_NE(stream.find("\nregions " + std::to_string(regions) + "\n"), std::string::npos);
    EXPECT_NE(stream.find(" " + std::to_string(regions) + " " + std::to_string(boxes) + "\nend\n"),
              std::string::npos)
        << stream;
    // The added passage on NEW's second page: no OLD boxes, an empty OLD
    // label that still ends in its blank.
    EXPECT_NE(stream.find(" insert\nnb 1 "), std::string::npos) << stream;
    EXPECT_NE(stream.find("\nolabel \nnlabel uniform"), std::string::npos) << stream;
    // The stream uses LF alone.
    EXPECT_EQ(stream.find('\r'), std::string::npos);
}

// A render made in-process, to compare the server's payload with.
std::string render_locally(const std::string& path, int page, int width, int height) {
    // Opens the document the same way as open_document in page_renderer_test. On failure nothing
    // needs dropping, because no document was opened.
    context_ptr ctx(new_silent_context());
    fz_document* volatile doc = nullptr;
    fz_try(ctx.get()) {
        fz_register_document_handlers(ctx.get());
        doc = fz_open_document(ctx.get(), path.c_str());
    }
    fz_catch(ctx.get()) {
        return "(cannot open)";
    }
    unsigned char* raw = nullptr;
    int status = render_page_bgra(ctx.get(), doc, page, width, height, &raw);
    // The buffer is handed to pixel_buffer before the document is dropped and before the status
    // check.
    pixel_buffer pixels(raw);
    fz_drop_document(ctx.get(), doc);
    if (status != 0) return "(render failed)";
    // The byte count is width × height × 4, computed in size_t; 8192 × 1 gives 32768.
    return std::string(reinterpret_cast<const char*>(pixels.get()),
                       static_cast<size_t>(width) * height * 4);
}

TEST(Server, RenderRequests) {
    const documents& d = docs();
    struct Case {
        const char* line;
        bool served;
        int side, page, width, height;
    };
    // Side 0 is OLD and 1 is NEW, and page must lie between 0 and count - 1. Parsing follows
    // sscanf: "RENDER1", signs and trailing words are accepted, while fewer than four numbers or
    // lowercase are not. 4294967316 is 2^32 + 20; it saturates to INT_MAX and is refused. Width
    // and height run from 1 to 8192. Refused lines get no reply on either stream.
    const Case cases[] = {
        {"RENDER 1 0 20 10", true, 1, 0, 20, 10},
        {"RENDER 1 0 20 10 extra", true, 1, 0, 20, 10},
        {"RENDER1 0 20 10", true, 1, 0, 20, 10},
        {"RENDER +0 -0 7 3", true, 0, 0, 7, 3},
        {"RENDER 1 1 1 1", true, 1, 1, 1, 1},           // last page of NEW
        {"RENDER 1 2 20 10", false, 0, 0, 0, 0},        // page = NEW's count
        {"RENDER 0 1 20 10", false, 0, 0, 0, 0},        // page = OLD's count
        {"RENDER 0 -1 20 10", false, 0, 0, 0, 0},
        {"RENDER -1 0 20 10", false, 0, 0, 0, 0},
        {"RENDER 2 0 20 10", false, 0, 0, 0, 0},
        {"RENDER 1 0 0 10", false, 0, 0, 0, 0},
        {"RENDER 1 0 20 0", false, 0, 0, 0, 0},
        {"RENDER 1 0 8193 10", false, 0, 0, 0, 0},
        {"RENDER 1 0 20 8193", false, 0, 0, 0, 0},
        {"RENDER 1 0 4294967316 10", false, 0, 0, 0, 0},  // would wrap to 20
        {"RENDER 1 0 20", false, 0, 0, 0, 0},
        {"render 1 0 20 10", false, 0, 0, 0, 0},
        {"RENDER 1 0 8192 1", true, 1, 0, 8192, 1},
    };
    std::string input = diff(d.old_pdf, d.new_pdf);
    std::string expected = "IDLE\n" + good_diff_reply();
    for (const Case& c : cases) {
        input += std::string(c.line) + "\n";
        if (!c.served) continue;
        const char* path = c.side == 0 ? d.old_pdf.c_str() : d.new_pdf.c_str();
        // A PAGE header gives side, page, width, height and byte count, followed at once by that
        // many raw bytes with no line feed. The product is taken in uint64_t.
        expected += "PAGE " + std::to_string(c.side) + " " + std::to_string(c.page) + " " +
                    std::to_string(c.width) + " " + std::to_string(c.height) + " " +
                    std::to_string(static_cast<uint64_t>(c.width) * c.height * 4) + "\n" +
                    render_locally(path, c.page, c.width, c.height);
    }
    process_outcome r = run_backend(OLVARIX_BACKEND_PATH, {"--server"}, input);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.size(), expected.size());
    // The output is long and binary, so the message reports the first differing byte instead of
    // printing both strings.
    const auto diverge = std::mismatch(r.out.begin(), r.out.end(), expected.begin(), expected.end());
    EXPECT_TRUE(r.out == expected) << "output differs from byte " << (diverge.first - r.out.begin());
}

TEST(Server, RepliesArriveAsTheViewerAsks) {
    // Drives the server line by line, the way a viewer waits for each reply,
    // including the largest render.
    const documents& d = docs();
    // Unlike run_backend, backend_process keeps the pipes open, so each request is sent only after
    // the previous reply has been read.
    backend_process server(OLVARIX_BACKEND_PATH, {"--server"});
    EXPECT_EQ(server.read_line(), "IDLE\n");
    server.write(diff(d.old_pdf, d.new_pdf));
    std::string reply;
    // An empty line means stdout ended, which stops the loop instead of hanging.
    for (std::string line; (line = server.read_line()) != "READY\n" && !line.empty();)
        reply += line;
    EXPECT_EQ(reply + "READY\n", good_diff_reply());

    server.write("RENDER 1 0 20 10\n");
    EXPECT_EQ(server.read_line(), "PAGE 1 0 20 10 800\n");
    EXPECT_EQ(server.read_bytes(800), render_locally(d.new_pdf, 0, 20, 10));

    server.write("RENDER 0 0 8192 8192\n");
    // 8192 × 8192 × 4 = 268435456 bytes, the largest size allowed.
    EXPECT_EQ(server.read_line(), "PAGE 0 0 8192 8192 268435456\n");
    const std::string big = server.read_bytes(268435456);
    ASSERT_EQ(big.size(), 268435456u);
    // The first two pixels are all 0xff bytes, which is opaque white.
    EXPECT_EQ(big.substr(0, 8), std::string(8, '\xff'));  // top-left corner is blank

    // Nothing after QUIT is read, so this RENDER gets no reply and nothing is left on stdout.
    server.write("QUIT\nRENDER 1 0 20 10\n");
    EXPECT_EQ(server.finish(), 0);
    EXPECT_EQ(server.rest(), "");
}

TEST(Server, ViewerThatStopsReadingDoesNotKillTheServer) {
    // The viewer closes its read end before the payload is written: the
    // server must go on to the end of its input and exit normally.
    const documents& d = docs();
    backend_process server(OLVARIX_BACKEND_PATH, {"--server"});
    EXPECT_EQ(server.read_line(), "IDLE\n");
    // The test's read end of the server's stdout is closed, so every later server write goes to a
    // pipe without a reader. By default POSIX raises SIGPIPE on such a write, which would end the
    // process; only the exit code is checked here.
    server.close_output();
    server.write(diff(d.old_pdf, d.new_pdf) + "RENDER 1 0 2000 2000\nRENDER 1 0 20 10\n");
    EXPECT_EQ(server.finish(), 0);
}

TEST(Server, FailedRenderWritesOnlyToStderr) {
    // NEW is emptied after READY: its pages can no longer be loaded, while
    // OLD still renders.
    const documents& d = docs();
    const std::string new_copy = fixture_path("new-copy.pdf");
    // A copy is used so that emptying it leaves the shared new.pdf intact for other tests.
    std::filesystem::copy_file(d.new_pdf, new_copy);
    backend_process server(OLVARIX_BACKEND_PATH, {"--server"});
    server.write(diff(d.old_pdf, new_copy));
    // Waiting for READY makes sure the server has opened the copy before it is emptied. End of
    // stdout fails the test instead of looping.
    for (std::string line; (line = server.read_line()) != "READY\n";) ASSERT_FALSE(line.empty());
    std::ofstream(new_copy, std::ios::trunc).close();
    server.write("RENDER 1 1 20 10\nRENDER 0 0 2 1\n");
    // The failed render writes nothing to stdout, so the next reply is the OLD render: 2 × 1 × 4 =
    // 8 bytes.
    EXPECT_EQ(server.read_line(), "PAGE 0 0 2 1 8\n");
    EXPECT_EQ(server.finish(), 0);
    EXPECT_EQ(server.rest().size(), 8u);
    // The failure is reported on stderr with side/page, here NEW's page 1.
    EXPECT_NE(server.error_text().find("ERROR render 1/1 failed: render failed\n"),
              std::string::npos)
        << server.error_text();
}

// Only regular files count, whether reached directly or through a symlink, so the non-document
// file yields 1. A directory, a path with a trailing slash, a fifo, the two devices and the empty
// path yield 0.
TEST(FileExists, ExistingDocumentFilesOnly) {
    const documents& d = docs();
    struct Case {
        std::string path;
        int expected;
    } const cases[] = {
        {d.old_pdf, 1}, {d.not_a_document, 1}, {d.missing, 0}, {d.directory, 0}, {"", 0},
        {d.directory + "/", 0}, {d.fifo, 0}, {"/dev/zero", 0}, {"/dev/null", 0}, {d.link, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(file_exists(c.path.c_str()), c.expected) << c.path;
}

// "RENDER" must open the line in capitals. Blanks, tabs, vertical tabs and form feeds may separate
// the numbers, signs and leading zeros are accepted (0012 is 12), and text after the fourth number
// is ignored. Out-of-range values saturate, so -99999999999 becomes INT_MIN and 4294967316 becomes
// INT_MAX.
TEST(ParseRenderLine, ReadsAsScanfWould) {
    struct Case {
        const char* line;
        bool ok;
        render_request r;
    } const cases[] = {
        {"RENDER 1 0 20 10", true, {1, 0, 20, 10}},
        {"RENDER1 0 20 10", true, {1, 0, 20, 10}},
        {"RENDER 1 0 20 10 extra", true, {1, 0, 20, 10}},
        {"RENDER 1 0 20 10x", true, {1, 0, 20, 10}},
        {"RENDER\t+1\v-0  20\f10", true, {1, 0, 20, 10}},
        {"RENDER -7 0012 8192 1", true, {-7, 12, 8192, 1}},
        {"RENDER 99999999999 0 -99999999999 4294967316", true, {INT_MAX, 0, INT_MIN, INT_MAX}},
        {"RENDER 2147483647 -2147483648 0 0", true, {INT_MAX, INT_MIN, 0, 0}},
        {"RENDER 1 0 20", false, {}},
        {"RENDER 1 0 20 x", false, {}},
        {"RENDER 1 0 20 - 10", false, {}},
        {"RENDER 1,0,20,10", false, {}},
        {"render 1 0 20 10", false, {}},
        {" RENDER 1 0 20 10", false, {}},
        {"RENDE 1 0 20 10", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // Starting every field at -5 shows that a successful parse writes all four.
        render_request r{-5, -5, -5, -5};
        ASSERT_EQ(parse_render_line(c.line, &r), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(r.side, c.r.side) << c.line;
        EXPECT_EQ(r.page, c.r.page) << c.line;
        EXPECT_EQ(r.width, c.r.width) << c.line;
        EXPECT_EQ(r.height, c.r.height) << c.line;
    }
}

// Only numbers that fit an int are compared, because sscanf's %d has undefined behaviour on
// overflow. "1-0+20-10" reads as 1, -0, +20 and -10, while "0x14" stops at 0 and then fails on the
// x.
TEST(ParseRenderLine, AgreesWithTheCLibrary) {
    // Lines whose numbers fit an int: the parse must give what sscanf gives.
    const char* const lines[] = {
        "RENDER +1 0 20 10",   "RENDER\t1 0 20 10",   "RENDER 1 0 20 10x",  "RENDER 1 0 20",
        "RENDER 1 0 20 -",     "RENDER 1 0 20 1e3",   "RENDER 01 000 0020 010",
        "RENDER 1 0 0x14 10",  "RENDER 1-0+20-10",    "RENDER 1 0 20 +-10", "RENDER 1 0 20 .5",
        "RENDER\r1\r0\r20\r10", "RENDER 1 0 20 10 11", "RENDER \xa0" "1 0 20 10",
        "RENDERX 1 0 20 10",   "RENDER 2147483647 -2147483648 8192 8192",
    };
    // The \xa0 byte is kept apart from the following 1 by splitting the literal, since a hex
    // escape would otherwise absorb the digit.
    for (const char* line : lines) {
        int v[4] = {-5, -5, -5, -5};
        // sscanf returns the number of fields it converted, so 4 means every number was read.
        const bool expected_ok =
            std::sscanf(line, "RENDER %d %d %d %d", &v[0], &v[1], &v[2], &v[3]) == 4;
        render_request r{-5, -5, -5, -5};
        ASSERT_EQ(parse_render_line(line, &r), expected_ok) << line;
        if (!expected_ok) continue;
        EXPECT_EQ(r.side, v[0]) << line;
        EXPECT_EQ(r.page, v[1]) << line;
        EXPECT_EQ(r.width, v[2]) << line;
        EXPECT_EQ(r.height, v[3]) << line;
    }
}

}  // namespace
