// Saving the marked copy over OUT.
//
// A save straight to OUT would let MuPDF delete OUT before the new copy
// exists, and re-create it with the default mode. Instead the copy goes to
// a fresh file made beside OUT's target, given the target's permission bits
// (and owner, where we may) while still empty, filled through an output
// stream on our own descriptor, flushed to disk and only then renamed over
// the target. So at every moment OUT is either the old file or the complete
// new one, and the copy is never readable by more people than OUT was.
//
// What counts as OUT's target: the path itself when nothing is there yet;
// for an existing regular file reached through symbolic links, the file
// they lead to, so a link stays a link. Everything else that exists is
// refused rather than replaced: a folder or a link to one, a link to
// nothing, a device, a FIFO, and a file the user may not write, as a shell
// redirection would refuse it. If no fresh file can be made beside the
// target (no room, no descriptors, no write permission on the folder) the
// save fails and OUT stays as it was.
//
// Every refusal and failure here writes one "ERROR cannot write OUT: why"
// line, with OUT exactly as given on the command line.
#include "backend/marked_copy_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/mupdf_context.h"

namespace {

constexpr int output_buffer_bytes = 64 * 1024;  // MuPDF buffers the copy in chunks this large
constexpr const char* temp_name_pattern = ".olvarix-XXXXXX";

bool refuse(const char* out_path, const char* why) {
    std::fprintf(stderr, "ERROR cannot write %s: %s\n", out_path, why);
    return false;
}

// The file a save to OUT replaces, with what is known of it.
struct save_target {
    std::string path;  // where the finished copy is renamed to
    bool exists = false;
    struct stat info {};  // the existing file's, when it exists
};

// Fills *target; false after refusing OUT.
bool find_save_target(const char* out_path, save_target* target) {
    struct stat own {};
    if (lstat(out_path, &own) != 0) {
        if (errno != ENOENT) return refuse(out_path, std::strerror(errno));
        target->path = out_path;  // a new file; a missing folder shows when the copy is made
        return true;
    }
    if (stat(out_path, &target->info) != 0) {
        if (errno == ENOENT && S_ISLNK(own.st_mode))
            return refuse(out_path, "symbolic link to a missing file");
        return refuse(out_path, std::strerror(errno));
    }
    if (S_ISDIR(target->info.st_mode)) return refuse(out_path, std::strerror(EISDIR));
    if (!S_ISREG(target->info.st_mode)) return refuse(out_path, "not a regular file");
    // Checked for the user the program runs as, as a redirection would be.
    if (faccessat(AT_FDCWD, out_path, W_OK, AT_EACCESS) != 0)
        return refuse(out_path, std::strerror(errno));
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(out_path, nullptr), &std::free);
    if (!resolved) return refuse(out_path, std::strerror(errno));
    target->path = resolved.get();
    target->exists = true;
    return true;
}

// The folder part of path including its last '/', or "" for a bare name.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The mode a plain open(O_CREAT, 0666) gives a new file under our umask.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A fresh file beside the target; removed again unless kept.
class temp_file {
public:
    ~temp_file() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty() && !kept_) unlink(path_.c_str());
    }
    // Makes the file, owned and moded as the target will be; false with
    // errno set when it cannot be made.
    bool create(const save_target& target) {
        std::string pattern = folder_of(target.path) + temp_name_pattern;
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) return false;
        path_ = pattern;
        mode_t mode = new_file_mode();
        if (target.exists) {
            // Root (or a member of the file's group) can keep OUT's owner and
            // group; otherwise the copy is ours, as any rewrite by us would be.
            // The mode comes after, because a change of owner clears set-id bits.
            if (target.info.st_uid != geteuid() || target.info.st_gid != getegid()) {
                if (fchown(fd_, target.info.st_uid, target.info.st_gid) != 0)
                    (void)!fchown(fd_, static_cast<uid_t>(-1), target.info.st_gid);
            }
            mode = target.info.st_mode & 07777;
        }
        return fchmod(fd_, mode) == 0;
    }
    // Flushes the contents to disk and closes the descriptor; false with
    // errno set when the data may not have reached the disk.
    bool finish() {
        const bool synced = fsync(fd_) == 0;
        const int saved = errno;
        const bool closed = close(fd_) == 0;
        fd_ = -1;
        if (!synced) errno = saved;
        return synced && closed;
    }
    void keep() { kept_ = true; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// The state of a MuPDF output stream writing to our descriptor.
struct descriptor_sink {
    int fd;
    const char* out_path;  // for messages
};

void sink_write(fz_context* ctx, void* state, const void* data, size_t n) {
    const auto* sink = static_cast<const descriptor_sink*>(state);
    const char* bytes = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t written = write(sink->fd, bytes, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write %s: %s", sink->out_path,
                     std::strerror(written < 0 ? errno : ENOSPC));
        bytes += written;
        n -= static_cast<size_t>(written);
    }
}

void sink_seek(fz_context* ctx, void* state, int64_t offset, int whence) {
    const auto* sink = static_cast<const descriptor_sink*>(state);
    if (lseek(sink->fd, static_cast<off_t>(offset), whence) < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in %s: %s", sink->out_path, std::strerror(errno));
}

int64_t sink_tell(fz_context* ctx, void* state) {
    const auto* sink = static_cast<const descriptor_sink*>(state);
    const off_t at = lseek(sink->fd, 0, SEEK_CUR);
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in %s: %s", sink->out_path, std::strerror(errno));
    return at;
}

// A full save of doc through an output stream on sink's descriptor; false
// after reporting MuPDF's message.
bool write_pdf(fz_context* ctx, pdf_document* doc, descriptor_sink* sink) {
    fz_output* volatile out = nullptr;
    fz_try(ctx) {
        out = fz_new_output(ctx, output_buffer_bytes, sink, sink_write, nullptr, nullptr);
        out->seek = sink_seek;
        out->tell = sink_tell;
        pdf_write_options options = pdf_default_write_options;
        pdf_write_document(ctx, doc, out, &options);
        fz_close_output(ctx, out);
    }
    fz_always(ctx) { fz_drop_output(ctx, out); }
    fz_catch(ctx) {
        report_caught(ctx);
        return false;
    }
    return true;
}

// MuPDF's own save to a sink name; false after reporting its message.
bool save_to_sink(fz_context* ctx, pdf_document* doc, const char* path) {
    fz_try(ctx) {
        pdf_write_options options = pdf_default_write_options;
        pdf_save_document(ctx, doc, path, &options);
    }
    fz_catch(ctx) {
        report_caught(ctx);
        return false;
    }
    return true;
}

}  // namespace

bool is_mupdf_sink(const char* path) {
    return std::strcmp(path, "/dev/null") == 0 || fz_strcasecmp(path, "nul:") == 0;
}

bool save_marked_copy(fz_context* ctx, pdf_document* doc, const char* out_path) {
    // A rename over /dev/null would replace the device itself.
    if (is_mupdf_sink(out_path)) return save_to_sink(ctx, doc, out_path);
    save_target target;
    if (!find_save_target(out_path, &target)) return false;
    temp_file temp;
    if (!temp.create(target)) return refuse(out_path, std::strerror(errno));
    descriptor_sink sink{temp.fd(), out_path};
    if (!write_pdf(ctx, doc, &sink)) return false;
    if (!temp.finish()) return refuse(out_path, std::strerror(errno));
    if (std::rename(temp.path().c_str(), target.path.c_str()) != 0)
        return refuse(out_path, std::strerror(errno));
    temp.keep();
    return true;
}
