// Waits of the GUI thread that keep its events going: the window system's
// requests are answered, the splash repaints and queued calls run while
// the thread waits for a time or for work on another thread.
#pragma once
#include <functional>

namespace vema2explorer {

// Returns after `milliseconds`, the thread's events handled meanwhile.
void waitWithEvents(int milliseconds);

// Runs `work` on a thread of its own and handles the calling thread's
// events until it is done. When the application quits meanwhile the call
// still returns only after the work ended; an exception of the work is
// thrown here.
void runBesideEvents(const std::function<void()>& work);

}  // namespace vema2explorer
