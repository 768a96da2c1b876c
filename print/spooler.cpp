/*
 * Asks the CUPS spooler about print queues and hands it jobs. Each public call opens a Connection
 * of its own, bounded by the given timeout, and has ask look up the queue first. queue_condition
 * and queue_name turn that answer into a condition or a name, while submit goes on to create a
 * job, send the data as its one document and finish it. No queue state is kept here between calls,
 * so a change is seen by the next one.
 */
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
    // httpConnect2 takes milliseconds and httpSetTimeout seconds: a timeout of 2.5 becomes 2500
    // here and stays 2.5 below.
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

// What the spooler says about a queue.
struct QueueInfo {
  // None means no usable reply came, NotFound that the spooler answered with an error; name and
  // condition count only with Found.
  enum class Answer { Found, NotFound, None } answer = Answer::None;
  std::string name;  // the queue's own name (the default queue's too)
  Condition condition = Condition::Ready;
};

bool ipp_ok(ipp_status_t s) { return s <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// Compares only as far as the word's length and then wants the end or a hyphen: media-empty
// matches media-empty-error but not media-emptying. A missing attribute gives false.
bool has_reason(ipp_attribute_t* reasons, const char* word) {
  size_t n = std::strlen(word);
  for (int i = 0; reasons && i < ippGetCount(reasons); ++i) {
    // A reason may carry -error, -warning or -report after its name.
    const char* r = ippGetString(reasons, i, nullptr);
    if (r && std::strncmp(r, word, n) == 0 && (r[n] == '\0' || r[n] == '-')) return true;
  }
  return false;
}

// Ask for a queue's state ("" the default queue: the one LPDEST or PRINTER
// names, else the spooler's own default).
QueueInfo ask(http_t* http, std::string queue) {
  QueueInfo info;
  if (queue.empty()) {
    // LPDEST comes first and PRINTER is taken only if the queue is still empty; a variable set to
    // nothing counts as unset.
    for (const char* var : {"LPDEST", "PRINTER"}) {
      const char* v = std::getenv(var);
      if (v && *v && queue.empty()) queue = v;
    }
  }
  ipp_t* request;
  if (queue.empty()) {
    request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  } else {
    request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    // Escapes characters a URI may not hold, so a queue named front desk becomes front%20desk. The
    // host only fills in the URI; the request itself travels over http.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  }
  static const char* const kWanted[] = {"printer-name", "printer-state", "printer-is-accepting-jobs",
                                        "printer-state-reasons"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, kWanted);
  // cupsDoRequest frees the request, but the response belongs to this function and needs ippDelete
  // on every path out.
  ipp_t* response = cupsDoRequest(http, request, "/");
  if (!response) return info;
  ipp_status_t status = ippGetStatusCode(response);
  if (!ipp_ok(status)) {
    // From IPP_STATUS_ERROR_INTERNAL upward the server itself failed, which counts as no answer;
    // lower error codes count as a queue not found.
    info.answer = status >= IPP_STATUS_ERROR_INTERNAL ? QueueInfo::Answer::None : QueueInfo::Answer::NotFound;
    ippDelete(response);
    return info;
  }
  info.answer = QueueInfo::Answer::Found;
  ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME);
  // Copied into info.name before ippDelete frees the text.
  info.name = a ? ippGetString(a, 0, nullptr) : queue;
  a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  bool stopped = a && ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
  a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  bool rejecting = a && !ippGetBoolean(a, 0);
  // One condition is kept, in the order tested below: a stopped queue that is also out of paper
  // gives Stopped, and Ready stays when nothing matches.
  ipp_attribute_t* reasons = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD);
  // A printer the spooler has lost touch with (unplugged, switched off)
  // is off line like a stopped queue.
  if (stopped || has_reason(reasons, "offline"))
    info.condition = Condition::Stopped;
  else if (rejecting)
    info.condition = Condition::Rejecting;
  else if (has_reason(reasons, "media-empty") || has_reason(reasons, "media-needed"))
    info.condition = Condition::PaperOut;
  ippDelete(response);
  return info;
}

// Reads the error of the latest CUPS call, so it must run before a further call replaces it.
std::string upper_reason(const char* prefix) {
  std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
  if (why.empty()) why = "no answer";
  return wp::cp437::upper(std::string(prefix) + why);
}

}  // namespace

Condition queue_condition(const std::string& queue, double timeout) {
  Connection http(timeout);
  if (!http.get()) return Condition::NoAnswer;
  QueueInfo info = ask(http.get(), queue);
  if (info.answer == QueueInfo::Answer::None) return Condition::NoAnswer;
  if (info.answer == QueueInfo::Answer::NotFound) return Condition::Missing;
  return info.condition;
}

std::string queue_name(const std::string& queue, double timeout) {
  Connection http(timeout);
  if (!http.get()) return "";
  QueueInfo info = ask(http.get(), queue);
  return info.answer == QueueInfo::Answer::Found ? info.name : "";
}

bool submit(const std::string& queue, const std::string& title, const std::string& data, bool raw,
            const JobOptions& options, double timeout, std::string& error, JobReceipt& receipt) {
  Connection http(timeout);
  if (!http.get()) {
    error = "THE PRINT SPOOLER DOES NOT ANSWER";
    return false;
  }
  QueueInfo info = ask(http.get(), queue);
  if (info.answer == QueueInfo::Answer::None) {
    error = "THE PRINT SPOOLER DOES NOT ANSWER";
    return false;
  }
  if (info.answer == QueueInfo::Answer::NotFound) {
    error = queue.empty() ? "THE PRINT SPOOLER HAS NO DEFAULT QUEUE" : "NO PRINT QUEUE " + queue;
    return false;
  }
  const std::string& name = info.name;

  int num = 0;
  cups_option_t* opts = nullptr;
  // cupsAddOption may move the array and returns the new count, so both are carried into the next
  // call.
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
  ipp_status_t finished = sent ? cupsFinishDocument(http.get(), name.c_str()) : IPP_STATUS_ERROR_INTERNAL;
  if (sent && ipp_ok(finished)) {
    receipt = {name, job};
    return true;
  }
  error = upper_reason("THE JOB DID NOT REACH THE PRINT SPOOLER: ");
  // Leave no half-sent job waiting in the queue.
  Connection again(timeout);
  // Goes over a fresh connection, since the first may have stopped in the middle of a document;
  // the outcome of the cancel does not change the false returned.
  if (again.get()) cupsCancelJob2(again.get(), name.c_str(), job, 0);
  return false;
}

}  // namespace app::spooler
