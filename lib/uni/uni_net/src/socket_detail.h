// Conversions the socket classes and the socket set share.
#pragma once
#include <sys/time.h>

struct sockaddr;

namespace uni::detail {

// The port of an IPv4 or IPv6 socket address in host order; 0 otherwise.
int portOf(const sockaddr* address);
// A poll time-out: whole milliseconds rounded up, -1 (no limit) for none.
int pollMilliseconds(const timeval* timeout);

}  // namespace uni::detail
