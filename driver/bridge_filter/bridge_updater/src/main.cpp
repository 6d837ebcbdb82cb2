// vm_bridge_updater: puts the bridge filter driver into the upper filters of
// the enclosure's Pericom bridges or takes it out, installs or uninstalls
// its INF and lists boards and bridges. It starts with the caller's rights
// and gains administrator rights only by starting itself again elevated.
#include <boost/program_options.hpp>
#include <iostream>
#include <stdexcept>
#include <string>

#include "plat/error.h"
#include "plat/process.h"
#include "plat/system.h"
#include "uni/option_error_text.h"
#include "updater.h"

namespace po = boost::program_options;
using namespace bridge_updater;

namespace {

constexpr char kBanner[] =
    "vm_bridge_updater edits the registry so that vema2.sys driver (VEMA2 Enclosure driver)\n"
    "is added or removed as filter driver\n";
constexpr char kNoElevation[] = "--no-elevation";

const std::string kRule(78, '-');

// The exit code of a run whose changes needed rights it did not get.
constexpr int kElevationRefused = 5;

// The elevated run of the same program with the same arguments, each
// quoted so that it arrives as it came, and never allowed to start itself
// again. Its exit code; when it cannot be started (the rights prompt was
// declined), the changes are left undone: reported, kElevationRefused.
int relaunchElevated(int argc, char** argv) {
  std::string parameters;
  bool noElevation = false;
  for (int i = 1; i < argc; ++i) {
    parameters += plat::quoteArgument(argv[i]) + " ";
    if (std::string(argv[i]) == kNoElevation) noElevation = true;
  }
  if (!noElevation) parameters += std::string(" ") + kNoElevation;
  char self[4096];
  const plat::DWORD length = plat::GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string program = length > 0 && length < sizeof self ? std::string(self, length) : std::string(argv[0]);
  plat::SHELLEXECUTEINFOA info;
  info.fMask = plat::SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = nullptr;
  info.lpVerb = "runas";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = nullptr;
  info.nShow = plat::SW_HIDE;
  if (!plat::ShellExecuteExA(&info) || !info.hProcess) {
    report_error("The changes need administrator rights and the elevated run could not be started (code %u).",
                 static_cast<unsigned>(plat::GetLastError()));
    return kElevationRefused;
  }
  plat::WaitForSingleObject(info.hProcess, plat::INFINITE);
  plat::DWORD code = 0;
  if (!plat::GetExitCodeProcess(info.hProcess, &code)) code = 0;
  plat::CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

void printListing(const HardwareScan& present, const HardwareScan& all) {
  std::cout << "--KORVA boards present" << std::string(78 - 22, '-') << "\n";
  std::cout << "index \t"
            << "Device\t\t\t\t\t\t"
            << "VEMA3 CC\t"
            << "\n";
  std::cout << kRule << "\n";
  for (const BoardEntry& b : present.boards)
    std::cout << "[" << b.index << "]:\t" << b.hardwareId << "\t" << (b.vema3Controller ? "yes" : "no") << "\n";
  std::cout << "\n";
  std::cout << "--PERICOM" << std::string(78 - 9, '-') << "\n";
  std::cout << "index \t"
            << "Device\t\t\t\t\t\t"
            << "entry\t"
            << "filter names"
            << "\n";
  std::cout << kRule << "\n";
  for (const BridgeEntry& b : all.bridges) {
    bool isPresent = false;
    for (const BridgeEntry& p : present.bridges)
      if (p.devInst == b.devInst) isPresent = true;
    std::cout << "[" << b.index << "]:\t" << (isPresent ? "+" : "-") << b.hardwareId << "\t"
              << (b.filterPresent ? "yes" : "no") << "\t" << b.filterNames << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  po::options_description options("Options", 80, 40);
  UpdaterOptions record;
  std::string verbose;
  options.add_options()                 //
      ("help", "display usage screen")  //
      ("add", "add the filter driver property for Pericom PCI bridges to the registry")(
          "remove", "remove the filter driver property for Pericom PCI bridges from the registry")(
          "inf-file", po::value<std::string>(&record.opt_inf_file), "path to the vema2.inf")(
          "list", "List Pericom PCI bridges (if available)")  //
      ("force", "force windows to rebuild the PCI stack");
  po::options_description advanced("Advanced Options", 80, 40);
  advanced.add_options()                                         //
      ("no-elevation", "Do not call elevated child processes.")  //
      ("driver", po::value<std::string>(&filterDriverName)->default_value("vmencdrv"), "specify the filter driver")(
          "filelog", "log to a file")  //
      ("verbose,v", po::value<std::string>(&verbose)->implicit_value(""), "be more verbose");
  options.add(advanced);

  po::variables_map vm;
  try {
    po::store(po::command_line_parser(argc, argv).options(options).style(po::command_line_style::default_style).run(),
              vm);
    if (vm.count("add") && vm.count("remove")) throw std::logic_error("Conflicting options 'add' and 'remove'.");
    po::notify(vm);
  } catch (const std::exception& e) {
    std::cerr << "Error: " << uni::optionErrorText(e) << "\n";
    std::cout << options << "\n";
    return 1;
  }

  record.opt_add = vm.count("add") > 0;
  record.opt_remove = vm.count("remove") > 0;
  record.opt_list = vm.count("list") > 0;
  record.opt_force_rebuild = vm.count("force") > 0;
  record.opt_no_elevation = vm.count("no-elevation") > 0;
  if (vm.count("verbose")) {
    verbose += "v";
    verbosityLevel = static_cast<unsigned>(verbose.size());
  }
  const std::string echo =
      std::string("opt_add: ........... ") + (record.opt_add ? "1" : "0") + "\n" + "opt_remove: ........ " +
      (record.opt_remove ? "1" : "0") + "\n" + "opt_list: .......... " + (record.opt_list ? "1" : "0") + "\n" +
      "opt_force_rebuild: . " + (record.opt_force_rebuild ? "1" : "0") + "\n" + "opt_no_elevation: .. " +
      (record.opt_no_elevation ? "1" : "0") + "\n" + "opt_inf_file: ...... '" + record.opt_inf_file + "'\n";
  report_verbose(1, "Options:\n%s\n", echo.c_str());

  if (vm.count("help") || !(record.opt_add || record.opt_remove || record.opt_list || record.opt_force_rebuild)) {
    std::cout << kBanner << options << "\n";
    return 1;
  }

  scanHardwarePresent(record);
  scanHardwareAll(record);
  if (record.opt_list) {
    UpdaterOptions listOnly;
    listOnly.opt_list = true;
    const HardwareScan present = scanHardwarePresent(listOnly);
    const HardwareScan all = scanHardwareAll(listOnly);
    printListing(present, all);
  }
  std::cout.flush();
  if (elevationNeeded) {
    if (record.opt_no_elevation) {
      report_error("Elevation needed but not allowed by --no-elevation option");
      return kElevationRefused;
    }
    return relaunchElevated(argc, argv);
  }
  return changeFailed ? 1 : 0;
}
