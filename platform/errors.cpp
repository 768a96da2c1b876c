/*
 * Turns errno values into DOS error codes and packs them with a description and file name into a
 * FileError for the caller to throw.
 */
#include "platform/errors.h"

#include <cerrno>

namespace wp {

int dos_code_from_errno(int err) {
  switch (err) {
    case ENOENT: return dos::FileNotFound;
    case ENOTDIR: return dos::PathNotFound;
    case ENAMETOOLONG: return dos::PathNotFound;
    case EACCES: case EPERM: case EISDIR: return dos::AccessDenied;
    case EROFS: return dos::WriteProtect;
    case EMFILE: case ENFILE: return dos::TooManyOpenFiles;
    case EBADF: return dos::InvalidHandle;
    case ENOMEM: return dos::InsufficientMemory;
    case EWOULDBLOCK: return dos::SharingViolation;
    case ENOSPC: case EDQUOT: return dos::DiskFull;
    case EEXIST: return dos::FileExists;
    case EIO: return dos::ReadFault;
    default: return dos::GeneralFailure;
  }
}

// The base class is initialised first, so the what() text is built from description and file
// before the member initialisers move them away.
FileError::FileError(std::string description, std::string file, int dos_code, bool can_retry,
                     bool can_default)
    : std::runtime_error(description + ": " + file + " (DOS error " + std::to_string(dos_code) + ")"),
      description_(std::move(description)),
      file_(std::move(file)),
      dos_code_(dos_code),
      can_retry_(can_retry),
      can_default_(can_default) {}

// Uses the err passed in, not the global errno, so a caller can save it before cleanup calls that
// may change it.
FileError errno_error(const std::string& description, const std::string& file, int err, bool can_retry,
                      bool can_default) {
  return FileError(description, file, dos_code_from_errno(err), can_retry, can_default);
}

}  // namespace wp
