// The bridge filter updater: what its front end and its device work share.
// The options record is built once from the command line; the process-wide
// values below are set before the scans and read by them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bridge_updater {

struct UpdaterOptions {
  bool opt_add = false;  // cleared by the present scan when a VEMA3 controller is found
  bool opt_remove = false;
  bool opt_list = false;
  bool opt_force_rebuild = false;
  bool opt_no_elevation = false;
  std::string opt_inf_file;
};

// The name added to, looked for in and removed from the upper filters.
extern std::string filterDriverName;
extern unsigned verbosityLevel;
// A bridge's upper-filter write was refused for want of rights.
extern bool elevationNeeded;
// A requested change was left undone (and reported): an upper-filter
// write or a bridge restart failed, the INF could not be opened, or a VEMA3
// controller forbids adding. The run does not end with 0.
extern bool changeFailed;

// "ERROR      :" and the text on the error stream, as one write.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "VERBOSE[level]:" and the text on standard output when the verbosity
// reaches `level`.
void report_verbose(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));

struct BoardEntry {
  std::int32_t index = 0;
  bool vema3Controller = false;
  std::string hardwareId;
};

struct BridgeEntry {
  std::int32_t index = 0;
  std::string hardwareId;
  std::uint32_t filterPresent = 0;
  std::string filterNames;
  std::uint32_t devInst = 0;
};

struct HardwareScan {
  std::vector<BoardEntry> boards;
  std::vector<BridgeEntry> bridges;
};

// The present PCI devices; may clear opt_add, changes nothing else.
HardwareScan scanHardwarePresent(UpdaterOptions& options);
// All PCI devices the system knows; makes the requested changes.
HardwareScan scanHardwareAll(UpdaterOptions& options);

// Upper-filter lists as multi-strings of `size` bytes (0: no list).
void AddFilterEntry(std::vector<char>& list, std::uint32_t& size);
bool RemoveFilterEntry(std::vector<char>& list, std::uint32_t& size);
std::string joinMultiSz(const char* buffer, std::uint32_t size, const std::string& separator);

// False (reported, changeFailed set) when the INF cannot be opened.
bool installDriverInf(const std::string& path);
bool uninstallDriverInf(const std::string& path);

}  // namespace bridge_updater
