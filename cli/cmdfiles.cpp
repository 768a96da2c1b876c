/*
 * Keeps the rules for the files a command names: which names an output may not take, how bytes
 * reach an output file, how an input is read, and how a failure is worded. Output goes through
 * OutputFile, whose constructor decides between a temporary beside the target and writing in
 * place; write may then be called repeatedly, and finish must come last, because the destructor
 * only closes and cleans up. Both forms of write_output run that sequence. On the input side "-"
 * means standard input and any other name goes through open_named.
 */
#include "cli/cmdfiles.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>
#include <iostream>
#include <iterator>
#include <sstream>

#include "data/snapshots.h"
#include "platform/files.h"

namespace cli {
namespace {

// Changes only A to Z, byte by byte, so the result does not depend on the locale and the bytes of
// accented UTF-8 letters pass through untouched.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string last_part(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The length is tested first because the subtraction would wrap round for a name shorter than the
// ending. Case counts here, so callers lower the name beforehand.
bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What an errno means to the person at the command line.
std::string errno_words(int err) {
  switch (err) {
    case ENOENT: return "no such file";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "is a folder";
    case EACCES: case EPERM: return "permission denied";
    case EROFS: return "the disk is read-only";
    case ENOSPC: case EDQUOT: return "the disk is full";
    case ENAMETOOLONG: return "the name is too long";
    case EIO: return "the disk could not be read or written";
    default: return "cannot be used (error " + std::to_string(err) + ")";
  }
}

// A failure with the command's own words (they begin in lower case, which
// plain_words takes as they are).
wp::FileError plain(const std::string& file, int err) {
  return wp::FileError(errno_words(err), file, wp::dos_code_from_errno(err), false);
}

// A write may take fewer bytes than it was given: if 4 of 10 go out, p moves on by 4 and the loop
// asks for the other 6. A call interrupted by a signal is simply repeated.
void write_all(int fd, std::string_view bytes, const std::string& path) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw plain(path, errno);
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Names that stand for the process's own streams and devices: written in
// place whatever they lead to.
bool is_stream_name(const std::string& path) {
  // The file mode alone cannot tell: with output redirected to a file, /dev/stdout looks like a
  // regular file to stat. The path is tested as it was typed, at its start only.
  return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

}  // namespace

// The first two lists must match the whole last part, while the endings match any name that closes
// with them: "out/Guests.DBF" is reduced to "guests.dbf" and refused. OutputFile does not ask this
// question itself, so a command has to ask it before opening one.
bool is_data_file_name(const std::string& path) {
  const std::string name = lower(last_part(path));
  static const char* const kNames[] = {"logo", ".import-staging", "new_file"};
  for (const char* n : kNames)
    if (name == n) return true;
  // The text files the program reads (RETURN.TXT, MEALS.TXT).
  for (const auto& t : app::text_files())
    if (name == lower(t)) return true;
  // Tables, memos, indexes, backups, settings, report and label forms, the
  // step journal, a replacement's note and the temporaries of a write.
  static const char* const kEndings[] = {".dbf", ".dbt", ".idx", ".bkf", ".bkt", ".mem", ".frm",
                                         ".lbl", ".jnl", ".swp", ".tmp", ".new"};
  for (const char* e : kEndings)
    if (ends_with(name, e)) return true;
  return false;
}

std::string data_file_refusal(const std::string& path) {
  return path + " is a name for the planner's own files (its tables, memos, indexes, backups, forms, "
                "settings); the file is left as it is: choose another name";
}

// Leaves fd_ open in every successful case, and an empty tmp_ tells finish that the bytes go in
// place. A constructor that throws gets no destructor call, so each failure after the temporary
// exists must close and unlink it here.
OutputFile::OutputFile(const std::string& path) : path_(path), target_(path) {
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw plain(path, EISDIR);
  // stat follows links, so a link to a FIFO or device also ends up here. Truncation is asked for
  // only when a /dev/ or /proc/ name leads to a regular file.
  if ((exists && !S_ISREG(st.st_mode)) || (exists && is_stream_name(path))) {
    // A device, a FIFO, a terminal or a stream: written into, never
    // replaced.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_TRUNC : 0));
    if (fd_ < 0) throw plain(path, errno);
    return;
  }
  // Through a link, the file it points at.
  struct stat lst;
  // A rename onto a link would replace the link itself, so the target becomes the resolved path.
  if (exists && ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) target_ = buf;
  }
  // The temporary sits in the target's own folder because rename cannot cross file systems.
  tmp_ = target_ + ".tmp";
  try {
    fd_ = wp::fs::create_temporary(tmp_, path);
  } catch (const wp::FileError&) {
    tmp_.clear();
    throw plain(path, errno);
  }
  if (!exists) return;
  // The new file is the old one's: same mode, same owner where this
  // process may give it (a file of another user written by root).
  int e = 0;
  if (::fchmod(fd_, st.st_mode & 07777) != 0) e = errno;
  if (e == 0 && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
      ::fchown(fd_, st.st_uid, st.st_gid) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Another user's file that this user may only write into: the
    // replacement would change its owner, so it is written in place.
    ::close(fd_);
    fd_ = -1;
    ::unlink(tmp_.c_str());
    tmp_.clear();
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw plain(path, errno);
    // Tells finish to sync this file although it has no temporary.
    regular_ = true;
    return;
  }
  if (e != 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(tmp_.c_str());
    tmp_.clear();
    throw plain(path, e);
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

void OutputFile::write(std::string_view bytes) { write_all(fd_, bytes, path_); }

// For a replacement the order matters: the bytes are synced before the rename, so the name never
// leads to contents not yet on disk, and the folder is synced afterwards so that the rename itself
// lasts. A throw before the rename leaves tmp_ set, and the destructor then removes the temporary.
void OutputFile::finish() {
  if (tmp_.empty()) {
    if (regular_) ::fsync(fd_);
    int fd = fd_;
    // Cleared before the close, so that the destructor does not close the same number again when
    // this throws.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw plain(path_, errno);
    return;
  }
  wp::fs::crash_point("output:written");
  if (::fsync(fd_) != 0) throw plain(path_, errno);
  ::close(fd_);
  fd_ = -1;
  if (::rename(tmp_.c_str(), target_.c_str()) != 0) throw plain(path_, errno);
  tmp_.clear();
  wp::fs::fsync_dir_of(target_);
}

void write_output(const std::string& path, std::string_view bytes) {
  OutputFile out(path);
  out.write(bytes);
  out.finish();
}

void write_output(const std::string& path, const std::function<void(const OutputPiece&)>& produce) {
  constexpr size_t kBuffer = 1 << 16;
  OutputFile out(path);
  std::string buf;
  buf.reserve(kBuffer);
  produce([&](std::string_view piece) {
    // Emptying the buffer first keeps the pieces in order and the buffer within its reserve. With
    // 60000 bytes waiting, a piece of 10000 would pass 65536, so the 60000 go out and the piece
    // starts a new buffer; a piece of 65536 or more skips the buffer altogether.
    if (buf.size() + piece.size() > kBuffer) {
      out.write(buf);
      buf.clear();
    }
    if (piece.size() >= kBuffer)
      out.write(piece);
    else
      buf.append(piece);
  });
  out.write(buf);
  out.finish();
}

namespace {

// A named input file open for reading; a folder is refused.
int open_named(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw plain(path, errno);
  struct stat st;
  // Opening a folder read-only succeeds, so the refusal has to be made here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw plain(path, e);
  }
  return fd;
}

}  // namespace

// O_TMPFILE is not supported by every file system, hence the second way: mkstemp fills in the X's
// within name, and the unlink right after leaves the file reachable only through the descriptor.
// An empty TMPDIR counts as unset.
int unnamed_file(const std::string& dir) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string system = tmp && *tmp ? tmp : "/tmp";
  int fd = ::open((dir.empty() ? system : dir).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = system + "/wedding-XXXXXX";
  fd = ::mkstemp(name.data());
  if (fd < 0) throw plain(name, errno);
  ::unlink(name.c_str());
  return fd;
}

int open_input(const std::string& path) {
  if (path != "-") return open_named(path);
  int fd = unnamed_file("");
  std::vector<char> buf(1 << 20);
  uint64_t at = 0;
  try {
    // The last, short block makes read report failure, so gcount decides whether there are bytes
    // to keep. For 1.5 MiB, the first pass stores 1048576 bytes at 0 and the second stores 524288
    // at 1048576, then stops at the end of input.
    while (std::cin.read(buf.data(), static_cast<std::streamsize>(buf.size())) || std::cin.gcount() > 0) {
      size_t n = static_cast<size_t>(std::cin.gcount());
      wp::fs::pwrite_all(fd, buf.data(), n, at, "standard input");
      at += n;
      if (std::cin.eof()) break;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  std::cin.clear();
  return fd;
}

std::string read_input(const std::string& path) {
  if (path == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    return s.str();
  }
  int fd = open_named(path);
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      throw plain(path, e);
    }
    if (r == 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return out;
}

// A description beginning in lower case is already worded for people and is used as it is.
// Otherwise the DOS code picks the words, and a code not in the list falls back on the
// description.
std::string plain_words(const wp::FileError& e) {
  const std::string& d = e.description();
  if (!d.empty() && d[0] >= 'a' && d[0] <= 'z') return e.file() + ": " + d;
  std::string words;
  switch (e.dos_code()) {
    case wp::dos::FileNotFound: words = "no such file"; break;
    case wp::dos::PathNotFound: words = "no such folder"; break;
    case wp::dos::AccessDenied: words = "permission denied"; break;
    case wp::dos::WriteProtect: words = "the disk is read-only"; break;
    case wp::dos::DiskFull: words = "the disk is full"; break;
    case wp::dos::SharingViolation: words = "in use by another program"; break;
    case wp::dos::ReadFault: words = "the disk could not be read or written"; break;
    default: break;
  }
  if (words.empty()) words = d;
  return e.file() + ": " + words;
}

std::string plain_words(const std::exception& e) {
  if (const auto* f = dynamic_cast<const wp::FileError*>(&e)) return plain_words(*f);
  return e.what();
}

}  // namespace cli
