// Fuzzes sequences of export requests on two opened simulated 4130 LVs of
// the installed listing (FuzzSequence.h: string, XML and numeric requests
// drawn mostly from the boards' configuration documents, scan documents, a
// virtual board evaluation, a changed configuration, a short acquisition
// with its ring read; every get checked for writing past its buffer).
// Requests that name host files or paths are not sent.
//
// Speed: 25 to 55 inputs a second on one core in the fuzz build (its
// flags turn off libFuzzer's entropic schedule, whose bookkeeping over the
// 60,000 features an input reaches took three times the input's own time).
// The floor is the library's own work under the sanitizers: a virtual board
// evaluation (its description, its open with the default configuration,
// reset and close) takes about 80 ms and stands in a third of the inputs,
// a configuration change about 20 ms, a short acquisition 6 ms, the short
// requests a millisecond or less; an input averages 40 ms.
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
