// The synchronisation branch of a board's property model: the readers of
// the board property document's "SyncSettings" element, the lookups over
// the branch they build, and the step makers that round a value to a
// setting's "Resolution".
//
// Branch: section "AcqProp" -> "SyncSettings" -> "SyncIn" -> <sync-in mode>
// -> <setting key> | "SyncOut" -> <connector> -> <sync-out mode> ->
// <setting key>. Keys compare exactly.
#pragma once
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "BoardSyncRecords.h"
#include "ElementConverters.h"
#include "Property.h"
#include "Scalar.h"

namespace Prop {
class Board;
}

// A refused element (no model, a repeated element): what ProcessNode logs.
inline constexpr uint32_t kSyncReadNothing = 0xFFFFFFFFu;

// The element's name, or "<name> Type='<type>'" when the attribute is set.
std::string makeSettingKey(pugi::xml_node element, const std::string& attribute);

// How the allowed values of a setting element are read.
struct SyncSettingReader {
  enum Form { kCodes, kFloats, kRationals };
  Form form = kCodes;
  uint32_t kindCode = 0;  // the value kind of kCodes (kind << 16)
};
// Element names compare without regard to case; none for a name that is no
// setting of that side ("Mode" included).
std::optional<SyncSettingReader> syncInSettingReader(const std::string& element);
std::optional<SyncSettingReader> syncOutSettingReader(const std::string& setting);
// Runs the reader on the element's "ID<n>" children.
uint32_t readSyncSettingValues(const SyncSettingReader& reader, Prop::IDElementVec& values, pugi::xml_node element,
                               LookupFunction lookup);

// The readers of the document (0 read, kSyncReadNothing refused). The
// sync-out levels get the sync-in mode's name from the walk.
uint32_t ProcessAcqSyncSettingsSection(pugi::xml_node node, Prop::Board* board, uint32_t context);
uint32_t ProcessAcqSyncSettingsSyncIn(pugi::xml_node node, Prop::Board* board, uint32_t context);
uint32_t ProcessAcqSyncSettingsMode(pugi::xml_node node, Prop::Board* board);
uint32_t ProcessAcqSyncSettings_(pugi::xml_node node, Prop::Board* board);
uint32_t ProcessAcqSyncSettingsSyncOut(pugi::xml_node node, Prop::Board* board, const char* syncInMode);
uint32_t ProcessAcqSyncOutConnector(pugi::xml_node node, Prop::Board* board, const char* syncInMode);
uint32_t ProcessAcqSyncOutMode(pugi::xml_node node, Prop::Board* board, const char* syncInMode);
uint32_t ProcessAcqSyncOutSetting(pugi::xml_node node, Prop::Board* board, const char* syncInMode);

// The value in whole steps of the setting's "Resolution" (both printed
// with "%f", divided exactly, rounded to the nearest). A setting without a
// usable resolution (missing, not a number, not above 0, or below the
// 0.000001 that "%f" keeps) keeps the value as one step of itself; the
// document error is logged.
FloatSteps quantizeFloatByResolution(const Prop::Property& setting, float value);
// The same with "Resolution" and "ResolutionUnit" read as one rational
// scalar.
ScalarSteps quantizeScalarByResolution(const Prop::Property& setting, const Scalar& value);

// The not-used marker's name ("PARAM_NOT_USED") for 2147482624.0, else the
// number with "{:.7G}".
void formatSyncInNumber(std::string& out, float value, uint32_t kindCode);
std::string formatSyncOutNumber(float value, uint32_t kindCode);

// The sub-properties of the board's sync-in mode entry ("AcqProp" ->
// "SyncSettings" -> "SyncIn" -> mode name of the code); null when a level
// is missing or the board has no model.
const Prop::PropertyMap* getAcqPropertySubMap(int board, uint32_t syncInMode);
// The entry `name` in that map; null when missing.
const Prop::Property* findAcqPropertyMode(int board, uint32_t syncInMode, std::string_view name);
// The "SyncIn" property of the board; null when missing.
const Prop::Property* findSyncInProperty(int board);

// The connector below "SyncOut" of a sync-in mode's map; null when either
// is missing.
const Prop::Property* findSyncOutConnectorProperty(const Prop::PropertyMap& syncInModeMap,
                                                   const std::string& connector);
// SyncOut -> connector -> mode -> setting; null when a step is missing.
const Prop::Property* findSyncOutSetting(const Prop::Property& syncOut, const std::string& connector,
                                         const std::string& mode, const std::string& setting);
// The code of the master setting a variant depends on: `Mode` for "mode",
// `Protocol`, `Profile` (any case); 0xFFFFFFFF for another name.
uint32_t syncOutSettingCode(BOARD_ACQUISITION_SYNC_OUT_PROP& record, const std::string& name);
