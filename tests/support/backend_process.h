// Drives the real back-end program as a viewer does: a child process with
// pipes on its stdin, stdout and stderr. Every wait has a deadline, so a
// hung child fails the test (std::runtime_error) instead of blocking it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class backend_process {
public:
    // Starts program with args. With stdout_open false the child starts with
    // file descriptor 1 closed.
    backend_process(const std::string& program, const std::vector<std::string>& args,
                    bool stdout_open = true);
    ~backend_process();  // kills the child if it still runs
    backend_process(const backend_process&) = delete;
    backend_process& operator=(const backend_process&) = delete;

    // Writes bytes to the child's stdin (a write to a child that has gone
    // is ignored).
    void write(std::string_view bytes);
    // Closes the child's stdin: the end of its input.
    void close_input();
    // Closes the read end of the child's stdout, as a viewer that went away.
    void close_output();

    // The next stdout line including its "\n"; at the end of output what is
    // left (possibly empty, never ending in "\n").
    std::string read_line();
    // Exactly n bytes of stdout; fewer only at the end of output.
    std::string read_bytes(size_t n);
    // Everything until the child closes its stdout.
    std::string read_rest();

    // Closes stdin, reads stdout to its end and waits for the exit; returns
    // the exit code (128 + signal number after a signal).
    int finish();
    // What the child wrote to stderr so far (all of it after finish()).
    const std::string& error_text() const { return err_; }
    // stdout read by finish() and not consumed by the read calls.
    const std::string& rest() const { return out_; }

    // The child's process id while it runs.
    pid_t pid() const { return pid_; }

    std::chrono::milliseconds timeout{120000};

private:
    bool fill(size_t want);  // false at end of stdout
    void drain_error(int wait_ms);

    pid_t pid_ = -1;
    int in_ = -1, out_fd_ = -1, err_fd_ = -1;
    std::string out_;  // stdout read but not yet consumed
    std::string err_;
    int exit_code_ = -1;
};

// Runs program with args, feeding input and closing stdin; collects all.
struct process_outcome {
    int exit_code;
    std::string out;
    std::string err;
};
process_outcome run_backend(const std::string& program, const std::vector<std::string>& args,
                            std::string_view input = {}, bool stdout_open = true);
