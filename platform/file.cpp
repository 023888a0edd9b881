/*
 * Writes files through a buffer the class keeps itself, with the runtime's own buffering turned
 * off, so each hand-over is a single fwrite whose short count is recorded. Open creates missing
 * parent folders and retries once. Write fills the buffer, Flush and Close pass it to
 * WriteThrough, and WriteThrough gathers failures into a WriteStatus that TakeWriteStatus hands
 * out and resets. That status survives Close and Open, so one report can cover several files.
 * ReadWholeFile is separate and loads a regular file in 64 KiB reads.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/paths.h"

namespace corvane::platform {
namespace {

// The buffer of a file that is given none of its own size.
constexpr std::size_t kDefaultBuffer = 8192;

std::FILE* F(void* h) { return static_cast<std::FILE*>(h); }

// Returns the path up to its last slash or backslash. It returns empty when there is no slash or
// the only one leads the path, so "logs/a.txt" gives "logs" and "/a.txt" gives "", and the root is
// never created.
std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

}  // namespace

OutputFile::~OutputFile() { Close(); }

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        // openError_ is copied, not reset, so the source still reports its last Open failure.
        openError_ = other.openError_;
        path_ = std::move(other.path_);
        buffer_ = std::move(other.buffer_);
        capacity_ = std::exchange(other.capacity_, 0);
        used_ = std::exchange(other.used_, 0);
        status_ = std::move(other.status_);
    }
    return *this;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

bool OutputFile::Open(const std::string& path, FileMode mode) {
    Close();
    path_ = path;
    // An empty path is refused with the same code as an overlong one.
    if (path.empty() || path.size() > MaxPathLength()) {
        openError_ = ENAMETOOLONG;
        return false;
    }
    const char* m = mode == FileMode::WriteText ? "w" : "wb";
    handle_ = std::fopen(path.c_str(), m);
    openError_ = handle_ ? 0 : errno;
    if (!handle_) {
        // Runs only after a failed open: the missing folder is created and the open tried once
        // more, and errno from the second try replaces the first.
        const std::string folder = ParentFolder(path);
        if (!folder.empty() && CreateDirectories(folder)) {
            handle_ = std::fopen(path.c_str(), m);
            openError_ = handle_ ? 0 : errno;
        }
    }
    if (!handle_) return false;
    // The file's own buffer: every hand-over to the system is one write
    // whose outcome is known to the byte.
    std::setvbuf(F(handle_), nullptr, _IONBF, 0);
    UseBuffer(kDefaultBuffer);
    return true;
}

std::string OutputFile::OpenErrorText() const { return std::strerror(openError_); }

void OutputFile::Close() {
    if (!handle_) return;
    Flush();
    std::fclose(F(handle_));
    handle_ = nullptr;
    buffer_.reset();
    capacity_ = used_ = 0;
}

void OutputFile::UseBuffer(std::size_t size) {
    if (!handle_ || size == 0 || size == capacity_) return;
    Flush();
    buffer_ = std::make_unique_for_overwrite<char[]>(size);
    capacity_ = size;
    used_ = 0;
}

bool OutputFile::WriteThrough(const char* data, std::size_t length) {
    if (length == 0) return true;
    errno = 0;
    const std::size_t n = std::fwrite(data, 1, length, F(handle_));
    status_.wrote = true;
    status_.lastOk = n == length;
    if (n == length) return true;
    // Only the first failure's path and reason are kept until TakeWriteStatus; later failures only
    // add to lostBytes.
    if (!status_.failed) {
        status_.failed = true;
        status_.failedPath = path_;
        status_.reason = std::strerror(errno ? errno : EIO);
    }
    status_.lostBytes += length - n;
    // Clearing the error flag lets later writes on the same handle be tried.
    std::clearerr(F(handle_));
    return false;
}

bool OutputFile::Write(const void* data, std::size_t length) {
    if (!handle_) return false;
    const char* bytes = static_cast<const char*>(data);
    // Bytes that fit in the room left are copied and nothing reaches the system. With a capacity
    // of 8192 and 8000 used, 192 bytes fit but 193 do not.
    if (length <= capacity_ - used_) {
        std::memcpy(buffer_.get() + used_, bytes, length);
        used_ += length;
        return true;
    }
    // Otherwise the buffer goes out first so bytes keep their order. A block at least as large as
    // the whole buffer then bypasses it, and a smaller one starts the emptied buffer. The result
    // is false if either the flush or this write lost bytes.
    bool ok = Flush();
    if (length >= capacity_) return WriteThrough(bytes, length) && ok;
    std::memcpy(buffer_.get(), bytes, length);
    used_ = length;
    return ok;
}

bool OutputFile::Flush() {
    if (!handle_ || used_ == 0) return true;
    const bool ok = WriteThrough(buffer_.get(), used_);
    used_ = 0;  // what failed is lost: the file goes on after what it holds
    return ok;
}

WriteStatus OutputFile::TakeWriteStatus() { return std::exchange(status_, WriteStatus{}); }

bool ReadWholeFile(const std::string& path, std::string* out) {
    if (!IsRegularFile(path)) return false;  // a FIFO would block the open
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // out is cleared only once the file has opened, so a failed open leaves it untouched.
    out->clear();
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    // A read error ends the loop like end of file; ferror tells them apart, and out may then hold
    // part of the file.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace corvane::platform
