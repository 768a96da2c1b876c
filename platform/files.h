// Files of the data directory.  Names are matched ignoring case (the data
// was designed for a system that ignores case); a new file takes the
// spelling the program gives.  Every rewrite of a whole file goes through
// write_atomic: temporary file, fsync, rename, fsync of the directory, so a
// death at any moment leaves either the old or the new file.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wp::fs {

// Path of `name` inside `dir`: an existing entry whose name equals `name`
// ignoring ASCII case, else dir/name as given.  `dir` "" or "." is the
// working directory.
std::string resolve(const std::string& dir, std::string_view name);
bool exists(const std::string& dir, std::string_view name);
// File length in bytes, or nothing when the file cannot be examined.
std::optional<uint64_t> size_of(const std::string& path);

// Read a whole file; throws FileError naming the file.
std::string read_all(const std::string& path);
// Read a file the program keeps itself (a note, a setting, a text it
// reads): only a regular file (a link to one followed), and at most
// `limit` bytes of it.  Anything else standing at the name (a FIFO, a
// device, a socket, a folder) is refused at once, without waiting on it:
// FileError whose description names what it is.
std::string read_regular(const std::string& path, size_t limit = SIZE_MAX);
// What a file that is not a regular file is, for messages ("a FIFO", "a
// character device"); "" for a regular file or when there is none.
std::string not_regular(const std::string& path);
// Create a temporary file afresh for writing: any stale entry of that name
// (a file, or a symbolic link planted there) is removed first, and the file
// is created exclusively without following links, so the write can never
// reach a file elsewhere.  Returns the descriptor; FileError naming
// `report_as` (the file the temporary stands for), or `path` when empty.
int create_temporary(const std::string& path, const std::string& report_as = "");
// Replace `path` with `bytes` atomically (temporary, fsync, rename, fsync
// of the directory).  Throws FileError naming the file.
void write_atomic(const std::string& path, std::string_view bytes);
// Copy src over dst atomically, streamed (memory does not grow with the
// file).  Throws FileError.
void copy_atomic(const std::string& src, const std::string& dst);
// Is `path` a plain file (not a link) holding exactly `bytes`?  Compared
// through a small buffer.
bool holds_exactly(const std::string& path, std::string_view bytes);
// rename() followed by an fsync of the directory.  Throws FileError.
void rename_durable(const std::string& from, const std::string& to);
void fsync_dir_of(const std::string& path);
void remove_file(const std::string& path);  // no error when missing
// Write all n bytes at offset off (retrying short writes); FileError
// naming `file` on failure.
void pwrite_all(int fd, const void* data, size_t n, uint64_t off, const std::string& file);
// Read exactly n bytes at offset off; a file that ends first is damaged
// (DOS code 13).
void pread_all(int fd, void* data, size_t n, uint64_t off, const std::string& file);

// Crash injection for tests: every durable step calls crash_point(tag);
// a test installs a hook that may end the process (_exit) at the N-th call.
void crash_point(const char* tag);
void set_crash_hook(std::function<void(const char*)> hook);

// Write-failure injection for tests: before every write the hook is asked
// with the name of the file being written; a non-zero answer is taken as
// that write's errno (ENOSPC for a full disk).  nullptr removes the hook.
void set_write_fault(std::function<int(const std::string& file)> hook);

}  // namespace wp::fs
