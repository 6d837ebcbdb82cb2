// Fuzzes the board configuration documents of an opened board: one input
// is a board selector byte and a configuration document, set as "config"
// of a simulated 4130 LV and read back with its results ("config",
// "configresult"); a selector with its second bit set also applies the
// default configuration ("defaultconfig" set and get) first. Every get
// checks that nothing is written past the size it gave. A document that
// names a host file (a path, folder or data file) is not sent.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzLibrary.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_fuzz::startFuzzLibrary(korva_fuzz::FuzzBoards::Opened4130Lv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t selector = data[0];
  std::string document(reinterpret_cast<const char*>(data + 1), size - 1);
  if (korva_fuzz::namesAHostFile(document)) return 0;
  std::string target = "BoardId" + std::to_string(selector & 1);
  if (selector & 2) {
    std::string item = "defaultconfig", empty;
    VeMaSetParamStruct_str(target.data(), item.data(), empty.data());
    korva_fuzz::checkedTextGet(target, "defaultconfig", 1 << 20);
  }
  std::string item = "config";
  VeMaSetParamStruct_str(target.data(), item.data(), document.data());
  // A small buffer and one the documents fit.
  korva_fuzz::checkedTextGet(target, "config", 64);
  korva_fuzz::checkedTextGet(target, "config", 1 << 20);
  korva_fuzz::checkedTextGet(target, "configresult", 1 << 20);
  return 0;
}
