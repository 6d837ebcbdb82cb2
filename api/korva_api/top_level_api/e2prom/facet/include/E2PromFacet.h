// A board's EEPROM state: the base, self-calibration and connector EEPROM
// documents with their sources, the EEPROM manager that reads and writes
// the board's image, the access error counts and the data processors of the
// peripheral-device EEPROMs. The board's EEPROM access and its document
// getters work on it; the EEPROM maintenance code reaches it through
// `board.facet<E2PromFacet>()`.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BoardFacetSlots.h"
#include "E2PromManager.h"
#include "E2PromXML.h"

struct E2PromDataProcessorEntry {
  std::uint32_t id = 0;
  std::string name;
  std::shared_ptr<pugi::xml_document> document;
};

class E2PromFacet : public BoardFacet {
 public:
  static constexpr BoardFacetSlot kFacetSlot = BoardFacetSlot::E2Prom;

  E2PromXML& base() { return base_; }
  const E2PromXML& base() const { return base_; }
  E2PromXML& selfCal() { return selfCal_; }
  const E2PromXML& selfCal() const { return selfCal_; }
  E2PromXML& con() { return con_; }
  const E2PromXML& con() const { return con_; }
  // Holds a document with its source; an empty document (null or without
  // nodes) resets the holder to no document and source 0.
  static void setDocument(E2PromXML& holder, std::shared_ptr<pugi::xml_document> document, std::int32_t source);

  // The EEPROM manager, which the EEPROM code hands over the first time it
  // works on the board (none before, and none without that code).
  std::shared_ptr<IfE2PromMgr> manager() const { return manager_; }
  void setManager(std::shared_ptr<IfE2PromMgr> manager) { manager_ = std::move(manager); }
  // The storage back end the manager was last bound to, or one injected
  // before the board's EEPROM is set up (none before).
  std::shared_ptr<IfE2PromAccess> access() const { return access_; }
  void setAccess(std::shared_ptr<IfE2PromAccess> access) { access_ = std::move(access); }
  E2PromAccessErrorStat& accessErrors() { return accessErrors_; }
  std::vector<E2PromDataProcessorEntry>& dataProcessors() { return dataProcessors_; }
  const std::vector<E2PromDataProcessorEntry>& dataProcessors() const { return dataProcessors_; }

  // The three documents go back to none and the data processors are
  // dropped; the manager, its back end and the error counts stay.
  void onBoardClear() override;

 private:
  E2PromXML base_;
  E2PromXML selfCal_;
  E2PromXML con_;
  std::shared_ptr<IfE2PromMgr> manager_;
  std::shared_ptr<IfE2PromAccess> access_;
  E2PromAccessErrorStat accessErrors_;
  std::vector<E2PromDataProcessorEntry> dataProcessors_;
};
