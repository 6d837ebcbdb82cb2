// Fuzzes the string exports of libvmpxi_api.so: one input is a target, an
// item and a value text ("target\nitem\nvalue"), sent as a set, a get, an
// extended get and a length query to the started library.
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
  std::vector<std::string> fields = korva_fuzz::splitFuzzFields(data, size, 3);
  std::string& target = fields[0];
  std::string& item = fields[1];
  std::string& value = fields[2];
  if (korva_fuzz::namesAFileLocation(target, item)) return 0;
  VeMaSetParamStruct_str(target.data(), item.data(), value.data());
  std::vector<char> buffer(4096, '\0');
  VeMaGetParamStruct_str(target.data(), item.data(), buffer.data(), static_cast<uint32_t>(buffer.size()));
  std::vector<char> small(8, '\0');
  VeMaGetParamStructEx_str(target.data(), item.data(), value.data(), small.data(), static_cast<uint32_t>(small.size()));
  int32_t length = 0;
  VeMaGetParamStruct_strLEN(target.data(), item.data(), &length);
  return 0;
}
