// wedding restore SOURCE | --list: the folder brought back to a snapshot of
// backups/ (by its folder or its name) or to an archive that `wedding
// backup` made.
//
// The source's data files are staged in the import's staging folder, the
// folder as it is kept as a snapshot, and one note moves them all in (and
// removes the data files the source lacks): a death before the note leaves
// the folder as it was, after it the next start or command finishes the
// restore (data/steps.h).  The .bkf / .bkt backups keep their own rule and
// are left alone; the index files are rebuilt at the next start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/interchange.h"
#include "data/snapshots.h"
#include "data/steps.h"
#include "db/table.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: wedding restore SOURCE\n"
    "       wedding restore --list\n"
    "Brings the folder's data back to SOURCE: a snapshot in backups/ (its folder\n"
    "or its name, as --list shows it) or an archive made by `wedding backup`.\n"
    "The folder as it was is kept as a snapshot first.\n"
    "  --list  list the snapshots, oldest first, with their time and guest count\n";

namespace fsys = std::filesystem;

std::string in_dir(const std::string& dir, const std::string& name) {
  return (dir.empty() ? std::string(".") : dir) + "/" + name;
}

struct Refusal {
  int status;
  std::string why;
};

// The number of guests of a folder's guest list ("?" when it cannot be read).
std::string guest_count(const std::string& dir) {
  try {
    const std::string path = wp::fs::resolve(dir, "guests.dbf");
    if (!wp::fs::size_of(path)) return "no";
    auto t = wp::db::Table::open(path, false);
    t->set_hide_deleted(true);
    size_t n = 0;
    for (t->go_top(); !t->eof(); t->skip(1)) ++n;
    return std::to_string(n);
  } catch (const std::exception&) {
    return "?";
  }
}

int list_snapshots(Io& io) {
  auto lock = lock_folder(io, "restore", wp::fs::FolderLock::Mode::Shared);
  if (!lock) return Refused;
  const auto all = app::snapshots(io.dir);
  if (all.empty()) io.err << "wedding restore: no snapshots in " << in_dir(folder_name(io.dir), app::kBackupsFolder) << "\n";
  for (const auto& name : all) {
    std::string n = guest_count(app::snapshot_path(io.dir, name));
    io.out << name << "  " << app::snapshot_time(name) << "  " << n << (n == "1" ? " guest" : " guests") << "\n";
  }
  return Done;
}

bool fsync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The data files of an archive, extracted into `stage`; their names.
std::vector<std::string> extract_archive(const std::string& file, const std::string& stage) {
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  archive_read_support_format_tar(a);
  archive_read_support_filter_all(a);
  auto bad = [&](const std::string& what) {
    std::string why = file + ": " + what;
    if (archive_error_string(a)) why += std::string(" (") + archive_error_string(a) + ")";
    archive_read_free(a);
    return Refusal{BadData, why};
  };
  if (archive_read_open_filename(a, file.c_str(), 1 << 16) != ARCHIVE_OK)
    throw bad("not an archive wedding backup made");
  std::vector<std::string> names;
  std::set<std::string> seen;
  archive_entry* e;
  int rc;
  while ((rc = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
    const std::string name = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
    // Only the data files' bare names; anything else in the archive is
    // not the planner's and is left out.
    if (archive_entry_filetype(e) != AE_IFREG || name.find('/') != std::string::npos ||
        app::data_kind(name) == app::DataKind::None || !seen.insert(wp::upper_ascii(name)).second) {
      archive_read_data_skip(a);
      continue;
    }
    const std::string path = in_dir(stage, name);
    int fd = wp::fs::create_temporary(path);
    uint64_t off = 0;
    char buf[1 << 16];
    for (;;) {
      la_ssize_t r = archive_read_data(a, buf, sizeof buf);
      if (r < 0) {
        ::close(fd);
        throw bad("damaged at " + name);
      }
      if (r == 0) break;
      try {
        wp::fs::pwrite_all(fd, buf, static_cast<size_t>(r), off, name);
      } catch (...) {
        ::close(fd);
        archive_read_free(a);
        throw;
      }
      off += static_cast<uint64_t>(r);
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
      archive_read_free(a);
      throw wp::errno_error("Write error", path, errno);
    }
    names.push_back(name);
  }
  if (rc != ARCHIVE_EOF) throw bad("damaged archive");
  archive_read_free(a);
  return names;
}

// The source's data files staged; their names.
std::vector<std::string> stage_source(const std::string& source, bool folder, const std::string& stage) {
  if (!folder) return extract_archive(source, stage);
  std::vector<std::string> names = app::data_files(source);
  for (const auto& n : names) {
    wp::fs::copy_atomic(in_dir(source, n), in_dir(stage, n));
    if (!fsync_file(in_dir(stage, n))) throw wp::errno_error("Write error", in_dir(stage, n), errno);
  }
  return names;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int restore_command(const std::vector<std::string>& words, Io& io) {
  int status;
  const bool listing = std::find(words.begin(), words.end(), "--list") != words.end();
  auto a = read_command_line(io,
                             {"restore", kUsage, {{"--list", "", false}}, listing ? size_t{0} : size_t{1},
                              "name one snapshot or archive"},
                             words, &status);
  if (!a) return status;
  if (listing) return list_snapshots(io);
  const std::string dir = io.dir.empty() ? "." : io.dir;
  std::string source = a->positional[0];
  // A snapshot's name, or a folder or an archive by its path.
  bool folder = is_folder(source);
  if (!folder && !wp::fs::size_of(source) && is_folder(app::snapshot_path(dir, source))) {
    source = app::snapshot_path(dir, source);
    folder = true;
  }
  if (!folder && !wp::fs::size_of(source)) {
    io.err << "wedding restore: no snapshot or archive " << source << " (wedding restore --list shows the snapshots)\n";
    return Refused;
  }
  auto lock = lock_folder(io, "restore", wp::fs::FolderLock::Mode::Exclusive);
  if (!lock) return Refused;
  if (int st = settle_leftovers(io, "restore"); st != Done) return st;
  const std::string stage = in_dir(dir, app::kImportStaging);
  try {
    fsys::create_directory(stage);
    std::vector<std::string> names = stage_source(source, folder, stage);
    // Every table of the source must read as one.
    bool tables = false;
    for (const auto& n : names) {
      if (app::data_kind(n) != app::DataKind::Table || !wp::iequal_ascii(n.substr(n.size() > 4 ? n.size() - 4 : 0), ".dbf"))
        continue;
      tables = true;
      wp::db::Table::open(in_dir(stage, n), false)->close();
    }
    if (!tables) throw Refusal{BadData, source + " holds none of the tables"};
    // The folder as it is, kept first.
    const std::string kept = app::keep_snapshot(dir);
    // The staged files take the places of the folder's own (as the folder
    // spells them), the memo files before their tables; the folder's data
    // files that the source lacks go.
    std::vector<app::ImportMove> moves;
    std::set<std::string> restored;
    std::stable_sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
      auto rank = [](const std::string& n) {
        if (app::data_kind(n) != app::DataKind::Table) return 0;
        return wp::iequal_ascii(n.substr(n.size() - 4), ".dbt") ? 1 : 2;
      };
      return rank(x) < rank(y);
    });
    for (const auto& n : names) {
      moves.push_back({n, fsys::path(wp::fs::resolve(dir, n)).filename().string()});
      restored.insert(wp::upper_ascii(n));
    }
    for (const auto& n : app::data_files(dir))
      if (!restored.count(wp::upper_ascii(n))) moves.push_back({"", n});
    wp::fs::crash_point("restore:staged");
    app::commit_import(dir, moves);
    io.out << "restored " << names.size() << (names.size() == 1 ? " file" : " files") << " from " << a->positional[0];
    if (!kept.empty()) io.out << "; the folder as it was is the snapshot " << kept;
    io.out << "\n";
  } catch (const std::exception& e) {
    if (wp::fs::exists(stage, app::kImportMoves)) {
      // Noted whole: the next start (or command) finishes the moves.
      io.err << "wedding restore: " << e.what() << "; the restore is finished at the next start of the wedding planner\n";
      return BadData;
    }
    try {
      app::settle_import(dir);
    } catch (const std::exception&) {
    }
    io.err << "wedding restore: " << e.what() << "; the folder is as it was\n";
    return BadData;
  } catch (const Refusal& r) {
    try {
      app::settle_import(dir);
    } catch (const std::exception&) {
    }
    io.err << "wedding restore: " << r.why << "; the folder is as it was\n";
    return r.status;
  }
  return Done;
}

}  // namespace cli
