/*
 * Takes a non-blocking flock on an open directory descriptor and keeps it in a move-only object;
 * closing that descriptor releases the lock. An fd_ of -1 means nothing is held.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"

namespace wp::fs {

std::optional<FolderLock> FolderLock::acquire(const std::string& dir, Mode mode) {
  std::string d = dir.empty() ? "." : dir;
  int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw errno_error("Open error", d, errno);
  int how = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd, how) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    ::close(fd);
    // A conflict is an expected answer and returns nothing; other failures throw.
    if (e == EWOULDBLOCK) return std::nullopt;
    throw errno_error("Open error", d, e);
  }
  return FolderLock(fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    // The lock held until now is released before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace wp::fs
