// The system print spooler (CUPS), reached through its own library.  The
// only code of the program that talks to it.
#pragma once
#include <string>

#include "print/ports.h"

namespace app::spooler {

// How a queue stands ("" is the spooler's default queue).  Every wait for
// the spooler is bounded by `timeout` seconds.
Condition queue_condition(const std::string& queue, double timeout);

// The spooler's own name of a queue ("" the default queue); "" when the
// spooler does not answer or has no such queue.
std::string queue_name(const std::string& queue, double timeout);

// Submit `data` to a queue ("" the default queue) as one job of one
// document, plain text or raw.  False with a one-line reason in `error`
// when the spooler did not take it; true with the queue's own name and the
// job's number in `receipt` when it did.
bool submit(const std::string& queue, const std::string& title, const std::string& data, bool raw,
            const JobOptions& options, double timeout, std::string& error, JobReceipt& receipt);

}  // namespace app::spooler
