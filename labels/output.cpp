#include "labels/output.h"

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

bool send_labels(App& app, const LabelJob& job) {
  const auto dest = static_cast<Destination>(PRINT_MENU(app));
  app.cls();
  if (dest == Destination::None) return false;
  if (dest == Destination::Printer) {
    // The check warns; its answer does not stop the job.
    CHECK_PRN(app);
    app.cls();
  }
  std::optional<std::string> text = job.build(static_cast<LabelDestination>(static_cast<int>(dest)));
  if (!text) return false;
  if (dest == Destination::Printer) {
    // The printer gets the bytes as built (a laser sheet carries its own
    // control codes), every line ended by CR LF, as one job.
    std::string error;
    JobReceipt receipt;
    if (job_channel()(app, job.title, printer_line_ends(*text), error, job.options, receipt)) {
      if (std::string sent = sent_line(receipt); !sent.empty()) closing_line(app, app.scr().cursor_row(), sent);
      return true;
    }
    // The reason comes upper-cased already, a path in it as configured.
    message_box(app, {"THE PRINTER DID NOT TAKE THE " + wp::upper_ascii(job.title) + ":", error,
                      "PRESS ANY KEY TO CONTINUE."});
    return false;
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
