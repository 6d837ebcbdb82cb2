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
#include "qt_start/platform_check.h"
#include "server_connection.h"

int main(int argc, char** argv) {
  // Before Qt starts a thread, so that no thread takes the console's
  // signals by their default.
  plat::routeConsoleSignals();
  // The window needs its platform, and an X display its X platform, before
  // Qt is asked for it: Qt would end the program with an abort.
  qt_start::PlatformCheck platform;
  if (const std::string trouble = korva_cal::startTrouble(argc, argv, platform); !trouble.empty()) {
    std::fprintf(stderr, "%s\n", trouble.c_str());
    return 1;
  }
  int exitCode = 0;
  {
    korva_cal::KorvaCalApplication application(
        argc, argv, korva_cal::mainWindowFactory, [](std::shared_ptr<KorvaAccess> access) {
          auto device = std::make_shared<korva_cal::KorvaAccessDevice>(std::move(access));
          return std::make_shared<korva_cal::KorvaCalMeasurement>(device, korva_cal::calLog(), device);
        });
    // Qt holds its own connection to the X server now.
    platform.release();
    std::setlocale(LC_NUMERIC, "C");
    exitCode = application.run(argc, argv);
  }
  return exitCode;
}
