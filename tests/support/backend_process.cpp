/*
 * Runs the back-end program as a child process over POSIX. The constructor spawns it with three
 * close-on-exec pipes, write feeds its stdin, and fill is the one place stdout is read, polling
 * stderr alongside under the timeout. read_line, read_bytes and read_rest consume the buffer out_
 * that fill tops up. finish closes stdin, reads stdout to its end, reaps the child and gathers its
 * remaining stderr, and run_backend chains these steps for a one-shot run.
 */
#include "tests/support/backend_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// 1 MiB: the size of the shared read buffer and the pipe size requested for stdout.
constexpr size_t read_chunk_bytes = 1 << 20;

void make_pipe(int fds[2]) {
    // Close-on-exec keeps the parent's pipe ends out of the child; the copies made by dup2 onto 0,
    // 1 and 2 do not carry the flag, so the child still sees its standard streams.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

void close_fd(int& fd) {
    // Resetting to -1 makes a second close a no-op and tells the other methods the stream is gone.
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

backend_process::backend_process(const std::string& program, const std::vector<std::string>& args,
                                 bool stdout_open) {
    signal(SIGPIPE, SIG_IGN);  // writing to a child that has ended must not kill the test
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(out);
    make_pipe(err);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe ends as its stdin, stdout and stderr, in that order.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (stdout_open)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends so that end of file shows up on stdout and stderr once the
    // child exits, and on the child's stdin once close_input runs.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A larger pipe lets big payloads through in fewer reads.
    fcntl(out[0], F_SETPIPE_SZ, static_cast<int>(read_chunk_bytes));
    in_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

backend_process::~backend_process() {
    close_fd(in_);
    close_fd(out_fd_);
    close_fd(err_fd_);
    if (pid_ > 0) {
        // SIGKILL cannot be caught, and waitpid reaps the child so no zombie is left.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void backend_process::write(std::string_view bytes) {
    // Loops over partial writes. A failed write, such as a broken pipe now that SIGPIPE is
    // ignored, ends it silently, as does a closed stdin.
    while (!bytes.empty() && in_ >= 0) {
        ssize_t n = ::write(in_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void backend_process::close_input() { close_fd(in_); }

void backend_process::close_output() { close_fd(out_fd_); }

bool backend_process::fill(size_t want) {
    // The timeout applies to each fill call, not to the object's whole life.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out_.size() < want && out_fd_ >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("timed out waiting for the back end");
        pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        // Once stderr is closed only stdout is polled.
        int count = err_fd_ >= 0 ? 2 : 1;
        int r = poll(fds, count, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        // Taking what stderr has ready, without waiting, keeps a child that writes a lot of
        // diagnostics from blocking on a full stderr pipe.
        if (count == 2 && fds[1].revents) drain_error(0);
        // A poll timeout leaves revents at zero, so the loop comes back and throws once the
        // deadline has passed. A hang-up sets revents, and the read then returns 0.
        if (!fds[0].revents) continue;
        // One static buffer serves every instance and call, so the 1 MiB is allocated only once.
        static std::vector<char> chunk(read_chunk_bytes);
        ssize_t n = read(out_fd_, chunk.data(), chunk.size());
        if (n > 0) out_.append(chunk.data(), static_cast<size_t>(n));
        // End of file, or any read error other than an interruption, closes stdout and ends the
        // loop.
        if (n == 0 || (n < 0 && errno != EINTR)) close_fd(out_fd_);
    }
    return out_.size() >= want;
}

void backend_process::drain_error(int wait_ms) {
    while (err_fd_ >= 0) {
        pollfd fd = {err_fd_, POLLIN, 0};
        // Returns when nothing arrives within wait_ms or poll fails; with 0 it only takes what is
        // already waiting.
        if (poll(&fd, 1, wait_ms) <= 0) return;
        char chunk[4096];
        ssize_t n = read(err_fd_, chunk, sizeof chunk);
        if (n > 0) {
            err_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close_fd(err_fd_);
        }
    }
}

std::string backend_process::read_line() {
    // Bytes already searched are not searched again after each fill.
    size_t scanned = 0;
    for (;;) {
        size_t lf = out_.find('\n', scanned);
        if (lf != std::string::npos) {
            std::string line = out_.substr(0, lf + 1);
            out_.erase(0, lf + 1);
            return line;
        }
        scanned = out_.size();
        // Asks for at least one more byte; if stdout ends first, the unterminated remainder is
        // returned and out_ is left empty.
        if (!fill(out_.size() + 1)) {
            std::string line;
            line.swap(out_);
            return line;
        }
    }
}

std::string backend_process::read_bytes(size_t n) {
    out_.reserve(n);
    fill(n);
    std::string bytes;
    // At end of output fewer than n bytes may be buffered, and all of them are returned.
    if (out_.size() <= n) {
        bytes.swap(out_);
    } else {
        bytes = out_.substr(0, n);
        out_.erase(0, n);
    }
    return bytes;
}

std::string backend_process::read_rest() {
    // A size that can never be reached makes fill read until the child closes stdout.
    fill(static_cast<size_t>(-1));
    std::string bytes;
    bytes.swap(out_);
    return bytes;
}

int backend_process::finish() {
    close_input();
    // Reading stdout to its end before waiting keeps a child blocked on a full stdout pipe from
    // never exiting.
    fill(static_cast<size_t>(-1));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        // While stderr is open, each wait of up to 10 ms also collects its output; otherwise a 5
        // ms sleep paces the polling.
        if (err_fd_ >= 0)
            drain_error(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // A normal exit yields its status; a death by signal yields 128 plus the signal, so
            // SIGKILL (9) gives 137.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("timed out waiting for the back end to exit");
        }
    }
    // After the exit, stderr is read until end of file or until a second passes with no new bytes.
    drain_error(1000);
    return exit_code_;
}

process_outcome run_backend(const std::string& program, const std::vector<std::string>& args,
                            std::string_view input, bool stdout_open) {
    backend_process child(program, args, stdout_open);
    child.write(input);
    int code = child.finish();
    // Nothing was read from stdout before finish, so rest() holds all of it.
    return {code, child.rest(), child.error_text()};
}
