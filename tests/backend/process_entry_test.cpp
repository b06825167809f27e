/*
 * Runs the built backend as a child process through run_backend and checks its exit code, stdout
 * and stderr for each kind of command line. The lone argument --server starts the server, exactly
 * three arguments run a batch comparison, and anything else prints the usage text and exits with
 * 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/backend_process.h"

namespace {

const std::string usage_text =
    "Usage: olvarix-backend OLD.pdf NEW.pdf OUT.pdf\n"
    "       (the viewer spawns olvarix-backend --server for interactive use)\n";

// Matching is exact and case-sensitive, so a trailing blank or a single dash misses. QUIT on stdin
// ends a server that was started by mistake.
TEST(ProcessEntry, UnrecognisedCommandLinesGetUsageAndCode2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--SERVER"},
        {"-server"},
        {"--server "},
        {"a.pdf", "b.pdf"},
        {"a.pdf", "b.pdf", "c.pdf", "d.pdf"},
        {"--server", "extra"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += "[" + a + "]";
        process_outcome r = run_backend(OLVARIX_BACKEND_PATH, args, "QUIT\n");
        EXPECT_EQ(r.exit_code, 2) << shown;
        EXPECT_EQ(r.err, usage_text) << shown;
        EXPECT_EQ(r.out, "") << shown;
    }
}

// With stdout closed, the exit code stays 2 but stderr stays empty.
TEST(ProcessEntry, NoUsageTextWhenStdoutIsClosed) {
    process_outcome r = run_backend(OLVARIX_BACKEND_PATH, {"x"}, "", /*stdout_open=*/false);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "");
}

TEST(ProcessEntry, ServerArgumentStartsTheServer) {
    process_outcome r = run_backend(OLVARIX_BACKEND_PATH, {"--server"}, "");
    EXPECT_EQ(r.exit_code, 0);
    // Empty stdin is end of input: the server announces IDLE and exits with 0.
    EXPECT_EQ(r.out, "IDLE\n");
    EXPECT_EQ(r.err, "");
}

// Three arguments win over a leading --server. The missing inputs then fail with code 2 but
// without usage text, which tells this failure apart from a bad command line.
TEST(ProcessEntry, ThreeArgumentsRunBatchEvenWithServerFirst) {
    process_outcome r =
        run_backend(OLVARIX_BACKEND_PATH, {"--server", "/nonexistent/b.pdf", "/nonexistent/c.pdf"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("Usage"), std::string::npos);
}

}  // namespace
