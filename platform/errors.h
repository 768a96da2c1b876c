// Failures of the file and table layers that the program does not foresee.
// Library code throws FileError; the program shows the error alert
// (sys/alert.h) which offers Quit and, where the operation allows it,
// Retry or Default.  Quit ends the program with exit code 1 (QuitProgram).
#pragma once
#include <stdexcept>
#include <string>

namespace wp {

// DOS error codes as the alert shows them.
namespace dos {
constexpr int InvalidFunction = 1;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int InsufficientMemory = 8;
constexpr int InvalidData = 13;
constexpr int WriteProtect = 19;
constexpr int ReadFault = 30;
constexpr int GeneralFailure = 31;
constexpr int SharingViolation = 32;
constexpr int LockViolation = 33;
constexpr int DiskFull = 39;
constexpr int FileExists = 80;
}  // namespace dos

// Map an errno value to the nearest DOS error code.
int dos_code_from_errno(int err);

class FileError : public std::runtime_error {
 public:
  FileError(std::string description, std::string file, int dos_code, bool can_retry = true,
            bool can_default = false);
  const std::string& description() const { return description_; }
  const std::string& file() const { return file_; }
  int dos_code() const { return dos_code_; }
  bool can_retry() const { return can_retry_; }
  bool can_default() const { return can_default_; }

 private:
  std::string description_, file_;
  int dos_code_;
  bool can_retry_, can_default_;
};

// Build a FileError from the current errno.
FileError errno_error(const std::string& description, const std::string& file, int err,
                      bool can_retry = true, bool can_default = false);

// Thrown to end the program (the alert's Quit); main() restores the
// terminal and exits with the code.
struct QuitProgram {
  int code = 1;
};

}  // namespace wp
