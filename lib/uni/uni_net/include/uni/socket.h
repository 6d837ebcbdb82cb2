// The explorer's TCP and UDP sockets and the set that waits on up to 64 of
// them. Behaviour is chosen by the construction flags; every failure is a
// result code -n of uni_codes, never an exception.
#pragma once
#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sockaddr;

namespace uni {

namespace socket_flags {
inline constexpr std::int32_t kUdp = 0x0001;
// UDP: bound receiver. TCP: with kSender, a data stream.
inline constexpr std::int32_t kReceiver = 0x0010;
// UDP: may send to the remote address. TCP: with kReceiver, a data stream.
inline constexpr std::int32_t kSender = 0x0020;
inline constexpr std::int32_t kListener = 0x0040;
inline constexpr std::int32_t kReuseAddress = 0x0100;
inline constexpr std::int32_t kBroadcast = 0x0200;
inline constexpr std::int32_t kBindSender = 0x0400;
inline constexpr std::int32_t kSerialised = 0x0800;
inline constexpr std::int32_t kPollBeforeSend = 0x1000;
}  // namespace socket_flags

// Dotted text of an IPv4 socket address, the IPv6 text of an IPv6 one,
// empty for any other family.
std::string sockaddrToString(const sockaddr* address);

class Socket {
 public:
  // family: 0 IPv4, 1 IPv6.
  Socket(std::int32_t flags, std::int32_t family);
  virtual ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  virtual int open() = 0;
  virtual void closeSocket();
  virtual int receiveFrom(std::uint8_t* buffer, int size, std::string& address, int& port, bool once) = 0;
  virtual int receive(std::uint8_t* buffer, int size, bool once) = 0;
  virtual int send(const std::uint8_t* data, int length) = 0;
  // Null: no limit.
  virtual bool waitWritable(const timeval* timeout);

  // A text that is no address of the socket's family leaves the socket
  // unusable: open and connect answer -5 until a good one is set.
  void setLocalAddress(const std::string& address, int port);
  void setRemoteAddress(const std::string& address, int port);
  // Milliseconds, 0 none; taken at the next open or accept.
  void setReceiveTimeout(int milliseconds);
  void setSendTimeout(int milliseconds);
  std::string getAddressString() const;
  std::string getRemoteAddressString() const;
  int getLocalPort() const;
  int getRemotePort() const;
  // Kept for the owner (the netmask of the local interface, network order).
  void setNetmask(std::uint32_t netmask) { netmask_ = netmask; }
  std::uint32_t getNetmask() const { return netmask_; }

  bool isOpen() const { return handle_ >= 0; }
  int handle() const { return handle_; }
  std::int32_t flags() const { return flags_; }
  bool timedOut() const { return timedOut_; }

 protected:
  struct Address {
    // Large and aligned enough for any socket address of the system.
    alignas(8) unsigned char storage[128] = {};
    bool valid = true;
    const sockaddr* get() const;
    sockaddr* get();
    unsigned length() const;
    bool isMulticast() const;
  };

  // The socket's lock when it serialises, else none.
  std::unique_lock<std::mutex> lockIo();
  int createHandle(int type, int protocol);
  void applyTimeouts(bool sendToo);
  void readLocalAddress();
  void setAddress(Address& target, const std::string& text, int port);

  int handle_ = -1;
  std::int32_t flags_;
  std::int32_t family_;
  Address local_;
  Address remote_;
  std::uint32_t netmask_ = 0;
  bool timedOut_ = false;
  int receiveTimeout_ = 0;
  int sendTimeout_ = 0;
  std::unique_ptr<std::mutex> mutex_;
};

// One piece of a gathered send: `length` bytes at `data`.
struct SendPiece {
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
};

class TCPSocket : public Socket {
 public:
  explicit TCPSocket(std::int32_t flags = 0, std::int32_t family = 0) : Socket(flags, family) {}
  ~TCPSocket() override;

  int open() override;
  int receiveFrom(std::uint8_t* buffer, int size, std::string& address, int& port, bool once) override;
  // once = false fills the buffer; a time-out, a close or an error after
  // some bytes answers the count received (a short read), since those bytes
  // are gone from the stream.
  int receive(std::uint8_t* buffer, int size, bool once) override;
  int send(const std::uint8_t* data, int length) override;
  // The pieces in order, as one send of their bytes would put them on the
  // stream, with one system call where the stream takes them all (no copy
  // into one buffer first): the total sent, or a failure code when nothing
  // went. More than kMaxSendPieces pieces, or a total above the int range,
  // answer -5 and send nothing.
  static constexpr int kMaxSendPieces = 8;
  int sendPieces(const SendPiece* pieces, int count);
  bool waitWritable(const timeval* timeout) override;
  int accept(TCPSocket* listener);
  // Blocks for as long as the system takes (about two minutes for a peer
  // that never answers).
  int connect();
  // Gives up after the time-out with -8, the socket closed; null: no limit.
  int connect(const timeval* timeout);

 private:
  int sendFlags_ = 0;
};

class UDPSocket : public Socket {
 public:
  explicit UDPSocket(std::int32_t flags = 0, std::int32_t family = 0) : Socket(flags | socket_flags::kUdp, family) {}
  ~UDPSocket() override;

  int open() override;
  int receiveFrom(std::uint8_t* buffer, int size, std::string& address, int& port, bool once) override;
  int receive(std::uint8_t* buffer, int size, bool once) override;
  int send(const std::uint8_t* data, int length) override;
};

// Waits for readability on up to 64 distinct sockets; one poll's ready
// sockets are handed out one per wait, in the order of add. It does not own
// its sockets, and a socket leaves it before it is closed.
class SocketSet {
 public:
  static constexpr int kMaxHandles = 64;

  SocketSet() = default;
  ~SocketSet() { clear(); }
  SocketSet(const SocketSet&) = delete;
  SocketSet& operator=(const SocketSet&) = delete;

  // -5 for a missing or closed socket and for a 65th distinct one.
  int add(Socket* socket);
  int remove(Socket* socket);
  void clear();
  // 0 and the next ready socket; -8 on time-out or for an empty set, -1 when
  // a watched handle is no open socket, -9 for another poll failure, -4
  // without output. Null time-out: no limit.
  int wait(Socket** socket, const timeval* timeout);
  int count() const { return count_; }

 private:
  int poll(const timeval* timeout);

  int count_ = -1;
  // Distinct handles in the order they joined, and which of them the last
  // poll found ready.
  std::vector<int> watched_;
  std::vector<int> ready_;
  std::vector<Socket*> sockets_;
  std::size_t cursor_ = 0;
};

}  // namespace uni
