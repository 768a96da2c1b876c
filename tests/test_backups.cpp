// Snapshots in backups/, the one-file backup, the restore and the whole
// folder's export and import: which files are the couple's data, a
// snapshot at the end of a run that wrote and before an import or a
// restore, the rule of what is kept, a death at any moment of a snapshot
// or a restore, and round trips through a zip and through CSV.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app_fixture.h"
#include "cli_run.h"
#include "cli/commands.h"
#include "data/fields.h"
#include "data/snapshots.h"
#include "data/steps.h"
#include "db/memfile.h"
#include "kill_lib.h"
#include "platform/date.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "shell/shell.h"

namespace fsys = std::filesystem;

namespace {

using cli_run::Run;
using cli_run::wedding;
using cli_run::write_file;

// Every data file of a folder with its bytes.
std::map<std::string, std::string> data_of(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& n : app::data_files(dir)) out[n] = wp::fs::read_all(dir + "/" + n);
  return out;
}

// The seats of the guests of a folder's guest list, by last name.
std::map<std::string, std::string> seats(const std::string& dir) {
  auto t = wp::db::Table::open(dir + "/guests.dbf", false);
  t->set_hide_deleted(true);
  std::map<std::string, std::string> out;
  for (t->go_top(); !t->eof(); t->skip(1))
    out[wp::trim_right(t->get(fld::G_LNAME).str)] = wp::trim_right(t->get(fld::G_TBLID).str);
  return out;
}

// The program's start on the folder (what it settles before anything else).
void start_program(const std::string& dir) {
  wp::HeadlessBackend be(false);
  app::App program(be, dir);
  app::prepare_run(program);
  program.db().close_all();
}

// A run of the program that seats every guest at `table` and quits.
void seat_all(const std::string& dir, const std::string& table) {
  wp::HeadlessBackend be(false);
  app::App program(be, dir);
  app::prepare_run(program);
  {
    auto t = wp::db::Table::open(dir + "/guests.dbf");
    for (uint32_t r = 1; r <= t->reccount(); ++r) {
      t->go_to(r);
      t->put(fld::G_TBLID, wp::Value::C(table));
    }
    t->close();
  }
  app::shutdown(program);
}

TEST(DataFiles, TablesMemosSettingsTextsAndFormsButNotIndexesOrBackups) {
  struct Case {
    const char* name;
    app::DataKind kind;
  } cases[] = {
      {"guests.dbf", app::DataKind::Table},  {"GUESTS.DBF", app::DataKind::Table},
      {"wparty.dbt", app::DataKind::Table},  {"custom.dbf", app::DataKind::Table},
      {"WEDDATE.MEM", app::DataKind::Setting}, {"lsetup.mem", app::DataKind::Setting},
      {"RETURN.TXT", app::DataKind::Setting},  {"aguests.frm", app::DataKind::Setting},
      {"labels1.lbl", app::DataKind::Setting}, {"guests.idx", app::DataKind::None},
      {"guests.bkf", app::DataKind::None},     {"wparty.bkt", app::DataKind::None},
      {"guests.orig.dbf", app::DataKind::None}, {"LABELS.TXT", app::DataKind::None},
      {"WEDDATE.MEM.tmp", app::DataKind::None}, {"STEPS.JNL", app::DataKind::None},
      {".MEM", app::DataKind::None},
  };
  for (const auto& c : cases) EXPECT_EQ(app::data_kind(c.name), c.kind) << c.name;
  // Only regular files count: a link or a folder of a data name is left out.
  fixture::TempDir dir;
  write_file(dir.file("guests.dbf"), "x");
  write_file(dir.file("guests.idx"), "x");
  fsys::create_symlink(dir.file("guests.dbf"), dir.file("ESIZE.MEM"));
  fsys::create_directory(dir.file("costs.dbf"));
  EXPECT_EQ(app::data_files(dir.path()), std::vector<std::string>{"guests.dbf"});
}

TEST(Snapshot, AfterARunThatSeatsGuestsAndNotAfterOneThatWroteNothing) {
  fixture::AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.add_guest("BAKER", "MS BAKER");
  f.app().db().close_all();
  seat_all(f.dir.path(), "T1");
  auto all = app::snapshots(f.dir.path());
  ASSERT_EQ(all.size(), 1u);
  const std::string snap = app::snapshot_path(f.dir.path(), all[0]);
  EXPECT_EQ(seats(snap), (std::map<std::string, std::string>{{"ADAMS", "T1"}, {"BAKER", "T1"}}));
  // The whole data is there (tables, memos, settings) and nothing else.
  EXPECT_EQ(data_of(snap), data_of(f.dir.path()));
  EXPECT_EQ(fsys::exists(snap + "/guests.idx"), false);
  // The backup of the guest list keeps its own rule: written when the
  // table grew, so the seats are not in it.
  // A run that changes nothing keeps no second snapshot.
  {
    wp::HeadlessBackend be(false);
    app::App program(be, f.dir.path());
    app::prepare_run(program);
    app::shutdown(program);
  }
  EXPECT_EQ(app::snapshots(f.dir.path()).size(), 1u);
  seat_all(f.dir.path(), "T2");
  EXPECT_EQ(app::snapshots(f.dir.path()).size(), 2u);
}

// A snapshot that cannot be written (a full disk) is said in the alert;
// Default ends the run without it, the tables whole, and no half snapshot
// is left under a snapshot's name.
TEST(Snapshot, OneThatCannotBeWrittenIsSaidAndDefaultEndsTheRunWithoutIt) {
  fixture::AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.app().db().close_all();
  const auto before = data_of(f.dir.path());
  wp::fs::set_write_fault([](const std::string& file) { return file.find("/backups/") != std::string::npos ? ENOSPC : 0; });
  f.be.then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("DOS error 39"), std::string::npos) << screen;
  });
  f.be.keys("D");
  app::shutdown(f.app());
  wp::fs::set_write_fault(nullptr);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_TRUE(app::snapshots(f.dir.path()).empty());
  EXPECT_TRUE(fsys::is_empty(f.dir.file("backups")));
  EXPECT_EQ(data_of(f.dir.path()), before);
}

TEST(Snapshot, KeepsTheLastTenAndTheNewestOfEachOfTheLastThirtyDays) {
  fixture::TempDir dir;
  write_file(dir.file("guests.dbf"), "x");
  const int32_t today = wp::date::from_ymd(2027, 6, 12);
  // Three a day (at 09:00, 12:00 and 18:00) for the 45 days up to today.
  for (int back = 44; back >= 0; --back)
    for (int hour : {9, 12, 18}) app::take_snapshot(dir.path(), {today - back, hour * 3600});
  auto kept = app::snapshots(dir.path());
  std::set<std::string> want;
  // The last 10: today's three, the three of each of the two days before,
  // and the evening of the third day back.
  auto name = [](int32_t day, int hour) {
    int y, m, d;
    wp::date::to_ymd(day, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d0000", y, m, d, hour);
    return std::string(buf);
  };
  for (int back = 0; back < 3; ++back)
    for (int hour : {9, 12, 18}) want.insert(name(today - back, hour));
  for (int back = 0; back < 30; ++back) want.insert(name(today - back, 18));
  EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), want);
  // Two in one second are both kept, the second with its own name.
  EXPECT_EQ(app::take_snapshot(dir.path(), {today, 18 * 3600}), name(today, 18) + "-2");
  // Nothing else in backups/ is touched.
  fsys::create_directory(dir.file("backups/mine"));
  app::take_snapshot(dir.path(), {today + 40, 0});
  EXPECT_TRUE(fsys::exists(dir.file("backups/mine")));
  EXPECT_EQ(app::snapshots(dir.path()).size(), 10u);
}

TEST(Snapshot, KilledAnywhereLeavesNoHalfSnapshotAndTheNextOneCleansUp) {
  fixture::AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.app().db().close_all();
  const std::string dir = f.dir.path();
  app::take_snapshot(dir, {wp::date::from_ymd(2027, 1, 1), 0});
  const auto want = data_of(dir);
  int n = 1;
  for (;; ++n) {
    fixture::TempDir work;
    const std::string d = work.file("d");
    fsys::copy(dir, d, fsys::copy_options::recursive);
    const bool done =
        killer::run_killed_at(n, [&] { app::take_snapshot(d, {wp::date::from_ymd(2027, 1, 2), 0}); }, false);
    // Every snapshot there is whole.
    for (const auto& s : app::snapshots(d)) EXPECT_EQ(data_of(app::snapshot_path(d, s)), want) << n;
    app::take_snapshot(d, {wp::date::from_ymd(2027, 1, 3), 0});
    for (const auto& e : fsys::directory_iterator(d + "/backups"))
      EXPECT_NE(e.path().filename().string()[0], '.') << "left over after a kill at " << n;
    if (done) break;
    ASSERT_LT(n, 500);
  }
  EXPECT_GT(n, 5);
}

// A folder with two unseated guests, a return address and one snapshot of
// it (a run that wrote nothing new, on a folder without snapshots).
struct Planned {
  fixture::AppFixture f;
  std::string dir;
  Planned() : dir(f.dir.path()) {
    f.add_guest("ADAMS", "MR ADAMS");
    f.add_guest("BAKER", "MS BAKER");
    f.app().db().close_all();
    write_file(f.dir.file("RETURN.TXT"), "The Adams\n12 Oak St\n");
    app::shutdown(f.app());
  }
};

TEST(Restore, TheEarlierSnapshotBringsTheUnseatedListBackAndTheStateBeforeIsKept) {
  Planned p;
  const std::string dir = p.dir;
  ASSERT_EQ(app::snapshots(dir).size(), 1u);
  const std::string unseated = app::snapshots(dir)[0];
  seat_all(dir, "T1");
  wp::fs::remove_file(dir + "/RETURN.TXT");
  write_file(dir + "/guests.bkf", "the backup's own");
  write_file(dir + "/LSETUP.MEM", "not in the snapshot");
  const auto seated = data_of(dir);
  auto r = wedding(dir, {"restore", unseated});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  EXPECT_NE(r.out.find("restored"), std::string::npos) << r.out;
  EXPECT_EQ(seats(dir), (std::map<std::string, std::string>{{"ADAMS", "NONE"}, {"BAKER", "NONE"}}));
  EXPECT_EQ(data_of(dir), data_of(app::snapshot_path(dir, unseated)));
  // The return address came back, the setting the snapshot lacked went, the
  // backup kept its own bytes, and no staging folder is left.
  EXPECT_EQ(wp::fs::read_all(dir + "/RETURN.TXT"), "The Adams\n12 Oak St\n");
  EXPECT_FALSE(fsys::exists(dir + "/LSETUP.MEM"));
  EXPECT_EQ(wp::fs::read_all(dir + "/guests.bkf"), "the backup's own");
  EXPECT_FALSE(fsys::exists(dir + "/" + app::kImportStaging));
  // The state before the restore is a snapshot, named in the message.
  auto all = app::snapshots(dir);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(data_of(app::snapshot_path(dir, all.back())), seated);
  EXPECT_NE(r.out.find(all.back()), std::string::npos) << r.out;
  // Restored by the folder's path, the seats come back; --list shows them.
  ASSERT_EQ(wedding(dir, {"restore", app::snapshot_path(dir, all.back())}).status, cli::Done);
  EXPECT_EQ(seats(dir), (std::map<std::string, std::string>{{"ADAMS", "T1"}, {"BAKER", "T1"}}));
  auto list = wedding(dir, {"restore", "--list"});
  ASSERT_EQ(list.status, cli::Done) << list.err;
  EXPECT_NE(list.out.find(unseated + "  " + app::snapshot_time(unseated) + "  2 guests\n"), std::string::npos)
      << list.out;
  // The program starts on the restored folder and lists every guest.
  start_program(dir);
}

TEST(Restore, RefusedWhileTheProgramRunsAndForABadSource) {
  Planned p;
  const std::string dir = p.dir;
  const auto before = data_of(dir);
  const std::string snap = app::snapshots(dir)[0];
  {
    auto held = wp::fs::FolderLock::acquire(dir, wp::fs::FolderLock::Mode::Exclusive);
    auto r = wedding(dir, {"restore", snap});
    EXPECT_EQ(r.status, cli::Refused);
    EXPECT_NE(r.err.find("running"), std::string::npos) << r.err;
  }
  write_file(dir + "/notazip.zip", "PK no archive at all");
  fsys::create_directory(dir + "/empty");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"restore", "2020-01-01_000000"}, cli::Refused, "no snapshot or archive"},
      {{"restore", dir + "/notazip.zip"}, cli::BadData, "notazip.zip"},
      {{"restore", dir + "/empty"}, cli::BadData, "holds none of the tables"},
      {{"restore"}, cli::Refused, "usage:"},
  };
  for (const auto& c : cases) {
    auto r = wedding(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(data_of(dir), before) << c.args.back();
    EXPECT_FALSE(fsys::exists(dir + "/" + app::kImportStaging));
  }
}

TEST(Restore, KilledAtAnySystemCallLeavesTheOldFolderOrTheRestoredOne) {
  Planned p;
  const std::string dir = p.dir;
  const std::string snap = app::snapshots(dir)[0];
  seat_all(dir, "T1");
  write_file(dir + "/LSETUP.MEM", "not in the snapshot");
  start_program(dir);
  const auto old_data = data_of(dir);
  const auto new_data = data_of(app::snapshot_path(dir, snap));
  ASSERT_NE(old_data, new_data);
  fixture::TempDir work;
  int n = 1, restored = 0;
  for (;; ++n) {
    const std::string d = work.file("d");
    fsys::remove_all(d);
    fsys::copy(dir, d, fsys::copy_options::recursive);
    const bool done = killer::run_killed_at(n, [&] {
      std::ostringstream out, err;
      cli::Io io{d, out, err};
      if (cli::dispatch({"restore", snap}, io) != cli::Done) throw std::runtime_error(err.str());
    });
    start_program(d);
    const auto now = data_of(d);
    EXPECT_TRUE(now == old_data || now == new_data) << "killed at " << n;
    restored += now == new_data ? 1 : 0;
    EXPECT_FALSE(fsys::exists(d + "/" + app::kImportStaging)) << n;
    if (done || ::testing::Test::HasFailure()) break;
    ASSERT_LT(n, 2000);
  }
  std::printf("restore: %d kill points, %d of them after the note\n", n - 1, restored);
  EXPECT_GT(n, 20);
  EXPECT_GT(restored, 2);
}

TEST(Backup, AZipOfTheFolderRestoredIntoAnEmptyFolderIsEqual) {
  Planned p;
  const std::string dir = p.dir;
  seat_all(dir, "T1");
  {
    auto t = wp::db::Table::open(dir + "/wparty.dbf");
    t->append_record({{fld::G_LNAME, wp::Value::C("CLARK")}, {fld::G_MEMO, wp::Value::C("Best man\r\nspeech")}});
    t->close();
  }
  wp::mem::write(dir + "/WEDDATE.MEM", {{"WEDDING_DA", wp::Value::D(wp::date::from_ymd(2027, 6, 12))}});
  fixture::TempDir out;
  auto r = wedding(dir, {"backup", "-o", out.file("all.zip")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  EXPECT_FALSE(fsys::exists(out.file("all.zip.tmp")));
  fixture::TempDir empty;
  auto back = wedding(empty.path(), {"restore", out.file("all.zip")});
  ASSERT_EQ(back.status, cli::Done) << back.err;
  EXPECT_EQ(data_of(empty.path()), data_of(dir));
  EXPECT_GT(data_of(dir).size(), 10u);
  // No name of the planner's own files for the archive.
  EXPECT_EQ(wedding(dir, {"backup", "-o", out.file("guests.dbf")}).status, cli::Refused);
  EXPECT_FALSE(fsys::exists(out.file("guests.dbf")));
  // By default wedding-YYYY-MM-DD.zip in the folder, never in the next backup.
  auto d = wedding(dir, {"backup"});
  ASSERT_EQ(d.status, cli::Done) << d.err;
  bool found = false;
  for (const auto& e : fsys::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.rfind("wedding-", 0) == 0 && n.size() == 22 && n.substr(18) == ".zip") found = true;
  }
  EXPECT_TRUE(found);
}

TEST(Backup, KilledAnywhereLeavesNoHalfArchive) {
  Planned p;
  fixture::TempDir out;
  for (int n = 1;; ++n) {
    const bool done = killer::run_killed_at(n, [&] {
      std::ostringstream o, e;
      cli::Io io{p.dir, o, e};
      if (cli::dispatch({"backup", "-o", out.file("b.zip")}, io) != cli::Done) throw std::runtime_error(e.str());
    });
    if (!done) {
      EXPECT_FALSE(fsys::exists(out.file("b.zip"))) << n;
    } else {
      EXPECT_TRUE(fsys::exists(out.file("b.zip")));
      break;
    }
    ASSERT_LT(n, 500);
  }
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fsys::directory_iterator(dir)) out[e.path().filename().string()] = wp::fs::read_all(e.path());
  return out;
}

TEST(ExportAll, ImportAllIntoAnEmptyFolderGivesTheSameExportsAndMembersKeepTheirSeats) {
  Planned p;
  const std::string dir = p.dir;
  auto put = [&](const char* csv, const char* table) {
    write_file(dir + "/in.csv", csv);
    auto r = wedding(dir, {"import", table, dir + "/in.csv"});
    ASSERT_EQ(r.status, cli::Done) << r.err;
  };
  // A member whose guest row is seated, has replied and brought gifts,
  // another with a memo, costs, dates and the custom list.
  put("G_LNAME,G_FNAME,G_TBLID,G_ACCEPT,G_NUMBER,G_S_GIFT,G_S_GDESC\nClark,Dr Clark,T2,Y,2,Y,Toaster\n", "guests");
  put("G_LNAME,G_FNAME,G_FUNC,G_MEMO\nClark,Dr Clark,Best man,\"Speech\r\nat ten\"\nDavis,Ms Davis,Usher,\n", "party");
  put("C_ITEM,C_COST\nFlowers,120.50\nBand,900\n", "costs");
  put("D_DATE,D_MEMO\n2027-06-12,Wedding\n", "dates");
  put("G_LNAME,G_FNAME\nEvans,Mr Evans\n", "custom");
  // Persons of a household: they go in after the guest list, whose guest
  // they are filed under.
  put("P_LNAME,P_FNAME,P_NAME,P_MEAL\nClark,Dr Clark,Ann Clark,FISH\n", "persons");
  write_file(dir + "/MEALS.TXT", "FISH\nBEEF\n");
  wp::mem::write(dir + "/WEDDATE.MEM", {{"WEDDING_DA", wp::Value::D(wp::date::from_ymd(2027, 6, 12))}});
  fixture::TempDir work;
  auto e = wedding(dir, {"export", "all", "-o", work.file("first")});
  ASSERT_EQ(e.status, cli::Done) << e.err;
  auto first = files_of(work.file("first"));
  for (const char* n : {"guests.csv", "party.csv", "costs.csv", "dates.csv", "custom.csv", "persons.csv", "RETURN.TXT",
                        "MEALS.TXT", "WEDDATE.MEM"})
    EXPECT_TRUE(first.count(n)) << n;
  // Into a new folder: the same exports, byte for byte.
  fixture::TempDir empty;
  fixture::make_empty_tables(empty.path());
  auto r = wedding(empty.path(), {"import", "all", work.file("first")});
  ASSERT_EQ(r.status, cli::Done) << r.err;
  ASSERT_EQ(wedding(empty.path(), {"export", "all", "-o", work.file("second")}).status, cli::Done);
  EXPECT_EQ(files_of(work.file("second")), first);
  // Dr Clark's own guest row, not a fresh copy.
  EXPECT_EQ(seats(empty.path()).at("Clark"), "T2");
  EXPECT_NE(first.at("guests.csv").find("Clark,Dr Clark,,,,,,(000)000-0000,(000)000-0000,,Y,2,Y,Toaster,N,NONE,T2"),
            std::string::npos)
      << first.at("guests.csv");
  EXPECT_FALSE(fsys::exists(empty.file(app::kImportStaging)));
  // A folder that holds records is no place for it, and neither tables nor
  // settings change.
  const auto before = data_of(empty.path());
  auto again = wedding(empty.path(), {"import", "all", work.file("first")});
  EXPECT_EQ(again.status, cli::Refused);
  EXPECT_NE(again.err.find("holds records"), std::string::npos) << again.err;
  EXPECT_EQ(data_of(empty.path()), before);
}

TEST(ExportAll, ABadRowInAnyTableAddsNothingAnywhere) {
  fixture::TempDir from, to;
  write_file(from.file("guests.csv"), "G_LNAME,G_FNAME\nAdams,Mr Adams\n");
  write_file(from.file("costs.csv"), "C_ITEM,C_COST\nBand,lots\n");
  write_file(from.file("RETURN.TXT"), "The Adams\n");
  fixture::make_empty_tables(to.path());
  const auto before = files_of(to.path());
  auto r = wedding(to.path(), {"import", "all", from.path()});
  EXPECT_EQ(r.status, cli::BadData);
  EXPECT_NE(r.err.find("C_COST"), std::string::npos) << r.err;
  EXPECT_EQ(files_of(to.path()), before);
  // Export all wants a folder of its own.
  EXPECT_EQ(wedding(to.path(), {"export", "all"}).status, cli::Refused);
  EXPECT_EQ(wedding(to.path(), {"export", "all", "-o", to.path()}).status, cli::Refused);
}

}  // namespace
