// A machine description of board functions started by the board driver:
// the legacy 4130 LV functions of the demo's two boards (slots 2 and 3),
// so that with SIMMODE_OFF the library finds the boards the simulation
// gives for the same entries.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

namespace korva_host {

inline constexpr char kDriverClassGuid[] = "{4D36E97D-E325-11CE-BFC1-08002BE10318}";
inline constexpr char kLegacyFunctionA[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&10";
inline constexpr char kLegacyFunctionB[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&18";
inline constexpr char kSlot2Entry[] =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";
inline constexpr char kSlot3Entry[] =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber>";

// An Avalon function (1172:0DE4) for the entries whose FPGA is the Avalon
// one.
inline constexpr char kAvalonFunction[] = "PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000&REV_01\\4&1&0&10";
// Boards that function carries: a 43xx ACC-4 and a CAN FD board.
inline constexpr char kAcc43xxEntry[] =
    "<KEY BaseModel='0200000C' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";
inline constexpr char kCanFdEntry[] =
    "<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";
// The library's configuration while the boards are the driver's: none is
// simulated.
inline constexpr char kBoardsOnTheDriver[] = "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>";

// A <device> of the board driver at PCI device `dev`; `board` empty: no
// <board> child.
inline std::string driverDevice(const std::string& instance, const std::string& board, int dev) {
  std::string escaped;
  for (char c : instance) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
  std::string d = "<device instance='" + escaped + "' class='" + kDriverClassGuid + "' bus='3' address='" +
                  std::to_string(dev << 16) + "' service='korva'>";
  if (!board.empty()) d += "<board>" + board + "</board>";
  return d + "</device>";
}

// <root>/machine/devices.xml with the class of the board functions and
// `devices`.
inline void writeDriverMachine(const std::filesystem::path& root, const std::string& devices) {
  std::filesystem::create_directories(root / "machine");
  std::ofstream(root / "machine" / "devices.xml")
      << "<machine><class name='VELMARIS KORVA' guid='" << kDriverClassGuid << "'/>" << devices << "</machine>";
}

// The demo's two boards as legacy functions.
inline std::string twoLegacy4130Lvs() {
  return driverDevice(kLegacyFunctionA, kSlot2Entry, 2) + driverDevice(kLegacyFunctionB, kSlot3Entry, 3);
}

}  // namespace korva_host
