// The API-level string properties on "driver/..." and "system".
#include "ApiProperties.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ApiLogSettings.h"
#include "DataFolders.h"
#include "KorvaConfig.h"
#include "NumberText.h"
#include "SimulationInfo.h"
#include "ValueText.h"
#include "VersionInfo.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "xpugi/element.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace {

// Names of the log settings: kind in bits 31..16 (1 level, 2 type, 3
// append mode), value in bits 15..0.
constexpr uint32_t kLevelKind = 0x00010000u;
constexpr uint32_t kTypeKind = 0x00020000u;
constexpr uint32_t kAppendKind = 0x00030000u;
constexpr uint32_t kNoName = 0x7FFFF800u;
const CodeNameRow logSettingNames[] = {
    {0x00010100, "LogOff"},
    {0x00010003, "LogFuncCalls"},
    {0x00010002, "LogKernelCalls"},
    {0x00010004, "LogDeveloperDebug"},
    {0x00010005, "LogCommand"},
    {0x00010006, "LogOnWarning"},
    {0x00010007, "LogOnError"},
    {0x00020000, "normal"},
    {0x00020001, "failsafe"},
    {0x00020002, "crashsafe"},
    {0x00030000, "append"},
    {0x00030001, "overwrite"},
    {kNoName, ""},
};

std::string settingName(uint32_t kind, int value) {
  return codeToName(kind | (static_cast<uint32_t>(value) & 0xFFFFu), kind, logSettingNames);
}

// The value bits of a name of that kind, or -1.
int settingValue(uint32_t kind, const std::string& name) {
  uint32_t code = nameToCode(name.c_str(), kind, logSettingNames);
  if ((code & 0xFFFF0000u) != kind) return -1;
  return static_cast<int>(code & 0xFFFFu);
}

std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return pieces;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "api/config/thread" against "api/config/*" gives "thread".
std::string stripCommonPrefix(const std::string& text, const std::string& other) {
  if (other.size() >= text.size()) return {};
  std::size_t i = 0;
  while (i < text.size() && i < other.size() &&
         std::tolower(static_cast<unsigned char>(text[i])) == std::tolower(static_cast<unsigned char>(other[i])))
    ++i;
  return text.substr(i);
}

// The number after the first occurrence of prefix (both upper-cased).
bool parsePrefixedNumber(const std::string& segment, const std::string& prefix, int& number) {
  std::string text = upper(segment);
  std::size_t at = text.find(upper(prefix));
  if (at == std::string::npos) return false;
  text.erase(at, prefix.size());
  return std::sscanf(text.c_str(), "%d", &number) == 1;
}

// --- targets ------------------------------------------------------------

enum class Table { None, Api, Sys, System, ApiConfig, SystemSim };

struct ParsedTarget {
  Table table = Table::None;
  std::string rest;     // the target behind its first segment, as written
  std::string keyword;  // the keyword row the rest matched
};

ParsedTarget parseTarget(const std::string& target) {
  ParsedTarget parsed;
  std::size_t slash = target.find('/');
  std::string first = target.substr(0, slash);
  std::string rest = slash == std::string::npos ? std::string() : target.substr(slash + 1);
  parsed.rest = rest;
  if (equalsIgnoreCase(first, "system")) {
    if (slash == std::string::npos) parsed.table = Table::System;
    return parsed;
  }
  if (!equalsIgnoreCase(first, "driver")) return parsed;
  if (equalsIgnoreCase(rest, "api")) {
    parsed.table = Table::Api;
  } else if (equalsIgnoreCase(rest, "sys")) {
    parsed.table = Table::Sys;
  } else if (equalsIgnoreCase(rest, "api/config")) {
    parsed.table = Table::ApiConfig;
    parsed.keyword = "api/config";
  } else if (startsWithIgnoreCase(rest, "api/config/")) {
    parsed.table = Table::ApiConfig;
    parsed.keyword = "api/config/*";
  } else if (equalsIgnoreCase(rest, "api/KorvaSystemSim") || equalsIgnoreCase(rest, "api/KorvaSystemSim/1WireDevice") ||
             equalsIgnoreCase(rest, "api/KorvaSystemSim/SimBehaviour")) {
    parsed.table = Table::SystemSim;
    parsed.keyword = rest;
  }
  return parsed;
}

// --- rows ---------------------------------------------------------------

using Getter = std::function<int(const ParsedTarget&, const std::string& item, std::string& value)>;
using Setter = std::function<int(const ParsedTarget&, const std::string& item, const std::string& value)>;

struct Row {
  const char* item;  // null: every item
  Getter get;
  Setter set;  // empty: read-only
};

Getter constant(std::function<std::string()> text) {
  return [text](const ParsedTarget&, const std::string&, std::string& value) {
    value = text();
    return 0;
  };
}

// A log setting with a name table and a KorvaConfig key.
Setter namedSetting(uint32_t kind, const char* key, std::function<void(int)> apply) {
  return [=](const ParsedTarget&, const std::string&, const std::string& value) {
    int code = settingValue(kind, value);
    if (code < 0) return static_cast<int>(ERR_PARAM_INVALID);
    apply(code);
    return KorvaConfig::getInstance().setValue(key, value) ? 0 : static_cast<int>(ERROR_API_CONFIG_KEY_NOT_FOUND);
  };
}

Setter rotationSize(std::function<int(uint64_t)> apply) {
  return [apply](const ParsedTarget&, const std::string&, const std::string& value) {
    uint64_t size = 0;
    if (!config_detail::parseUnsigned64(value, size)) return static_cast<int>(ERR_PARAM_INVALID);
    apply(size);
    return 0;
  };
}

Setter location(std::function<int(const std::string&)> apply) {
  return [apply](const ParsedTarget&, const std::string&, const std::string& value) {
    // A name the logs refuse (control characters, a way out of the log
    // folder) is refused; other outcomes of the rebuild are not reported.
    return apply(value) == ERR_PARAM_INVALID ? static_cast<int>(ERR_PARAM_INVALID) : 0;
  };
}

// A version getter of the router's call form 1.
Getter version(int (*getter)(int, int, std::string&)) {
  return [getter](const ParsedTarget&, const std::string&, std::string& value) { return getter(0, 0, value); };
}

// The definition (values false) or listing (values true) of every setting.
std::string configDocument(bool withValues) {
  pugi::xml_document document;
  pugi::xml_node config = xpugi::appendChildElement(
      xpugi::appendChildElement(xpugi::appendChildElement(document, "driver"), "api"), "config");
  for (const KorvaConfig::Entry& setting : KorvaConfig::getInstance().entries()) {
    std::vector<std::string> pieces = splitKeepingEmpty(setting.key, '/');
    pugi::xml_node item;
    if (pieces.size() == 1) {
      item = xpugi::appendChildElement(config, "item");
      xpugi::setAttribute(item, "name", setting.key);
    } else if (pieces.size() == 2) {
      item = xpugi::appendChildElement(xpugi::appendChildElement(config, pieces[0]), "item");
      xpugi::setAttribute(item, "name", pieces[1]);
    } else {
      continue;
    }
    xpugi::setAttribute(item, "type", setting.type);
    if (withValues) xpugi::setText(item, setting.value);
  }
  return xpugi::toString(document.document_element(), false);
}

std::string configKey(const ParsedTarget& target, const std::string& item) {
  return fmt::format("{}/{}", stripCommonPrefix(target.rest, target.keyword), item);
}

int getApiConfig(const ParsedTarget& target, const std::string& item, std::string& value) {
  KorvaConfig& config = KorvaConfig::getInstance();
  std::string key = configKey(target, item);
  if (!config.hasKey(key)) return ERROR_API_CONFIG_KEY_NOT_FOUND;
  value = config.getValue(key);
  return 0;
}

int setApiConfig(const ParsedTarget& target, const std::string& item, const std::string& value) {
  const std::string key = configKey(target, item);
  std::int32_t poolSize = 0;
  if (equalsIgnoreCase(key, "thread/poolsize") && KorvaConfig::parseInt(value, poolSize) &&
      poolSize > kMaxWorkerPoolSize)
    return ERR_PARAM_INVALID;
  return KorvaConfig::getInstance().setValue(key, value) ? 0 : ERROR_API_CONFIG_KEY_NOT_FOUND;
}

int refuseConfigDocument(const ParsedTarget&, const std::string&, const std::string&) {
  return ERR_NOT_SUPPORTED_FUNCTION;
}

// --- simulator hooks ------------------------------------------------------

int getSystemSim(const ParsedTarget&, const std::string& item, std::string& value) {
  pugi::xml_document request;
  if (!request.load_string(item.c_str())) return ERR_INTERNAL_ERROR;
  pugi::xml_node element = request.first_child();
  static const char* const kQueries[] = {"aoampgenparameter",
                                         "cansim",
                                         "fircoefficients",
                                         "i2c",
                                         "boardstate",
                                         "iircoefficients",
                                         "mcu",
                                         "ptp4lconffilecontent",
                                         "korvasubconfigregisters"};
  std::string name = element.name();
  if (std::find(std::begin(kQueries), std::end(kQueries), name) == std::end(kQueries)) return ERR_TARGET_UNKNOWN;
  int32_t board = 0;
  if (!config_detail::parseSigned32(element.attribute("board").value(), board)) return ERR_INTERNAL_ERROR;
  return korva_seams::systemSimQuery(name, board, element, value);
}

int handle1WireDevice(const std::string& cmd, const std::string& mode) {
  if (splitKeepingEmpty(cmd, '/').empty()) return ERR_PARAM_INVALID;
  return korva_seams::systemSim1WireDevice(cmd, mode);
}

int handleSimBehaviour(const std::string& cmd, const std::string& mode) {
  std::vector<std::string> pieces = splitKeepingEmpty(cmd, '/');
  if (pieces.size() < 2) return ERR_PARAM_INVALID;
  int board = 0;
  if (!parsePrefixedNumber(pieces[0], "BoardId", board)) return ERR_PARAM_INVALID;
  pugi::xml_document behaviour;
  if (!behaviour.load_string(mode.c_str())) return ERR_INTERNAL_ERROR;
  int channel = -1;  // every channel of the kind
  // The AI models: "AIALL" or "AI" and the channel's number.
  if (equalsIgnoreCase(pieces[1], "AIALL"))
    return korva_seams::systemSimAiBehaviour(board, -1, behaviour.first_child());
  if (pieces[1].size() > 2 && equalsIgnoreCase(pieces[1].substr(0, 2), "AI")) {
    const char* digits = pieces[1].c_str() + 2;
    const char* end = pieces[1].c_str() + pieces[1].size();
    const auto [last, ec] = std::from_chars(digits, end, channel);
    if (ec != std::errc() || last != end || channel < 0) return ERR_PARAM_INVALID;
    return korva_seams::systemSimAiBehaviour(board, channel, behaviour.first_child());
  }
  if (pieces[1] != "CANFDALL" && !parsePrefixedNumber(pieces[1], "CANFD", channel)) return ERR_PARAM_INVALID;
  return korva_seams::systemSimDescribeBoard(board, channel, behaviour.first_child());
}

int setSystemSim(const ParsedTarget& target, const std::string& item, const std::string& value) {
  std::vector<std::string> pieces = splitKeepingEmpty(target.rest, '/');
  if (pieces.empty()) return ERR_PARAM_INVALID;
  if (pieces.back() == "SimBehaviour") return handleSimBehaviour(item, value);
  if (pieces.back() == "1WireDevice") return handle1WireDevice(item, value);
  return ERR_PARAM_INVALID;
}

// --- tables -------------------------------------------------------------

const std::vector<Row>& rows(Table table) {
  static const std::vector<Row> api = {
      {"version", version(GetVersion_Str), {}},
      {"versionex", version(GetVersionEx_Str), {}},
      {"versionrevision", version(GetVersionRevision_Str), {}},
      {"comment", version(GetComment_Str), {}},
      {"buildtype", version(GetBuildType_Str), {}},
      {"builddate", version(GetBuildDate_Str), {}},
      {"SystemVersions", version(GetSystemVersions_Str), {}},
      {"loglevel", constant([] { return settingName(kLevelKind, getLogLevel()); }),
       namedSetting(kLevelKind, "log/level", [](int level) { setLogLevel(level); })},
      {"logfilelocation", constant([] { return getLogFileLocation(); }), location(setLogFileLocation)},
      {"cmdlogfilelocation", constant([] { return getCmdLogFileLocation(); }), location(setCmdLogFileLocation)},
      {"logtype", constant([] { return settingName(kTypeKind, getLogType()); }),
       namedSetting(kTypeKind, "log/type", [](int type) { setLogType(type); })},
      {"logappend", constant([] { return std::string(getLogAppend() ? "append" : "overwrite"); }),
       namedSetting(kAppendKind, "log/write_mode", [](int mode) { setLogAppend(mode == 0); })},
      {"cmdlogfilerotationsize", constant([] { return toDecimalText(getCmdLogFileRotationSize()); }),
       rotationSize(setCmdLogFileRotationSize)},
      {"logfilerotationsize", constant([] { return toDecimalText(getLogFileRotationSize()); }),
       rotationSize(setLogFileRotationSize)},
  };
  static const std::vector<Row> sys = {{"version", version(GetSysVersion_Str), {}}};
  static const std::vector<Row> system = {
      {"BoardCount", constant([] { return std::to_string(g_boardCount); }), {}},
      {"EnclosureCount",
       [](const ParsedTarget&, const std::string&, std::string& value) {
         // The enclosures exist only while the driver runs.
         if (!korva_core::driverStarted()) {
           value.clear();
           return static_cast<int>(ERR_INTERNAL_ERROR);
         }
         value = std::to_string(static_cast<unsigned>(simulationDescription().enclosureCount));
         return 0;
       },
       {}},
  };
  static const std::vector<Row> apiConfig = {
      {"Definition", constant([] { return configDocument(false); }), refuseConfigDocument},
      {"Listing", constant([] { return configDocument(true); }), refuseConfigDocument},
      {nullptr, getApiConfig, setApiConfig},
  };
  static const std::vector<Row> systemSim = {{nullptr, getSystemSim, setSystemSim}};
  static const std::vector<Row> none;
  switch (table) {
    case Table::Api:
      return api;
    case Table::Sys:
      return sys;
    case Table::System:
      return system;
    case Table::ApiConfig:
      return apiConfig;
    case Table::SystemSim:
      return systemSim;
    default:
      return none;
  }
}

const Row* findRow(Table table, const std::string& item) {
  for (const Row& row : rows(table))
    if (!row.item || equalsIgnoreCase(row.item, item)) return &row;
  return nullptr;
}

}  // namespace

bool isApiLevelTarget(const std::string& target) {
  std::string first = target.substr(0, target.find('/'));
  return equalsIgnoreCase(first, "driver") || equalsIgnoreCase(first, "system");
}

std::vector<ApiLevelItem> apiLevelItems(const std::string& target) {
  using Refusal = int (*)(const ParsedTarget&, const std::string&, const std::string&);
  std::vector<ApiLevelItem> items;
  for (const Row& row : rows(parseTarget(target).table)) {
    const Refusal* refusal = row.set.target<Refusal>();
    items.push_back({row.item, row.set && !(refusal && *refusal == &refuseConfigDocument)});
  }
  return items;
}

int getApiLevelProperty(const std::string& target, const std::string& item, std::string& value) {
  ParsedTarget parsed = parseTarget(target);
  const Row* row = findRow(parsed.table, item);
  if (!row) return ERR_TARGET_UNKNOWN;
  return row->get(parsed, item, value);
}

int setApiLevelProperty(const std::string& target, const std::string& item, const std::string& value) {
  ParsedTarget parsed = parseTarget(target);
  const Row* row = findRow(parsed.table, item);
  if (!row) return ERR_TARGET_UNKNOWN;
  if (!row->set) return ERR_INTERNAL_ERROR;  // read-only item
  return row->set(parsed, item, value);
}
