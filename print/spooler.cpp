#include "print/spooler.h"

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace app::spooler {
namespace {

// A wait that runs out ends the request instead of waiting again.
int give_up(http_t*, void*) { return 0; }

// A connection of our own, so that every wait on it is bounded.
class Connection {
 public:
  explicit Connection(double timeout) {
    // Take the spooler's address afresh (CUPS_SERVER, client.conf, the
    // local socket), so a changed setting is followed.
    cupsSetServer(nullptr);
    int ms = static_cast<int>(timeout * 1000);
    int cancel = 0;
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, &cancel);
    if (http_) httpSetTimeout(http_, timeout, give_up, nullptr);
  }
  ~Connection() {
    if (http_) httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

 private:
  http_t* http_ = nullptr;
};

// The queue's description with its state options, or nullptr.
cups_dest_t* find(http_t* http, const std::string& queue) {
  return cupsGetNamedDest(http, queue.empty() ? nullptr : queue.c_str(), nullptr);
}

bool ipp_ok(ipp_status_t s) { return s <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// Whether the last failed request found no such queue, rather than no
// spooler that answers.
bool last_was_not_found() {
  ipp_status_t s = cupsLastError();
  return s == IPP_STATUS_ERROR_NOT_FOUND || ipp_ok(s);
}

std::string upper_reason(const char* prefix) {
  std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
  if (why.empty()) why = "no answer";
  return wp::cp437::upper(std::string(prefix) + why);
}

bool has_reason(const char* reasons, const char* word) {
  if (!reasons) return false;
  // A comma-separated list; each reason may carry -error, -warning or
  // -report after its name.
  const char* p = reasons;
  size_t n = std::strlen(word);
  while (*p) {
    if (std::strncmp(p, word, n) == 0 && (p[n] == '\0' || p[n] == ',' || p[n] == '-')) return true;
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return false;
}

}  // namespace

Condition queue_condition(const std::string& queue, double timeout) {
  Connection http(timeout);
  if (!http.get()) return Condition::NoAnswer;
  cups_dest_t* dest = find(http.get(), queue);
  if (!dest) return last_was_not_found() ? Condition::Missing : Condition::NoAnswer;
  auto opt = [dest](const char* name) { return cupsGetOption(name, dest->num_options, dest->options); };
  const char* state = opt("printer-state");
  const char* accepting = opt("printer-is-accepting-jobs");
  const char* reasons = opt("printer-state-reasons");
  Condition c = Condition::Ready;
  if (state && std::atoi(state) == IPP_PSTATE_STOPPED)
    c = Condition::Stopped;
  else if (accepting && std::strcmp(accepting, "false") == 0)
    c = Condition::Rejecting;
  else if (has_reason(reasons, "media-empty") || has_reason(reasons, "media-needed"))
    c = Condition::PaperOut;
  cupsFreeDests(1, dest);
  return c;
}

bool submit(const std::string& queue, const std::string& title, const std::string& data, bool raw,
            const JobOptions& options, double timeout, std::string& error) {
  Connection http(timeout);
  if (!http.get()) {
    error = "THE PRINT SPOOLER DOES NOT ANSWER";
    return false;
  }
  cups_dest_t* dest = find(http.get(), queue);
  if (!dest) {
    if (!last_was_not_found())
      error = upper_reason("THE PRINT SPOOLER DOES NOT ANSWER: ");
    else
      error = queue.empty() ? "THE PRINT SPOOLER HAS NO DEFAULT QUEUE" : wp::cp437::upper("NO PRINT QUEUE " + queue);
    return false;
  }
  std::string name = dest->name;
  cupsFreeDests(1, dest);

  int num = 0;
  cups_option_t* opts = nullptr;
  for (const auto& [key, value] : options) num = cupsAddOption(key.c_str(), value.c_str(), num, &opts);
  int job = cupsCreateJob(http.get(), name.c_str(), title.c_str(), num, opts);
  cupsFreeOptions(num, opts);
  if (job == 0) {
    error = upper_reason("THE PRINT SPOOLER REFUSED THE JOB: ");
    return false;
  }
  const char* format = raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT;
  bool sent = cupsStartDocument(http.get(), name.c_str(), job, title.c_str(), format, 1) == HTTP_STATUS_CONTINUE &&
              cupsWriteRequestData(http.get(), data.data(), data.size()) == HTTP_STATUS_CONTINUE;
  ipp_status_t finished = cupsFinishDocument(http.get(), name.c_str());
  if (sent && ipp_ok(finished)) return true;
  error = upper_reason("THE JOB DID NOT REACH THE PRINT SPOOLER: ");
  // Leave no half-sent job waiting in the queue.
  Connection again(timeout);
  if (again.get()) cupsCancelJob2(again.get(), name.c_str(), job, 0);
  return false;
}

}  // namespace app::spooler
