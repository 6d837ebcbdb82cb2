// Fuzzes the explorer's reading of an API configuration document and of a
// demo file: the file loaded as the configuration (the check, the fallback,
// the logger settings), then as a demo file over the template, the demo
// branch built from it and stored back, and the demo document written out.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "exq/korva_cfg_handler.h"

namespace {
namespace fs = std::filesystem;

fs::path& scratchFolder() {
  static fs::path folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = (fs::temp_directory_path() / "korva-fuzz-XXXXXX").string();
  if (!::mkdtemp(folder.data())) std::abort();
  scratchFolder() = folder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = (scratchFolder() / "input.xml").string();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  exq::KorvaCfgHandler handler;
  if (!handler.loadConfiguration(file)) std::abort();
  // Whatever the file held, what the handler keeps is a document it accepts.
  if (!exq::KorvaCfgCheck().check(handler.document())) std::abort();
  exq::LoggerSettings settings;
  handler.getLoggerConfig(&settings);
  handler.setLoggerConfig(&settings);

  exq::KorvaCfgHandler demo;
  if (!demo.loadConfiguration((scratchFolder() / "absent.xml").string())) std::abort();
  if (demo.loadSimulationConfig(file)) {
    auto root = std::make_shared<exq::RootItem>();
    demo.buildSimulatedEnclosures(root, nullptr);
    demo.buildSimulatedBoards(root);
    demo.storeSimulatedSystem(root);
    std::string text;
    demo.saveSimulationConfig("", &text);
  }
  return 0;
}
