// The seam objects of SeamList.def, defined in list order so the registry
// lists them in that order.
#include "korva_core/Seams.h"

namespace korva_seams {

// Subsystem numbers start at 1: 19 reads kNames[18], "message channels: CAN, UART and GNSS". The
// returned pointers refer to string literals, so a seam can keep one for its whole life.
const char* subsystemName(int subsystem) {
  // The position is the number. A name inserted in the middle would shift the names of all later
  // subsystems; one added at the end also raises the upper limit checked below.
  static const char* const kNames[] = {
      "API front door, command dispatch and logging",
      "function tracing",
      "board access layer",
      "simulator core",
      "board property model",
      "XML documents and board description",
      "board bring-up and on-board buses",
      "board commands and acquisition properties",
      "AI channel properties",
      "parameter update engine",
      "acquisition clocking, timing and scan layout",
      "board families I",
      "explorer utility library",
      "explorer system model and views",
      "network node client library",
      "explorer application shell",
      "calibration server",
      "counter, digital, CAN and UART channel properties",
      "message channels: CAN, UART and GNSS",
      "simulated peripheral chips",
      "calibration data, ranges and scaling",
      "TEDS",
      "EEPROM and firmware maintenance",
      "board families II",
      "board families III",
      "acquisition synchronisation properties",
      "system information, persistence and expressions",
      "board self tests",
      "AI self-measurement and mode checks",
      "AI self-calibration measurements",
      "explorer maintenance dialogs",
      "calibration measurement",
      "kernel drivers",
      "bridge filter updater",
  };
  // Zero and negative numbers are caught before the subtraction can index ahead of the array.
  if (subsystem < 1 || subsystem > static_cast<int>(std::size(kNames))) return "unknown";
  return kNames[subsystem - 1];
}

// Each list row becomes one global seam object, with its own name as text and the subsystem's name
// as the owner that the unfilled report prints after "waits for".
#define KORVA_SEAM(name, shape_, subsystem) Seam<shape::shape_> name{#name, subsystem, subsystemName(subsystem)};
#include "korva_core/SeamList.def"
#undef KORVA_SEAM

}  // namespace korva_seams
