// The validators of the synchronisation settings: a requested value is
// checked against the property that governs the setting in the board's
// current mode (its allowed values, their aliases, ProgMin/ProgMax, unit
// and resolution) and stored only when accepted. A coded setting that
// others depend on writes their defaults as well.
//
// The rules are the board property document's, so the same templates serve
// both directions: the record, the reader of a master setting's current
// code and the assigner of dependent defaults are template parameters.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "ApiErrorCodes.h"
#include "ChannelPropSupport.h"
#include "Property.h"
#include "PropertyValue.h"
#include "ReferenceNodes.h"
#include "Scalar.h"
#include "SyncOutDefaults.h"
#include "SyncSettingsModel.h"
#include "ValueText.h"

// The answers a setter wants for each outcome; an outcome whose code the
// setter left absent answers ERR_INTERNAL_ERROR.
struct SettingErrorCodes {
  std::optional<int32_t> notUsed;
  std::optional<int32_t> adjusted;
  std::optional<int32_t> notValid;
  std::optional<int32_t> tooHigh;
  std::optional<int32_t> tooLow;

  // The codes of a coded setter with the error base B: −(B + 10), B + 12.
  static SettingErrorCodes coded(int32_t base) {
    return {-(base + 10), std::nullopt, base + 12, std::nullopt, std::nullopt};
  }
  // All five: −(B + 10), −(B + 11), B + 12, B + 10, B + 11.
  static SettingErrorCodes numeric(int32_t base) {
    return {-(base + 10), -(base + 11), base + 12, base + 10, base + 11};
  }
};

inline int settingAnswer(const std::optional<int32_t>& code) { return code ? *code : ERR_INTERNAL_ERROR; }

// The index of the request among the allowed values, else -1. When an
// allowed value's "Alias" names the request (a name of the kind in the
// value table), that value is written to aliasOf.
int indexOfOrAlias(const Prop::IDElementVec& allowed, const Prop::ValueVariant& request, Prop::ValueVariant& aliasOf,
                   uint32_t kindCode, const CodeNameRow* valueNames);

// 0 accepted, 10 above "ProgMax", 11 below "ProgMin", 12 no unit or a unit
// of another kind than the setting's "Unit", -99 a range attribute missing.
int checkScalarSetting(const ScalarSteps& request, const Prop::Property& setting);

// The whole text as one float (Boost.LexicalCast, the C locale): "1e3" and
// "nan" are numbers, " 1", "1a" and "" are not (out = fallback, false).
bool parseFloatText(const std::string& text, float& out, float fallback);

// The request of a whole-number quantised setting: the number cut toward
// zero, in steps of 1.0; `cut` tells that it had a fraction. A text that is
// no number gives a NaN step, which no check admits.
FloatSteps wholeStepsRequest(const std::string& text, bool& cut);
// The request of an exact quantised setting: the text's value as steps of
// one over its denominator, in its unit. A text that is no value (or a
// fraction over 0) gives a request without unit, which is not valid.
ScalarSteps exactStepsRequest(const std::string& text);

// A request beyond every exact value: an infinity, or a number too large
// for a fraction of 64-bit integers, written with a unit ("inf sec",
// "-1e30 ns"); its sign and its unit. None for any other text.
struct BeyondExactRequest {
  int sign;
  uint32_t unit;
};
std::optional<BeyondExactRequest> beyondExactRequest(const std::string& text);

// What such a request answers against a setting with a "Unit": as the
// largest exact number of its sign would, so too high or too low, never
// accepted; a unit of another kind, or a setting without "Unit", is not
// valid. `missingLimits` is the answer of a setting without ProgMin/ProgMax
// (notValid when absent).
int beyondExactAnswer(const BeyondExactRequest& request, const Prop::Property& setting, const SettingErrorCodes& codes,
                      std::optional<int32_t> missingLimits = std::nullopt);

// The settings of one mode of one board, as the validators see them.
template <class Record, class DependencyReader, class Assigner>
struct SyncSettingScope {
  const Prop::PropertyMap& modeSettings;
  Record& record;
  DependencyReader readDependency;  // unsigned(Record&, const std::string&)
  Assigner assignDependent;         // void(const Property&, Record&, const std::string&)
  const CodeNameRow* valueNames;
};

// The property that governs the setting: the variant its master selects
// with its current code (an empty property when none fits), else the entry
// of that name; none when the mode does not define it.
template <class Scope>
std::optional<Prop::Property> lookupSyncSetting(const Scope& scope, const std::string& setting) {
  const Prop::PropertyMap::value_type* master = findReferencingEntry(scope.modeSettings, setting);
  if (master == nullptr) {
    const Prop::Property* found = scope.modeSettings.find(setting);
    if (found == nullptr) return std::nullopt;
    return *found;
  }
  const uint32_t code = scope.readDependency(scope.record, std::string(master->first.view()));
  return resolveReferenceNode(master->second, code, scope.modeSettings, setting);
}

template <class Scope>
int validateCodeSetting(const Scope& scope, const std::string& name, uint32_t request, uint32_t& field,
                        uint32_t kindCode, const SettingErrorCodes& codes) {
  const std::optional<Prop::Property> setting = lookupSyncSetting(scope, name);
  if (!setting) return settingAnswer(codes.notUsed);
  Prop::ValueVariant aliasOf;
  uint32_t value = request;
  if (indexOfOrAlias(setting->values, Prop::ValueVariant(request), aliasOf, kindCode, scope.valueNames) == -1) {
    if (aliasOf.tag() == Prop::ValueVariant::None) return settingAnswer(codes.notValid);
    value = aliasOf.asUInt();
  }
  field = value;
  // The dependents follow what is stored: an alias stands for the value it
  // names, so its variants are that value's.
  if (const Prop::ValueVariant* references = setting->findAttribute("ReferenceNode"))
    applyReferencedDefaults(scope.record, references->toString(), *setting, value, scope.modeSettings,
                            scope.assignDependent);
  return ERR_NONE;
}

// The answer of a range check (0 within, 10 above "ProgMax", 11 below
// "ProgMin", 12 or -99 not checkable): 0 or the outcome's code. A setter
// that wants another answer for missing limits passes it.
inline int rangeAnswer(int check, const SettingErrorCodes& codes, std::optional<int32_t> missingLimits = std::nullopt) {
  switch (check) {
    case 0:
      return ERR_NONE;
    case 10:
      return settingAnswer(codes.tooHigh);
    case 11:
      return settingAnswer(codes.tooLow);
    case -99:
      return settingAnswer(missingLimits ? missingLimits : codes.notValid);
    default:
      return settingAnswer(codes.notValid);
  }
}

// A float outside the allowed list checked against ProgMin/ProgMax. An
// infinity lies beyond either limit: it answers as the largest number of
// its sign would, and is never accepted.
inline int checkFloatRange(float value, const Prop::Property& setting, const SettingErrorCodes& codes,
                           std::optional<int32_t> missingLimits = std::nullopt) {
  if (std::isnan(value)) return settingAnswer(codes.notValid);
  float unused = 0.0f;
  if (std::isinf(value)) {
    const float largest = std::copysign(std::numeric_limits<float>::max(), value);
    const int check = CheckProgMinMax(nullptr, &unused, largest, setting);
    if (check != kAdjustedTooHigh && check != kAdjustedTooLow && check != ERR_NONE)
      return rangeAnswer(check, codes, missingLimits);
    return settingAnswer(value > 0.0f ? codes.tooHigh : codes.tooLow);
  }
  return rangeAnswer(CheckProgMinMax(nullptr, &unused, value, setting), codes, missingLimits);
}

template <class Scope>
int validateFloatSetting(const Scope& scope, const std::string& name, float request, float& field,
                         const SettingErrorCodes& codes) {
  const std::optional<Prop::Property> setting = lookupSyncSetting(scope, name);
  if (!setting) return settingAnswer(codes.notUsed);
  if (Prop::indexOf(setting->values, Prop::ValueVariant(request)) == -1) {
    if (const int refused = checkFloatRange(request, *setting, codes)) return refused;
  }
  field = request;
  return ERR_NONE;
}

template <class Scope>
int validateQuantizedFloatSetting(const Scope& scope, const std::string& name, const FloatSteps& request,
                                  std::optional<FloatSteps>& field, const SettingErrorCodes& codes) {
  const std::optional<Prop::Property> setting = lookupSyncSetting(scope, name);
  if (!setting) return settingAnswer(codes.notUsed);
  const float value = scaledCount(request);
  if (Prop::indexOf(setting->values, Prop::ValueVariant(value)) != -1) {
    field = request;
    return ERR_NONE;
  }
  if (const int refused = checkFloatRange(value, *setting, codes)) return refused;
  const FloatSteps rounded = quantizeFloatByResolution(*setting, value);
  field = rounded;
  return scaledCount(rounded) != value ? settingAnswer(codes.adjusted) : ERR_NONE;
}

template <class Scope>
int validateQuantizedScalarSetting(const Scope& scope, const std::string& name, const ScalarSteps& request,
                                   std::optional<ScalarSteps>& field, const SettingErrorCodes& codes) {
  const std::optional<Prop::Property> setting = lookupSyncSetting(scope, name);
  if (!setting) return settingAnswer(codes.notUsed);
  if (!request.step.hasUnit()) return settingAnswer(codes.notValid);
  const Scalar value = request.toScalar();
  if (Prop::indexOf(setting->values, Prop::ValueVariant(RationalScalar(value))) != -1) {
    field = request;
    return ERR_NONE;
  }
  if (const int refused = rangeAnswer(checkScalarSetting(request, *setting), codes)) return refused;
  const ScalarSteps rounded = quantizeScalarByResolution(*setting, value);
  field = rounded;
  return rounded.toScalar() == value ? ERR_NONE : settingAnswer(codes.adjusted);
}

// The quantised settings go on only while their field is engaged, that is
// while the current mode's defaults gave the record the setting: otherwise
// −(B + 10). A whole-number setting whose number was cut answers −(B + 11)
// once stored.
template <class Scope>
int setWholeStepsSetting(const Scope& scope, const std::string& name, const std::string& text,
                         std::optional<FloatSteps>& field, int32_t base) {
  bool cut = false;
  const FloatSteps request = wholeStepsRequest(text, cut);
  if (!field) return -(base + 10);
  const int result = validateQuantizedFloatSetting(scope, name, request, field, SettingErrorCodes::numeric(base));
  return result == 0 && cut ? -(base + 11) : result;
}

template <class Scope>
int setExactStepsSetting(const Scope& scope, const std::string& name, const std::string& text,
                         std::optional<ScalarSteps>& field, int32_t base) {
  if (!field) return -(base + 10);
  const SettingErrorCodes codes = SettingErrorCodes::numeric(base);
  if (const std::optional<BeyondExactRequest> beyond = beyondExactRequest(text)) {
    const std::optional<Prop::Property> setting = lookupSyncSetting(scope, name);
    return setting ? beyondExactAnswer(*beyond, *setting, codes) : settingAnswer(codes.notUsed);
  }
  return validateQuantizedScalarSetting(scope, name, exactStepsRequest(text), field, codes);
}
