// The device library as the export fuzz programs drive it: linked as a
// shared object, started once on simulated boards and a simulated
// enclosure in a platform root of its own, and kept running across inputs.
#pragma once
#include <string>

#include "vmpxi_api.h"

namespace korva_fuzz {

// Starts the library on first use; aborts when it does not start.
void startFuzzLibrary();

// Whether a fuzzed target or item could make the library write or read a
// file of the fuzzer's choosing (log locations, description files, data
// folders, the settings behind the EEPROM redirect) or change the logs:
// such requests are not sent.
bool namesAFileLocation(const std::string& target, const std::string& item);

}  // namespace korva_fuzz
