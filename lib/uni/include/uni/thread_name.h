// Names of the library's own threads. The kernel keeps only 15 bytes of a
// thread's name, so the full name is also kept per thread for the library
// (and its tests) to read back.
#pragma once
#include <string>

namespace uni {

// Names the calling thread for debuggers and remembers the full name.
void nameCurrentThread(const std::string& name);

// The full name given with nameCurrentThread, empty for other threads.
const std::string& currentThreadName();

}  // namespace uni
