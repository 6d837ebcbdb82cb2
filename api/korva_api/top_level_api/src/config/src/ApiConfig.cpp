// Applying the API configuration document.
#include "ApiConfig.h"

#include <cmath>
#include <cstdio>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiLogSettings.h"
#include "EnclosureSetup.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "SimulationInfo.h"
#include "korva_core/Seams.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace {

constexpr uint64_t kDefaultRotationSize = 104857600;  // 100 MiB

// The first node the path selects below the root, or an empty node.
pugi::xml_node findElement(const pugi::xml_node& root, const char* path) {
  return xpugi::selectNode(root, path).node();
}

// An element's text with white space at its ends removed.
std::string elementText(const pugi::xml_node& element) { return xpugi::getChildText(element); }

void setDriverApi(const char* item, const std::string& value) {
  // The result is not looked at: a refused value leaves the setting as it
  // was, and the property has logged why.
  korva_seams::setParamStruct_str("Driver/API", item, value);
}

// A log setting that KorvaConfig may already hold: a non-empty value there
// wins over the document; an empty one takes the document's text.
void applyLogSetting(KorvaConfig& config, const char* key, const char* item, const std::string& documentText) {
  if (config.hasKey(key)) {
    std::string held = config.getValue(key);
    if (!held.empty()) {
      setDriverApi(item, held);
      return;
    }
    config.setValue(key, documentText);
  }
  setDriverApi(item, documentText);
}

bool isTrueText(const pugi::xml_node& element) { return element && equalsIgnoreCase(elementText(element), "true"); }

}  // namespace

const char* simulationModeName(int mode) {
  switch (mode) {
    case SIMMODE_OFF:
      return "SIMMODE_OFF";
    case SIMMODE_FORCE:
      return "SIMMODE_FORCE";
    default:
      return "SIMMODE_NORMAL";
  }
}

std::string toDecimalText(uint64_t value) { return std::to_string(value); }

ApiConfigState& apiConfigState() {
  static ApiConfigState state;
  return state;
}

void clearVirtualTargetDocuments() {
  ApiConfigState& state = apiConfigState();
  for (pugi::xml_document* document : {&state.boardProperties, &state.boardConfiguration, &state.boardFirmware,
                                       &state.boardCheckResult, &state.enclosureProperties})
    document->reset();
}

namespace {

// The mode the document's Simulation section names, or `fallback` when it
// names none.
std::string documentModeText(const pugi::xml_node& root, const std::string& fallback) {
  if (pugi::xml_node element = findElement(root, "Configuration/Simulation/SimulationMode"))
    return elementText(element);
  if (pugi::xml_node enabled = findElement(root, "Configuration/Simulation/Enabled")) {
    // The older switch, with its own exact-case words.
    std::string mode = elementText(enabled);
    if (mode == "false") return "SIMMODE_OFF";
    if (mode == "force") return "SIMMODE_FORCE";
    if (mode == "true") return "SIMMODE_NORMAL";
    return mode;
  }
  return fallback;
}

// A mode word without regard to case; any other word is SIMMODE_OFF.
int modeFromText(const std::string& mode) {
  if (equalsIgnoreCase(mode, "SIMMODE_NORMAL")) return SIMMODE_NORMAL;
  if (equalsIgnoreCase(mode, "SIMMODE_FORCE")) return SIMMODE_FORCE;
  return SIMMODE_OFF;
}

}  // namespace

int settledSimulationMode() {
  KorvaConfig& config = KorvaConfig::getInstance();
  std::string mode = config.hasKey("simulation/mode") ? config.getValue("simulation/mode") : "SIMMODE_NORMAL";
  // The document decides only where the settings leave it open, as in
  // applyApiConfigurationDocument.
  const bool boardsGiven =
      config.hasKey("simulation/simulatedboards") && !config.getValue("simulation/simulatedboards").empty();
  if (!equalsIgnoreCase(mode, "SIMMODE_NORMAL") || boardsGiven) return modeFromText(mode);
  std::shared_ptr<pugi::xml_document> document = loadApiConfigDocument(apiConfigSearchFolders());
  if (!document) return modeFromText(mode);
  return modeFromText(documentModeText(document->document_element(), mode));
}

int applyApiConfiguration() {
  std::string source;
  std::vector<std::string> unreadable;
  std::shared_ptr<pugi::xml_document> document = loadApiConfigDocument(apiConfigSearchFolders(), &source, &unreadable);
  const int result = applyApiConfigurationDocument(document.get());
  // Written once the document's log settings are in place: applying them
  // may rebuild the logs (with "Overwrite", emptying them), which would take
  // anything written before with it. An unreadable file is an error of the
  // installation, so it shows at the default level LogOnError too.
  for (const std::string& text : unreadable) KORVA_LOG(LogOnError, "{}", text);
  KORVA_LOG(LogDeveloperDebug, "API configuration from {}", source.empty() ? "the built-in text" : source);
  return result;
}

int applyApiConfigurationDocument(const pugi::xml_document* document) {
  std::string mode = "SIMMODE_NORMAL";
  std::string boardsText;
  std::string enclosuresText;
  KorvaConfig& config = KorvaConfig::getInstance();
  ApiConfigState& state = apiConfigState();
  state.forceUpdateChannel.fill(false);
  state.forceUpdateAcquisition.fill(false);
  state.mergeToSingleEnclosure = false;
  state.boardProperties.reset();
  state.enclosureProperties.reset();
  // Every start describes its simulated system anew.
  simulationDescription().reset();
  getBoardMgr().resetSimulationInfo();

  setLogLevel(LogOff);
  setLogType(LogTypeNormal);
  setLogAppend(true);

  if (config.hasKey("simulation/simulatedboards")) {
    boardsText = config.getValue("simulation/simulatedboards");
    enclosuresText = config.getValue("simulation/simulatedenclosures");
  }
  if (config.hasKey("simulation/mode")) mode = config.getValue("simulation/mode");

  if (!document) return -1;
  pugi::xml_node root = document->document_element();

  std::string logType = elementText(findElement(root, "Configuration/Logger/LogType"));
  std::string logAppend = elementText(findElement(root, "Configuration/Logger/LogAppend"));
  setDriverApi("LogFileLocation", elementText(findElement(root, "Configuration/Logger/LogFile")));
  setDriverApi("CmdLogFileLocation", elementText(findElement(root, "Configuration/Logger/CmdLogFile")));
  applyLogSetting(config, "log/level", "LogLevel", elementText(findElement(root, "Configuration/Logger/LogLevel")));
  applyLogSetting(config, "log/type", "LogType", logType);
  applyLogSetting(config, "log/write_mode", "LogAppend", logAppend);

  for (auto [path, item] : {std::pair{"Configuration/Logger/LogFileRotationSize", "LogFileRotationSize"},
                            std::pair{"Configuration/Logger/CmdLogFileRotationSize", "CmdLogFileRotationSize"}}) {
    pugi::xml_node element = findElement(root, path);
    setDriverApi(item, element ? elementText(element) : toDecimalText(kDefaultRotationSize));
  }

  if (pugi::xml_node element = findElement(root, "Configuration/Misc/CacheMergeResult");
      element && config.hasKey("xml/allowcachedmergeresult")) {
    std::string text = elementText(element);
    if (equalsIgnoreCase(text, "false")) config.setValue("xml/allowcachedmergeresult", "false");
    if (equalsIgnoreCase(text, "true")) config.setValue("xml/allowcachedmergeresult", "true");
  }
  if (pugi::xml_node element = findElement(root, "Configuration/Misc/ResultType");
      element && config.hasKey("xml/configresultdocumentverbose")) {
    std::string text = elementText(element);
    if (equalsIgnoreCase(text, "false") || equalsIgnoreCase(text, "Terse"))
      config.setValue("xml/configresultdocumentverbose", "false");
    if (equalsIgnoreCase(text, "true") || equalsIgnoreCase(text, "Verbose"))
      config.setValue("xml/configresultdocumentverbose", "true");
  }
  if (pugi::xml_node element = findElement(root, "Configuration/Misc/MergeToSingleEnclosure"))
    state.mergeToSingleEnclosure = isTrueText(element);

  pugi::xml_node simulatedEnclosures = findElement(root, "Configuration/Simulation/SimulatedEnclosures");
  pugi::xml_node simulatedBoards = findElement(root, "Configuration/Simulation/SimulatedBoards");
  auto writtenOut = [](const pugi::xml_node& element) { return element ? xpugi::toString(element, false) : ""; };
  if (equalsIgnoreCase(mode, "SIMMODE_OFF")) {
    boardsText.clear();
    enclosuresText.clear();
  } else if (equalsIgnoreCase(mode, "SIMMODE_FORCE")) {
    if (enclosuresText.empty()) enclosuresText = writtenOut(simulatedEnclosures);
    if (boardsText.empty()) boardsText = writtenOut(simulatedBoards);
  } else if (equalsIgnoreCase(mode, "SIMMODE_NORMAL")) {
    if (boardsText.empty()) {
      mode = documentModeText(root, mode);
      boardsText = writtenOut(simulatedBoards);
    }
    if (enclosuresText.empty()) enclosuresText = writtenOut(simulatedEnclosures);
  }

  float scale = 80.0f;
  if (pugi::xml_node element = findElement(root, "Configuration/Simulation/SimulatedBoards/AIScale")) {
    float read = 0.0f;
    // "%f" also reads "nan" and "inf", which no clamp turns into a scale.
    if (std::sscanf(elementText(element).c_str(), "%f", &read) == 1 && std::isfinite(read)) scale = read;
  }
  state.aiScale = std::clamp(scale, 0.0f, 100.0f) / 100.0f;

  bool acquisition = isTrueText(findElement(root, "Configuration/ParamUpdate/ForceUpdateAcquisition"));
  state.forceUpdateAcquisition.fill(acquisition);
  bool channel = isTrueText(findElement(root, "Configuration/ParamUpdate/ForceUpdateChannel"));
  state.forceUpdateChannel.fill(channel);

  int finalMode = modeFromText(mode);
  if (finalMode == SIMMODE_OFF && !equalsIgnoreCase(mode, "SIMMODE_OFF")) {
    // A word that names no mode switches simulation off; the hardware is
    // still used as found. Say so, since it is most likely a typing error.
    KORVA_LOG(LogOnWarning, "Simulation mode '{}' is unknown; simulation is off (SIMMODE_OFF)", mode);
  }
  if (config.hasKey("simulation/mode")) config.setValue("simulation/mode", simulationModeName(finalMode));

  if (finalMode != SIMMODE_OFF) {
    if (int rc = readSimulatedEnclosures(enclosuresText, false); rc != 0 && !enclosuresText.empty())
      KORVA_LOG(LogOnWarning, "Simulated enclosures not read: {}", getErrorConstantText(rc));
    if (int rc = readSimulatedBoards(boardsText, false); rc != 0 && !boardsText.empty())
      KORVA_LOG(LogOnWarning, "Simulated boards not read: {}", getErrorConstantText(rc));
    // The simulated enclosures are the enclosure manager's from now on.
    if (!enclosuresText.empty()) handSimulatedEnclosuresToManager();
  }
  return 0;
}
