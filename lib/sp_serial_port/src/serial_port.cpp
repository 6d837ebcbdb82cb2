// The serial port over termios. The kernel's termios2 carries any rate
// (BOTHER), so the four rates without a B constant open like the others;
// <termios.h> is not included here, its struct would clash with termios2.
#include "sp_serial_port/serial_port.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "plat/registry.h"
#include "plat/root.h"
#include "uni/log.h"

// Opens a named device under the platform root as a raw serial line, moves bytes over it with
// bounded waits, and lists the port names the registry holds. Opening claims the device first and
// then applies the line settings; if either step fails the descriptor is closed again, so a
// descriptor of 0 or above means a claimed and configured port. Input and output both rest on a
// non-blocking descriptor, with poll() doing the waiting. Failures go to the log with the port's
// name, and runs of equal write failures are folded into counts kept in the object.
UNI_DECLARE_CHANNEL_LOGGER(serial_port);
UNI_DEFINE_CHANNEL_LOGGER(serial_port);

namespace sp {
namespace {

constexpr int kReadAttempts = 3;
constexpr auto kReadRetryPause = std::chrono::milliseconds(10);
constexpr int kWriteWaitMs = 250;
constexpr auto kWriteFailureCountPeriod = std::chrono::minutes(1);
constexpr std::size_t kSystemTextLimit = 128;

struct Rate {
  std::int32_t baud;
  unsigned flag;  // BOTHER where termios has no constant
};
constexpr Rate kRates[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},    {2400, B2400},
    {4800, B4800},   {9600, B9600},   {14400, BOTHER},   {19200, B19200},  {38400, B38400},
    {56000, BOTHER}, {57600, B57600}, {115200, B115200}, {128000, BOTHER}, {256000, BOTHER},
};

// Only exact matches count: 115200 is found, 115201 gives null, and configure() then refuses the
// port.
const Rate* rateOf(std::int32_t baud) {
  for (const Rate& rate : kRates)
    if (rate.baud == baud) return &rate;
  return nullptr;
}

std::string systemText(int error) {
  std::string text = std::generic_category().message(error);
  if (text.size() > kSystemTextLimit) text.resize(kSystemTextLimit);
  return text;
}

}  // namespace

SerialPortPosix::SerialPortPosix(std::string name, const SerialPortSettings& settings)
    : name_(std::move(name)), settings_(settings) {
  UNI_LOG(serial_port, debug) << "serial port " << name_ << " created";
}

SerialPortPosix::~SerialPortPosix() {
  UNI_LOG(serial_port, debug) << "serial port " << name_ << " destroyed";
  // Writes out a pending count of write failures as well as freeing the descriptor.
  close();
}

void SerialPortPosix::reportPlain(const std::string& message) const {
  if (quiet_) return;
  UNI_LOG(serial_port, error) << name_ << ": " << message;
}

void SerialPortPosix::reportSystem(const std::string& message) const {
  if (quiet_) return;
  // Copied before the log line is built, since logging may itself change errno.
  const int error = errno;
  UNI_LOG(serial_port, error) << name_ << ": " << message << ": " << systemText(error);
}

void SerialPortPosix::reportWriteFailure(const std::string& message) {
  if (quiet_) return;
  const auto now = std::chrono::steady_clock::now();
  // The message holds the system's text, so another errno starts a new run. For example, a failure
  // logged at 0 s that returns every 10 s is only counted until 60 s, when one line says "repeated
  // 6 times" and the count restarts at 0.
  if (message == lastWriteFailure_) {
    ++repeatedWriteFailures_;
    if (now - writeFailureWritten_ < kWriteFailureCountPeriod) return;
    UNI_LOG(serial_port, error) << name_ << ": " << message << " (repeated " << repeatedWriteFailures_ << " times)";
    repeatedWriteFailures_ = 0;
    writeFailureWritten_ = now;
    return;
  }
  // Must come before the new message is stored: it writes the old run's count under the old
  // message.
  endWriteFailures();
  UNI_LOG(serial_port, error) << name_ << ": " << message;
  lastWriteFailure_ = message;
  writeFailureWritten_ = now;
}

void SerialPortPosix::endWriteFailures() {
  // A failure that came once already has its line, so a count of 0 writes nothing.
  if (repeatedWriteFailures_ > 0)
    UNI_LOG(serial_port, error) << name_ << ": " << lastWriteFailure_ << " (repeated " << repeatedWriteFailures_
                                << " times)";
  repeatedWriteFailures_ = 0;
  lastWriteFailure_.clear();
}

bool SerialPortPosix::open() {
  // An open port is left as it is; its settings are not applied again.
  if (isOpen()) return true;
  const std::string path = (plat::platRoot() / "dev" / name_).string();
  // O_NONBLOCK keeps open() from waiting for a carrier and makes a full or empty queue return
  // EAGAIN, so the time limits lie with poll(). O_NOCTTY keeps the line from becoming the
  // controlling terminal, and O_CLOEXEC keeps it out of programs started later.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    reportSystem("cannot open " + path + ": open() failed");
    return false;
  }
  // TIOCEXCL keeps other programs out; the lock also keeps out a second
  // open of this process and of a privileged one, which TIOCEXCL lets in.
  if (::ioctl(fd_, TIOCEXCL) != 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Reported before the descriptor is closed, because close() may overwrite errno.
    reportSystem("cannot open " + path + ": held by another: ioctl(TIOCEXCL) or flock() failed");
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (!configure()) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

// Starts from the device's present settings and changes a copy. Nothing reaches the device before
// TCSETS2 at the end, so a refused setting leaves the line as it was.
bool SerialPortPosix::configure() {
  struct termios2 tio {};
  if (::ioctl(fd_, TCGETS2, &tio) != 0) {
    reportSystem("cannot read the line settings: ioctl(TCGETS2) failed");
    return false;
  }
  const Rate* rate = rateOf(settings_.baudRate);
  if (!rate) {
    reportPlain("baud rate " + std::to_string(settings_.baudRate) + " not supported");
    return false;
  }
  // The rate sits twice in c_cflag, for output and, shifted by IBSHIFT, for input; both fields are
  // cleared before the new flag is or-ed in. For 14400 both get BOTHER and the kernel takes the
  // number from c_ispeed and c_ospeed.
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= rate->flag | (rate->flag << IBSHIFT);
  tio.c_ispeed = tio.c_ospeed = static_cast<speed_t>(settings_.baudRate);
  switch (settings_.parity) {
    case 0:
      tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
      break;
    case 1:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case 2:
      tio.c_cflag = (tio.c_cflag | PARENB) & ~static_cast<tcflag_t>(PARODD);
      break;
    default:
      break;
  }
  if (settings_.dataBits != 8) {
    reportPlain("character size " + std::to_string(settings_.dataBits) + " not supported");
    return false;
  }
  tio.c_cflag = (tio.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  if (settings_.flowControl != 0) {
    reportPlain("flow control not supported");
    return false;
  }
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  switch (settings_.stopBits) {
    case 0:
      tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
      break;
    case 1:
      reportPlain("stop bits 1.5 not supported");
      return false;
    case 2:
      tio.c_cflag |= CSTOPB;
      break;
    // Any other value keeps the stop bits that TCGETS2 read.
    default:
      break;
  }
  // Raw bytes both ways: no line editing, echo, signals or translations.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  // With both at 0 a read returns at once with what is queued, which can be nothing.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::ioctl(fd_, TCSETS2, &tio) != 0) {
    reportSystem("cannot set the line settings: ioctl(TCSETS2) failed");
    return false;
  }
  return true;
}

bool SerialPortPosix::close() {
  endWriteFailures();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  return true;
}

std::uint32_t SerialPortPosix::bytesAvailable() {
  int queued = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &queued) != 0) {
    // No system call ran on a closed port, so errno is set here for the report to name the right
    // cause.
    if (fd_ < 0) errno = EBADF;
    reportSystem("ioctl(FIONREAD) failed");
    return 0xFFFFFFFFu;
  }
  return static_cast<std::uint32_t>(queued);
}

bool SerialPortPosix::read(void* buffer, std::size_t count, std::uint32_t timeoutMs, ReadResult& result) {
  result = ReadResult{};
  if (fd_ < 0) {
    errno = EBADF;
    reportSystem("read() failed: the port is not open");
    result.status = ReadResult::Error;
    return false;
  }
  // Asking for no bytes is Ok with a count of 0, but only on an open port; write() accepts an
  // empty request on a closed one too.
  if (count == 0) return true;
  // Every attempt polls with the full time-out again, so with 1000 ms a call can last about 3020
  // ms: three waits and two pauses of 10 ms.
  for (int attempt = 1;; ++attempt) {
    pollfd wait{fd_, POLLIN, 0};
    // Capped because poll() takes an int and waits forever on a negative one: 0xFFFFFFFF becomes
    // 0x7FFFFFFF ms, about 24 days.
    const int ready = ::poll(&wait, 1, static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF)));
    if (ready < 0) {
      reportSystem("poll() for input failed");
      result.status = ReadResult::Error;
      return false;
    }
    if (ready == 0) {
      result.status = ReadResult::Timeout;
      return false;
    }
    // A hang-up or line error also ends the poll; the events are not examined, so this read is
    // what reveals them.
    const ssize_t got = ::read(fd_, buffer, count);
    if (got > 0) {
      result.count = static_cast<std::size_t>(got);
      return true;
    }
    // A hang-up or EIO: the line is gone, a retry cannot help.
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
      reportSystem("read() failed");
      result.status = ReadResult::Error;
      return false;
    }
    if (got == 0) reportPlain("read() returned no byte after poll() reported input");
    // Input announced three times without a byte arriving ends as Error, not Timeout.
    if (attempt == kReadAttempts) {
      result.status = ReadResult::Error;
      return false;
    }
    std::this_thread::sleep_for(kReadRetryPause);
  }
}

bool SerialPortPosix::write(const void* data, std::size_t count) {
  if (count == 0) return true;
  if (fd_ < 0) {
    reportWriteFailure("write() failed: the port is not open: " + systemText(EBADF));
    return false;
  }
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    // The queue may take only a part: of 100 bytes it may accept 64, and the loop goes on with the
    // other 36. After a failure, some bytes may therefore already have gone out, and false does
    // not tell how many.
    const ssize_t put = ::write(fd_, bytes, count);
    if (put > 0) {
      bytes += put;
      count -= static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) {
      reportWriteFailure("write() failed: " + systemText(errno));
      return false;
    }
    // The output queue is full: wait for room as long as the line allows.
    pollfd wait{fd_, POLLOUT, 0};
    // The limit holds for each wait for room, not for the whole call, so a long write that keeps
    // moving may take longer.
    const int ready = ::poll(&wait, 1, kWriteWaitMs);
    if (ready == 0) {
      reportWriteFailure("poll() for output room timed out after " + std::to_string(kWriteWaitMs) + " ms");
      return false;
    }
    if (ready < 0 || (wait.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      if (ready < 0)
        reportWriteFailure("poll() for output room failed: " + systemText(errno));
      else
        reportWriteFailure("poll() for output room reported the line " + std::string(wait.revents & POLLHUP ? "hung up"
                                                                                     : wait.revents & POLLNVAL
                                                                                         ? "closed"
                                                                                         : "in error"));
      return false;
    }
  }
  endWriteFailures();
  return true;
}

std::vector<std::string> listSerialPorts() {
  std::vector<std::string> ports;
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, plat::kSerialCommKey, 0, plat::KEY_READ, &key) !=
      plat::ERROR_SUCCESS)
    return ports;
  plat::DWORD count = 0;
  plat::RegQueryInfoKeyA(key, &count);
  for (plat::DWORD index = 0; index < count; ++index) {
    char name[255];
    char data[255];
    // The sizes go in as the room available and come back as the length found, so they are set
    // anew for each value.
    plat::DWORD nameSize = sizeof name;
    plat::DWORD dataSize = sizeof data;
    plat::DWORD type = plat::REG_NONE;
    // A value that does not fit or cannot be read names no port.
    if (plat::RegEnumValueA(key, index, name, &nameSize, &type, data, &dataSize) != plat::ERROR_SUCCESS) continue;
    // The port name is the value's data, not its name. It ends at the first null within the size,
    // so "COM1" comes out the same with or without a stored terminator.
    ports.emplace_back(data, ::strnlen(data, dataSize));
  }
  plat::RegCloseKey(key);
  return ports;
}

// A null text prints as an empty one.
void printConversionError(const char* text) { std::printf("Conversion error: %s\n", text ? text : ""); }

}  // namespace sp
