// Fuzzes the target grammar: the string targets and the XML targets, with
// two present boards and one enclosure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ApiStrCommandsCheck.h"
#include "FuzzTargetSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_fuzz::setUpTargetSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string target(reinterpret_cast<const char*>(data), size);
  TargetInfo first;
  TargetInfo second;
  std::string rest;
  parseStructTarget(target.c_str(), &first, &second, &rest);
  parseStructTarget(target.c_str(), &first, &second, nullptr);
  parseXmlTarget(target.c_str(), &first, &second, &rest);
  return 0;
}
