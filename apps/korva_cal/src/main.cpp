// The calibration server program.
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "korva_cal/display_check.h"
#include "korva_cal/korva_cal_application.h"
#include "korva_cal_measurement.h"
#include "korva_cal_window/window_factory.h"
#include "plat/console.h"
#include "server_connection.h"

int main(int argc, char** argv) {
  // Before Qt starts a thread, so that no thread takes the console's
  // signals by their default.
  plat::routeConsoleSignals();
  // The window needs its display before Qt is asked for it: Qt's X
  // platform would end the program with an abort.
  if (const std::string missing = korva_cal::missingDisplay(argc, argv); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }
  int exitCode = 0;
  {
    korva_cal::KorvaCalApplication application(
        argc, argv, korva_cal::mainWindowFactory, [](std::shared_ptr<KorvaAccess> access) {
          auto device = std::make_shared<korva_cal::KorvaAccessDevice>(std::move(access));
          return std::make_shared<korva_cal::KorvaCalMeasurement>(device, korva_cal::calLog(), device);
        });
    std::setlocale(LC_NUMERIC, "C");
    exitCode = application.run(argc, argv);
  }
  return exitCode;
}
