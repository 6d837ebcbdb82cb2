// The socket set over poll(), with select's semantics: one poll, then its
// ready sockets one per wait in the order they were added.
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "socket_detail.h"
#include "uni/micro_time.h"
#include "uni/socket.h"
#include "uni/uni_codes.h"

namespace uni {
namespace {

// Waits for readable sockets and hands them out one at a time. add and remove keep two lists, the
// distinct descriptors to poll and the sockets in order of adding; poll fills ready_ from the
// first, and wait walks the second with cursor_, returning each open socket whose handle is ready.
// A scan is open while cursor_ lies before the end of sockets_; only when it is used up does wait
// poll again. The set stores bare pointers, so a socket must outlive its membership.
bool contains(const std::vector<int>& handles, int handle) {
  return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

void erase(std::vector<int>& handles, int handle) {
  handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
}

}  // namespace

int SocketSet::add(Socket* socket) {
  if (socket == nullptr || !socket->isOpen()) return failure(Failure::Arg);
  // The limit counts distinct descriptors; a handle already watched passes even when the set is
  // full.
  if (!contains(watched_, socket->handle())) {
    // A socket beyond the limit would never be reported ready.
    if (static_cast<int>(watched_.size()) >= kMaxHandles) return failure(Failure::Arg);
    watched_.push_back(socket->handle());
  }
  // Taken before the push: with two sockets and cursor_ at 2 no scan is open, yet after the push 2
  // < 3 would look like one. The cursor then moves to 3, so the next wait polls.
  const bool scanOpen = cursor_ < sockets_.size();
  sockets_.push_back(socket);
  // A socket added while a scan is open is reached by that scan.
  if (!scanOpen) cursor_ = sockets_.size();
  count_ = static_cast<int>(sockets_.size());
  return kUniOk;
}

int SocketSet::remove(Socket* socket) {
  if (socket == nullptr || !socket->isOpen()) return kUniOk;
  erase(watched_, socket->handle());
  erase(ready_, socket->handle());
  if (cursor_ < sockets_.size() && sockets_[cursor_] == socket) {
    // The cursor stays put and now names the socket that followed.
    sockets_.erase(sockets_.begin() + static_cast<std::ptrdiff_t>(cursor_));
  } else {
    // Entries removed in front of the cursor shift the rest down. With A, B, C and cursor_ 2,
    // removing A gives `before` 1 and cursor_ 1, which is still C.
    std::size_t before = 0;
    for (std::size_t i = 0; i < cursor_ && i < sockets_.size(); ++i)
      if (sockets_[i] == socket) ++before;
    const bool scanOpen = cursor_ < sockets_.size();
    sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), socket), sockets_.end());
    cursor_ = scanOpen ? cursor_ - before : sockets_.size();
  }
  count_ = static_cast<int>(sockets_.size());
  return kUniOk;
}

void SocketSet::clear() {
  count_ = -1;
  watched_.clear();
  ready_.clear();
  sockets_.clear();
  cursor_ = 0;
}

int SocketSet::poll(const timeval* timeout) {
  std::vector<pollfd> entries;
  entries.reserve(watched_.size());
  for (const int handle : watched_) entries.push_back(pollfd{handle, POLLIN, 0});
  int result = 0;
  do {
    // A null time-out becomes -1 and waits without limit.
    result = ::poll(entries.data(), entries.size(), detail::pollMilliseconds(timeout));
  } while (result < 0 && errno == EINTR);
  if (result < 0) return failure(Failure::Error);
  if (result == 0) return failure(Failure::Timeout);
  // Cleared only once poll has found something; a time-out or an error returns earlier and leaves
  // the list alone.
  ready_.clear();
  for (const pollfd& entry : entries) {
    if ((entry.revents & POLLNVAL) != 0) return failure(Failure::Handle);
    // A hang-up or an error counts as readable, since a receive on such a socket returns at once
    // and tells the caller what happened.
    if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0) ready_.push_back(entry.fd);
  }
  return kUniOk;
}

int SocketSet::wait(Socket** socket, const timeval* timeout) {
  if (socket == nullptr) return failure(Failure::Object);
  for (;;) {
    if (cursor_ >= sockets_.size()) {
      if (sockets_.empty()) {
        const int milliseconds =
            timeout == nullptr ? 0 : static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_usec * 1024 / 1000000);
        sleepFor({milliseconds / 1000, (milliseconds % 1000) * 1000000});
        return failure(Failure::Timeout);
      }
      // On failure `*socket` is not written and cursor_ stays at the end, so the next wait polls
      // afresh.
      if (const int result = poll(timeout); result != kUniOk) return result;
      cursor_ = 0;
    }
    while (cursor_ < sockets_.size()) {
      // The cursor advances before the return, so the next wait goes on behind this socket. With A
      // and C ready out of A, B, C, the first wait gives A, the second passes B and gives C
      // without polling, the third polls.
      Socket* candidate = sockets_[cursor_++];
      // A socket may have been closed since the poll, so its state is asked again.
      if (candidate->isOpen() && contains(ready_, candidate->handle())) {
        *socket = candidate;
        return kUniOk;
      }
    }
    *socket = nullptr;
  }
}

}  // namespace uni
