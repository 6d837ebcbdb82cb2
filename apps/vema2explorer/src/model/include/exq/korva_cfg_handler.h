// The explorer's editor of the API configuration document the device library
// starts from: load (with the built-in template in place of a file it cannot
// accept), the logger settings, the simulated system section, demo files,
// save.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "exq/korva_cfg_check.h"
#include "exq/system_tree_item.h"

namespace exq {

class VxEnclosureOptionMgr;

// The rotation size a missing or unreadable size value stands for: 100 MiB.
inline constexpr std::uint64_t kDefaultLogRotationSize = 104857600;

struct LoggerSettings {
  std::string cmdLogFile;
  std::string logLevel;
  std::string logType;
  std::string logAppend;
  std::uint64_t logFileRotationSize = kDefaultLogRotationSize;
  std::uint64_t cmdLogFileRotationSize = kDefaultLogRotationSize;
  std::vector<std::string> logLevelChoices;
  std::vector<std::string> logTypeChoices;
  std::vector<std::string> logAppendChoices;
};

// The document the explorer starts from when it has none it can accept.
extern const char* const kKorvaCfgTemplate;

class KorvaCfgHandler {
 public:
  KorvaCfgHandler() = default;
  KorvaCfgHandler(const KorvaCfgHandler&) = delete;
  KorvaCfgHandler& operator=(const KorvaCfgHandler&) = delete;

  // The file, or the template when the file is missing, not well-formed or
  // fails the check (a warning names the path and the reason). A file that
  // fails only for the sections it lacks is completed from the template,
  // every value it holds kept. The path is kept either way; false only when
  // the template itself does not load.
  bool loadConfiguration(const std::string& path);
  // Writes the document, tab-indented, through a temporary beside the file
  // renamed over it (a failed save leaves the file as it was). The first
  // save over a file that was there but not accepted copies it to
  // "<name>.bak" beside it first, the same way; when that copy fails
  // nothing is written. A failure is told by problem().
  bool saveConfiguration(const std::string& path);

  bool getLoggerConfig(LoggerSettings* settings) const;
  bool setLoggerConfig(const LoggerSettings* settings);

  // A demo file (root Simulation) in place of the document's simulated
  // system; the simulation mode, the old switch and the signal scale of the
  // document stay unless the file brings its own. A file whose content the
  // check refuses is not taken (the caller restores the section) and
  // problem() names the refusal.
  bool loadSimulationConfig(const std::string& path);
  // The simulated system as a demo document: into `text` when given, into
  // the file unless the path is empty (as saveConfiguration writes it).
  bool saveSimulationConfig(const std::string& path, std::string* text);
  // The simulated system section as it is now, and put back as it was: a
  // change that is given up (a demo file that cannot be used) leaves the
  // document, and every later save, as before it.
  std::unique_ptr<pugi::xml_document> keepSimulationSection() const;
  void restoreSimulationSection(const pugi::xml_document& kept);

  // The enclosures and boards below the branch root as the entries of the
  // simulated system section, the orphans below the root among them (in
  // the enclosure and slot they name). False when a board names no
  // enclosure and so got no entry: problem() names those boards, and a save
  // must not go on.
  bool storeSimulatedSystem(const SystemTreeItemPtr& root);
  // What the last store kept as given because the installed listing does
  // not know it ("enclosure 0 (0ABCDEF0)", "<board> in slot 2 of enclosure
  // 0"), for the user to be told.
  const std::vector<std::string>& keptUnlisted() const { return keptUnlisted_; }
  // Gives each enclosure of the branch that the library shows as the
  // listing's default while the configuration's entry at its position names
  // another the configuration's entry to keep (EnclosureItem::setUnlistedEntry).
  void noteUnlistedEnclosures(const SystemTreeItemPtr& root);
  // One enclosure item per enclosure entry, appended to the root; each entry
  // takes the next enclosure id, with or without KEY. Always true.
  bool buildSimulatedEnclosures(const SystemTreeItemPtr& root, const std::shared_ptr<VxEnclosureOptionMgr>& options);
  // The whole KEY of a board entry's KEY given in the short form (its
  // attributes only), or null when none is known.
  using ShortKeyResolver = std::function<XmlDocumentPtr(const pugi::xml_node& key)>;
  // One board item per board entry, in the slot it names of the enclosure
  // at its position, or an orphan below the root when that enclosure has no
  // user slots (one the listing does not know); a KEY of the short form is
  // made whole by `resolve` when one is given. False for an entry whose
  // EncNumber or SlotNumber is no integer or names no slot of an existing
  // enclosure that has slots (the rest is built).
  bool buildSimulatedBoards(const SystemTreeItemPtr& root, const ShortKeyResolver& resolve = {});

  const std::string& path() const { return path_; }
  pugi::xml_document& document() { return document_; }
  // Why the last load took the template; empty when it took the file.
  const std::string& fallbackReason() const { return fallbackReason_; }
  // Why the last save, or the last demo file's load, failed, naming the
  // file ("'<path>' could not be written: no space left on the device");
  // empty after one that succeeded.
  const std::string& problem() const { return problem_; }
  // A save refused for a reason of the caller's, which problem() names.
  void refuse(const std::string& why) { problem_ = why; }
  // The next save writes the template over a file that was there and could
  // not be used (keeping it as "<name>.bak").
  bool savingReplacesAFile() const { return !fallbackReason_.empty() && !unacceptedFile_.empty(); }

 private:
  void writeEnclosureEntry(pugi::xml_node entry, EnclosureItem& enclosure);
  void writeBoardEntry(pugi::xml_node entry, DeviceItem& device, std::int32_t enclosure, std::int32_t slot,
                       std::int32_t board);
  bool matchesBoardEntry(const pugi::xml_node& entry, DeviceItem& device, std::int32_t slot) const;
  bool writeChannelModules(pugi::xml_node entry, const DeviceItem& device);
  void writeSimulationValue(pugi::xml_node entry, const DeviceItem& device, const std::string& name);
  static void removeStaleEntries(pugi::xml_node section, const std::set<std::string>& keep);
  // Check after a change to the simulated system, with a warning when the
  // document would not be accepted on the next load.
  void checkAfterChange(const char* operation);

  std::string path_;
  pugi::xml_document document_;
  KorvaCfgCheck checker_;
  std::string fallbackReason_;
  std::string problem_;
  // The file that was there at the path but not accepted, until a save has
  // backed it up.
  std::string unacceptedFile_;
  std::vector<std::string> keptUnlisted_;
  std::vector<std::string> unwritten_;
};

// The simulation values `held` holds (below its "SimulationInfo" child, as
// buildSimulatedBoards left them) replace those of `described`, the same
// board as the library described it: a value a file gave a board is the
// value the board keeps, also one the description has no item for. The
// values `held` has none of stay as described.
void keepSimulationValues(const SystemTreeItem& held, const SystemTreeItemPtr& described);

}  // namespace exq
