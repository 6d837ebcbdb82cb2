// The facet part of a board object: the per-subsystem state kept in facets
// (BoardFacets.h) and the getters that forward into them — the EEPROM
// documents and manager, the calibration nodes selected in them, the TEDS
// data, the test result stores and the background measurement. The board
// object (KorvaBoard.h) is made of this part and its siblings; a caller
// that needs only facets reaches them through the board manager's
// `part<BoardFacetAccess>(board)` and includes this header and the
// facet's own.
//
// No XML library here: documents and nodes are declared, and the users of
// a node include <pugixml.hpp> themselves.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "BoardFacets.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

class BoardDocuments;
class IfE2PromMgr;
class BackgroundMeasurementState;
class IfKADData;
struct ChannelResultStore;
struct HWCheckResultSet;

class BoardFacetAccess {
 public:
  BoardFacetAccess(const BoardFacetAccess&) = delete;
  BoardFacetAccess& operator=(const BoardFacetAccess&) = delete;

  // The board's facet of type T, made on first use; the same object until
  // the board is destroyed.
  template <class T>
  T& facet() {
    return facets_.get<T>();
  }
  template <class T>
  const T& facet() const {
    return facets_.get<T>();
  }

  // EEPROM manager and documents (EEPROM facet).
  std::shared_ptr<IfE2PromMgr> getE2PromMgr() const;
  void setE2PromMgr(std::shared_ptr<IfE2PromMgr> manager);
  std::shared_ptr<pugi::xml_document> getBaseE2PromXML() const;
  std::shared_ptr<pugi::xml_document> getSelfCalE2PromXML() const;
  std::shared_ptr<pugi::xml_document> getConE2PromXML() const;
  // Deep copies, null when the board holds no such document.
  std::shared_ptr<pugi::xml_document> cloneBaseE2PromXML() const;
  std::shared_ptr<pugi::xml_document> cloneSelfCalE2PromXML() const;
  std::int32_t getBaseE2PromXMLSource() const;
  std::int32_t getConE2PromXMLSource() const;
  // Setting a document drops the calibration nodes selected in the one it
  // replaces; a self-calibration document is searched again at once when
  // the board has a property document.
  void setBaseE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source);
  void setSelfCalE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source);
  void setConE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source);
  // "BoardInfo/SerialNumber" of the base or connector EEPROM document.
  std::string getSerialNumberFromE2Prom() const;
  std::string getConSerialNumberFromE2Prom() const;

  // Calibration nodes (calibration facet): selects the base and
  // self-calibration nodes that fit the feature set.
  void refreshCalNodes();
  pugi::xml_node selectCalNode(const std::string& section, const std::shared_ptr<pugi::xml_document>& document) const;
  pugi::xml_node getBaseCalNode() const;
  pugi::xml_node getSelfCalNode() const;

  // The TEDS extension document of the AI channels and the chain selectors
  // (TEDS facet).
  pugi::xml_document* getAITEDSExXML() const;
  pugi::xml_node getAITEDSExNode(int channel) const;
  void setAITEDSExData(int channel, pugi::xml_node data);
  std::string getTEDSChainSelector(int channel) const;
  void setTEDSChainSelector(int channel, std::string text);
  // The sensor adapter of an AI channel from its last TEDS read (TEDS
  // facet); empty when none.
  std::shared_ptr<const IfKADData> getChannelAdapterData(int channel) const;
  void setChannelAdapterData(int channel, std::shared_ptr<const IfKADData> data);

  // Result stores (hardware-test facet).
  std::array<ChannelResultStore, 2>& getBalanceCheckResults();
  HWCheckResultSet& getHWCheckResults();
  HWCheckResultSet& getHWCheckAIResults();
  ChannelResultStore& getModeCheckResults();
  ChannelResultStore& getCompletionVoltageResults();
  ChannelResultStore& getLineResistanceResults();
  ChannelResultStore& getSelfJustageResults();
  ChannelResultStore& getThreeWireOffsetResults();
  ChannelResultStore& getOffsetCompensationResults();

  // The background measurement registered on the board (its facet, made
  // with the board); a clear leaves it alone, the registrations end through
  // the measurement itself.
  BackgroundMeasurementState& getBackgroundMeasurementState();

 protected:
  // The calibration node selection reads the property document through
  // `documents`, a part of the same board object.
  explicit BoardFacetAccess(const BoardDocuments& documents);
  ~BoardFacetAccess();

  BoardFacetHolder facets_;

 private:
  const BoardDocuments& documents_;
};
