// Splitting, merging, parsing and serialising the EEPROM documents.
#include "E2PromXMLDataMgr.h"

#include <sstream>
#include <string>
#include <vector>

#include "BoardDocumentRoot.h"

namespace {

constexpr char kSelfCal[] = "SelfCal";
constexpr char kBoardInfo[] = "BoardInfo";

// Null when the text does not parse. A text without any element counts as such, so the empty
// string that a missing stream gives ends here as well.
std::shared_ptr<pugi::xml_document> parse(const std::string& text) {
  auto document = std::make_shared<pugi::xml_document>();
  if (!document->load_string(text.c_str())) return nullptr;
  return document;
}

// The library's raw text: no indentation, no line breaks, a declaration
// first unless the document holds one.
std::string serialise(const pugi::xml_document& document) {
  std::ostringstream out;
  document.save(out, "", pugi::format_raw);
  return out.str();
}

// pugi documents cannot be copied by assignment; reset() with a source document clones the whole
// tree, which lets merge() edit the result without touching the original.
std::shared_ptr<pugi::xml_document> deepCopy(const pugi::xml_document& document) {
  auto copy = std::make_shared<pugi::xml_document>();
  copy->reset(document);
  return copy;
}

void appendChildrenCopies(pugi::xml_node to, pugi::xml_node from) {
  for (pugi::xml_node child : from.children()) to.append_copy(child);
}

// Takes just the "SelfCal" nodes directly below the given node; the one inside "BoardInfo" is
// handled separately by the callers.
void appendSelfCalCopies(pugi::xml_node to, pugi::xml_node from) {
  for (pugi::xml_node child : from.children(kSelfCal)) to.append_copy(child);
}

}  // namespace

bool E2PromXMLDataProcCommon::setE2PromMgr(std::shared_ptr<IfE2PromMgr> manager) {
  // A manager that is set cannot be exchanged, so loaded documents stay tied to the streams they
  // came from.
  if (manager_) return false;
  manager_ = std::move(manager);
  return true;
}

bool E2PromXMLDataProcCommon::setBaseXML(std::shared_ptr<pugi::xml_document> document) {
  base_ = std::move(document);
  return true;
}

bool E2PromXMLDataProcCommon::setSelfCalXML(std::shared_ptr<pugi::xml_document> document) {
  selfCal_ = std::move(document);
  return true;
}

// ---- version 1 ------------------------------------------------------------

bool E2PromXMLDataProcBase_V1::split(pugi::xml_document& document) {
  pugi::xml_node root = document.document_element();
  // Splitting works only while no self-calibration document is held; a second load on the same
  // object therefore fails.
  if (selfCal_ || !root) return false;
  // A document without "SelfCal" below its root stays whole and selfCal_ stays null. store() then
  // refuses until setSelfCalXML has supplied a document.
  if (!root.child(kSelfCal)) return true;
  auto selfCal = std::make_shared<pugi::xml_document>();
  pugi::xml_node newRoot = selfCal->append_child(root.name());
  for (pugi::xml_attribute attribute : root.attributes()) newRoot.append_copy(attribute);
  // The nodes are collected before any is moved, because removing a node while iterating over its
  // siblings would invalidate the iterator.
  std::vector<pugi::xml_node> moved;
  for (pugi::xml_node child : root.children(kSelfCal)) moved.push_back(child);
  for (pugi::xml_node child : moved) {
    if (!newRoot.append_copy(child)) return true;
    root.remove_child(child);
  }
  pugi::xml_node info = root.child(kBoardInfo);
  // A missing "BoardInfo" gives a null node, whose child() is null again, so this needs no check
  // of its own.
  if (pugi::xml_node infoSelfCal = info.child(kSelfCal)) {
    pugi::xml_node newInfo = newRoot.append_child(kBoardInfo);
    if (!newInfo || !newInfo.append_copy(infoSelfCal)) return false;
    info.remove_child(infoSelfCal);
  }
  // Handed over last, so that a split which fails on the way leaves selfCal_ null.
  selfCal_ = std::move(selfCal);
  return true;
}

bool E2PromXMLDataProcBase_V1::load() {
  if (!manager_ || manager_->getXmlStreamCount() != 1) return false;
  auto document = parse(manager_->getXmlStream(0));
  if (!document || !split(*document)) return false;
  base_ = std::move(document);
  return true;
}

// Works on a copy and adds self-calibration parts only where the base document has none. A base
// that still holds its own "SelfCal" keeps it and gets no second one.
std::shared_ptr<pugi::xml_document> E2PromXMLDataProcBase_V1::merge() const {
  if (!rootOf(base_)) return nullptr;
  auto copy = deepCopy(*base_);
  pugi::xml_node root = copy->document_element();
  const pugi::xml_node selfCalRoot = rootOf(selfCal_);
  pugi::xml_node info = root.child(kBoardInfo);
  if (!info.child(kSelfCal) && info && selfCalRoot.child(kBoardInfo))
    appendChildrenCopies(info, selfCalRoot.child(kBoardInfo));
  if (!root.child(kSelfCal)) appendSelfCalCopies(root, selfCalRoot);
  return copy;
}

bool E2PromXMLDataProcBase_V1::store(std::size_t index) {
  if (index != 0 || !base_ || !selfCal_ || !manager_) return false;
  auto merged = merge();
  if (!merged) return false;
  // The merge comes first, so its failure leaves the manager's streams in place. The archive is
  // erased along with the text because it holds the old document; zipToRawStreams has to run
  // before the image can be written.
  manager_->eraseXmlStream(0);
  manager_->eraseRawStream(0);
  return manager_->setXmlStream(0, serialise(*merged));
}

// ---- version 2 ------------------------------------------------------------

bool E2PromXMLDataProcBase_V2::load() {
  if (!manager_ || manager_->getXmlStreamCount() != 2) return false;
  // Stream 0 keeps its self-calibration parts until the merge: those that
  // stream 1 does not hold (the feature set of "BoardInfo/SelfCal" in
  // every default document) stay.
  auto document = parse(manager_->getXmlStream(0));
  if (!document || !document->document_element()) return false;
  base_ = std::move(document);
  auto selfCal = parse(manager_->getXmlStream(1));
  if (!selfCal) return false;
  selfCal_ = std::move(selfCal);
  // base_ becomes the complete document while selfCal_ remains the separate one. A later store(0)
  // merges again, which replaces the "SelfCal" parts instead of doubling them.
  auto merged = merge();
  if (!merged) return false;
  base_ = std::move(merged);
  return true;
}

std::shared_ptr<pugi::xml_document> E2PromXMLDataProcBase_V2::merge() const {
  if (!rootOf(base_)) return nullptr;
  auto copy = deepCopy(*base_);
  pugi::xml_node root = copy->document_element();
  const pugi::xml_node selfCalRoot = rootOf(selfCal_);
  // Only the parts the self-calibration document holds are replaced: a
  // document without them keeps the base document's own.
  pugi::xml_node info = root.child(kBoardInfo);
  const pugi::xml_node newInfo = selfCalRoot.child(kBoardInfo);
  if (newInfo.child(kSelfCal)) {
    if (pugi::xml_node old = info.child(kSelfCal)) info.remove_child(old);
  }
  // The nodes below the root are replaced as a group: with 2 in the base and 3 in the
  // self-calibration document, the result has 3.
  if (selfCalRoot.child(kSelfCal)) {
    while (pugi::xml_node old = root.child(kSelfCal)) root.remove_child(old);
  }
  // All children of the new "BoardInfo" are added, not just "SelfCal". If the base has no
  // "BoardInfo", none is created for them.
  if (info && newInfo) appendChildrenCopies(info, newInfo);
  appendSelfCalCopies(root, selfCalRoot);
  return copy;
}

bool E2PromXMLDataProcBase_V2::store(std::size_t index) {
  if (index > 1 || !base_ || !selfCal_ || !manager_) return false;
  // Here the slot is emptied before the merge, so after a failed merge it holds neither text nor
  // archive.
  manager_->eraseXmlStream(index);
  manager_->eraseRawStream(index);
  if (index == 0) {
    auto merged = merge();
    if (!merged) return false;
    return manager_->setXmlStream(0, serialise(*merged));
  }
  // Stream 1 carries the self-calibration document alone, even though stream 0 contains the same
  // parts after its merge.
  return manager_->setXmlStream(1, serialise(*selfCal_));
}

// ---- the data manager -----------------------------------------------------

bool E2PromXMLDataMgrBaseE2Prom::setE2PromMgr(std::shared_ptr<IfE2PromMgr> manager) {
  if (manager_) return false;
  manager_ = std::move(manager);
  return true;
}

// Creating a processor discards the previous one with its documents, and tells the manager the
// version so that both agree. An unsupported version leaves the previous processor and the
// manager's version untouched.
bool E2PromXMLDataMgrBaseE2Prom::createDataProc(std::uint32_t version) {
  if (!manager_) return false;
  std::shared_ptr<IfE2PromXMLDataProc_Base> processor;
  if (version == 1)
    processor = std::make_shared<E2PromXMLDataProcBase_V1>();
  else if (version == 2)
    processor = std::make_shared<E2PromXMLDataProcBase_V2>();
  else
    return false;
  processor->setE2PromMgr(manager_);
  processor_ = std::move(processor);
  manager_->setVersion(static_cast<std::uint8_t>(version));
  return true;
}

bool E2PromXMLDataMgrBaseE2Prom::loadFromE2PromMgr() {
  // Loads only into a manager without processor. A processor whose load() failed stays set, so
  // another call returns false at this point.
  if (!manager_ || processor_) return false;
  return createDataProc(manager_->getVersion()) && processor_->load();
}

bool E2PromXMLDataMgrBaseE2Prom::storeXmlStream(std::size_t index) { return processor_ && processor_->store(index); }

std::shared_ptr<pugi::xml_document> E2PromXMLDataMgrBaseE2Prom::getBaseXML() {
  return processor_ ? processor_->getBaseXML() : nullptr;
}

std::shared_ptr<pugi::xml_document> E2PromXMLDataMgrBaseE2Prom::getSelfCalXML() {
  return processor_ ? processor_->getSelfCalXML() : nullptr;
}

bool E2PromXMLDataMgrBaseE2Prom::setBaseXML(std::shared_ptr<pugi::xml_document> document) {
  // Without a processor, one is made for the version the manager reports. A caller that wants a
  // different version has to call createDataProc before it sets a document.
  if (!processor_ && (!manager_ || !createDataProc(manager_->getVersion()))) return false;
  return processor_->setBaseXML(std::move(document));
}

bool E2PromXMLDataMgrBaseE2Prom::setSelfCalXML(std::shared_ptr<pugi::xml_document> document) {
  if (!processor_ && (!manager_ || !createDataProc(manager_->getVersion()))) return false;
  return processor_->setSelfCalXML(std::move(document));
}

// Stops at the first stream that fails; those before it stay stored. This only fills the manager's
// text slots, so zipping and writing are still to follow.
bool E2PromXMLDataMgrBaseE2Prom::storeAllXmlStreams() {
  if (!processor_) return false;
  for (std::size_t i = 0; i < processor_->getStreamCount(); ++i)
    if (!storeXmlStream(i)) return false;
  return true;
}
