// Fuzzes sequences of export requests on two opened simulated 4130 LVs of
// the installed listing (FuzzSequence.h: string, XML and numeric requests
// drawn mostly from the boards' configuration documents, scan documents, a
// virtual board evaluation, a changed configuration, a short acquisition
// with its ring read; every get checked for writing past its buffer).
// Requests that name host files or paths are not sent.
#include <cstddef>
#include <cstdint>

#include "FuzzLibrary.h"
#include "FuzzSequence.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_fuzz::startFuzzLibrary(korva_fuzz::FuzzBoards::Opened4130Lv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korva_fuzz::runExportSequence(data, size);
  return 0;
}
