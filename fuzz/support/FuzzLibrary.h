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

// The simulated-board key of a 4130 LV and of a 4130 LV L1B.
inline constexpr const char* kFuzz4130LvKey =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";
inline constexpr const char* kFuzz4130LvL1bKey =
    "<KEY BaseModel='02000001' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>";
// One entry of the simulated boards: the board with that key in a slot of
// enclosure 0.
std::string simulatedBoardEntry(int id, const std::string& key, int slot);
// The configuration document of a fuzz program: simulation forced, these
// simulated boards in one simulated enclosure (the default one unless
// named), logging off, so nothing but the fixed log names is used.
std::string fuzzConfiguration(const std::string& boards, const std::string& enclosure = "01FFFFF0");

// Turns off the emulated waits of the simulated boards, which only cost
// time in a fuzz program: the I2C buses' pacing and the bring-up's settle
// waits. A stop of the library forgets them: set before every start (the
// starts below do); no fuzzed request reaches these settings.
void skipEmulatedWaits();

// Starts the library on first use; aborts when it does not start (or an
// opened board does not open). A program starts it on one set of boards.
void startFuzzLibrary(FuzzBoards boards = FuzzBoards::Unlisted);
// Stops the started library and starts it again in the same platform root
// on the same boards (opened again where they were); aborts when the new
// start does not bring them up.
void restartFuzzLibrary();

// A text get of at most capacity bytes that checks the library wrote
// nothing past them: the buffer's text is empty, marker bytes follow it,
// and a changed marker aborts. The answer's text is returned in text.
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
