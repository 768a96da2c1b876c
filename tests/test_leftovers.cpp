// What an interrupted run or another program leaves in the data folder and
// the next start (or command) settles: bytes past a table's header count,
// a FIFO or a device standing at the step journal, a replacement note or
// RETURN.TXT, and a RETURN.TXT far larger than an address.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_fixture.h"
#include "cli/commands.h"
#include "data/fields.h"
#include "data/steps.h"
#include "db/dbf.h"
#include "labels/envelopes.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/shell.h"

namespace fsys = std::filesystem;

namespace {

// The guest list of a folder with `records` guests whose header counts only
// `counted` of them (the others' bytes stand past the count, with the end
// mark after them).
void guests_past_the_count(const std::string& dir, uint32_t records, uint32_t counted) {
  const std::string path = dir + "/guests.dbf";
  {
    auto t = wp::db::Table::open(path);
    for (uint32_t i = 1; i <= records; ++i)
      t->append_record({{fld::G_LNAME, wp::Value::C("GUEST" + std::to_string(i))},
                        {fld::G_FNAME, wp::Value::C("MX GUEST" + std::to_string(i))}});
    t->close();
  }
  std::string bytes = wp::fs::read_all(path);
  wp::db::dbf::put_le32(reinterpret_cast<unsigned char*>(bytes.data()) + 4, counted);
  wp::fs::write_atomic(path, bytes);
}

std::vector<std::string> last_names(const std::string& dbf) {
  auto t = wp::db::Table::open(dbf, false);
  std::vector<std::string> out;
  for (t->go_top(); !t->eof(); t->skip(1)) out.push_back(wp::trim_right(t->get(fld::G_LNAME).str));
  return out;
}

TEST(Uncounted, TheEndOfAnInterruptedAppendIsCutOffAtTheNextStart) {
  fixture::AppFixture f(false);
  guests_past_the_count(f.dir.path(), 2, 1);
  app::prepare_run(f.app());  // no alert: nothing to say
  f.app().db().close_all();
  EXPECT_EQ(last_names(f.dir.file("guests.dbf")), std::vector<std::string>{"GUEST1"});
  // The file ends where the header's count says, with the end mark.
  std::string bytes = wp::fs::read_all(f.dir.file("guests.dbf"));
  const uint32_t header = wp::db::dbf::get_le16(reinterpret_cast<const unsigned char*>(bytes.data()) + 8);
  const uint32_t size = wp::db::dbf::get_le16(reinterpret_cast<const unsigned char*>(bytes.data()) + 10);
  EXPECT_EQ(bytes.size(), header + size + 1u);
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0x1A);
  EXPECT_FALSE(fsys::exists(f.dir.file("guests.extra.dbf")));
}

TEST(Uncounted, RecordsAnotherProgramLeftUncountedAreNamedKeptAsideAndNeverOverwritten) {
  fixture::AppFixture f(false);
  guests_past_the_count(f.dir.path(), 4, 1);
  f.be.then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("3 records of guests.dbf past the count"), std::string::npos) << screen;
    EXPECT_NE(screen.find("guests.extra.dbf"), std::string::npos) << screen;
  });
  f.be.keys("D");
  app::prepare_run(f.app());
  f.app().db().close_all();
  EXPECT_EQ(last_names(f.dir.file("guests.extra.dbf")), (std::vector<std::string>{"GUEST2", "GUEST3", "GUEST4"}));
  // The next append takes the place after the counted record; the copy
  // stays as it is.
  {
    auto t = wp::db::Table::open(f.dir.file("guests.dbf"));
    t->append_record({{fld::G_LNAME, wp::Value::C("NEW")}, {fld::G_FNAME, wp::Value::C("MR NEW")}});
    t->close();
  }
  EXPECT_EQ(last_names(f.dir.file("guests.dbf")), (std::vector<std::string>{"GUEST1", "NEW"}));
  EXPECT_EQ(last_names(f.dir.file("guests.extra.dbf")), (std::vector<std::string>{"GUEST2", "GUEST3", "GUEST4"}));
  // An import says it on standard error and goes on; a second time the
  // copy gets a name of its own.
  guests_past_the_count(f.dir.path(), 2, 2);  // GUEST1 and NEW counted, two more not
  std::ostringstream out, err;
  cli::Io io{f.dir.path(), out, err};
  wp::fs::write_atomic(f.dir.file("in.csv"), "G_LNAME,G_FNAME\nLast,Ms Last\n");
  EXPECT_EQ(cli::dispatch({"import", "guests", f.dir.file("in.csv")}, io), cli::Done) << err.str();
  EXPECT_NE(err.str().find("2 records of guests.dbf past the count of its header are kept in guests.extra2.dbf"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(last_names(f.dir.file("guests.extra2.dbf")).size(), 2u);
}

// Seconds a step takes.
template <typename F>
double seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(NotAFile, AFifoAtTheJournalAReplacementNoteOrReturnTxtIsRefusedAtOnce) {
  // The start: the alert names the journal for what it is; Default sets it
  // aside.
  {
    fixture::AppFixture f(false);
    ASSERT_EQ(::mkfifo(f.dir.file(app::kStepsFile).c_str(), 0644), 0);
    f.be.then([&] {
      std::string screen = f.be.dump();
      EXPECT_NE(screen.find("FIFO"), std::string::npos) << screen;
      EXPECT_NE(screen.find(app::kStepsFile), std::string::npos) << screen;
    });
    f.be.keys("D");
    EXPECT_LT(seconds([&] { app::prepare_run(f.app()); }), 1.0);
    EXPECT_FALSE(fsys::exists(f.dir.file(app::kStepsFile)));
  }
  // An import: refused (status 2), naming it.
  {
    fixture::AppFixture f(false);
    ASSERT_EQ(::mkfifo(f.dir.file(app::kStepsFile).c_str(), 0644), 0);
    wp::fs::write_atomic(f.dir.file("in.csv"), "G_LNAME,G_FNAME\nA,B\n");
    std::ostringstream out, err;
    cli::Io io{f.dir.path(), out, err};
    int st = 0;
    EXPECT_LT(seconds([&] { st = cli::dispatch({"import", "guests", f.dir.file("in.csv")}, io); }), 1.0);
    EXPECT_EQ(st, cli::Refused);
    EXPECT_NE(err.str().find("is a FIFO"), std::string::npos) << err.str();
  }
  // A FIFO at a table's replacement note: the opening says so at once.
  {
    fixture::TempDir dir;
    fixture::make_empty_tables(dir.path());
    ASSERT_EQ(::mkfifo(dir.file("guests.swp").c_str(), 0644), 0);
    double took = seconds([&] {
      try {
        wp::db::recover_replace(dir.file("guests.dbf"));
        ADD_FAILURE() << "a FIFO was read as a note";
      } catch (const wp::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("FIFO"), std::string::npos) << e.what();
      }
    });
    EXPECT_LT(took, 1.0);
  }
  // RETURN.TXT as a FIFO, or as a link to /dev/zero.
  for (const char* kind : {"fifo", "device"}) {
    fixture::TempDir dir;
    const std::string path = dir.file("RETURN.TXT");
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else {
      fsys::create_symlink("/dev/zero", path);
    }
    double took = seconds([&] {
      try {
        app::read_return_address(path);
        ADD_FAILURE() << kind << " read as a return address";
      } catch (const wp::FileError& e) {
        EXPECT_NE(e.description().find(std::string(kind) == "fifo" ? "FIFO" : "character device"), std::string::npos)
            << e.description();
      }
    });
    EXPECT_LT(took, 1.0) << kind;
  }
}

long peak_kb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST(ReturnAddress, AGigabyteFileCostsNoMoreMemoryThanASmallOne) {
  fixture::TempDir dir;
  const std::string path = dir.file("RETURN.TXT");
  {
    std::ofstream out(path, std::ios::binary);
    out << "The Adams\n12 Oak St\nSpringfield\n";
  }
  const auto small = app::read_return_address(path);
  ASSERT_EQ(small.size(), 3u);
  ASSERT_EQ(::truncate(path.c_str(), 1ll << 30), 0);  // the rest a sparse gigabyte of zero bytes
  const long before = peak_kb();
  auto big = app::read_return_address(path);
  EXPECT_LT(peak_kb() - before, 8 * 1024) << "kB more at the peak";
  ASSERT_GE(big.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(big.begin(), big.begin() + 3), small);
}

}  // namespace
