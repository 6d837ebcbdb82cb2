// The defaults of the sync-output connectors: the "Default" attributes of a
// mode's settings, the defaults of the dependent settings a coded setting
// names in its "ReferenceNode", the DefaultSettings string commands of the
// board property document, and the default mode of each connector at board
// reset.
//
// Every step runs even after a failed one: a failed step is logged with
// its setting's name and its code merged into the result (mergeErrorCode).
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "BoardSyncRecords.h"
#include "Property.h"
#include "ReferenceNodes.h"

namespace sync_out {
class IfSyncOutBackend;
}

// The element name of the setting a record field holds ("Protocol",
// "DomainNumber", "FixedOffset", ...); "" for a field of no such setting.
const char* syncOutSettingName(std::uint32_t BOARD_ACQUISITION_SYNC_OUT_PROP::*field);
const char* syncOutSettingName(float BOARD_ACQUISITION_SYNC_OUT_PROP::*field);
const char* syncOutSettingName(std::optional<ScalarSteps> BOARD_ACQUISITION_SYNC_OUT_PROP::*field);

// The record reset (mode kept), then the defaults of the mode's settings.
// Without a back end a "Frequency" default is left out (the back end says
// what the output can make of it).
int applySyncOutModeDefaults(const std::shared_ptr<sync_out::IfSyncOutBackend>& backend,
                             const Prop::PropertyMap& modeSettings, BOARD_ACQUISITION_SYNC_OUT_PROP& record);
// One step of the above (the name in any case); may throw on document
// content it cannot read.
int applySyncOutSettingDefault(const std::shared_ptr<sync_out::IfSyncOutBackend>& backend,
                               const Prop::PropertyMap& modeSettings, BOARD_ACQUISITION_SYNC_OUT_PROP& record,
                               const std::string& setting);

// A "Default" of a rational setting, given as a rational or as its text
// ("1 kHz"); none when missing or empty. Throws std::runtime_error for a
// text that is no value.
std::optional<RationalScalar> rationalDefaultOf(const Prop::Property& property);

// For each name of the ';'-separated list (empty pieces dropped): the
// property of that dependent setting for the master's value, handed to the
// assigner with the record and the name.
template <class Record, class Assign>
int applyReferencedDefaults(Record& record, const std::string& referenceList, const Prop::Property& setting,
                            uint32_t value, const Prop::PropertyMap& modeSettings, Assign&& assign) {
  std::size_t begin = 0;
  while (begin <= referenceList.size()) {
    std::size_t end = referenceList.find(';', begin);
    if (end == std::string::npos) end = referenceList.size();
    if (end > begin) {
      const std::string name = referenceList.substr(begin, end - begin);
      assign(resolveReferenceNode(setting, value, modeSettings, name), record, name);
    }
    begin = end + 1;
  }
  return 0;
}

// The sync-output assigner: the referenced property's "Default" into the
// field of that setting name (any case); other names change nothing.
void assignReferencedSyncOutSetting(const Prop::Property& referenced, BOARD_ACQUISITION_SYNC_OUT_PROP& record,
                                    const std::string& setting);

// The DefaultSettings of the connector's sync-out mode below the sync-in
// mode, run as string commands; 0 when there are none.
int applySyncOutModeDefaultSettings(int board, uint32_t syncInMode, uint32_t syncOutMode, const std::string& connector);
// One string command per "Setting" node: target "BoardID<board>/<Path>",
// item "Item", value the text. Only targets below "AcqProp/SyncSettings/"
// are run (others answer 100008). A run that starts while another runs for
// the same board (a command that sets a mode) is skipped with 100010.
int applyDefaultSettingNodes(int board, const pugi::xpath_node_set& nodes);

// Every connector to its default mode, or, with usePersistedModes 1, the
// mode the board's timing updater keeps for it, if any, through the mode
// setter; the merged answers. A connector the board's "SyncOut" lacks gets
// the not-used mode and a reset record.
int applySyncOutDefaults(int board, int usePersistedModes);

// While one lives, DefaultSettings runs of the board are skipped.
class DefaultSettingsRun {
 public:
  explicit DefaultSettingsRun(int board);
  ~DefaultSettingsRun();
  DefaultSettingsRun(const DefaultSettingsRun&) = delete;
  DefaultSettingsRun& operator=(const DefaultSettingsRun&) = delete;
  // False when a run of the board was already going on.
  bool entered() const { return entered_; }
  // Whether a run of the board is going on.
  static bool active(int board);

 private:
  int board_;
  bool entered_ = false;
};
