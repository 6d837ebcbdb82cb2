// TCP streams and listeners. Every send carries MSG_NOSIGNAL: a peer that
// reset the connection must cost a result code, not the process.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <climits>

#include "socket_detail.h"
#include "uni/micro_time.h"
#include "uni/socket.h"
#include "uni/uni_codes.h"

namespace uni {
namespace {

// Opens, connects, accepts and moves data over TCP sockets, answering byte counts or failure
// codes. open builds the handle and, for a listener, binds and listens; connect forces the stream
// role and then goes through open, while accept takes its handle from a listener instead. Sends
// all end in sendPieces, which works through the pieces until everything is out or an error stops
// it. receive reads either once or until the buffer is full. Both hold the lock of a serialised
// socket around the transfer itself.
constexpr int kReceiveRetries = 10;
// Ten milliseconds, slept between the attempts of a filling receive.
constexpr TimeSpan kRetryPause{0, 10000000};

bool isTimeout(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT; }

// Must get errno as saved right after the failed call, because later calls may overwrite it.
int tcpReceiveFailure(int error) {
  if (error == EINTR) return failure(Failure::Again);
  if (isTimeout(error)) return failure(Failure::Timeout);
  return failure(Failure::Error);
}

}  // namespace

TCPSocket::~TCPSocket() { closeSocket(); }

int TCPSocket::open() {
  // Both addresses are required in either role, so a listener needs a valid remote address as
  // well.
  if (!local_.valid || !remote_.valid) {
    closeSocket();
    return failure(Failure::Arg);
  }
  if (const int result = createHandle(SOCK_STREAM, 0); result != kUniOk) return result;
  const int on = 1;
  ::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Compares the whole masked field, not a single bit; anything but exactly kListener is set up as
  // a stream.
  if ((flags_ & 0x0070) != socket_flags::kListener) {
    applyTimeouts(true);
    return kUniOk;
  }
  if ((flags_ & socket_flags::kReuseAddress) != 0) ::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The receive time-out on a listening socket also bounds how long accept blocks on Linux.
  applyTimeouts(false);
  if (::bind(handle_, local_.get(), local_.length()) != 0 || ::listen(handle_, 1) != 0) {
    closeSocket();
    return failure(Failure::Socket);
  }
  // Port 0 asks the system for one; keep the one it gave.
  readLocalAddress();
  return kUniOk;
}

int TCPSocket::connect() { return connect(nullptr); }

int TCPSocket::connect(const timeval* timeout) {
  // Must come before open, which would otherwise bind and listen on a socket that had been a
  // listener.
  flags_ = (flags_ & ~socket_flags::kListener) | socket_flags::kReceiver | socket_flags::kSender;
  if (const int result = open(); result != kUniOk) return result;
  const int blocking = ::fcntl(handle_, F_GETFL);
  // Non-blocking only when a time-out is given, so that ::connect returns with EINPROGRESS and the
  // wait can be done by poll.
  if (timeout != nullptr) ::fcntl(handle_, F_SETFL, blocking | O_NONBLOCK);
  int result = kUniOk;
  if (::connect(handle_, remote_.get(), remote_.length()) != 0) {
    result = failure(Failure::Socket);
    if (timeout != nullptr && errno == EINPROGRESS) {
      pollfd entry{handle_, POLLOUT, 0};
      int ready = 0;
      do {
        ready = ::poll(&entry, 1, detail::pollMilliseconds(timeout));
      } while (ready < 0 && errno == EINTR);
      // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded, and 0
      // is the sole success.
      int error = 0;
      socklen_t length = sizeof error;
      if (ready == 0) {
        result = failure(Failure::Timeout);
      } else if (ready > 0 && ::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
        result = kUniOk;
      }
    }
  }
  // Every failure closes the handle, so the non-blocking mode needs no undoing on this path.
  if (result != kUniOk) {
    closeSocket();
    return result;
  }
  // Back to the former mode; left non-blocking, reads would return at once and ignore the receive
  // time-out.
  if (timeout != nullptr) ::fcntl(handle_, F_SETFL, blocking);
  readLocalAddress();
  return kUniOk;
}

// Turns this object into the accepted connection, dropping any handle it had. The time-outs
// applied are its own, not those of the listener.
int TCPSocket::accept(TCPSocket* listener) {
  if (listener == nullptr) return failure(Failure::Object);
  closeSocket();
  Address peer;
  socklen_t length = sizeof peer.storage;
  int accepted = -1;
  do {
    accepted = ::accept4(listener->handle_, peer.get(), &length, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) return failure(Failure::Socket);
  handle_ = accepted;
  remote_ = peer;
  local_ = listener->local_;
  flags_ = socket_flags::kReceiver | socket_flags::kSender;
  const int on = 1;
  ::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  applyTimeouts(true);
  return kUniOk;
}

// The sender's address and port are left untouched; on a connected stream the peer is already
// known from remote_.
int TCPSocket::receiveFrom(std::uint8_t* buffer, int size, std::string&, int&, bool once) {
  return receive(buffer, size, once);
}

// With `once` it returns whatever a single recv gives, 0 meaning that the peer closed. Otherwise
// it collects until `size` bytes are there, the peer closes, or the retries run out.
int TCPSocket::receive(std::uint8_t* buffer, int size, bool once) {
  if (buffer == nullptr) return failure(Failure::Object);
  if (once && mutex_ && receiveTimeout_ > 0 && size > 0) {
    // A serialised socket waits for data without its lock: a thread that
    // takes a mutex again at once gets it back before a waiting sender
    // wakes, so a receiver polling with a time-out would starve the sends.
    int handle = -1;
    {
      const auto lock = lockIo();
      handle = handle_;
    }
    if (handle < 0) return failure(Failure::Handle);
    pollfd readable{handle, POLLIN, 0};
    int ready = 0;
    do {
      ready = ::poll(&readable, 1, receiveTimeout_);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return failure(Failure::Timeout);
  }
  const auto lock = lockIo();
  // Looked at again under the lock, since the socket may have been closed while this thread waited
  // without it.
  if (handle_ < 0) return failure(Failure::Handle);
  if (size <= 0) return 0;
  if (once) {
    const ssize_t got = ::recv(handle_, buffer, static_cast<std::size_t>(size), 0);
    return got >= 0 ? static_cast<int>(got) : tcpReceiveFailure(errno);
  }
  int total = 0;
  int budget = kReceiveRetries;
  while (total < size) {
    const ssize_t got = ::recv(handle_, buffer + total, static_cast<std::size_t>(size - total), 0);
    if (got > 0) {
      total += static_cast<int>(got);
      // Any progress restores the full budget, so only consecutive time-outs count.
      budget = kReceiveRetries;
      continue;
    }
    // The peer closed in good order: the bytes so far are the answer, possibly 0.
    if (got == 0) break;
    const int error = errno;
    // Ten time-outs are slept over and the eleventh in a row ends the call. With a receive
    // time-out of 200 ms that is 11 * 200 + 10 * 10 = 2300 ms of silence.
    if (isTimeout(error) && --budget >= 0) {
      sleepFor(kRetryPause);
      continue;
    }
    // What came is consumed from the stream: answer it rather than lose it.
    return total > 0 ? total : tcpReceiveFailure(error);
  }
  return total;
}

bool TCPSocket::waitWritable(const timeval* timeout) {
  pollfd entry{handle_, POLLOUT, 0};
  const int result = ::poll(&entry, 1, detail::pollMilliseconds(timeout));
  if (result < 0) return false;
  // Lets sendPieces tell a full send buffer from a failed poll, which both answer false.
  timedOut_ = result == 0;
  return result > 0;
}

int TCPSocket::send(const std::uint8_t* data, int length) {
  if (data == nullptr) return failure(Failure::Object);
  if (length <= 0) return 0;
  const SendPiece piece{data, static_cast<std::size_t>(length)};
  return sendPieces(&piece, 1);
}

// Gathers several pieces into one sendmsg, so a header and its body need no joining copy. A short
// count can come back, and the caller must then continue from that offset.
int TCPSocket::sendPieces(const SendPiece* pieces, int count) {
  if (pieces == nullptr && count > 0) return failure(Failure::Object);
  if (count < 0 || count > kMaxSendPieces) return failure(Failure::Arg);
  iovec vectors[kMaxSendPieces];
  int used = 0;
  std::size_t length = 0;
  for (int i = 0; i < count; ++i) {
    // Empty pieces are dropped before the null test, so a piece of length 0 may have null data.
    if (pieces[i].length == 0) continue;
    if (pieces[i].data == nullptr) return failure(Failure::Object);
    vectors[used++] = iovec{const_cast<std::uint8_t*>(pieces[i].data), pieces[i].length};
    length += pieces[i].length;
  }
  // The count is returned as an int, so a larger total could not be reported.
  if (length > static_cast<std::size_t>(INT_MAX)) return failure(Failure::Arg);
  if (length == 0) return 0;
  const auto lock = lockIo();
  if (handle_ < 0) return failure(Failure::Handle);
  std::size_t total = 0;
  int first = 0;
  int error = kUniOk;
  while (total < length) {
    // With this flag a full send buffer ends the call with Again, or with the count so far,
    // instead of blocking in sendmsg.
    if ((flags_ & socket_flags::kPollBeforeSend) != 0) {
      const timeval now{0, 0};
      if (!waitWritable(&now)) {
        error = timedOut_ ? failure(Failure::Again) : failure(Failure::Socket);
        break;
      }
    }
    msghdr message{};
    message.msg_iov = vectors + first;
    message.msg_iovlen = static_cast<std::size_t>(used - first);
    const ssize_t sent = ::sendmsg(handle_, &message, sendFlags_ | MSG_NOSIGNAL);
    if (sent > 0) {
      total += static_cast<std::size_t>(sent);
      // Past the pieces that went whole, into the one that went in part.
      for (std::size_t left = static_cast<std::size_t>(sent); left > 0;) {
        // With pieces of 100 and 50 bytes and 120 sent, the first is passed whole, leaving 20; the
        // second then starts 20 bytes in with 30 to go. The local vectors are changed, never the
        // caller's pieces.
        if (left >= vectors[first].iov_len) {
          left -= vectors[first++].iov_len;
        } else {
          vectors[first].iov_base = static_cast<std::uint8_t*>(vectors[first].iov_base) + left;
          vectors[first].iov_len -= left;
          left = 0;
        }
      }
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    error = sent < 0 && isTimeout(errno) ? failure(Failure::Timeout) : failure(Failure::Error);
    break;
  }
  // Bytes already handed to the kernel outrank the error, which would hide them from the caller.
  return total > 0 ? static_cast<int>(total) : error;
}

}  // namespace uni
