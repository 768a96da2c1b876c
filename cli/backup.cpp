// wedding backup [-o FILE]: the folder's data (data/snapshots.h) as one zip
// archive, written through a temporary and renamed when whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <filesystem>
#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/interchange.h"
#include "data/snapshots.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace cli {
namespace {

// Settles the output path, takes a shared lock on the folder, then streams each data file through
// libarchive into a temporary beside the target. The temporary gets its final name only after the
// archive is closed and synced. Failures below travel up as exceptions: the inner handler removes
// the temporary, and the outer ones turn the exception into a message and an exit status.
constexpr const char* kUsage =
    "usage: wedding backup [-o FILE]\n"
    "Writes the data of the folder (the tables and their memo files, the settings,\n"
    "RETURN.TXT, the report and label forms) as one zip archive, by default\n"
    "wedding-YYYY-MM-DD.zip in the folder.  `wedding restore FILE` brings it back.\n"
    "  -o, --output FILE  write FILE (whole or not at all)\n";

std::string default_name() {
  int y, m, d;
  wp::date::to_ymd(app::now_moment().day, y, m, d);
  char buf[32];
  // Zero padding gives names that sort by date, as in wedding-2026-03-07.zip: 22 characters, which
  // fit buf. Two runs on one day get the same name.
  std::snprintf(buf, sizeof buf, "wedding-%04d-%02d-%02d.zip", y, m, d);
  return buf;
}

// Not derived from std::exception, so it needs its own catch clause in backup_command.
struct ArchiveError {
  std::string what;
};

// The files of `dir` into a zip archive on `fd`; the number of files.
size_t write_zip(const std::string& dir, int fd, const std::string& out_name) {
  archive* a = archive_write_new();
  // Always throws. The message is built first because the error string belongs to the archive,
  // which is then freed; the descriptor stays open for the caller to close.
  auto fail = [&](const std::string& what) {
    std::string why = what + ": " + (archive_error_string(a) ? archive_error_string(a) : "error");
    archive_write_free(a);
    throw ArchiveError{why};
  };
  if (archive_write_set_format_zip(a) != ARCHIVE_OK) fail(out_name);
  if (archive_write_open_fd(a, fd) != ARCHIVE_OK) fail(out_name);
  const auto files = app::data_files(dir);
  for (const auto& name : files) {
    // An empty dir means the current folder; without the "." the path would start at the root.
    const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name;
    // O_NOFOLLOW makes a symbolic link in place of a data file end the backup with an error.
    int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
      archive_write_free(a);
      throw wp::errno_error("Open error", path, errno);
    }
    struct stat st;
    ::fstat(in, &st);
    archive_entry* e = archive_entry_new();
    // The entry carries the name without dir, so the archive does not depend on where the folder
    // lies.
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, st.st_size);
    archive_entry_set_mtime(e, st.st_mtime, 0);
    if (archive_write_header(a, e) != ARCHIVE_OK) {
      archive_entry_free(e);
      ::close(in);
      fail(name);
    }
    archive_entry_free(e);
    char buf[1 << 16];
    for (;;) {
      ssize_t r = ::read(in, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        // Saved first, since the calls that clean up may change errno.
        int err = errno;
        ::close(in);
        archive_write_free(a);
        throw wp::errno_error("Read error", path, err);
      }
      if (r == 0) break;
      if (archive_write_data(a, buf, static_cast<size_t>(r)) != r) {
        ::close(in);
        fail(out_name);
      }
    }
    ::close(in);
  }
  // Closing writes the zip's central directory, so a full disk may show only here.
  if (archive_write_close(a) != ARCHIVE_OK) fail(out_name);
  archive_write_free(a);
  return files.size();
}

}  // namespace

int backup_command(const std::vector<std::string>& words, Io& io) {
  int status;
  auto a = read_command_line(io, {"backup", kUsage, {{"--output", "-o", true}}, 0}, words, &status);
  if (!a) return status;
  // A given path is used as it stands, not joined to the folder. By default, folder "data" gives
  // data/wedding-2026-03-07.zip.
  std::string out = a->has("--output")                ? a->get("--output")
                    : io.dir.empty() || io.dir == "." ? default_name()
                                                      : io.dir + "/" + default_name();
  const std::string base = std::filesystem::path(out).filename().string();
  // The base is empty for a path ending in a slash, such as "backups/".
  if (base.empty() || app::data_kind(base) != app::DataKind::None) {
    io.err << "wedding backup: " << out << " is a name for the planner's own files; choose a .zip name\n";
    return Refused;
  }
  // Held until the function returns, so it covers the reading and the rename.
  auto lock = lock_folder(io, "backup", wp::fs::FolderLock::Mode::Shared);
  if (!lock) return Refused;
  const std::string tmp = out + ".tmp";
  try {
    int fd = wp::fs::create_temporary(tmp, out);
    size_t n = 0;
    try {
      n = write_zip(io.dir, fd, out);
      wp::fs::crash_point("backup:written");
      // Synced before the rename, so that after a crash the final name cannot stand for data that
      // never reached the disk.
      if (::fsync(fd) != 0) throw wp::errno_error("Write error", out, errno);
    } catch (...) {
      ::close(fd);
      wp::fs::remove_file(tmp);
      throw;
    }
    ::close(fd);
    wp::fs::rename_durable(tmp, out);
    io.out << out << ": " << n << (n == 1 ? " file" : " files") << " of " << folder_name(io.dir) << "\n";
  } catch (const wp::FileError& e) {
    io.err << "wedding backup: " << e.what() << "\n";
    return BadData;
  } catch (const ArchiveError& e) {
    io.err << "wedding backup: " << e.what << "\n";
    return BadData;
  }
  return Done;
}

}  // namespace cli
