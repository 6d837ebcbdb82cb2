// The XML documents and board description: the document cache's listings
// with their paths for the parts below it, the enclosure property documents and the board
// and enclosure listings' share of the start.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "ApiErrorCodes.h"
#include "BoardPropertyXML.h"
#include "DocumentCache.h"
#include "EnclosurePropertyXML.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"
#include "korva_main/KorvaMain.h"

namespace korva_driver::wiring {
namespace {

// A document the driver keeps from its start, handed to the parts below it.
template <std::shared_ptr<pugi::xml_document> (KorvaMain::*Kept)() const>
int keptDocument(std::shared_ptr<const pugi::xml_document>& document) {
  if (!KorvaMain::exists()) throw std::runtime_error("Singleton not instantiated");
  document = (KorvaMain::getInstance().*Kept)();
  return ERR_NONE;
}

// The same for the listing items, which answer their own code for a
// driver that is not running: null then.
template <std::shared_ptr<pugi::xml_document> (KorvaMain::*Kept)() const>
int keptDigest(std::shared_ptr<const pugi::xml_document>& document) {
  document = KorvaMain::exists() ? (KorvaMain::getInstance().*Kept)() : nullptr;
  return ERR_NONE;
}

}  // namespace

void wireDocumentCache() {
  namespace s = korva_seams;
  s::boardListingAndPath.fill([](std::shared_ptr<const pugi::xml_document>& document, std::string& path) {
    return cachedListingDocument(&DocumentCache::sharedBoardListing, document, &path);
  });
  s::enclosureListingAndPath.fill([](std::shared_ptr<const pugi::xml_document>& document, std::string& path) {
    return cachedListingDocument(&DocumentCache::sharedEnclosureListing, document, &path);
  });
  s::firmwareListingAndPath.fill([](std::shared_ptr<const pugi::xml_document>& document, std::string& path) {
    return cachedListingDocument(&DocumentCache::sharedFirmwareListing, document, &path);
  });
  s::tedsListingAndPath.fill([](std::shared_ptr<const pugi::xml_document>& document, std::string& path) {
    return cachedListingDocument(&DocumentCache::sharedTedsListing, document, &path);
  });
}

// The enclosure property documents and the enclosure listing's share of
// the start: its digests, kept by the driver, and the option tables.
void wireEnclosureDocuments() {
  namespace s = korva_seams;
  s::loadEnclosureListings.fill([] {
    KorvaMain::getInstance().setEnclosureListingDigests(ProcessEnclosureListing_Key2Name(),
                                                        ProcessEnclosureListing_Key2NameRaw());
    loadEnclosureOptionsTable();
    return ERR_NONE;
  });
  s::enclosureKey2NameEntries.fill(&keptDigest<&KorvaMain::getEnclosureListingKey2Name>);
  s::enclosureKey2NameRaw.fill(&keptDigest<&KorvaMain::getEnclosureListingKey2NameRaw>);
}

// The board listing's share of the start: its digests, kept by the driver,
// whose peripheral listing the listing merge reads and whose cross-board
// sampling rates the board information items answer.
void wireBoardDescription() {
  namespace s = korva_seams;
  s::loadBoardListings.fill([] {
    KorvaMain::BoardListingDigests digests;
    digests.base = ProcessBoardListing_Base();
    digests.con = ProcessBoardListing_Con();
    digests.key2Name = ProcessBoardListing_Key2Name();
    digests.samplingRateWhiteList = ProcessSamplingRateWhiteList();
    digests.peripheralDevices = ProcessPeripheralDevices();
    KorvaMain::getInstance().setBoardListingDigests(std::move(digests));
    return ERR_NONE;
  });
  s::peripheralListing.fill(&keptDocument<&KorvaMain::getPeripheralDevicesListing>);
  s::crossBoardSamplingRates.fill(&keptDocument<&KorvaMain::getSamplingRateWhiteList>);
  s::baseEEPromEntries.fill(&keptDigest<&KorvaMain::getBaseEEPromListing>);
  s::conEEPromEntries.fill(&keptDigest<&KorvaMain::getConEEPromListing>);
  s::boardKey2NameEntries.fill(&keptDigest<&KorvaMain::getBoardKey2NameListing>);
}

}  // namespace korva_driver::wiring
