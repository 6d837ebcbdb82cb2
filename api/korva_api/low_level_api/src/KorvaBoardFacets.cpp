// The board object's getters that forward into its facets: the EEPROM
// documents and manager, the calibration nodes, the TEDS data, the test
// result stores and the background measurement. Setting an EEPROM document
// also drops the calibration nodes selected in the one it replaces.
#include <pugixml.hpp>

#include "BackgroundMeasurementState.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "CalFacet.h"
#include "E2PromFacet.h"
#include "HwTestFacet.h"
#include "TedsFacet.h"

namespace {

// The copy is deep: reset(proto) copies the whole tree into a new document, so edits to the copy
// do not reach the source. A null pointer gives null, not an empty document.
std::shared_ptr<pugi::xml_document> cloneDocument(const std::shared_ptr<pugi::xml_document>& document) {
  if (!document) return nullptr;
  auto copy = std::make_shared<pugi::xml_document>();
  copy->reset(*document);
  return copy;
}

}  // namespace

// In KorvaBoard's list of bases BoardDocuments comes before this part, so the documents are
// already constructed when they are handed in.
BoardFacetAccess::BoardFacetAccess(const BoardDocuments& documents) : documents_(documents) {}

BoardFacetAccess::~BoardFacetAccess() = default;

std::shared_ptr<IfE2PromMgr> BoardFacetAccess::getE2PromMgr() const { return facet<E2PromFacet>().manager(); }

void BoardFacetAccess::setE2PromMgr(std::shared_ptr<IfE2PromMgr> manager) {
  facet<E2PromFacet>().setManager(std::move(manager));
}

std::shared_ptr<pugi::xml_document> BoardFacetAccess::getBaseE2PromXML() const {
  return facet<E2PromFacet>().base().getDocument();
}

std::shared_ptr<pugi::xml_document> BoardFacetAccess::getSelfCalE2PromXML() const {
  return facet<E2PromFacet>().selfCal().getDocument();
}

std::shared_ptr<pugi::xml_document> BoardFacetAccess::getConE2PromXML() const {
  return facet<E2PromFacet>().con().getDocument();
}

// For callers that change the document or keep it apart from the board's. Without a base document
// the result is null, so it has to be tested before use.
std::shared_ptr<pugi::xml_document> BoardFacetAccess::cloneBaseE2PromXML() const {
  return cloneDocument(getBaseE2PromXML());
}

std::shared_ptr<pugi::xml_document> BoardFacetAccess::cloneSelfCalE2PromXML() const {
  return cloneDocument(getSelfCalE2PromXML());
}

std::int32_t BoardFacetAccess::getBaseE2PromXMLSource() const { return facet<E2PromFacet>().base().getSourceKind(); }

std::int32_t BoardFacetAccess::getConE2PromXMLSource() const { return facet<E2PromFacet>().con().getSourceKind(); }

// A pugi::xml_node is only a handle into its document's tree, so a node selected in the old
// document must not outlive it. Both nodes are dropped, the self calibration one too, and they
// stay empty until refreshCalNodes selects them again.
void BoardFacetAccess::setBaseE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source) {
  E2PromFacet::setDocument(facet<E2PromFacet>().base(), std::move(document), source);
  CalFacet& cal = facet<CalFacet>();
  cal.setBaseCalNode({});
  cal.setSelfCalNode({});
}

// Unlike the base setter, this one selects the nodes again at once. refreshCalNodes handles both
// sections, so a base document set earlier gets its node back here as well.
void BoardFacetAccess::setSelfCalE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source) {
  E2PromXML& holder = facet<E2PromFacet>().selfCal();
  E2PromFacet::setDocument(holder, std::move(document), source);
  facet<CalFacet>().setSelfCalNode({});
  // The property document is required because selectCalNode needs its feature set to choose
  // between several sections. If either document is absent, the self calibration node stays empty
  // and the base node is left as it was.
  if (holder.getDocument() && documents_.getPropertiesXML()) refreshCalNodes();
}

// No calibration node is dropped here: refreshCalNodes selects nodes in the base and self
// calibration documents only.
void BoardFacetAccess::setConE2PromXML(std::shared_ptr<pugi::xml_document> document, std::int32_t source) {
  E2PromFacet::setDocument(facet<E2PromFacet>().con(), std::move(document), source);
}

pugi::xml_node BoardFacetAccess::getBaseCalNode() const { return facet<CalFacet>().baseCalNode(); }

pugi::xml_node BoardFacetAccess::getSelfCalNode() const { return facet<CalFacet>().selfCalNode(); }

pugi::xml_document* BoardFacetAccess::getAITEDSExXML() const { return facet<TedsFacet>().aiTedsExXML(); }

pugi::xml_node BoardFacetAccess::getAITEDSExNode(int channel) const { return facet<TedsFacet>().aiTedsExNode(channel); }

void BoardFacetAccess::setAITEDSExData(int channel, pugi::xml_node data) {
  facet<TedsFacet>().setAiTedsExData(channel, data);
}

std::string BoardFacetAccess::getTEDSChainSelector(int channel) const {
  return facet<TedsFacet>().chainSelector(channel);
}

// The text is taken by value and moved on, so a caller that no longer needs its string can move it
// in without a copy.
void BoardFacetAccess::setTEDSChainSelector(int channel, std::string text) {
  facet<TedsFacet>().setChainSelector(channel, std::move(text));
}

std::shared_ptr<const IfKADData> BoardFacetAccess::getChannelAdapterData(int channel) const {
  return facet<TedsFacet>().adapterData(channel);
}

// The data is shared and const: through this pointer the board and its readers can look at the
// same object but not change it.
void BoardFacetAccess::setChannelAdapterData(int channel, std::shared_ptr<const IfKADData> data) {
  facet<TedsFacet>().setAdapterData(channel, std::move(data));
}

// Like the result getters below, this returns a reference into the facet, so what a caller writes
// changes the board's own results. There are two stores here, and valid indexes are 0 and 1.
std::array<ChannelResultStore, 2>& BoardFacetAccess::getBalanceCheckResults() {
  return facet<HwTestFacet>().balanceCheckResults;
}
HWCheckResultSet& BoardFacetAccess::getHWCheckResults() { return facet<HwTestFacet>().hwCheckResults; }
HWCheckResultSet& BoardFacetAccess::getHWCheckAIResults() { return facet<HwTestFacet>().hwCheckAIResults; }
ChannelResultStore& BoardFacetAccess::getModeCheckResults() { return facet<HwTestFacet>().modeCheckResults; }
ChannelResultStore& BoardFacetAccess::getCompletionVoltageResults() {
  return facet<HwTestFacet>().completionVoltageResults;
}
ChannelResultStore& BoardFacetAccess::getLineResistanceResults() { return facet<HwTestFacet>().lineResistanceResults; }
ChannelResultStore& BoardFacetAccess::getSelfJustageResults() { return facet<HwTestFacet>().selfJustageResults; }
ChannelResultStore& BoardFacetAccess::getThreeWireOffsetResults() {
  return facet<HwTestFacet>().threeWireOffsetResults;
}
ChannelResultStore& BoardFacetAccess::getOffsetCompensationResults() {
  return facet<HwTestFacet>().offsetCompensationResults;
}

// The state is itself the facet, so it is returned whole and not as a member of one.
BackgroundMeasurementState& BoardFacetAccess::getBackgroundMeasurementState() {
  return facet<BackgroundMeasurementState>();
}
