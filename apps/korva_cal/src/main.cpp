// The calibration server program.
#include <clocale>

#include "korva_cal/korva_cal_application.h"
#include "plat/console.h"

int main(int argc, char** argv) {
  // Before Qt starts a thread, so that no thread takes the console's
  // signals by their default.
  plat::routeConsoleSignals();
  int exitCode = 0;
  {
    korva_cal::KorvaCalApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    exitCode = application.run(argc, argv);
  }
  return exitCode;
}
