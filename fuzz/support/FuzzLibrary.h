// The device library as the export fuzz programs drive it: linked as a
// shared object, started once on simulated boards and a simulated
// enclosure in a platform root of its own, and kept running across inputs.
#pragma once
#include <cstdint>
#include <string>

#include "vmpxi_api.h"

namespace korva_fuzz {

// The boards a program starts the library on.
enum class FuzzBoards {
  // Two simulated boards of models the installed listing does not hold:
  // started, never opened, no channels.
  Unlisted,
  // Two simulated 4130 LVs, described by the installed listing beside the
  // library and opened.
  Opened4130Lv,
};

// Starts the library on first use; aborts when it does not start (or an
// opened board does not open). A program starts it on one set of boards.
void startFuzzLibrary(FuzzBoards boards = FuzzBoards::Unlisted);

// A text get of at most capacity bytes that checks the library wrote
// nothing past them: marker bytes follow the buffer, and a changed marker
// aborts. The answer's text is returned in text.
std::int32_t checkedTextGet(const std::string& target, const std::string& item, std::uint32_t capacity,
                            std::string* text = nullptr);
// The same for an XML get.
std::int32_t checkedXmlGet(const std::string& target, const std::string& item, std::uint32_t capacity);

// Whether a fuzzed target or item could make the library write or read a
// file of the fuzzer's choosing (log locations, description files, data
// folders, the settings behind the EEPROM redirect) or change the logs:
// such requests are not sent.
bool namesAFileLocation(const std::string& target, const std::string& item);
// The same for a value or a document: whether it names a host file
// (data files of a simulated board, paths, folders).
bool namesAHostFile(const std::string& text);

}  // namespace korva_fuzz
