// Fuzzes the API configuration document as the start applies it, with the
// simulated enclosures and boards it describes and a board listing that
// knows the controller boards. The log settings reach no property here, and
// the elements that name files are removed before the document is applied.
// What the document sets must stay in its ranges.
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiConfig.h"
#include "DocumentCache.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "SimulationInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string root = (std::filesystem::temp_directory_path() / "korva-fuzz-XXXXXX").string();
  if (::mkdtemp(root.data())) ::setenv("KORVA_PLAT_ROOT", root.c_str(), 1);
  createBoardMgr();
  createEnclosureMgr();
  // The board listing, read by the document cache from the library folder.
  const std::filesystem::path library = std::filesystem::path(root) / "library";
  std::filesystem::create_directories(library);
  std::ofstream(library / "BoardListing.xml")
      << "<BoardListing><Key2Name><KEY BaseModel='8200000C' FeatureSet='4'/>"
         "<KEY BaseModel='8200000B'/><KEY BaseModel='8200000D'/></Key2Name></BoardListing>";
  DocumentCache::CreateInstance(library.string());
  return 0;
}

namespace {

void configOutOfRange(const char* what) {
  std::fprintf(stderr, "configuration out of range: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pugi::xml_document document;
  if (!document.load_buffer(data, size)) return 0;
  // Anything named like a file stays out: the log files keep their places.
  // Only the outermost such elements are removed, the root among them: what
  // lies below one goes with it.
  for (pugi::xpath_node found : document.select_nodes(
           "//*[contains(local-name(), 'File') and not(ancestor::*[contains(local-name(), 'File')])]"))
    found.node().parent().remove_child(found.node());
  applyApiConfigurationDocument(&document);
  const float scale = apiConfigState().aiScale;
  if (!(scale >= 0.0f && scale <= 1.0f)) configOutOfRange("AIScale");
  for (int board = 0; board <= 128; ++board)
    if (getBoardMgr().getSimulationInfo(board)->nmeaStartTime < 0) configOutOfRange("NMEAStartTime");
  simulationDescription().reset();
  KorvaConfig::releaseInstance();
  return 0;
}
