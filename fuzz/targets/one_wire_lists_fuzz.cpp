// Fuzzes the 1-Wire device lists of the system simulator through
// libvmpxi_api.so: one input is an item and a list text ("item\nlist"),
// set on the simulator's 1-Wire target of board 0 and read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFields.h"
#include "FuzzLibrary.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_fuzz::startFuzzLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> fields = korva_fuzz::splitFuzzFields(data, size, 2);
  std::string target = "Driver/API/KorvaSystemSim/1WireDevice";
  std::string& item = fields[0];
  std::string& list = fields[1];
  if (korva_fuzz::namesAFileLocation(target, item)) return 0;
  VeMaSetParamStruct_str(target.data(), item.data(), list.data());
  std::vector<char> buffer(4096, '\0');
  VeMaGetParamStruct_str(target.data(), item.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  return 0;
}
