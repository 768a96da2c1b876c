// Where a report's or a label run's lines go: always the screen (scrolling
// without pausing), and also the printer (one job for the whole run) or a
// text file (replaced whole when the run ends).  Shared by the report
// runner and the label runner.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "print/ports.h"

namespace app {
class App;

// The answers of the destination menu (PRINT_MENU).
enum class Destination { None = 0, Printer = 1, Screen = 2, File = 3 };

// Code page 437 text as a text file holds it: UTF-8, the characters above
// 127 (accented letters, box lines) as their Unicode forms; line feeds,
// form feeds and the other control codes stay as they are.
std::string text_file_bytes(std::string_view text);
// The same, added to the end of `out`.
void append_text_file_bytes(std::string& out, std::string_view text);

// What a runner writes to.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // One output line (code page 437, no line end).
  virtual void line(std::string_view text) = 0;
  // The next line starts a new page (form feed on paper and in files).
  virtual void new_page() = 0;
  // A form feed for the printer only (eject before or after a run).
  virtual void eject() {}
  // Show on the screen every line written so far (before something is
  // drawn over the report, such as the abort question).
  virtual void settle() {}
};

// The printer channel as the sinks use it: one call hands one whole job,
// with its options for the spooler (an envelope's media size), and says
// in `receipt` which spooler queue took it as which job.  Tests replace it
// to capture jobs; the default is print_job (printer.h).
using JobChannel = std::function<bool(App& app, const std::string& title, const std::string& text,
                                      std::string& error, const JobOptions& options, JobReceipt& receipt)>;
void set_job_channel(JobChannel channel);  // empty: back to print_job
const JobChannel& job_channel();

// The sink of one run on a destination.  Screen lines are written from
// the cursor's row down; at the foot the whole screen scrolls up.  Lines
// reach the screen in batches, at most every 50 ms and at the end, so a
// long run does not redraw the screen for every line.  Printer lines
// collect into one job that finish() hands to the printer channel, each
// ended by CR LF.  File lines, in UTF-8 and ended by a line feed, go to a
// temporary file beside the output file that finish() syncs
// and renames over it, so the old file stays whole until the new one is
// complete.
class DestinationSink : public ReportSink {
 public:
  // file_name: bare name in the data directory ("AGUESTS.RPT"), used for
  // Destination::File; job_title names the printer job.
  DestinationSink(App& app, Destination dest, std::string file_name, std::string job_title);
  ~DestinationSink() override;
  DestinationSink(const DestinationSink&) = delete;
  DestinationSink& operator=(const DestinationSink&) = delete;

  // For File: create the temporary output.  False, after a message box
  // that says so, when the file cannot be created; nothing is then written.
  bool open();
  void line(std::string_view text) override;
  void new_page() override;
  void eject() override;
  void settle() override { show_pending(); }
  // Deliver the run: the printer job, or the finished file in place of the
  // old one.  A failure shows a message box and returns false.
  bool finish();
  // The spooler queue and job number of the printer job (number 0: no
  // spooler took it).
  const JobReceipt& receipt() const { return receipt_; }

  // Screen row the next line goes to (after showing what is pending).
  int screen_row();
  // Forget the lines not yet shown (the screen was cleared meanwhile).
  void drop_pending_screen();

 private:
  void show_pending();
  void write_out(bool all);
  void fail_message(const std::string& first, const std::string& second);

  App& app_;
  Destination dest_;
  std::string file_name_, job_title_;
  std::string path_, tmp_path_;
  int fd_ = -1;
  uint64_t written_ = 0;
  std::string job_;
  std::string file_buf_;
  std::deque<std::string> pending_;  // the last lines not yet on the screen
  size_t pending_count_ = 0;         // all lines not yet on the screen
  double shown_at_ = 0;
  bool page_pending_ = false;
  bool write_failed_ = false;
  std::string write_error_;
  JobReceipt receipt_;
  int row_ = 0;
};

// The closing line of a job a spooler took ("SENT TO THE PRINT QUEUE
// office AS JOB 12"); "" when no spooler took it.
std::string sent_line(const JobReceipt& receipt);

// After a file run or a spooler job: `where` ("WRITTEN TO THE FILE
// AGUESTS.RPT") on the screen row `row`, then "Press any key to
// continue..." on the next and a key.
void closing_line(App& app, int row, const std::string& where);

// After a screen run: "Press any key to continue..." at the start of the
// screen row `row` (the screen scrolls when it is past the foot), a key (a
// printable one is echoed); the cursor is hidden meanwhile.
void press_any_key(App& app, int row);

}  // namespace app
