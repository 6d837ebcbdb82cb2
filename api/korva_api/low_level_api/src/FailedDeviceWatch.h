// Boards whose device the board driver failed. A board that stopped
// answering (it vanished from the bus, or an engine no longer takes its
// command bits) fails its device in the driver, which then answers every
// request of it with 513 (ApiFailed) until the board is found again and
// opened anew. Other requests answer 513 for their own reasons (a ring
// with no position outside a run), so a 513 alone says nothing: the
// driver's greeting, which every sound device answers with success, tells
// which it is.
#pragma once
#include <cstdint>

#include "plat/file.h"

// Watches the driver's answers on the calling thread from its construction
// on, so that a call can answer that its board is not available instead of
// what its steps made of the refusals.
class FailedDeviceWatch {
 public:
  FailedDeviceWatch();
  // True when the device of `handle` failed: one of this thread's requests
  // since the watch began answered 513 on it and the driver's greeting says
  // the device failed, or an earlier call found that out.
  bool failed(plat::HANDLE handle) const;
  // The same for board `board`'s device on the driver (false in the other
  // device-access modes and for an index outside the records). Read where
  // the board's record is in place: inside its gate or under the API lock.
  bool boardFailed(int board) const;
  // True when one of this thread's requests since the watch began answered
  // 513 and the driver's greeting says the device of the last of them
  // failed, whichever board's device it is.
  bool requestMetFailedDevice() const;

 private:
  std::uint64_t start_;
};

// True when board `board`'s device on the driver failed: known so, or its
// greeting says so, after one poll of its first ring when `ringRuns` (a
// board gone during an acquisition fails its device there). False in the
// other device-access modes, for an index outside the records and for a
// board without a device. Read where the board's record is in place.
bool boardDeviceFailed(int board, bool ringRuns);

// True when some device is known to have failed; one load on a sound
// system.
bool anyDeviceKnownFailed();

// Called by the request wrappers for each request answered 513.
void noteFailedRequest(plat::HANDLE handle);
// The device of `handle` is closed: a handle opened later is a device of
// its own.
void forgetFailedDevice(plat::HANDLE handle);
