/*
 * Reads, writes, copies and renames files with plain POSIX calls, turning failures into FileError.
 * Whole-file replacement runs through one helper that fills a temporary beside the target, syncs
 * it, renames it over the target and syncs the directory; writing from memory and copying differ
 * only in the fill step they pass in. Reads of whole files share one loop that also owns closing
 * the descriptor. Two process-wide hooks, one for crash points and one for write errors, are
 * consulted along these paths, so they must be installed before the operation they are to affect.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "platform/errors.h"

namespace wp::fs {
namespace {

std::function<void(const char*)>& hook() {
  // A local static is built on first use, so a hook can be set or asked for during the start-up of
  // any other file. Callers get a reference, and the setter assigns through it.
  static std::function<void(const char*)> h;
  return h;
}

std::function<int(const std::string&)>& fault() {
  static std::function<int(const std::string&)> f;
  return f;
}

// The errno a test wants this write to fail with, 0 for none.
int injected_fault(const std::string& file) { return fault() ? fault()(file) : 0; }

// "data/a.dbf" gives "data", "/a.dbf" gives "/", and a bare "a.dbf" gives ".", so the result can
// always be opened as a directory.
std::string dir_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void write_fully(int fd, const char* p, size_t n, const std::string& name) {
  // The fault hook is asked once per call, not once per partial write.
  if (int e = injected_fault(name)) throw errno_error("Write error", name, e);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw errno_error("Write error", name, errno);
    }
    // write() may take fewer bytes than asked, so the rest is offered again from where it stopped.
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void crash_point(const char* tag) {
  if (hook()) hook()(tag);
}

void set_crash_hook(std::function<void(const char*)> h) { hook() = std::move(h); }

void set_write_fault(std::function<int(const std::string& file)> h) { fault() = std::move(h); }

std::string resolve(const std::string& dir, std::string_view name) {
  std::string d = dir.empty() ? "." : dir;
  std::string given = (d == "." ? std::string(name) : d + "/" + std::string(name));
  // The exact spelling wins: the directory is scanned only when the name as given cannot be
  // examined. On a file system that tells case apart, "A.DBF" and "a.dbf" can both exist, and each
  // is then found by its own name.
  struct stat st;
  if (::stat(given.c_str(), &st) == 0) return given;
  DIR* dp = ::opendir(d.c_str());
  if (!dp) return given;
  std::string found;
  std::string want(name);
  while (dirent* e = ::readdir(dp)) {
    if (::strcasecmp(e->d_name, want.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(dp);
  // With no match the given path is returned, which lets a caller create a new file under that
  // spelling. It does not mean that the file exists.
  if (found.empty()) return given;
  return d == "." ? found : d + "/" + found;
}

bool exists(const std::string& dir, std::string_view name) {
  struct stat st;
  return ::stat(resolve(dir, name).c_str(), &st) == 0;
}

std::optional<uint64_t> size_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

namespace {

// What `fd` holds from where it stands, up to `limit` bytes; the descriptor
// is closed, whatever happens.
std::string read_closing(int fd, const std::string& path, size_t limit, std::string out = {}) {
  char buf[65536];
  while (out.size() < limit) {
    // Each read is capped by what is left of the limit: with a limit of 100000 and a full first
    // read of 65536, the second asks for at most 34464.
    ssize_t r = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
    if (r < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close() may overwrite it.
      int e = errno;
      ::close(fd);
      throw errno_error("Read error", path, e);
    }
    if (r == 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return out;
}

}  // namespace

std::string read_all(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw errno_error("Open error", path, errno);
  return read_closing(fd, path, std::string().max_size());
}

namespace {

std::string kind_of(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

}  // namespace

std::string not_regular(const std::string& path) {
  struct stat st;
  // A path that cannot be examined also gives "", so an empty answer does not prove that a regular
  // file is there.
  if (::stat(path.c_str(), &st) != 0) return "";
  return kind_of(st.st_mode);
}

std::string read_regular(const std::string& path, size_t limit) {
  // Opened without waiting (a FIFO's open would wait for a writer), then
  // looked at before anything is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw errno_error("Open error", path, errno);
  struct stat st;
  // The open descriptor is examined, not the path, so the check applies to the very file that will
  // be read even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    throw errno_error("Read error", path, e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError("Not a file but " + kind_of(st.st_mode), path, dos::AccessDenied, true, true);
  }
  std::string out;
  // The size only sets the initial reservation. The read loop goes on to end of file or the limit,
  // so a file that grows meanwhile is still read correctly.
  out.reserve(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit));
  return read_closing(fd, path, limit, std::move(out));
}

void fsync_dir_of(const std::string& path) {
  int fd = ::open(dir_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int create_temporary(const std::string& path, const std::string& report_as) {
  ::unlink(path.c_str());
  // O_EXCL makes the open fail if something still stands at the name after the unlink. The mode
  // 0644 is narrowed by the process umask.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw errno_error("Create error", report_as.empty() ? path : report_as, errno);
  return fd;
}

namespace {

// The steps every atomic replacement takes: a fresh temporary beside
// `path`, filled by `fill`, synced, renamed over `path`, the directory
// synced.  A failure removes the temporary and leaves `path` as it was.
void replace_via_temporary(const std::string& path, const std::function<void(int fd)>& fill) {
  std::string tmp = path + ".tmp";
  // Errors are reported under the target's name, since the user knows that file and not the ".tmp"
  // one.
  int fd = create_temporary(tmp, path);
  try {
    fill(fd);
    crash_point("write_atomic:written");
    // The data must reach the disk before the rename; otherwise a power loss could leave the new
    // name on incomplete contents.
    if (::fsync(fd) != 0) throw errno_error("Write error", path, errno);
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ::close(fd);
  crash_point("write_atomic:synced");
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw errno_error("Rename error", path, e);
  }
  crash_point("write_atomic:renamed");
  // The rename itself is an entry in the directory, so it lasts through a power loss only once the
  // directory is synced.
  fsync_dir_of(path);
}

}  // namespace

void write_atomic(const std::string& path, std::string_view bytes) {
  replace_via_temporary(path, [&](int fd) { write_fully(fd, bytes.data(), bytes.size(), path); });
}

void copy_atomic(const std::string& src, const std::string& dst) {
  // Streamed through a small buffer: memory stays the same whatever the
  // size of the file.
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw errno_error("Open error", src, errno);
  try {
    replace_via_temporary(dst, [&](int out) {
      // The kernel copies between the files itself where it can (no trip
      // through this process); a file system that cannot gets the loop.
      if (int e = injected_fault(dst)) throw errno_error("Write error", dst, e);
      off_t done = 0;
      for (;;) {
        // Null offsets make the call use and advance both descriptors' own positions, so each
        // round continues where the last ended.
        ssize_t r = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r > 0) {
          done += r;
          continue;
        }
        // Zero means the end of the source; an empty source thus yields an empty destination.
        if (r == 0) return;
        // The loop below takes over only if nothing was copied yet and the error says this kind of
        // copy is not possible here. Both descriptors then still stand at the start. After partial
        // progress any error ends the copy.
        if (done > 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                         errno != EBADF && errno != ETXTBSY && errno != EPERM))
          throw errno_error(done > 0 ? "Write error" : "Read error", done > 0 ? dst : src, errno);
        break;
      }
      char buf[1 << 16];
      for (;;) {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0) {
          if (errno == EINTR) continue;
          throw errno_error("Read error", src, errno);
        }
        if (r == 0) break;
        write_fully(out, buf, static_cast<size_t>(r), dst);
      }
    });
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
}

bool holds_exactly(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Comparing sizes first settles most differences without reading, and an empty `bytes` matches
  // only an empty regular file.
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == bytes.size();
  char buf[1 << 16];
  for (size_t off = 0; same && off < bytes.size();) {
    ssize_t r = ::pread(fd, buf, std::min(sizeof buf, bytes.size() - off), static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    // A read of zero means the file shrank after the size check, and counts as a difference.
    same = r > 0 && std::memcmp(buf, bytes.data() + off, static_cast<size_t>(r)) == 0;
    off += r > 0 ? static_cast<size_t>(r) : 0;
  }
  ::close(fd);
  return same;
}

void rename_durable(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw errno_error("Rename error", to, errno);
  fsync_dir_of(to);
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

void pwrite_all(int fd, const void* data, size_t n, uint64_t off, const std::string& file) {
  if (int e = injected_fault(file)) throw errno_error("Write error", file, e);
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(off));
    if (w < 0) {
      if (errno == EINTR) continue;
      throw errno_error("Write error", file, errno);
    }
    p += w;
    n -= static_cast<size_t>(w);
    off += static_cast<uint64_t>(w);
  }
}

void pread_all(int fd, void* data, size_t n, uint64_t off, const std::string& file) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, static_cast<off_t>(off));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw errno_error("Read error", file, errno);
    }
    // Retry is not offered here, as the missing bytes would still be missing.
    if (r == 0) throw FileError("Unexpected end of file", file, dos::InvalidData, false);
    p += r;
    n -= static_cast<size_t>(r);
    off += static_cast<uint64_t>(r);
  }
}

}  // namespace wp::fs
