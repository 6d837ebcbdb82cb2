// The version manifest.
#include "VersionManifest.h"

#include <plat/file.h>
#include <plat/system.h>
#include <xpugi/element.h>
#include <xpugi/serialize.h>
#include <xpugi/text.h>

#include <array>
#include <pugixml.hpp>

#include "ApiLog.h"
#include "BuildInfo.h"
#include "DataFolders.h"
#include "KorvaConfig.h"
#include "VersionInfo.h"
#include "korva_core/Seams.h"

namespace {

struct BuildRow {
  const char* element;
  const char* const* text;
};

const BuildRow kBuildRows[] = {
    {"VersionFullVersion", &BuildInfo::fullVersion}, {"VersionSVNRevision", &BuildInfo::revision},
    {"VersionSVNDate", &BuildInfo::revisionDate},    {"VersionIsClean", &BuildInfo::cleanFlag},
    {"VersionBuildDate", &BuildInfo::compileDate},   {"VersionBuildTime", &BuildInfo::compileTime},
    {"VersionConfig", &BuildInfo::configuration},    {"VersionBuildPC", &BuildInfo::buildComputer},
    {"VersionBuildUser", &BuildInfo::buildUser},
};

struct LogRow {
  const char* element;
  const char* target;
  const char* item;
};

// Read through the string router; ended by the empty row.
const LogRow kLogRows[] = {
    {"LogLevel", "Driver/Api", "Loglevel"},       {"LogAppend", "Driver/Api", "LogAppend"},
    {"LogFile", "Driver/Api", "LogFileLocation"}, {"CmdLogFile", "Driver/Api", "CmdLogFileLocation"},
    {"LogType", "Driver/Api", "LogType"},         {nullptr, nullptr, nullptr},
};

// An empty text leaves the element without a text node.
void setTextIfAny(pugi::xml_node element, const std::string& text) {
  if (element && !text.empty()) xpugi::setText(element, text);
}

void buildManifest(pugi::xml_document& document) {
  pugi::xml_node manifest = xpugi::appendChildElement(document, "Manifest");
  for (const BuildRow& row : kBuildRows) setTextIfAny(xpugi::appendChildElement(manifest, row.element), *row.text);

  std::array<char, 260> module{};
  if (getModuleFolder(module.data(), module.size()) != nullptr) {
    setTextIfAny(xpugi::appendChildElement(manifest, "DllPath"), module.data());
  }

  std::array<char, 260> process{};
  plat::GetModuleFileNameA(nullptr, process.data(), static_cast<plat::DWORD>(process.size()));
  setTextIfAny(xpugi::appendChildElement(manifest, "AttachedProcess"), process.data());

  pugi::xml_node driver = xpugi::appendChildElement(manifest, "SysDriverVersion");
  std::string driverVersion;
  GetSysVersion_Str(0, 0, driverVersion);
  setTextIfAny(driver, driverVersion);

  pugi::xml_node configuration = xpugi::appendChildElement(manifest, "DllConfiguration");
  for (const LogRow* row = kLogRows; row->element != nullptr; ++row) {
    pugi::xml_node element = xpugi::appendChildElement(configuration, row->element);
    if (!element) continue;
    std::string value;
    if (korva_seams::getParamStruct_str(row->target, row->item, value) == 0) setTextIfAny(element, value);
  }
  setTextIfAny(xpugi::appendChildElement(configuration, "SimulatedMode"),
               KorvaConfig::getInstance().getValue("simulation/mode"));
}

}  // namespace

void VersionManifest(bool /*simulated*/) {
  pugi::xml_document document;
  try {
    buildManifest(document);
  } catch (...) {
    KORVA_LOG(LogOnError, "Unknown Error");
    return;
  }
  std::string folder;
  if (getLogFilesFolder(folder) != 0) {
    KORVA_LOG(LogOnError, "{} not written: the log files folder is not available", kVersionManifestFileName);
    return;
  }
  const std::string path = folder + "/" + kVersionManifestFileName;
  // Replace a read-only copy too, and leave the new one writable.
  if (pathExists(path)) plat::SetFileAttributesA(path.c_str(), plat::FILE_ATTRIBUTE_NORMAL);
  if (!xpugi::saveDocumentFile(document, path, false)) {
    KORVA_LOG(LogOnError, "{} could not be written to {}", kVersionManifestFileName, path);
    return;
  }
  plat::SetFileAttributesA(path.c_str(), plat::FILE_ATTRIBUTE_NORMAL);
}
