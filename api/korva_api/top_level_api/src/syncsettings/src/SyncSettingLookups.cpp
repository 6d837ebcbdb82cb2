// Lookups over the synchronisation branch of a board's property model, the
// step makers of its settings and the text of their float values.
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ApiLog.h"
#include "BoardDocuments.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"

namespace {

// A missing attribute and an empty one both come back as the empty string, so a caller that must
// tell them apart has to look at findAttribute itself.
std::string attributeText(const Prop::Property& setting, std::string_view name) {
  const Prop::ValueVariant* value = setting.findAttribute(name);
  return value != nullptr ? value->toString() : std::string();
}

// The value itself as its one step, for a setting whose resolution cannot
// divide it.
void logUnusableResolution(std::string_view reason, const std::string& resolution) {
  KORVA_LOG(LogOnError, "sync setting: {} Resolution \"{}\": the value is kept as it is", reason, resolution);
}

// The number as "%f" prints it is above 0.
bool printsAboveZero(float value) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // too; infinity is left to isfinite.
  if (!(value > 0.0f) || !std::isfinite(value)) return false;
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  // 0.0000001 is positive but prints as "0.000000" and is refused, while 0.000001 prints as
  // "0.000001" and passes.
  return std::string_view(text) != "0.000000";
}

// Gives a marker its name and other values their digits: 2147482624 is 0x7FFFFC00 and becomes
// "PARAM_NOT_USED", while 1.5 stays "1.5".
std::string formatFloat(float value, uint32_t kindCode, const CodeNameRow* table) {
  // Only the marker rows can match a truncated float; a value outside the
  // int range is a plain number.
  if (std::isfinite(value) && value >= -2147483648.0f && value < 2147483648.0f) {
    // The cast goes through int32_t because converting a negative float straight to an unsigned
    // type is undefined; -1.0 becomes 0xFFFFFFFF this way.
    const char* name = codeToName(static_cast<uint32_t>(static_cast<int32_t>(value)), kindCode, table);
    if (name != nullptr && *name != '\0') return name;
  }
  return fmt::format("{:.7G}", value);
}

}  // namespace

// Expresses the value as a whole number of resolution steps: 1.3 with a Resolution of 0.5 gives 3
// steps of 0.5. Without a usable resolution the result is one step of the value itself, so count
// times step still yields the value.
FloatSteps quantizeFloatByResolution(const Prop::Property& setting, float value) {
  const Prop::ValueVariant* attribute = setting.findAttribute("Resolution");
  const float resolution = attribute != nullptr ? attribute->asFloat() : 0.0f;
  if (attribute == nullptr || !printsAboveZero(resolution)) {
    logUnusableResolution(attribute == nullptr ? "no" : "unusable", attributeText(setting, "Resolution"));
    FloatSteps kept;
    kept.count = 1;
    kept.step = value;
    return kept;
  }
  return stepsOfFloat(value, resolution);
}

// Does the same in rational arithmetic and takes ResolutionUnit into account: 1.5 ms over 12.5 ns
// gives 120000 steps.
ScalarSteps quantizeScalarByResolution(const Prop::Property& setting, const Scalar& value) {
  const std::string resolutionText = attributeText(setting, "Resolution");
  Scalar resolution;
  // The parse result is tested first, so the resolution is looked at only once it has been filled.
  // Zero could not divide the value, and a negative resolution would turn the sign of the count.
  if (!parseRationalScalarChecked(resolutionText, attributeText(setting, "ResolutionUnit"), resolution) ||
      !resolution.isValid() || resolution.numerator() <= 0) {
    logUnusableResolution(setting.findAttribute("Resolution") == nullptr ? "no" : "unusable", resolutionText);
    ScalarSteps kept;
    kept.count = 1;
    kept.step = value;
    kept.sourceUnit = value.unit();
    // An invalid value stays marked invalid instead of passing as a good single step.
    kept.valid = value.isValid();
    return kept;
  }
  return Scalar::divide(value, resolution);
}

void formatSyncInNumber(std::string& out, float value, uint32_t kindCode) {
  out = formatFloat(value, kindCode, getSyncInValueNames());
}

std::string formatSyncOutNumber(float value, uint32_t kindCode) {
  return formatFloat(value, kindCode, getSyncOutValueNames());
}

// The index is checked before the board manager is asked. The result points into the board's
// property model and does not keep it alive, so it must not be held longer than the model itself.
const Prop::Property* findSyncInProperty(int board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!model) return nullptr;
  const Prop::Property* settings = model->findAcqProperty("SyncSettings");
  return settings != nullptr ? Prop::findOrNull(&settings->subProperties, "SyncIn") : nullptr;
}

const Prop::PropertyMap* getAcqPropertySubMap(int board, uint32_t syncInMode) {
  const Prop::Property* syncIn = findSyncInProperty(board);
  if (syncIn == nullptr) return nullptr;
  // The model keys modes by name, so the number is translated first with kind 1 of the value
  // table: mode 2 leads to the entry "PTP".
  const Prop::Property* mode = syncIn->subProperties.find(getSyncInValueName(syncInMode, 0x10000));
  return mode != nullptr ? &mode->subProperties : nullptr;
}

// The name is the full key as makeSettingKey builds it, for example "AnnounceInterval Type='gPTP'"
// for a typed variant.
const Prop::Property* findAcqPropertyMode(int board, uint32_t syncInMode, std::string_view name) {
  return Prop::findOrNull(getAcqPropertySubMap(board, syncInMode), name);
}

const Prop::Property* findSyncOutConnectorProperty(const Prop::PropertyMap& syncInModeMap,
                                                   const std::string& connector) {
  const Prop::Property* syncOut = syncInModeMap.find("SyncOut");
  return syncOut != nullptr ? syncOut->subProperties.find(connector) : nullptr;
}

// Walks connector, mode and setting one level at a time and gives null at the first missing one.
// The keys are compared exactly, so "rj45" does not find "RJ45".
const Prop::Property* findSyncOutSetting(const Prop::Property& syncOut, const std::string& connector,
                                         const std::string& mode, const std::string& setting) {
  const Prop::Property* level = &syncOut;
  for (const std::string* name : {&connector, &mode, &setting}) {
    level = level->subProperties.find(*name);
    if (level == nullptr) return nullptr;
  }
  return level;
}

// The name is matched without regard to case, unlike the model's keys. A name other than these
// three gives 0xFFFFFFFF.
uint32_t syncOutSettingCode(BOARD_ACQUISITION_SYNC_OUT_PROP& record, const std::string& name) {
  if (equalsIgnoreCase(name, "mode")) return record.Mode;
  if (equalsIgnoreCase(name, "Protocol")) return record.Protocol;
  if (equalsIgnoreCase(name, "Profile")) return record.Profile;
  return 0xFFFFFFFFu;
}
