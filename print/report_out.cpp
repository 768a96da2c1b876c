/*
 * Sends the lines of one run to the screen and, by destination, also into a print job or a text
 * file. line() feeds a queue of screen rows and the job or file buffer side by side;
 * show_pending() paints the queue, and finish() paints the rest and then delivers. A file run
 * needs open() before its first line and finish() after its last; without finish() the destructor
 * deletes the temporary file and the old output stays. Jobs leave through a replaceable channel
 * that falls back to print_job.
 */
#include "print/report_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/app.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "print/printer.h"

namespace app {
namespace {

JobChannel& channel_slot() {
  static JobChannel channel;
  return channel;
}

// Adapts print_job, which takes the receipt by pointer, to the channel's form, which takes it by
// reference.
const JobChannel& default_channel() {
  static const JobChannel channel = [](App& a, const std::string& title, const std::string& text,
                                       std::string& error, const JobOptions& options, JobReceipt& receipt) {
    return print_job(a, title, text, error, options, &receipt);
  };
  return channel;
}

// Lines on paper end as a DOS printer expects them.
constexpr const char* kPrinterEol = "\r\n";
constexpr const char* kFileEol = "\n";

// Scroll the whole screen up one row when `row` is past the foot.
int scroll_to(App& app, int row) {
  auto& scr = app.scr();
  if (row >= wp::kRows) {
    // With 25 rows, row 26 scrolls the screen by 26 - 24 = 2 and becomes row 24.
    scr.scroll(0, 0, wp::kRows - 1, wp::kCols - 1, row - (wp::kRows - 1), scr.colors().standard());
    row = wp::kRows - 1;
  }
  return row;
}

// What stands where a report file goes, when it is not a file.
std::string not_a_file(mode_t mode) {
  const char* what = S_ISDIR(mode)                     ? "a directory"
                     : S_ISFIFO(mode)                  ? "a FIFO"
                     : S_ISCHR(mode) || S_ISBLK(mode)  ? "a device"
                     : S_ISSOCK(mode)                  ? "a socket"
                                                       : "something that is not a file";
  return std::string(what) + " stands in its place";
}

}  // namespace

void append_text_file_bytes(std::string& out, std::string_view text) {
  // Runs of plain ASCII go across in one piece.
  size_t b = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte above 127 would be negative without this cast and pass for
    // ASCII.
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    // `b` is the start of the run not yet copied. For "caf", byte 0x82, "!": at i = 3 "caf" goes
    // across, then the two UTF-8 bytes of é, and b = 4 leaves "!" for the append after the loop.
    out.append(text.substr(b, i - b));
    wp::cp437::append_utf8(out, wp::cp437::to_unicode(c));
    b = i + 1;
  }
  out.append(text.substr(b));
}

std::string text_file_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_text_file_bytes(out, text);
  return out;
}

void set_job_channel(JobChannel channel) { channel_slot() = std::move(channel); }

// An empty std::function tests false, which selects the default. The reference is to the slot
// itself, so a later set_job_channel changes what it calls.
const JobChannel& job_channel() { return channel_slot() ? channel_slot() : default_channel(); }

DestinationSink::DestinationSink(App& app, Destination dest, std::string file_name, std::string job_title)
    : app_(app), dest_(dest), file_name_(std::move(file_name)), job_title_(std::move(job_title)) {
  row_ = app.scr().cursor_row();
  shown_at_ = app.sys.clock().monotonic();
}

DestinationSink::~DestinationSink() {
  // finish() sets fd_ to -1 once it has closed the file, so this runs only for a run that was
  // opened and never finished.
  if (fd_ >= 0) {
    ::close(fd_);
    wp::fs::remove_file(tmp_path_);
  }
}

void DestinationSink::fail_message(const std::string& first, const std::string& second) {
  auto& scr = app_.scr();
  app_.cls();
  scr.show_cursor(false);
  app_.color(app_.g.STAND_OUT);
  scr.double_box(10, 3, 14, 76);
  // 70 characters from column 5 end at column 74, inside the frame at 76.
  scr.say(11, 5, first.substr(0, 70));
  scr.say(12, 5, second.substr(0, 70));
  scr.say(13, 5, "PRESS ANY KEY TO CONTINUE");
  app_.con().wait_key();
  app_.color(app_.g.COLOR_COMP);
  app_.cls();
  scr.show_cursor(true);
}

bool DestinationSink::open() {
  if (dest_ != Destination::File) return true;
  path_ = wp::fs::resolve(app_.sys.dir(), file_name_);
  struct stat st {};
  std::string reason;
  // stat follows links, so a link is judged by its target. A path that does not exist fails here
  // and goes on to be created.
  if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    reason = not_a_file(st.st_mode);
  } else {
    // A fresh temporary: a stale one, or a link planted at its name, is
    // removed first and never followed.
    tmp_path_ = path_ + ".new";
    try {
      fd_ = wp::fs::create_temporary(tmp_path_, path_);
      return true;
    } catch (const wp::FileError&) {
      reason = std::strerror(errno);  // still the failed open's
    }
  }
  fail_message("THE REPORT FILE " + file_name_ + " CANNOT BE CREATED, NOTHING WAS WRITTEN.",
               wp::upper_ascii(reason) + ".");
  return false;
}

void DestinationSink::show_pending() {
  shown_at_ = app_.sys.clock().monotonic();
  if (pending_count_ == 0) return;
  auto& scr = app_.scr();
  uint8_t attr = scr.colors().standard();
  int k = static_cast<int>(pending_.size());
  // A full screen or more has come in since the last painting, so nothing now visible would
  // remain: clearing replaces scrolling, and the queue fills the rows from 0.
  if (pending_count_ >= static_cast<size_t>(wp::kRows)) {
    scr.clear_region(0, 0, wp::kRows - 1, wp::kCols - 1, attr);
    row_ = 0;
  } else if (row_ + k > wp::kRows) {
    // With 25 rows, row_ = 23 and four lines, up is 2: the lines go to rows 21 to 24 and row_ ends
    // at 25.
    int up = row_ + k - wp::kRows;
    scr.scroll(0, 0, wp::kRows - 1, wp::kCols - 1, up, attr);
    row_ -= up;
  }
  for (const auto& text : pending_) {
    scr.clear_region(row_, 0, row_, wp::kCols - 1, attr);
    scr.say(row_, 0, text);
    ++row_;
  }
  // row_ may stand one past the last row until the next batch scrolls; the cursor may not.
  scr.set_cursor(std::min(row_, wp::kRows - 1), 0);
  pending_.clear();
  pending_count_ = 0;
}

int DestinationSink::screen_row() {
  show_pending();
  return row_;
}

void DestinationSink::drop_pending_screen() {
  pending_.clear();
  pending_count_ = 0;
  // The printer and file buffers keep their lines; only the screen starts again from the top.
  row_ = 0;
}

// File output goes out in large pieces; `all` writes what is left.
void DestinationSink::write_out(bool all) {
  if (fd_ < 0 || write_failed_ || file_buf_.empty()) return;
  if (!all && file_buf_.size() < (1u << 16)) return;
  try {
    wp::fs::pwrite_all(fd_, file_buf_.data(), file_buf_.size(), written_, path_);
    // This total is also the file offset of the next piece.
    written_ += file_buf_.size();
  } catch (const wp::FileError& e) {
    // The error is kept for finish(), which reports it and leaves the old file in place.
    write_failed_ = true;
    write_error_ = e.description();
  }
  file_buf_.clear();
}

// The screen gets the text cut to its width; paper and file get it whole.
void DestinationSink::line(std::string_view text) {
  // Only the last screenful is kept; the line that falls off lends its room.
  std::string_view shown = text.substr(0, std::min<size_t>(text.size(), wp::kCols));
  if (pending_.size() >= static_cast<size_t>(wp::kRows)) {
    std::string room = std::move(pending_.front());
    pending_.pop_front();
    room.assign(shown);
    pending_.push_back(std::move(room));
  } else {
    pending_.emplace_back(shown);
  }
  // Counts lines that have already fallen off the queue too, which is how show_pending() knows a
  // whole screen has passed.
  ++pending_count_;
  // The clock is looked at every few lines, not for each one.
  if (pending_count_ % 16 == 0 && app_.sys.clock().monotonic() - shown_at_ >= 0.05) show_pending();
  std::string* out = dest_ == Destination::Printer ? &job_
                     : dest_ == Destination::File  ? &file_buf_
                                                   : nullptr;
  if (!out) return;
  // The form feed waits for a line to follow it, so new_page() at the end of a run adds no blank
  // page, and two calls in a row give one feed.
  if (page_pending_) *out += '\f';
  page_pending_ = false;
  if (dest_ == Destination::Printer) {
    out->append(text);
    *out += kPrinterEol;
  } else {
    // A file is text for the machine's own tools: UTF-8.
    append_text_file_bytes(*out, text);
    *out += kFileEol;
    write_out(false);
  }
}

void DestinationSink::new_page() { page_pending_ = true; }

void DestinationSink::eject() {
  if (dest_ == Destination::Printer) job_ += '\f';
}

bool DestinationSink::finish() {
  show_pending();
  if (dest_ == Destination::Printer) {
    std::string error;
    if (job_channel()(app_, job_title_, job_, error, {}, receipt_)) return true;
    fail_message("THE PRINTER DID NOT TAKE THE REPORT.", error);  // a path shows as configured
    return false;
  }
  if (dest_ != Destination::File || fd_ < 0) return true;
  write_out(true);
  std::string error = write_error_;
  // The data must be on disk before the rename, or a crash could leave the report's name on an
  // incomplete file. After a failed write the sync is skipped and the first error stands.
  if (error.empty() && ::fsync(fd_) != 0) error = std::strerror(errno);
  ::close(fd_);
  fd_ = -1;
  if (error.empty()) {
    try {
      wp::fs::crash_point("report-file");
      wp::fs::rename_durable(tmp_path_, path_);
      return true;
    } catch (const wp::FileError& e) {
      error = e.description();
    }
  }
  // Reached when a write, the sync or the rename failed.
  wp::fs::remove_file(tmp_path_);
  fail_message("THE REPORT FILE " + file_name_ + " COULD NOT BE WRITTEN, THE OLD ONE IS KEPT.",
               wp::upper_ascii(error) + ".");
  return false;
}

std::string sent_line(const JobReceipt& receipt) {
  if (receipt.number <= 0) return "";
  return "SENT TO THE PRINT QUEUE " + receipt.queue + " AS JOB " + std::to_string(receipt.number);
}

void closing_line(App& app, int row, const std::string& where) {
  row = scroll_to(app, row);
  app.scr().clear_region(row, 0, row, wp::kCols - 1);
  app.scr().say(row, 0, where.substr(0, wp::kCols));
  // row + 1 can be past the foot; the screen then scrolls again and carries the line just written
  // up with it, so both stay visible.
  press_any_key(app, row + 1);
}

void press_any_key(App& app, int row) {
  auto& scr = app.scr();
  scr.show_cursor(false);
  row = scroll_to(app, row);
  const std::string prompt = "Press any key to continue...";
  scr.say(row, 0, prompt);
  int k = app.con().wait_key();
  // Enter (13), Esc (27) and codes from 256 up are not echoed.
  if (k >= 32 && k < 256 && static_cast<int>(prompt.size()) < wp::kCols)
    scr.put(row, static_cast<int>(prompt.size()), static_cast<uint8_t>(k));
  scr.show_cursor(true);
}

}  // namespace app
