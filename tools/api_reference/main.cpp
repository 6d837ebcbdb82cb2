// The string router's tables of the library as the wiring builds them,
// printed for scripts/api-reference (ApiReference.h gives the lines).
#include <iostream>

#include "ApiReference.h"
#include "korva_main/wiring/WiringUnits.h"

int main() {
  korva_driver::wiring::wirePropertyTables();
  writeStringTables(std::cout);
  std::cout.flush();
  return std::cout ? 0 : 1;
}
