// The port on a pseudo-terminal: the slave is linked as COM1 of a fresh
// platform root, the test plays the peer on the master.
#include "sp_serial_port/serial_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pty_peer.h"
#include "uni/log_forwarder.h"

namespace sp_test {
namespace {
namespace fs = std::filesystem;
using Clock = PtyPeer::Clock;
using sp::ReadResult;
using sp::SerialPortPosix;
using sp::SerialPortSettings;

// The "serial_port" channel's error messages while it lives.
class PortLog {
 public:
  PortLog() : receiver_(std::make_shared<Receiver>()) {
    uni::log::prepareLogging();
    sink_ = uni::log::addForwarderSink(receiver_);
  }
  ~PortLog() { uni::log::removeForwarderSink(sink_); }
  std::vector<std::string> errors() const {
    std::lock_guard lock(receiver_->mutex);
    return receiver_->errors;
  }

 private:
  struct Receiver : uni::log::UniLogReceiver {
    void receive(const uni::log::UniLogRecord& record) override {
      if (record.channel() != "serial_port" || record.severity() != UniLogSeverityLevel::error) return;
      std::lock_guard lock(mutex);
      errors.push_back(record.message());
    }
    std::mutex mutex;  // guards errors
    std::vector<std::string> errors;
  };
  std::shared_ptr<Receiver> receiver_;
  uni::log::ForwarderSinkHandle sink_;
};

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sp-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ::setenv("KORVA_PLAT_ROOT", root_.c_str(), 1);
    peer_ = std::make_unique<PtyPeer>(root_, "COM1");
    master_ = peer_->master();
  }
  void TearDown() override {
    peer_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void send(const std::string& bytes) { peer_->send(bytes); }

  fs::path root_;
  std::unique_ptr<PtyPeer> peer_;
  int master_ = -1;
};

SerialPortSettings withRate(std::int32_t rate) {
  SerialPortSettings settings;
  settings.baudRate = rate;
  return settings;
}

TEST_F(SerialPortTest, OpenTakesTheRatesOfTheTableAndRefusesWhatTheLineCannotDo) {
  auto with = [](auto change) {
    SerialPortSettings settings;
    change(settings);
    return settings;
  };
  const struct {
    const char* port;
    SerialPortSettings settings;
    std::string error;  // empty: it opens
  } cases[] = {
      {"COM1", withRate(115200), ""},
      {"COM1", withRate(14400), ""},
      {"COM1", withRate(256000), ""},
      {"COM1", with([](SerialPortSettings& s) { s.parity = 2, s.stopBits = 2; }), ""},
      {"COM1", withRate(230400), "COM1: baud rate 230400 not supported"},
      {"COM1", with([](SerialPortSettings& s) { s.dataBits = 7; }), "COM1: character size 7 not supported"},
      {"COM1", with([](SerialPortSettings& s) { s.flowControl = 1; }), "COM1: flow control not supported"},
      {"COM1", with([](SerialPortSettings& s) { s.stopBits = 1; }), "COM1: stop bits 1.5 not supported"},
      // The port and the system call that failed, never another system's names.
      {"COM9", withRate(115200),
       "COM9: cannot open " + (root_ / "dev" / "COM9").string() + ": open() failed: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + std::to_string(c.settings.baudRate));
    PortLog log;
    SerialPortPosix port(c.port, c.settings);
    EXPECT_EQ(port.open(), c.error.empty());
    EXPECT_EQ(port.isOpen(), c.error.empty());
    EXPECT_EQ(port.baudRate(), c.settings.baudRate);
    EXPECT_EQ(log.errors(), c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
  }
}

TEST_F(SerialPortTest, TheLineIsRawAtTheRateAsked) {
  for (std::int32_t rate : {115200, 14400}) {
    SerialPortPosix port("COM1", withRate(rate));
    ASSERT_TRUE(port.open());
    // The master reads the slave's settings.
    termios seen{};
    ASSERT_EQ(::tcgetattr(master_, &seen), 0);
    EXPECT_EQ(seen.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(seen.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(seen.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(seen.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    if (rate == 115200) {
      EXPECT_EQ(::cfgetospeed(&seen), speed_t(B115200));
    }
  }
  // A CR the peer sends arrives as a CR, not as a LF.
  SerialPortPosix port("COM1", withRate(115200));
  ASSERT_TRUE(port.open());
  send("\r");
  char byte = 0;
  ReadResult result;
  ASSERT_TRUE(port.read(&byte, 1, 1000, result));
  EXPECT_EQ(byte, '\r');
}

TEST_F(SerialPortTest, ASecondOpenOfTheSamePortFailsUntilTheFirstCloses) {
  SerialPortPosix first("COM1", withRate(115200));
  ASSERT_TRUE(first.open());
  EXPECT_TRUE(first.open()) << "opening an open port changes nothing";
  PortLog log;
  SerialPortPosix second("COM1", withRate(115200));
  EXPECT_FALSE(second.open());
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_EQ(log.errors()[0].rfind("COM1: cannot open " + (root_ / "dev" / "COM1").string() + ": ", 0), 0u)
      << log.errors()[0];
  EXPECT_TRUE(first.close());
  EXPECT_TRUE(second.open());
}

TEST_F(SerialPortTest, ReadsWaitForTheTimeOutOrTakeWhatIsWaiting) {
  SerialPortPosix port("COM1", withRate(115200));
  ASSERT_TRUE(port.open());
  char buffer[8] = {};
  ReadResult result;
  const auto start = Clock::now();
  EXPECT_FALSE(port.read(buffer, 1, 200, result));
  const auto waited = Clock::now() - start;
  EXPECT_EQ(result.status, ReadResult::Timeout);
  EXPECT_EQ(result.count, 0u);
  // Nothing is sent: a read that ignored its time-out would hang here.
  EXPECT_GE(waited, std::chrono::milliseconds(190));

  send("abc");
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (port.bytesAvailable() < 3 && Clock::now() < until) ::usleep(1000);
  EXPECT_EQ(port.bytesAvailable(), 3u);
  ASSERT_TRUE(port.read(buffer, 1, 200, result));
  EXPECT_EQ(result.status, ReadResult::Ok);
  EXPECT_EQ(result.count, 1u);
  EXPECT_EQ(buffer[0], 'a');
  ASSERT_TRUE(port.read(buffer, sizeof buffer, 200, result));
  EXPECT_EQ(std::string(buffer, result.count), "bc");
}

TEST_F(SerialPortTest, WritesReachThePeerWhole) {
  SerialPortPosix port("COM1", withRate(115200));
  ASSERT_TRUE(port.open());
  EXPECT_TRUE(port.write("", 0));
  // More than a pty's queue holds at once: the write waits for the peer.
  const std::string answer = "!01; 0; " + std::string(20000, '7') + "\r";
  std::string seen;
  std::thread peer([&] { seen = peer_->received(answer.size(), std::chrono::seconds(5)); });
  EXPECT_TRUE(port.write(answer.data(), answer.size()));
  peer.join();
  EXPECT_EQ(seen, answer);
}

// A host that reads none of its answers fails every write once the line's
// queue is full: the failure is written once and then counted; the count
// is written when a write goes through again.
TEST_F(SerialPortTest, AHostThatReadsNoAnswerGetsOneLineOfTheFailureAndItsCount) {
  SerialPortPosix port("COM1", withRate(115200));
  ASSERT_TRUE(port.open());
  PortLog log;
  const std::string full(1 << 20, 'x');
  EXPECT_FALSE(port.write(full.data(), full.size()));
  const std::string timedOut = "COM1: poll() for output room timed out after 250 ms";
  ASSERT_EQ(log.errors(), std::vector<std::string>{timedOut});
  constexpr int kMore = 5;
  for (int answer = 0; answer < kMore; ++answer) EXPECT_FALSE(port.write("!00; 0\r", 7));
  EXPECT_EQ(log.errors(), std::vector<std::string>{timedOut});
  // The host reads again: the next answer goes through and ends the run.
  // It is written once the host took some of the queue, so that a host
  // thread that runs late cannot leave it without room.
  std::atomic<bool> reading{true};
  std::atomic<bool> drained{false};
  std::thread host([&] {
    while (reading)
      if (!peer_->received(1 << 16, std::chrono::milliseconds(20)).empty()) drained = true;
  });
  constexpr auto kDrainTimeout = std::chrono::seconds(10);
  const auto deadline = std::chrono::steady_clock::now() + kDrainTimeout;
  while (!drained && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(drained) << "the host read nothing in " << kDrainTimeout.count() << " s";
  EXPECT_TRUE(port.write("!00; 0\r", 7));
  reading = false;
  host.join();
  EXPECT_EQ(log.errors(),
            (std::vector<std::string>{timedOut, timedOut + " (repeated " + std::to_string(kMore) + " times)"}));
}

TEST_F(SerialPortTest, AHungUpLineEndsAReadSoonWithAnError) {
  SerialPortPosix port("COM1", withRate(115200));
  ASSERT_TRUE(port.open());
  peer_->hangUp();
  PortLog log;
  char byte = 0;
  ReadResult result;
  // Ended by the hang-up, not by the read's limit: half of it holds on
  // any machine.
  constexpr std::uint32_t kLimitMs = 10000;
  const auto start = Clock::now();
  EXPECT_FALSE(port.read(&byte, 1, kLimitMs, result));
  EXPECT_EQ(result.status, ReadResult::Error);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLimitMs / 2));
  // A hung-up terminal reads as end of file: three tries, then the error.
  EXPECT_EQ(log.errors(), std::vector<std::string>(3, "COM1: read() returned no byte after poll() reported input"));
}

// The list follows <plat root>/dev as ports come and go; an entry that
// leads to no terminal names no port, whatever its name.
TEST_F(SerialPortTest, TheListNamesThePortsTheMachineHasNow) {
  EXPECT_EQ(sp::listSerialPorts(), (std::vector<std::string>{"COM1"}));
  auto second = std::make_unique<PtyPeer>(root_, "COM12");
  auto third = std::make_unique<PtyPeer>(root_, "COMX");
  for (const char* other : {"COM4", "ttyS0", "COM3.bak"}) std::ofstream(root_ / "dev" / other) << "";
  std::vector<std::string> listed = sp::listSerialPorts();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"COM1", "COM12", "COMX"}));
  second.reset();
  third.reset();
  peer_.reset();
  EXPECT_EQ(sp::listSerialPorts(), std::vector<std::string>{});
  fs::remove_all(root_ / "dev");
  EXPECT_EQ(sp::listSerialPorts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace sp_test
