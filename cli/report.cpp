// `wedding report NAME [-o FILE]`: one of the planner's reports, as the
// REPORTS menu writes it to a file, on standard output or into FILE.
//
// The command only reads the data folder.  A report run opens its tables
// the way the screens do (which builds index files, and brings a table of
// an older layout up to date), so it runs on copies of the tables in a
// private temporary folder, removed afterwards.
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "cli/cmdfiles.h"
#include "cli/commands.h"
#include "cli/interchange.h"
#include "core/app.h"
#include "data/openers.h"
#include "data/payments.h"
#include "data/tables.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "print/report_out.h"
#include "print/reports.h"
#include "term/headless.h"

namespace cli {
namespace {

std::string usage_text() {
  std::string u =
      "usage: wedding report NAME [-o FILE]\n"
      "Writes the report NAME of the data folder in the current directory, as\n"
      "the REPORTS menu writes it to a file (UTF-8 text, a form feed between\n"
      "pages), on standard output or into FILE.  The tables are only read.\n"
      "  -o, --output FILE   where to write the report\n"
      "  -h, --help          this text\n"
      "reports:\n";
  size_t width = 0;
  for (const auto& r : app::named_reports()) width = std::max(width, r.name.size());
  for (const auto& r : app::named_reports())
    u += "  " + r.name + std::string(width - r.name.size() + 2, ' ') + r.summary + "\n";
  return u;
}

// The lines of a run as a text file holds them.
class TextSink : public app::ReportSink {
 public:
  void line(std::string_view text) override {
    if (page_) text_ += '\f';
    page_ = false;
    app::append_text_file_bytes(text_, text);
    text_ += '\n';
  }
  void new_page() override { page_ = true; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool page_ = false;
};

// A temporary folder of the command's own, removed with everything in it
// when the run ends.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string base = std::filesystem::temp_directory_path().string() + "/wedding-report.XXXXXX";
    if (!::mkdtemp(base.data())) throw wp::FileError("Cannot create a temporary folder", base, 5);
    path_ = base;
  }
  ~PrivateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void copy_in(const std::string& dir, const std::string& name, const std::string& to) {
  if (!wp::fs::exists(dir, name)) return;
  std::filesystem::copy_file(wp::fs::resolve(dir, name), to + "/" + name);
}

}  // namespace

int report_command(const std::vector<std::string>& words, Io& io) {
  const std::string usage = usage_text();
  int status;
  auto a = read_command_line(io, {"report", usage.c_str(), {{"--output", "-o", true}}, 1, "name one report"}, words,
                             &status);
  if (!a) return status;
  const app::NamedReport* report = app::named_report(a->positional[0]);
  if (!report) {
    io.err << "wedding report: no report named " << a->positional[0] << "\n" << usage;
    return Refused;
  }
  std::string output = a->get("--output", "");
  if (a->has("--output") && output.empty()) {
    io.err << "wedding report: empty output file name\n";
    return Refused;
  }
  if (!output.empty() && is_data_file_name(output)) {
    io.err << "wedding report: " << data_file_refusal(output) << "\n";
    return Refused;
  }
  auto lock = lock_folder(io, "report", wp::fs::FolderLock::Mode::Shared);
  if (!lock) return Refused;
  const std::string dir = io.dir.empty() ? "." : io.dir;
  const app::TableDef& def = app::table_def(report->table);
  if (!wp::fs::exists(dir, def.file)) {
    io.err << "wedding report: " << folder_name(dir) << " has no " << def.file << "\n";
    return Refused;
  }
  const std::string form = report->order.form + ".frm";
  if (!wp::fs::exists(dir, form)) {
    io.err << "wedding report: " << folder_name(dir) << " has no report form " << form << "\n";
    return BadData;
  }
  TextSink sink;
  try {
    PrivateFolder copy;
    for (const app::TableDef& t : app::all_tables()) {
      copy_in(dir, t.file, copy.path());
      if (!t.memo.empty()) copy_in(dir, t.memo, copy.path());
    }
    // The whole budget the budget report sets the costs against: a damaged
    // file is said to be one.
    if (report->name == "budget" && wp::fs::exists(dir, app::kBudgetFile))
      app::read_budget(wp::fs::resolve(dir, app::kBudgetFile));
    copy_in(dir, app::kBudgetFile, copy.path());
    app::create_missing_tables(copy.path());
    std::filesystem::copy_file(wp::fs::resolve(dir, form), copy.path() + "/" + form);
    wp::HeadlessBackend be(false);
    be.fake_clock().set(wp::SystemClock().today());
    app::App program(be, copy.path());
    program.db().set_hide_deleted(true);
    app::RunResult r = app::run_named_report(program, *report, sink);
    program.db().close_all();
    if (r != app::RunResult::Done) {
      io.err << "wedding report: the report " << report->name << " could not be run (" << form << ")\n";
      return BadData;
    }
  } catch (const wp::ScriptExhausted&) {
    // The error alert of the run, which no one is there to answer.
    io.err << "wedding report: the report " << report->name << " could not be run: the tables of "
           << folder_name(dir) << " or its form " << form << " cannot be read\n";
    return BadData;
  } catch (const wp::FileError& e) {
    io.err << "wedding report: " << e.what() << "\n";
    return BadData;
  } catch (const std::exception& e) {
    io.err << "wedding report: " << e.what() << "\n";
    return BadData;
  }
  if (output.empty()) {
    io.out << sink.text();
    return Done;
  }
  std::string path = output.front() == '/' || dir == "." ? output : dir + "/" + output;
  try {
    write_output(path, sink.text());
  } catch (const wp::FileError& e) {
    io.err << "wedding report: " << e.what() << "\n";
    return BadData;
  }
  return Done;
}

}  // namespace cli
