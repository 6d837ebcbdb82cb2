// INF sections and the rights prompt over the machine description. The INF
// file is only a name here: its sections stand for the bridge filter
// package, whose effect on the machine is what the simulation keeps.
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "machine_edit.h"
#include "plat/devices.h"
#include "plat/journal.h"
#include "plat/system.h"
#include "plat/wide_text.h"

#ifndef KORVA_PROJECT_VERSION
#error "KORVA_PROJECT_VERSION names the version the installed driver file carries"
#endif

namespace plat {
namespace fs = std::filesystem;
namespace {

// Plays out the install and uninstall of one filter driver. The section named on the command line
// decides whether the matching services in the machine description are flagged as installed, and
// then whether a short text file and its version file are written to the system's driver folder or
// removed from it. Both steps use the driver name below, which ties the service entries to the
// file. The elevation prompt is a separate, read-only look at the same description.
constexpr char kFilterDriver[] = "vema2";

fs::path driverFile() {
  char system[4096];
  // GetSystemDirectoryA returns 0 on failure and the needed size when the buffer is too small.
  // Both end as an empty path, which the callers take as nothing to do.
  const DWORD length = GetSystemDirectoryA(system, sizeof system);
  if (length == 0 || length >= sizeof system) return {};
  return fs::path(system) / "drivers" / (std::string(kFilterDriver) + ".sys");
}

void markInstalled(bool installed) {
  DWORD error = ERROR_SUCCESS;
  const bool written = detail::editMachineDescription(
      [&](pugi::xml_node machine) {
        for (pugi::xml_node s : machine.children("service")) {
          // Matching goes by driver, not by service name, so several services on this driver all
          // change together.
          if (std::string_view(s.attribute("driver").as_string()) != kFilterDriver) continue;
          pugi::xml_attribute a = s.attribute("installed");
          if (!a) a = s.append_attribute("installed");
          a.set_value(installed ? "true" : "false");
        }
      },
      error);
  if (!written) SetLastError(error);
}

void installDriverFile() {
  const fs::path file = driverFile();
  if (file.empty()) return;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "VELMARIS VEMA2 Enclosure driver\n";
  std::ofstream(file.string() + ".version", std::ios::trunc) << KORVA_PROJECT_VERSION ".0\n";
}

void uninstallDriverFile() {
  const fs::path file = driverFile();
  if (file.empty()) return;
  std::error_code ec;
  fs::remove(file, ec);
  fs::remove(file.string() + ".version", ec);
}

}  // namespace

void InstallHinfSectionW(void* /*window*/, void* /*instance*/, const wchar_t* command, int show) {
  // A null or unconvertible command becomes empty text, which matches no section: the call is
  // journalled and changes nothing.
  const std::string text = utf8FromWide(command ? command : L"").value_or("");
  std::istringstream in(text);
  std::string section;
  std::string mode;
  in >> section >> mode;
  std::string path;
  // The rest of the line is the path, so spaces in it survive: "DefaultInstall 132 C:\a b.inf"
  // gives the path "C:\a b.inf".
  std::getline(in >> std::ws, path);
  journalCall("InstallHinfSectionW",
              {{"section", section}, {"mode", mode}, {"path", path}, {"show", std::int64_t{show}}});
  if (section == "DefaultInstall") {
    markInstalled(true);
    installDriverFile();
  } else if (section == "DefaultUninstall") {
    markInstalled(false);
    uninstallDriverFile();
  }
}

std::string machineElevationPrompt() {
  std::string content, fault;
  if (readMachineDescription(content, fault) != DescriptionRead::Read) return "accept";
  pugi::xml_document doc;
  if (!doc.load_buffer(content.data(), content.size())) return "accept";
  const std::string prompt = doc.child("machine").attribute("elevationPrompt").as_string("accept");
  // Only the exact word "decline" is passed on; an unknown value counts as "accept", as does a
  // description that cannot be read or parsed.
  return prompt == "decline" ? prompt : "accept";
}

}  // namespace plat
