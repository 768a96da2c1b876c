#include "labels/output.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/app.h"
#include "labels/screens.h"
#include "platform/files.h"
#include "platform/text.h"
#include "print/printer.h"
#include "print/report_out.h"
#include "print/reports.h"
#include "sys/alert.h"
#include "term/keys.h"

namespace app {

std::string printer_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

namespace {

// The printer's job, built as the lines come, with the line ends of
// printer_line_ends (a line feed inside a line made CR LF too).
class PrinterOutput : public LabelOutput {
 public:
  void line(std::string_view text) override {
    job += printer_line_ends(text);
    job += "\r\n";
  }
  void printer_codes(std::string_view bytes) override { job += printer_line_ends(bytes); }
  // The form feed alone: the next sheet's first line is the page's first.
  void sheet_end() override { job += '\f'; }
  std::string job;
};

// The file, in UTF-8 with line feeds, written in large pieces to a
// temporary beside it that replaces it once complete and synced: the old
// file stays whole until then.
class FileOutput : public LabelOutput {
 public:
  explicit FileOutput(std::string path) : path_(std::move(path)), tmp_(path_ + ".new") {}
  ~FileOutput() override {
    if (fd_ >= 0) {
      ::close(fd_);
      wp::fs::remove_file(tmp_);
    }
  }
  void open() { fd_ = wp::fs::create_temporary(tmp_, path_); }
  // A write that fails is kept for commit() to report; the run goes on
  // without writing (the abort question stays the user's to answer).
  void line(std::string_view text) override {
    if (failed_) return;
    append_text_file_bytes(buf_, text);
    buf_ += '\n';
    if (buf_.size() < (1u << 16)) return;
    try {
      write_out();
    } catch (const wp::FileError& e) {
      failed_ = std::make_unique<wp::FileError>(e);
      buf_.clear();
    }
  }
  void printer_codes(std::string_view) override {}
  // A form feed between the sheets, as a report's file has between pages.
  void sheet_end() override {
    if (!failed_) buf_ += '\f';
  }
  // Throws FileError; the temporary is gone then.
  void commit() {
    if (failed_) throw *failed_;
    write_out();
    if (::fsync(fd_) != 0) throw wp::errno_error("Write error", path_, errno);
    ::close(fd_);
    fd_ = -1;
    try {
      wp::fs::crash_point("label-file");
      wp::fs::rename_durable(tmp_, path_);
    } catch (...) {
      wp::fs::remove_file(tmp_);
      throw;
    }
  }

 private:
  void write_out() {
    if (buf_.empty()) return;
    wp::fs::pwrite_all(fd_, buf_.data(), buf_.size(), written_, path_);
    written_ += buf_.size();
    buf_.clear();
  }
  std::string path_, tmp_;
  int fd_ = -1;
  uint64_t written_ = 0;
  std::string buf_;
  std::unique_ptr<wp::FileError> failed_;
};

// The screen: the lines scroll by as a report's do; a form feed starts a
// new page.
class ScreenOutput : public LabelOutput {
 public:
  explicit ScreenOutput(DestinationSink& sink) : sink_(sink) {}
  void line(std::string_view text) override {
    for (;;) {
      size_t nl = text.find('\n');
      std::string_view piece = text.substr(0, nl);
      if (piece.find('\f') != std::string_view::npos) sink_.new_page();
      else sink_.line(piece);
      if (nl == std::string_view::npos) return;
      text.remove_prefix(nl + 1);
    }
  }
  void printer_codes(std::string_view) override {}
  void sheet_end() override { sink_.new_page(); }
  void settle() override { sink_.settle(); }

 private:
  DestinationSink& sink_;
};

void file_failed(App& app, const LabelJob& job, const wp::FileError& e) {
  message_box(app, {"THE FILE " + job.file + " COULD NOT BE WRITTEN:", wp::upper_ascii(e.description()),
                    "PRESS ANY KEY TO CONTINUE."});
}

bool deliver_to_printer(App& app, const LabelJob& job, const std::string& bytes) {
  std::string error;
  JobReceipt receipt;
  if (job_channel()(app, job.title, bytes, error, job.options, receipt)) {
    if (std::string sent = sent_line(receipt); !sent.empty()) closing_line(app, app.scr().cursor_row(), sent);
    return true;
  }
  // The reason comes upper-cased already, a path in it as configured.
  message_box(app, {"THE PRINTER DID NOT TAKE THE " + wp::upper_ascii(job.title) + ":", error,
                    "PRESS ANY KEY TO CONTINUE."});
  return false;
}

// A job whose output is written as it is made.
bool send_written(App& app, const LabelJob& job, Destination dest) {
  const auto as = static_cast<LabelDestination>(static_cast<int>(dest));
  if (dest == Destination::Printer) {
    // One job for the whole run, handed over when the run is complete.
    PrinterOutput out;
    if (!job.write(as, out)) return false;
    return deliver_to_printer(app, job, out.job);
  }
  if (dest == Destination::File) {
    FileOutput out(app.path(job.file));
    try {
      out.open();
    } catch (const wp::FileError& e) {
      file_failed(app, job, e);
      return false;
    }
    if (!job.write(as, out)) return false;
    try {
      out.commit();
    } catch (const wp::FileError& e) {
      file_failed(app, job, e);
      return false;
    }
    closing_line(app, app.scr().cursor_row(), "WRITTEN TO THE FILE " + job.file);
    return true;
  }
  DestinationSink sink(app, dest, job.file, job.title);
  ScreenOutput out(sink);
  if (!job.write(as, out)) {
    sink.drop_pending_screen();
    return false;
  }
  sink.finish();
  press_any_key(app, sink.screen_row());
  return true;
}

}  // namespace

bool send_labels(App& app, const LabelJob& job) {
  const auto dest = static_cast<Destination>(PRINT_MENU(app));
  app.cls();
  if (dest == Destination::None) return false;
  if (dest == Destination::Printer) {
    // The check warns; its answer does not stop the job.
    CHECK_PRN(app);
    app.cls();
  }
  if (job.write) return send_written(app, job, dest);
  std::optional<std::string> text = job.build(static_cast<LabelDestination>(static_cast<int>(dest)));
  if (!text) return false;
  if (dest == Destination::Printer) {
    // The printer gets the bytes as built (a laser sheet carries its own
    // control codes), every line ended by CR LF, as one job.
    return deliver_to_printer(app, job, printer_line_ends(*text));
  }
  if (dest == Destination::File) {
    // The file is text for the machine's own tools (UTF-8, line feeds,
    // a form feed between pages), replaced whole.
    try {
      wp::fs::write_atomic(app.path(job.file), text_file_bytes(*text));
      closing_line(app, app.scr().cursor_row(), "WRITTEN TO THE FILE " + job.file);
      return true;
    } catch (const wp::FileError& e) {
      message_box(app, {"THE FILE " + job.file + " COULD NOT BE WRITTEN:", wp::upper_ascii(e.description()),
                        "PRESS ANY KEY TO CONTINUE."});
      return false;
    }
  }
  DestinationSink sink(app, dest, job.file, job.title);
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string_view line(text->data() + start, end - start);
    start = end + 1;
    if (line.find('\f') != std::string_view::npos) {
      sink.new_page();
      continue;
    }
    sink.line(line);
  }
  sink.finish();
  press_any_key(app, sink.screen_row());
  return true;
}

}  // namespace app
