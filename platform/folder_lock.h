// The lock a data folder is held by.  The full-screen program holds it
// exclusively for its whole run; a command that writes the tables (the
// import) takes it exclusively too, and one that only reads them (the
// export, the seating chart) shares it.  It is a flock() on the folder
// itself, so taking it creates no file, and the kernel drops it when the
// process ends, however it ends.  Taking it never waits.
#pragma once
#include <optional>
#include <string>

namespace wp::fs {

class FolderLock {
 public:
  enum class Mode { Shared, Exclusive };
  // The lock on `dir`, or nothing when another process holds it in a mode
  // that conflicts.  Throws FileError when the folder cannot be opened.
  static std::optional<FolderLock> acquire(const std::string& dir, Mode mode);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace wp::fs
