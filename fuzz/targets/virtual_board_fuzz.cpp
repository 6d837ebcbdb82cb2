// Fuzzes the virtual board: one input is the "key" text of "VirtualBoard",
// a simulated-board description the library evaluates at board index 128
// (identification, the listing merge with its imports, the property
// document and its readers, the default EEPROM, open, reset and close);
// then its documents are read back ("properties", "config", "firmware",
// "hardwarecheck"), each get checked for writing nothing past its buffer.
// The installed boards are two opened 4130 LVs. A key that names a host
// file (the simulated CAN and NMEA data files, paths, folders) is not sent.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzLibrary.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_fuzz::startFuzzLibrary(korva_fuzz::FuzzBoards::Opened4130Lv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string key(reinterpret_cast<const char*>(data), size);
  if (korva_fuzz::namesAHostFile(key)) return 0;
  std::string target = "virtualboard", item = "key";
  VeMaSetParamStruct_str(target.data(), item.data(), key.data());
  for (const char* document : {"properties", "config", "firmware", "hardwarecheck"})
    korva_fuzz::checkedTextGet(target, document, 1 << 22);
  korva_fuzz::checkedTextGet(target, "properties", 32);
  return 0;
}
