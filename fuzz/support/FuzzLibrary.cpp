#include "FuzzLibrary.h"

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korva_fuzz {
namespace {

namespace fs = std::filesystem;

// Two simulated boards and one enclosure whose property document the
// programs change; logging off, so nothing but the fixed log names is used.
constexpr const char* kFuzzConfiguration =
    "<vmpxi_api_config><Configuration>"
    "<Logger><LogLevel>LogOff</LogLevel></Logger>"
    "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
    "<SimulatedEnclosures><ID0><KEY EncName='1A2B3C40'/></ID0></SimulatedEnclosures>"
    "<SimulatedBoards><ID0><KEY BaseModel='82000001'/></ID0><ID1><KEY BaseModel='82000002'/></ID1>"
    "</SimulatedBoards></Simulation>"
    "</Configuration></vmpxi_api_config>\n";

[[noreturn]] void fuzzSetUpFailed(const std::string& what) {
  std::fprintf(stderr, "fuzz set-up: %s\n", what.c_str());
  std::abort();
}

void loadAndStart() {
  std::string pattern = (fs::temp_directory_path() / "korva-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) fuzzSetUpFailed("no platform root");
  ::setenv("KORVA_PLAT_ROOT", pattern.c_str(), 1);
  const fs::path data = fs::path(pattern) / "PublicDocuments" / "Velmaris" / "Korva";
  fs::create_directories(data);
  std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary) << kFuzzConfiguration;
  int32_t boards = 0;
  VeMaDriverInit(&boards);
  if (boards != -2) fuzzSetUpFailed("the two simulated boards did not start");
}

std::string lowerCopy(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

void startFuzzLibrary() {
  static const bool started = (loadAndStart(), true);
  (void)started;
}

bool namesAFileLocation(const std::string& target, const std::string& item) {
  static const char* const kFileWords[] = {"file", "location", "path", "folder", "redirect", "config", "dir", "log"};
  const std::string request = lowerCopy(target) + "\n" + lowerCopy(item);
  for (const char* word : kFileWords)
    if (request.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace korva_fuzz
