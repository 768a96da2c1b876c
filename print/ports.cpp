// The printer ports on a Unix machine: destinations from the environment,
// their status bytes, the serial line settings, and the printer channel
// that hands each finished job to its destination.
#include "print/ports.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#if __has_include(<linux/lp.h>)
#include <linux/lp.h>
#endif
#if __has_include(<linux/serial.h>)
#include <linux/serial.h>
#endif

#include "core/app.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "print/printer.h"
#include "print/spooler.h"

namespace app {
namespace {

constexpr double kWriteTimeout = 4.0;  // seconds; what INIT sets

namespace lpt {
constexpr uint8_t NotBusy = 0x80, PaperOut = 0x20, Selected = 0x10, IoError = 0x08, TimeOut = 0x01;
}
namespace com {
constexpr uint8_t TimeOut = 0x80, ShiftEmpty = 0x40, HoldingEmpty = 0x20, Break = 0x10, Framing = 0x08,
                  Parity = 0x04, Overrun = 0x02;
}

// Bits of the printer status register as the kernel drivers report it.
namespace lpreg {
constexpr uint8_t PaperOut = 0x20, Select = 0x10, NoError = 0x08;
}

// Character-device majors of the kernel's printer drivers.
constexpr unsigned kParportLpMajor = 6;
constexpr unsigned kUsbMajor = 180;

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A path of the destination, relative ones taken in the data directory.
std::string full_path(App& app, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  const std::string& dir = app.sys.dir();
  if (dir.empty() || dir == ".") return path;
  return dir + "/" + path;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An absolute path that names an existing regular file is appended to,
// like file:PATH, rather than written over from its start.
PortTarget effective(App& app, PortTarget d) {
  if (d.type == PortTarget::Type::File) d.target = full_path(app, d.target);
  if (d.type == PortTarget::Type::Device && is_regular_file(d.target)) d.type = PortTarget::Type::File;
  return d;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Open a device for writing without waiting for it (no carrier wait on a
// serial line, no reader wait on a pipe, no status check of the printer
// driver: the status query makes its own).
int open_device(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, bytes
// passed unchanged.
bool set_serial_line(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Line-error counters of each serial device as last seen, so a status
// query reports the errors since the previous one (or since INIT_PORT).
struct LineErrors {
  int frame = 0, parity = 0, overrun = 0, brk = 0;
};
std::map<std::string, LineErrors>& last_line_errors() {
  static std::map<std::string, LineErrors> seen;
  return seen;
}

std::optional<LineErrors> read_line_errors(int fd) {
#ifdef TIOCGICOUNT
  serial_icounter_struct ic{};
  if (::ioctl(fd, TIOCGICOUNT, &ic) == 0) return LineErrors{ic.frame, ic.parity, ic.overrun + ic.buf_overrun, ic.brk};
#else
  (void)fd;
#endif
  return std::nullopt;
}

uint8_t serial_device_status(int port, const std::string& path) {
  Fd fd(open_device(path));
  if (!fd.ok()) return status_byte(port, errno == ENOENT ? Condition::Missing : Condition::NoAnswer);
  // Something that is not a terminal (a pipe with a reader) takes bytes.
  if (!::isatty(fd.get())) return status_byte(port, Condition::Ready);
  if (!set_serial_line(fd.get())) return status_byte(port, Condition::NoAnswer);
  uint8_t status = com::ShiftEmpty | com::HoldingEmpty;
#ifdef TIOCSERGETLSR
  unsigned int lsr = 0;
  if (::ioctl(fd.get(), TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT)) status = 0;  // still sending
#endif
  if (auto now = read_line_errors(fd.get())) {
    auto& seen = last_line_errors();
    auto it = seen.find(path);
    if (it != seen.end()) {
      if (now->frame != it->second.frame) status |= com::Framing;
      if (now->parity != it->second.parity) status |= com::Parity;
      if (now->overrun != it->second.overrun) status |= com::Overrun;
      if (now->brk != it->second.brk) status |= com::Break;
    }
    seen[path] = *now;
  }
  return status;
}

uint8_t parallel_device_status(int port, const std::string& path) {
  Fd fd(open_device(path));
  if (!fd.ok()) {
    if (errno == EBUSY) return status_byte(port, Condition::Rejecting);
    return status_byte(port, errno == ENOENT || errno == ENXIO || errno == ENODEV ? Condition::Missing
                                                                                  : Condition::NoAnswer);
  }
#ifdef LPGETSTATUS
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && S_ISCHR(st.st_mode)) {
    unsigned major_no = major(st.st_rdev);
    int reg = 0;
    if ((major_no == kParportLpMajor || major_no == kUsbMajor) && ::ioctl(fd.get(), LPGETSTATUS, &reg) == 0)
      return parallel_status_from_register(static_cast<uint8_t>(reg), major_no == kUsbMajor);
  }
#endif
  // No printer status to read: a device that opens for writing takes bytes.
  return status_byte(port, Condition::Ready);
}

uint8_t file_status(int port, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return status_byte(port, Condition::Missing);
    return status_byte(port, ::access(path.c_str(), W_OK) == 0 ? Condition::Ready : Condition::Rejecting);
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return status_byte(port, ::access(dir.c_str(), W_OK | X_OK) == 0 ? Condition::Ready : Condition::Missing);
}

using Clock = std::chrono::steady_clock;

// A device or spooler that goes away in the middle of a job makes the
// write fail (EPIPE) instead of ending the program with SIGPIPE.
class NoSigpipe {
 public:
  NoSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old_);
  }
  ~NoSigpipe() { ::sigaction(SIGPIPE, &old_, nullptr); }
  NoSigpipe(const NoSigpipe&) = delete;
  NoSigpipe& operator=(const NoSigpipe&) = delete;

 private:
  struct sigaction old_ {};
};

// Write everything, giving up when the device takes nothing for `timeout`
// seconds.
bool write_with_timeout(int fd, const std::string& data, double timeout, std::string& error) {
  size_t done = 0;
  auto last_progress = Clock::now();
  bool polled_ready = false;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      last_progress = Clock::now();
      polled_ready = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      error = wp::cp437::upper(std::string("THE PRINTER DEVICE FAILED: ") + std::strerror(errno));
      return false;
    }
    double waited = std::chrono::duration<double>(Clock::now() - last_progress).count();
    double left = timeout - waited;
    if (left <= 0) {
      error = "THE PRINTER TOOK NOTHING FOR " + std::to_string(static_cast<int>(timeout + 0.5)) + " SECONDS";
      return false;
    }
    // Some printer drivers answer every poll at once; then pause briefly
    // between tries instead of turning round and round.
    if (polled_ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, std::max(1, static_cast<int>(left * 1000)));
    if (r < 0 && errno != EINTR) {
      error = wp::cp437::upper(std::string("THE PRINTER DEVICE FAILED: ") + std::strerror(errno));
      return false;
    }
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      error = "THE PRINTER DEVICE WAS CLOSED";
      return false;
    }
    polled_ready = r > 0;
  }
  return true;
}

bool write_device(int port, const std::string& path, const std::string& data, double timeout,
                  std::string& error) {
  Fd fd(open_device(path));
  if (!fd.ok()) {
    error = "CANNOT OPEN " + path + ": " + wp::cp437::upper(std::strerror(errno));
    return false;
  }
  bool tty = ::isatty(fd.get());
  if (tty && is_serial_port(port) && !set_serial_line(fd.get())) {
    error = "CANNOT SET THE SERIAL LINE OF " + path;
    return false;
  }
  bool ok = write_with_timeout(fd.get(), data, timeout, error);
  // What a dead device did not take is dropped, so closing does not wait.
  if (!ok && tty) ::tcflush(fd.get(), TCOFLUSH);
  return ok;
}

// The job goes on the end of the file, as a printer device is written: the
// path is opened as given (a link followed, as a device path is), so the
// file keeps its owner, mode, links and identity, and no other file is
// touched.  The job is written at the old end in one write and synced; a
// write that fails cuts the file back to its old length.  A missing file
// is created.
bool append_file(const std::string& path, const std::string& data, std::string& error) {
  try {
    // Not blocking: a FIFO standing there must not hold the program.
    int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (raw < 0) {
      if (errno == ENXIO) {  // a FIFO nobody reads
        error = path + " IS A FIFO, NOT A FILE";
        return false;
      }
      throw wp::errno_error("Open error", path, errno);
    }
    Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw wp::errno_error("Open error", path, errno);
    if (!S_ISREG(st.st_mode)) {
      error = path + " IS NOT A FILE";
      return false;
    }
    const auto old_length = static_cast<uint64_t>(st.st_size);
    try {
      wp::fs::pwrite_all(fd.get(), data.data(), data.size(), old_length, path);
      if (::fsync(fd.get()) != 0) throw wp::errno_error("Write error", path, errno);
    } catch (const wp::FileError&) {
      if (::ftruncate(fd.get(), static_cast<off_t>(old_length)) == 0) ::fsync(fd.get());
      throw;
    }
    return true;
  } catch (const wp::FileError& e) {
    error = wp::cp437::upper(e.description()) + ": " + e.file();
    return false;
  }
}

// Plain text goes to the spooler as UTF-8: the characters of code page 437
// above 127 become their Unicode forms; control codes stay as they are.
std::string text_for_spooler(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else
      wp::cp437::append_utf8(out, wp::cp437::to_unicode(c));
  }
  return out;
}

int port_of_device(const std::string& device) {
  for (int p = 1; p <= 5; ++p)
    if (port_device(p) == device) return p;
  return 0;
}

}  // namespace

std::string port_variable(int port) {
  std::string device = port_device(port);
  return device.empty() ? "" : "WEDDING_" + device;
}

PortTarget parse_destination(int port, const char* value) {
  PortTarget d;
  if (!value) {
    if (port == Globals::PLPT1) d.type = PortTarget::Type::DefaultQueue;
    return d;
  }
  std::string v = wp::trim_both(value);
  std::string low = lower_ascii(v);
  if (v.empty() || low == "none") return d;
  if (low == "default") {
    d.type = PortTarget::Type::DefaultQueue;
  } else if (starts_with(low, "file:")) {
    d.type = PortTarget::Type::File;
    d.target = v.substr(5);
    if (d.target.empty()) d.type = PortTarget::Type::None;
  } else if (starts_with(low, "queue:")) {
    d.type = PortTarget::Type::Queue;
    d.target = v.substr(6);
    if (d.target.empty()) d.type = PortTarget::Type::None;
  } else if (v[0] == '/') {
    d.type = PortTarget::Type::Device;
    d.target = v;
  } else {
    d.type = PortTarget::Type::Queue;
    d.target = v;
  }
  return d;
}

PortTarget port_destination(int port) {
  std::string name = port_variable(port);
  if (name.empty()) return {};
  return parse_destination(port, std::getenv(name.c_str()));
}

bool is_serial_port(int port) { return port == Globals::PCOM1 || port == Globals::PCOM2; }

bool parallel_ready(uint8_t status) { return status == 0x90; }
bool serial_ready(uint8_t status) { return (status & 0x8E) == 0; }
bool port_ready(int port, uint8_t status) { return is_serial_port(port) ? serial_ready(status) : parallel_ready(status); }

uint8_t status_byte(int port, Condition c) {
  if (is_serial_port(port)) {
    // A serial line has no paper or on-line signal of its own: whatever
    // keeps the printer from taking bytes reads as a time-out.
    return c == Condition::Ready ? (com::ShiftEmpty | com::HoldingEmpty) : com::TimeOut;
  }
  switch (c) {
    case Condition::Ready: return lpt::NotBusy | lpt::Selected;                    // 0x90
    case Condition::Stopped: return lpt::NotBusy;                                  // 0x80: off line
    case Condition::Rejecting: return lpt::Selected;                               // 0x10: busy
    case Condition::PaperOut: return lpt::NotBusy | lpt::PaperOut | lpt::Selected;  // 0xB0
    case Condition::Missing: return lpt::IoError;                                  // 0x08
    case Condition::NoAnswer: return lpt::IoError | lpt::TimeOut;                  // 0x09
    case Condition::Unassigned: return lpt::PaperOut | lpt::Selected;              // 0x30: nothing attached
  }
  return lpt::IoError;
}

uint8_t parallel_status_from_register(uint8_t reg, bool usb) {
  if (usb) {
    uint8_t s = lpt::NotBusy;
    if (reg & lpreg::Select) s |= lpt::Selected;
    if (reg & lpreg::PaperOut) s |= lpt::PaperOut;
    if (!(reg & lpreg::NoError)) s |= lpt::IoError;
    return s;
  }
  // The register has the busy line inverted already (1: not busy); the
  // error and acknowledge lines are active low, and the low three bits are
  // not status.
  return static_cast<uint8_t>((reg & 0xF8) ^ 0x48);
}

double printer_timeout(App& app) {
  double t = app.sys.set().printer_timeout;
  return t > 0 ? t : kWriteTimeout;
}

std::optional<uint8_t> port_status(App& app, int port) {
  if (port < 1 || port > 5) return std::nullopt;
  NoSigpipe guard;
  PortTarget d = effective(app, port_destination(port));
  switch (d.type) {
    case PortTarget::Type::None: return status_byte(port, Condition::Unassigned);
    case PortTarget::Type::DefaultQueue: return status_byte(port, spooler::queue_condition("", printer_timeout(app)));
    case PortTarget::Type::Queue: return status_byte(port, spooler::queue_condition(d.target, printer_timeout(app)));
    case PortTarget::Type::File: return file_status(port, d.target);
    case PortTarget::Type::Device:
      return is_serial_port(port) ? serial_device_status(port, d.target) : parallel_device_status(port, d.target);
  }
  return status_byte(port, Condition::Unassigned);
}

// --- the low-level routines --------------------------------------------------

void INIT(App& app) {
  app.sys.set().printer_on = false;
  app.sys.set().printer_timeout = kWriteTimeout;
}

void INIT_PORT(App& app, int port) {
  if (!is_serial_port(port)) return;
  PortTarget d = effective(app, port_destination(port));
  if (d.type != PortTarget::Type::Device) return;
  Fd fd(open_device(d.target));
  if (!fd.ok() || !::isatty(fd.get())) return;
  set_serial_line(fd.get());
  if (auto now = read_line_errors(fd.get())) last_line_errors()[d.target] = *now;
}

std::optional<bool> CHKPRN(App& app, int port) {
  std::optional<uint8_t> status = port_status(app, port);
  if (!status) return std::nullopt;
  return port_ready(port, *status);
}

std::optional<PageMargins> parse_margins(const char* value) {
  if (!value) return std::nullopt;
  std::vector<double> sides;
  std::string v = value;
  for (char& c : v)
    if (c == ',') c = ' ';
  size_t i = 0;
  while (i < v.size()) {
    if (v[i] == ' ' || v[i] == '\t') {
      ++i;
      continue;
    }
    size_t end = v.find_first_of(" \t", i);
    if (end == std::string::npos) end = v.size();
    std::string word = lower_ascii(v.substr(i, end - i));
    i = end;
    double unit = 1;
    if (word.size() > 2 && word.compare(word.size() - 2, 2, "mm") == 0) {
      unit = 72 / 25.4;
      word.resize(word.size() - 2);
    } else if (word.size() > 2 && word.compare(word.size() - 2, 2, "in") == 0) {
      unit = 72;
      word.resize(word.size() - 2);
    } else if (word.size() > 2 && word.compare(word.size() - 2, 2, "pt") == 0) {
      word.resize(word.size() - 2);
    }
    char* stop = nullptr;
    errno = 0;
    double n = std::strtod(word.c_str(), &stop);
    if (word.empty() || errno != 0 || *stop != '\0' || !(n >= 0)) return std::nullopt;
    n *= unit;
    if (n > 4 * 72) return std::nullopt;
    sides.push_back(n);
  }
  if (sides.size() == 1) return PageMargins{sides[0], sides[0], sides[0], sides[0]};
  if (sides.size() == 4) return PageMargins{sides[0], sides[1], sides[2], sides[3]};
  return std::nullopt;
}

PageMargins port_margins(int port) {
  std::string name = port_variable(port);
  if (name.empty()) return {};
  return parse_margins(std::getenv((name + "_MARGINS").c_str())).value_or(PageMargins{});
}

JobOptions margin_options(const PageMargins& m) {
  auto pt = [](double v) { return std::to_string(static_cast<long>(std::lround(v))); };
  return {{"page-left", pt(m.left)}, {"page-right", pt(m.right)}, {"page-top", pt(m.top)},
          {"page-bottom", pt(m.bottom)}};
}

bool spooler_text_port(App& app) {
  if (static_cast<int>(app.g.PRINTER_TY) == Globals::HPLASER) return false;
  PortTarget d = port_destination(port_of_device(app.sys.set().printer_device));
  return d.type == PortTarget::Type::Queue || d.type == PortTarget::Type::DefaultQueue;
}

bool print_job(App& app, const std::string& title, const std::string& text, std::string& error,
               const JobOptions& given, JobReceipt* receipt) {
  JobReceipt taken;
  if (receipt) *receipt = {};
  const std::string& device = app.sys.set().printer_device;
  int port = port_of_device(device);
  if (port == 0) {
    error = "NO PRINTER PORT IS SELECTED";
    return false;
  }
  NoSigpipe guard;
  PortTarget d = effective(app, port_destination(port));
  std::string job_title = title.empty() ? "WEDDING" : title;
  bool raw = static_cast<int>(app.g.PRINTER_TY) == Globals::HPLASER;
  bool ok = false;
  switch (d.type) {
    case PortTarget::Type::None:
      error = "NO PRINTER IS ASSIGNED (SET " + port_variable(port) + ")";
      break;
    case PortTarget::Type::DefaultQueue:
    case PortTarget::Type::Queue: {
      JobOptions options = given;
      // The spooler's text filter lays the page out: it gets the port's
      // margins, unless the job places its text itself.
      bool placed = std::any_of(options.begin(), options.end(), [](const auto& o) {
        return o.first.rfind("page-", 0) == 0;
      });
      if (!raw && !placed)
        for (auto& o : margin_options(port_margins(port))) options.push_back(std::move(o));
      ok = spooler::submit(d.target, job_title, raw ? text : text_for_spooler(text), raw, options,
                           printer_timeout(app), error, taken);
      if (ok && receipt) *receipt = taken;
      break;
    }
    case PortTarget::Type::Device: ok = write_device(port, d.target, text, printer_timeout(app), error); break;
    case PortTarget::Type::File: ok = append_file(d.target, text, error); break;
  }
  if (!ok) error = device + ": " + error;
  return ok;
}

std::string printer_queue(App& app) {
  PortTarget d = port_destination(port_of_device(app.sys.set().printer_device));
  if (d.type == PortTarget::Type::Queue) return d.target;
  if (d.type == PortTarget::Type::DefaultQueue) return spooler::queue_name("", printer_timeout(app));
  return "";
}

}  // namespace app
