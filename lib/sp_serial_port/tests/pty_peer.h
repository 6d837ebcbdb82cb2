// The peer of a serial line in tests: a pseudo-terminal whose slave is
// linked as <root>/dev/<port>, the master in raw mode on the test's side.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace sp_test {

class PtyPeer {
 public:
  using Clock = std::chrono::steady_clock;

  // The slave stays open here as well, so that the line does not hang up
  // between two opens of the port.
  PtyPeer(const std::filesystem::path& root, const std::string& port) {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    termios raw{};
    ::tcgetattr(master_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master_, TCSANOW, &raw);
    std::filesystem::create_directories(root / "dev");
    std::filesystem::create_symlink(name, root / "dev" / port);
  }
  ~PtyPeer() {
    hangUp();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  int master() const { return master_; }
  void send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Closes the peer's side: the port sees a hang-up.
  void hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // What arrived within the time: up to `size` bytes, or up to and with
  // the first `end` byte when `end` is not 0.
  std::string received(std::size_t size, std::chrono::milliseconds within, char end = 0) {
    std::string bytes;
    const auto deadline = Clock::now() + within;
    while (bytes.size() < size && Clock::now() < deadline) {
      if (end && !bytes.empty() && bytes.back() == end) break;
      pollfd wait{master_, POLLIN, 0};
      if (::poll(&wait, 1, 10) <= 0) continue;
      char byte;
      // One byte at a time: nothing behind the end byte is taken.
      if (::read(master_, &byte, 1) == 1) bytes.push_back(byte);
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace sp_test
