// For tests: how many requests line up behind the one a sequential queue
// presents, so that a test of the queue's order knows that a caller waits.
#pragma once
#include <cstddef>

#include "kos/device.h"

namespace kos {

// The requests waiting for their turn on the queue, not counting the one
// it presents now.
std::size_t requestsWaiting(Queue* queue);

}  // namespace kos
