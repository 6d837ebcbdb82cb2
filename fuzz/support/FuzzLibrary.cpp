/*
 * Runs the device library on two simulated boards and checks that its text and XML gets stay
 * inside the buffer they are given. The first start writes a configuration into a fresh temporary
 * root and points KORVA_PLAT_ROOT at it; a restart reuses that root and the remembered set of
 * boards, so it needs an earlier start. Both kinds of get pass through one checker that looks at
 * marker bytes behind the buffer. Set-up failures and changed markers end in abort, which a fuzzer
 * records as a crash. The name filters only search lower-cased text and need no running library.
 */
#include "FuzzLibrary.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "vmpxi_api_codes.h"

namespace korva_fuzz {
namespace {

namespace fs = std::filesystem;

// Two simulated boards and one enclosure whose property document the
// programs change.
const std::string kUnlistedBoards = "<ID0><KEY BaseModel='82000001'/></ID0><ID1><KEY BaseModel='82000002'/></ID1>";
const std::string kUnlistedEnclosure = "1A2B3C40";
// Two 4130 LVs in slots of the default enclosure, as the demo host has them.
const std::string kTwo4130Lv = simulatedBoardEntry(0, kFuzz4130LvKey, 2) + simulatedBoardEntry(1, kFuzz4130LvKey, 3);
// What follows every checked get's buffer.
constexpr unsigned char kMarker = 0xA5;
// An overrun that stays within these bytes lands in memory the vector owns, so the marker
// comparison is what finds it.
constexpr std::size_t kMarkerBytes = 16;

// Separate from fuzzFoundFault so that the message tells a broken environment from a finding.
[[noreturn]] void fuzzSetUpFailed(const std::string& what) {
  std::fprintf(stderr, "fuzz set-up: %s\n", what.c_str());
  std::abort();
}

// Set by loadAndStart and read by restartFuzzLibrary, which has no argument for the boards.
FuzzBoards g_startedBoards = FuzzBoards::Unlisted;

// Shared by the first start and each restart. The wait settings come first because they must be in
// place before VeMaDriverInit.
void startAndOpen(FuzzBoards boards) {
  skipEmulatedWaits();
  int32_t count = 0;
  VeMaDriverInit(&count);
  // Simulated boards are counted as negative, so two of them give -2. A failed init that leaves
  // count at 0 is caught here too.
  if (count != -2) fuzzSetUpFailed("the two simulated boards did not start");
  if (boards == FuzzBoards::Opened4130Lv)
    for (int32_t board = 0; board < 2; ++board)
      if (const int32_t result = VeMaSetParam_i32(board, CMD_OPEN_BOARD, 0))
        fuzzSetUpFailed("board " + std::to_string(board) + " did not open: " + VeMaErrorConstantToString(result));
}

void loadAndStart(FuzzBoards boards) {
  std::string pattern = (fs::temp_directory_path() / "korva-fuzz-XXXXXX").string();
  // mkdtemp fills in the name inside pattern, which is used as the root from here on.
  if (!::mkdtemp(pattern.data())) fuzzSetUpFailed("no platform root");
  ::setenv("KORVA_PLAT_ROOT", pattern.c_str(), 1);
  const fs::path data = fs::path(pattern) / "PublicDocuments" / "Velmaris" / "Korva";
  fs::create_directories(data);
  // The temporary stream is closed at the end of this statement, so the document is written out
  // before startAndOpen runs.
  std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary)
      << (boards == FuzzBoards::Unlisted ? fuzzConfiguration(kUnlistedBoards, kUnlistedEnclosure)
                                         : fuzzConfiguration(kTwo4130Lv));
  g_startedBoards = boards;
  startAndOpen(boards);
}

[[noreturn]] void fuzzFoundFault(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

std::string lowerCopy(const std::string& text) {
  std::string lower = text;
  // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can be;
  // hence the unsigned char cast.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The buffer of a checked get: one per capacity, of exactly that many bytes
// and the markers (so the sanitizer still sees a write beyond them), kept
// for the next get of that capacity. Its text is empty and its markers set
// anew, as a host hands a buffer; making and clearing a buffer of megabytes
// for every get (and the library copying it in) was most of an input's time.
std::vector<char>& getBuffer(std::uint32_t capacity) {
  thread_local std::map<std::uint32_t, std::vector<char>> buffers;
  std::vector<char>& buffer = buffers[capacity];
  // Allocates only on the first use of a capacity; later calls find the size unchanged.
  buffer.resize(std::size_t{capacity} + kMarkerBytes);
  // With capacity 0 the first byte is already a marker and must not be cleared.
  if (capacity > 0) buffer[0] = '\0';
  std::fill(buffer.begin() + capacity, buffer.end(), static_cast<char>(kMarker));
  return buffer;
}

// The names are copied because get takes writable pointers, and the caller's strings stay
// unchanged for the fault message.
std::int32_t checkedGet(std::int32_t (*get)(char*, char*, char*, std::uint32_t), const std::string& target,
                        const std::string& item, std::uint32_t capacity, std::string* text) {
  std::vector<char>& buffer = getBuffer(capacity);
  std::string targetText = target, itemText = item;
  const std::int32_t result = get(targetText.data(), itemText.data(), buffer.data(), capacity);
  for (std::size_t i = capacity; i < buffer.size(); ++i)
    if (static_cast<unsigned char>(buffer[i]) != kMarker)
      fuzzFoundFault("the get of " + target + " " + item + " wrote past the " + std::to_string(capacity) +
                     " bytes given");
  // strnlen stops at capacity, so an answer without a terminating null is not read into the
  // markers.
  if (text) text->assign(buffer.data(), ::strnlen(buffer.data(), capacity));
  return result;
}

// Gives the text get the exact signature that checkedGet's function pointer asks for.
std::int32_t structGet(char* target, char* item, char* buffer, std::uint32_t capacity) {
  return VeMaGetParamStruct_str(target, item, buffer, capacity);
}

}  // namespace

// For id 1 and slot 3 this gives ID1 tags around the key, enclosure number 0 and slot number 3.
std::string simulatedBoardEntry(int id, const std::string& key, int slot) {
  const std::string tag = "ID" + std::to_string(id);
  return "<" + tag + ">" + key + "<EncNumber>0</EncNumber><SlotNumber>" + std::to_string(slot) + "</SlotNumber></" +
         tag + ">";
}

std::string fuzzConfiguration(const std::string& boards, const std::string& enclosure) {
  return "<vmpxi_api_config><Configuration>"
         "<Logger><LogLevel>LogOff</LogLevel></Logger>"
         "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
         "<SimulatedEnclosures><ID0><KEY EncName='" +
         enclosure + "'/></ID0></SimulatedEnclosures><SimulatedBoards>" + boards +
         "</SimulatedBoards></Simulation>"
         "</Configuration></vmpxi_api_config>\n";
}

void startFuzzLibrary(FuzzBoards boards) {
  // The static is initialised once per process, so a later call does nothing, even when it names
  // other boards.
  static const bool started = (loadAndStart(boards), true);
  (void)started;
}

void restartFuzzLibrary() {
  VeMaDriverDeInit();
  startAndOpen(g_startedBoards);
}

void skipEmulatedWaits() {
  struct Setting {
    const char* target;
    const char* item;
    const char* value;
  };
  for (const Setting& setting : {Setting{"driver/api/config/i2c_sim", "limit_speed", "false"},
                                 Setting{"driver/api/config/sleeps", "skip", "true"}}) {
    // Writable copies, since the setter takes non-const pointers.
    std::string target = setting.target, item = setting.item, value = setting.value;
    if (const int32_t result = VeMaSetParamStruct_str(target.data(), item.data(), value.data()))
      fuzzSetUpFailed(target + " " + item + ": " + VeMaErrorConstantToString(result));
  }
}

std::int32_t checkedTextGet(const std::string& target, const std::string& item, std::uint32_t capacity,
                            std::string* text) {
  return checkedGet(&structGet, target, item, capacity, text);
}

std::int32_t checkedXmlGet(const std::string& target, const std::string& item, std::uint32_t capacity) {
  return checkedGet(&VeMaGetParamXML_str, target, item, capacity, nullptr);
}

// Matches substrings, so "Directory" is caught through "dir", and so is "direction".
bool namesAHostFile(const std::string& text) {
  static const char* const kFileWords[] = {"file", "path", "folder", "dir", "location"};
  const std::string lower = lowerCopy(text);
  for (const char* word : kFileWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

bool namesAFileLocation(const std::string& target, const std::string& item) {
  static const char* const kFileWords[] = {"file", "location", "path", "folder", "redirect", "config", "dir", "log"};
  // The line feed keeps a word from forming across the join: a target ending in "lo" and an item
  // starting with "g" do not make "log". The word "config" also holds back requests to the
  // settings skipEmulatedWaits makes.
  const std::string request = lowerCopy(target) + "\n" + lowerCopy(item);
  for (const char* word : kFileWords)
    if (request.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace korva_fuzz
