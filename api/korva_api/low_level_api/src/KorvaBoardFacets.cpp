// The board object's getters that forward into its facets: the EEPROM
// documents and manager, the calibration nodes, the TEDS data, the test
// result stores and the background measurement. Setting an EEPROM document
// also drops the calibration nodes selected in the one it replaces.
#include <pugixml.hpp>

#include "BackgroundMeasurementState.h"
#include "CalFacet.h"
#include "E2PromFacet.h"
#include "HwTestFacet.h"
#include "KorvaBoard.h"
#include "TedsFacet.h"

std::shared_ptr<IfE2PromManager> KorvaBoard::getE2PromMgr() const { return facet<E2PromFacet>().manager(); }

void KorvaBoard::setE2PromMgr(std::shared_ptr<IfE2PromManager> manager) {
  facet<E2PromFacet>().setManager(std::move(manager));
}

std::shared_ptr<pugi::xml_document> KorvaBoard::getBaseE2PromXML() const {
  return facet<E2PromFacet>().base().getDocument();
}

std::shared_ptr<pugi::xml_document> KorvaBoard::getSelfCalE2PromXML() const {
  return facet<E2PromFacet>().selfCal().getDocument();
}

std::shared_ptr<pugi::xml_document> KorvaBoard::getConE2PromXML() const {
  return facet<E2PromFacet>().con().getDocument();
}

std::shared_ptr<pugi::xml_document> KorvaBoard::cloneBaseE2PromXML() const { return cloneDocument(getBaseE2PromXML()); }

std::shared_ptr<pugi::xml_document> KorvaBoard::cloneSelfCalE2PromXML() const {
  return cloneDocument(getSelfCalE2PromXML());
}

std::int32_t KorvaBoard::getBaseE2PromXMLSource() const { return facet<E2PromFacet>().base().getSourceKind(); }

std::int32_t KorvaBoard::getConE2PromXMLSource() const { return facet<E2PromFacet>().con().getSourceKind(); }

void KorvaBoard::setBaseE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source) {
  E2PromFacet::setDocument(facet<E2PromFacet>().base(), std::move(document), source);
  CalFacet& cal = facet<CalFacet>();
  cal.setBaseCalNode({});
  cal.setSelfCalNode({});
}

void KorvaBoard::setSelfCalE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source) {
  E2PromXML& holder = facet<E2PromFacet>().selfCal();
  E2PromFacet::setDocument(holder, std::move(document), source);
  facet<CalFacet>().setSelfCalNode({});
  if (holder.getDocument() && propertiesXML_) refreshCalNodes();
}

void KorvaBoard::setConE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source) {
  E2PromFacet::setDocument(facet<E2PromFacet>().con(), std::move(document), source);
}

pugi::xml_node KorvaBoard::getBaseCalNode() const { return facet<CalFacet>().baseCalNode(); }

pugi::xml_node KorvaBoard::getSelfCalNode() const { return facet<CalFacet>().selfCalNode(); }

pugi::xml_document* KorvaBoard::getAITEDSExXML() const { return facet<TedsFacet>().aiTedsExXML(); }

pugi::xml_node KorvaBoard::getAITEDSExNode(int channel) const { return facet<TedsFacet>().aiTedsExNode(channel); }

void KorvaBoard::setAITEDSExData(int channel, pugi::xml_node data) {
  facet<TedsFacet>().setAiTedsExData(channel, data);
}

std::string KorvaBoard::getTEDSChainSelector(int channel) const { return facet<TedsFacet>().chainSelector(channel); }

void KorvaBoard::setTEDSChainSelector(int channel, std::string text) {
  facet<TedsFacet>().setChainSelector(channel, std::move(text));
}

std::array<ChannelResultStore, 2>& KorvaBoard::getBalanceCheckResults() {
  return facet<HwTestFacet>().balanceCheckResults;
}
HWCheckResultSet& KorvaBoard::getHWCheckResults() { return facet<HwTestFacet>().hwCheckResults; }
HWCheckResultSet& KorvaBoard::getHWCheckAIResults() { return facet<HwTestFacet>().hwCheckAIResults; }
ChannelResultStore& KorvaBoard::getModeCheckResults() { return facet<HwTestFacet>().modeCheckResults; }
ChannelResultStore& KorvaBoard::getCompletionVoltageResults() { return facet<HwTestFacet>().completionVoltageResults; }
ChannelResultStore& KorvaBoard::getLineResistanceResults() { return facet<HwTestFacet>().lineResistanceResults; }
ChannelResultStore& KorvaBoard::getSelfJustageResults() { return facet<HwTestFacet>().selfJustageResults; }
ChannelResultStore& KorvaBoard::getThreeWireOffsetResults() { return facet<HwTestFacet>().threeWireOffsetResults; }
ChannelResultStore& KorvaBoard::getOffsetCompensationResults() {
  return facet<HwTestFacet>().offsetCompensationResults;
}

BackgroundMeasurementState& KorvaBoard::getBackgroundMeasurementState() { return facet<BackgroundMeasurementState>(); }
