// Owners of Win32 file handles: a positioned reader, a buffered reader on top of any byte
// source, and a buffered writer. Each owns at most one handle, closes it in its destructor
// and cannot be copied. Failures are reported as false; the caller reads last_error().
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cy32 {

class InFile {
public:
    InFile() = default;
    ~InFile() { close(); }
    InFile(const InFile &) = delete;
    InFile &operator=(const InFile &) = delete;

    bool open(const std::string &path);
    void close();
    bool is_open() const { return m_handle != INVALID_HANDLE_VALUE; }
    uint64_t size() const { return m_size; }
    DWORD last_error() const { return m_error; }
    // Reads up to n bytes at pos; returns the count read (short only at the end of the file
    // or on an error, see last_error()).
    size_t read_at(uint64_t pos, void *buffer, size_t n);

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;  // where the handle's file pointer stands
    DWORD m_error = 0;
};

// Anything that can be read at an absolute position (a file, a set of volumes).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes at pos; short only at the end or on an error.
    virtual size_t read_at(uint64_t pos, void *buffer, size_t n) = 0;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(InFile &file) : m_file(file) {}
    size_t read_at(uint64_t pos, void *buffer, size_t n) override { return m_file.read_at(pos, buffer, n); }

private:
    InFile &m_file;
};

// Sequential reads through a buffer; seek() moves anywhere. Reads beyond the end return
// short counts; nothing is ever read past the source's end.
class BufferedReader {
public:
    explicit BufferedReader(ByteSource &source, size_t buffer_size = 256 * 1024);
    void seek(uint64_t pos);
    uint64_t tell() const { return m_pos; }
    // Copies up to n bytes; returns the count (short at the end of the source).
    size_t read(void *out, size_t n);
    // Makes up to n bytes available without copying; returns a pointer and sets `got`.
    const uint8_t *peek(size_t n, size_t &got);
    void skip(uint64_t n) { seek(m_pos + n); }

private:
    bool fill(size_t want);

    ByteSource &m_source;
    std::vector<uint8_t> m_buffer;
    uint64_t m_base = 0;     // source position of m_buffer[0]
    size_t m_valid = 0;      // bytes of m_buffer that hold data
    uint64_t m_pos = 0;      // current source position
};

class OutFile {
public:
    OutFile() = default;
    ~OutFile() { close(); }
    OutFile(const OutFile &) = delete;
    OutFile &operator=(const OutFile &) = delete;

    // Creates (or truncates) the file for writing; with `only_new`, fails (ERROR_FILE_EXISTS)
    // when the file is already there.
    bool create(const std::string &path, bool only_new = false);
    // Buffered write; false on the first failure (see last_error()).
    bool write(const void *data, size_t n);
    bool flush();
    // Bytes written since create(), buffered ones included.
    uint64_t position() const { return m_written + m_used; }
    // Drops everything from `pos` on (pos <= position()); writing goes on there.
    bool truncate_to(uint64_t pos);
    // Writes n bytes over earlier output at `pos` (pos + n <= position()); writing goes on
    // at the end.
    bool overwrite_at(uint64_t pos, const void *data, size_t n);
    // Sets the write time (UTC) before closing; a zero time leaves the file's own.
    bool close(const FILETIME *write_time = nullptr);
    bool is_open() const { return m_handle != INVALID_HANDLE_VALUE; }
    DWORD last_error() const { return m_error; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool write_out(const uint8_t *data, size_t n);  // unbuffered, counted against the fault limit
    std::vector<uint8_t> m_buffer;
    size_t m_used = 0;
    DWORD m_error = 0;
    uint64_t m_written = 0;
    uint64_t m_limit = UINT64_MAX;  // the fault-injection seam (see win_file.cpp)
};

// True when the error means the volume is full (the run must end).
bool is_disk_full(DWORD error);

// The system's text for an error code, without the trailing line end.
std::string system_message(DWORD code);

}  // namespace cy32
