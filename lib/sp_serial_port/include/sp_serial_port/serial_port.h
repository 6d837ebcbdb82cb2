// The calibration server's serial port: line settings, the port interface
// the worker reads lines through, its POSIX implementation over termios,
// and the conversion-error printer. Failures are logged on "serial_port" and
// reach the caller only as false or as a read status.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sp {

struct SerialPortSettings {
  std::int32_t baudRate = 115200;
  std::int32_t parity = 0;  // 0 none, 1 odd, 2 even; other values keep the port's
  std::int32_t dataBits = 8;
  std::int32_t flowControl = 0;
  std::int32_t stopBits = 0;  // 0 one, 2 two; 1 (one and a half) is refused
};

struct ReadResult {
  enum Status : std::int32_t { Ok = 0, Timeout = 1, Error = 2 };
  std::int32_t status = Ok;
  std::size_t count = 0;
};

// No virtual destructor: an implementation is destroyed through its own type.
class IfSerialPort {
 public:
  virtual const char* portName() const = 0;
  virtual bool open() = 0;
  virtual bool isOpen() const = 0;
  // Always true.
  virtual bool close() = 0;
  // 0xFFFFFFFF when the queue cannot be read.
  virtual std::uint32_t bytesAvailable() = 0;
  // True exactly when the status is Ok (bytes, possibly fewer than asked).
  virtual bool read(void* buffer, std::size_t count, std::uint32_t timeoutMs, ReadResult& result) = 0;
  virtual bool write(const void* data, std::size_t count) = 0;
  virtual std::int32_t baudRate() const = 0;

 protected:
  ~IfSerialPort() = default;
};

// "COM<n>" is the device <plat root>/dev/COM<n> (a terminal or a link to
// one), held exclusively while open.
class SerialPortPosix final : public IfSerialPort {
 public:
  SerialPortPosix(std::string name, const SerialPortSettings& settings);
  ~SerialPortPosix();
  SerialPortPosix(const SerialPortPosix&) = delete;
  SerialPortPosix& operator=(const SerialPortPosix&) = delete;

  const char* portName() const override { return name_.c_str(); }
  bool open() override;
  bool isOpen() const override { return fd_ >= 0; }
  bool close() override;
  std::uint32_t bytesAvailable() override;
  bool read(void* buffer, std::size_t count, std::uint32_t timeoutMs, ReadResult& result) override;
  bool write(const void* data, std::size_t count) override;
  std::int32_t baudRate() const override { return settings_.baudRate; }
  // A quiet port logs none of its failures: for repeated tries at a port
  // that is known to be missing, whose caller reports for itself.
  void setQuiet(bool quiet) { quiet_ = quiet; }

 private:
  bool configure();
  void reportPlain(const std::string& message) const;
  // The message, ": " and the system's text for errno.
  void reportSystem(const std::string& message) const;
  // A failed write: its line is written the first time; the same failure
  // again (a host that reads none of its answers fails every one) is
  // counted, and the count written once a minute and when the run of them
  // ends (another failure, a write that goes through, the close).
  void reportWriteFailure(const std::string& message);
  void endWriteFailures();

  std::string name_;
  SerialPortSettings settings_;
  int fd_ = -1;
  bool quiet_ = false;
  // The last write failure, how often it came again since its line or
  // count was written, and when that was.
  std::string lastWriteFailure_;
  unsigned repeatedWriteFailures_ = 0;
  std::chrono::steady_clock::time_point writeFailureWritten_;
};

// The machine's serial port names (such as "COM1") in the system's
// enumeration order; empty when the system lists none.
std::vector<std::string> listSerialPorts();

// "Conversion error: <text>" on standard output.
void printConversionError(const char* text);

}  // namespace sp
