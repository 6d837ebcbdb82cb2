// The default EEPROM documents of the board listing: the sections
// "BaseEEPromDefault" (elements "BaseEEPROM", keyed by
// BoardInfo/BaseModel and BoardInfo/BaseVersion) and "ConEEPromDefault"
// (elements "ConEEPROM", keyed by BoardInfo/ConModel and
// BoardInfo/ConVersion), with the all-safe feature set at
// "GlobalUsedListing/BoardFeatures/AllSafe".
//
// The loader finds the default of a board model and version, resolves the
// copy's imports, optionally points its features at the all-safe set,
// splits it into the base and self-calibration documents and stores both
// in the board object. The listing is only read; every result is a copy.
// The loader has no state of its own: callers make one on the stack and run
// under the API lock. The resolved default of each model is kept
// process-wide (under a lock of its own) until the driver stops, so the
// boards of one model find and resolve it once.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>

class KorvaBoard;

class DefaultE2PromLoader {
 public:
  virtual ~DefaultE2PromLoader() = default;

  // The default base document for the board's base model ("{:08X}") and
  // base version, appended to `out` (an empty document).
  bool FindDefaultBaseEEPromXML(const KorvaBoard& board, bool bMatchVersion, pugi::xml_document& out) const;

  // The lookups behind it. Versions are hexadecimal texts with or without
  // "0x"; an element whose version is no number is passed over. An
  // element of the wanted version wins at once; without bMatchVersion the
  // first element of the highest version above 0 is taken otherwise. A
  // deep copy of the chosen element is appended to `out`.
  bool findBaseEEPromDefault(const std::string& model, const std::string& version, bool bMatchVersion,
                             pugi::xml_node out) const;
  bool findConEEPromDefault(const std::string& model, const std::string& version, bool bMatchVersion,
                            pugi::xml_node out) const;

  // Resolves the imports below the document's root from its own
  // "Variable" element and the listing's "GlobalUsedListing" element.
  // False for a document without root or when the resolution fails.
  bool resolveImports(pugi::xml_document& document) const;
  // Moves the first ImportFrom of the root's BoardFeatures to the end of
  // BoardFeatures and points it at the all-safe feature set. True at once
  // when skip is set; false without BoardFeatures or ImportFrom.
  bool importAllSafeFeatures(pugi::xml_document& document, bool skip) const;

  // Stores the default into a board without base document: 0; 100010
  // when the board holds a base document; 220001 for every other failure.
  // Simulated: source kind "Simulation", and a feature-set word other than
  // 0xFFFFFFFF replaces the default's BoardInfo/SelfCal/FeatureSet;
  // otherwise source kind "Default". Nothing is stored unless every step
  // succeeded.
  int loadIntoBoard(KorvaBoard& board, bool simulated, bool bMatchVersion) const;
  // The same with the all-safe feature set, the exact version or else the
  // highest one, and source kind "SafeDefault".
  int loadSafeDefaultIntoBoard(KorvaBoard& board) const;
  // Both for the board object at index `board` (whatever the board count).
  int loadIntoBoard(int board, bool simulated, bool bMatchVersion) const;
  int loadSafeDefaultIntoBoard(int board) const;

 private:
  // The board's default with the feature set (0xFFFFFFFF: the default's
  // own) and, with allSafe, the all-safe features, its imports resolved,
  // split into its master and self-calibration parts (empty documents
  // before): copies of the parts kept for the same listing, model, version
  // and choices, else found, resolved, kept and split. False when there is
  // no default or it does not split.
  bool resolvedPartsOf(const KorvaBoard& board, bool bMatchVersion, std::uint32_t featureSet, bool allSafe,
                       pugi::xml_document& master, pugi::xml_document& selfCal) const;
};

// Drops the resolved defaults kept for the boards of a start; the driver's
// stop calls it, so nothing of a start outlives it.
void forgetResolvedDefaultEEProms();
