// A buffered output file in text or binary mode. Text mode writes the
// system's line ends (LF on Linux, CR LF on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace corvane::platform {

enum class FileMode { WriteText, WriteBinary };

// What became of the bytes handed to an output file since it was last
// asked (OutputFile::TakeWriteStatus). Bytes wait in the file's buffer
// until it is full, flushed or closed; only then do they succeed or fail.
struct WriteStatus {
    bool wrote = false;           // some bytes were handed to the system
    bool failed = false;          // some of them did not reach the file
    bool lastOk = false;          // the last hand-over succeeded whole
    std::uint64_t lostBytes = 0;  // bytes that did not reach the file
    std::string failedPath;       // the file of the first failure
    std::string reason;           // the system's reason for the first failure
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;

    // Creates or empties the file. Creates the folder (and its parents) when
    // missing. A path longer than the system's limit is refused. Closes the
    // file that was open first.
    bool Open(const std::string& path, FileMode mode);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // The system's reason why the last Open failed.
    std::string OpenErrorText() const;
    // The file's path since the last Open.
    const std::string& Path() const { return path_; }
    // Appends through the file's buffer. False when bytes were lost in
    // this call (a full buffer that could not be written out, say).
    bool Write(const void* data, std::size_t length);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Hands the buffer to the system; false when bytes were lost.
    bool Flush();
    // Gives the open file a buffer of `size` bytes instead of the default
    // one. Call after Open and before the first write; Close drops it.
    void UseBuffer(std::size_t size);
    // What became of the written bytes since the last call (Close and
    // Open keep it), and starts afresh.
    WriteStatus TakeWriteStatus();
    // Whether TakeWriteStatus has anything to tell.
    bool WriteStatusPending() const { return status_.wrote || status_.failed; }

private:
    // Hands `length` bytes to the system and notes the outcome.
    bool WriteThrough(const char* data, std::size_t length);

    void* handle_ = nullptr;  // the runtime's FILE, unbuffered
    int openError_ = 0;       // errno of the last failed Open
    std::string path_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    WriteStatus status_;
};

// True when `path` names a regular file (not a folder, FIFO or device).
bool IsRegularFile(const std::string& path);

// Reads a whole file; false when it cannot be read or is no regular file.
bool ReadWholeFile(const std::string& path, std::string* out);

// Writes `data` to `path` through a temporary file in the same folder and an
// atomic rename, so that a crash never leaves a truncated file. `mode` is the
// permission of a newly created file (ignored where the system has none).
// False, at once, when `path` exists and is no regular file.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t length,
                         unsigned mode = 0644);

}  // namespace corvane::platform
