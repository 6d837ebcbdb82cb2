// The extended TEDS interface of the AI channels.
#include "TedsExCommands.h"

#include <fmt/core.h>
#include <xpugi/serialize.h>

#include <stdexcept>

#include "AiValueNames.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "DocumentCache.h"
#include "KADData.h"
#include "KorvaBoardMgr.h"
#include "KorvaTEDSParserMgr.h"
#include "PropBoard.h"
#include "TEDSBitStream.h"
#include "TEDSHWAccess.h"
#include "TEDSImageCodec.h"
#include "TEDSPublisher.h"
#include "TEDSTemplate.h"
#include "TedsMemCommands.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace teds {

namespace {

using Trace = korva_trace::NoArgumentsTrace;

constexpr char kChainRoot[] = "TEDSChain";
constexpr char kRecordName[] = "TEDSData";
constexpr char kEEPROM[] = "EEPROM";
// Checksum verification and removal of the page checksum bytes.
constexpr std::int32_t kReadFlags = 1 | 2;
// The "EEPROM" data are user bytes; every page gets its checksum byte.
constexpr std::int32_t kWriteFlags = 2;

// The board object's TEDS state.
std::shared_ptr<BoardFacetAccess> boardOf(int board) { return getBoardMgr().part<BoardFacetAccess>(board); }

const TEDSParser& templateParser() { return KorvaTEDSParserMgr::getInstance().parser(); }

TEDSDescription freshDescription() { return TEDSDescription{}; }

std::shared_ptr<pugi::xml_document> newChain() {
  auto chain = std::make_shared<pugi::xml_document>();
  chain->append_child(kChainRoot);
  return chain;
}

// Whether the board's property model offers the mode on the channel.
bool modeSupported(int board, int channel, std::int32_t mode) {
  if (mode < 0) return false;
  const std::shared_ptr<Prop::Board> model = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  if (!model) return false;
  const char* name = getAIPropertyCodeName(static_cast<std::uint32_t>(mode), kAiInputModeGroup);
  return model->findModePropertyMap(channel, 0, name) != nullptr;
}

// The index of the region named "EEPROM", or the region count.
unsigned eepromIndex(const IfTEDSData& record) {
  unsigned i = 0;
  while (record.hasMemRegionData(i) && record.getMemRegionName(i) != kEEPROM) ++i;
  return i;
}

// Evaluates the selector in the context; one of 0, 200001, 200014, 200010
// (no valid XPath expression) and the selected "TEDSData" element.
int selectRecord(const pugi::xml_node& context, const std::string& selector, pugi::xml_node& selected) {
  if (selector.size() > kMaxChainSelectorLength) return ERROR_TEDS_DATA_INVALID;
  pugi::xpath_node_set nodes;
  try {
    const pugi::xpath_query query(selector.c_str());
    if (!query) return ERROR_TEDS_DATA_INVALID;
    nodes = query.evaluate_node_set(context);
  } catch (const pugi::xpath_exception&) {
    return ERROR_TEDS_DATA_INVALID;
  }
  if (nodes.size() > 1) return ERROR_TEDS_MORE_THAN_ONE;
  if (nodes.empty()) return ERROR_TEDS_NOT_FOUND;
  selected = nodes.first().node();
  if (!selected || std::string(selected.name()) != kRecordName) return ERROR_TEDS_NOT_FOUND;
  return 0;
}

// An instance of the template with every property in place, as the
// template reads from zero bits (each select on its first case).
TEDSTemplateInstance blankInstance(const TEDSTemplate& templ) {
  static const std::vector<std::uint8_t> zeros(4096);
  TEDSBitStream reader(zeros.data(), zeros.size());
  TEDSTemplateInstance instance;
  instance.resetFromTemplate(templ);
  templ.decode(reader, instance);
  return instance;
}

int copyValuesFrom(TEDSDescription& target, const TEDSDescription& source) {
  target.manufacturerId = source.manufacturerId;
  target.modelNumber = source.modelNumber;
  target.versionLetter = source.versionLetter;
  target.versionNumber = source.versionNumber;
  target.serialNumber = source.serialNumber;
  if (target.instances.size() != source.instances.size()) return ERROR_TEDS_DATA_INVALID;
  for (std::size_t i = 0; i < target.instances.size(); ++i) {
    TEDSTemplateInstance& into = target.instances[i];
    const TEDSTemplateInstance& from = source.instances[i];
    if (into.manufacturerId != from.manufacturerId || into.templateId != from.templateId)
      return ERROR_TEDS_DATA_INVALID;
    const std::uint32_t count = into.countProperties();
    for (std::uint32_t k = 0; k < count; ++k) {
      TEDSTemplateInstance::Property property;
      if (!from.getProperty(k, property)) return ERROR_TEDS_DATA_INVALID;
      // A field the document gives without a value kind keeps or loses its
      // value by its text: the kind is the template's.
      bool taken = false;
      if (property.type == TEDSTemplateInstance::Property::ValueType::None) {
        const auto* text = std::get_if<std::string>(&property.value);
        taken = into.setValueText(property.name, text == nullptr ? std::string() : *text);
      } else {
        taken = into.setValue(property.name, property.value);
      }
      if (!taken) return ERROR_TEDS_DATA_INVALID;
    }
  }
  return 0;
}

// Keeps the records the selector picks among the chips of the list.
int applyChainSelector(std::vector<std::shared_ptr<TEDSData>>& records, const std::string& selector) {
  auto chain = newChain();
  pugi::xml_node root = chain->document_element();
  for (const auto& record : records) root.append_copy(TEDSPublisher(record).toXML()->document_element());
  pugi::xml_node selected;
  if (const int rc = selectRecord(root, selector, selected)) return rc;
  const std::uint64_t serial = hexToUInt64(selected.child_value("SerialNumber"));
  const rompagedata_t rom = fromHex(selected.child_value("ROMCodeRaw"));
  std::erase_if(records, [&](const std::shared_ptr<TEDSData>& record) {
    return record->getSerialNumber() != serial || record->getROMCodeRaw() != rom;
  });
  return 0;
}

// The host's text or a stored element that cannot be taken, and a chain
// selector that is no XPath expression, answer 200010 with nothing written.
template <class Body>
int guarded(Trace& trace, Body&& body) {
  try {
    return body();
  } catch (const TEDSDataFormatError& error) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", error.what());
  } catch (const std::invalid_argument& error) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", error.what());
  } catch (const pugi::xpath_exception& error) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", error.what());
  }
  return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
}

std::uint32_t u32(int value) { return static_cast<std::uint32_t>(value); }

// A read of an AI channel's TEDS as the text of the document it delivers:
// empty, with the read's answer, when it delivers none; only AI channels
// carry TEDS.
int readAsText(int (*read)(int, int, std::shared_ptr<pugi::xml_document>&), const TargetInfo& tgt,
               const TargetInfo& subtgt, std::string& sval) {
  sval.clear();
  if (subtgt.kind != TargetKind::AI) return ERROR_TEDS_NOT_SUPPORTED;
  std::shared_ptr<pugi::xml_document> document;
  const int rc = read(tgt.nNo, subtgt.nNo, document);
  if (rc <= 0 && document) sval = xpugi::documentToString(*document, false);
  return rc;
}

}  // namespace

void markModuleTeds(const pugi::xml_node& chain) {
  for (int number : {55, 56, 57}) {
    const std::string path = fmt::format("TEDSData/TEDSInfo/Template[@Number='{}' and @Manufacturer='83']", number);
    const pugi::xpath_node found = chain.select_node(path.c_str());
    if (!found) continue;
    found.node().parent().parent().append_attribute("IsModuleTeds").set_value("true");
    if (found.node().attribute("Number").as_int() == 57) {
      const pugi::xpath_node_set switches = chain.select_nodes("TEDSData[TEDSType='DS2406']");
      if (switches.size() == 1) {
        pugi::xml_node chip = switches.first().node();
        if (!chip.attribute("IsModuleTeds")) chip.append_attribute("IsModuleTeds").set_value("true");
      }
    }
    return;
  }
}

rompagedata_t getEEPROMImage(const IfTEDSData& record) { return record.getMemRegionData(eepromIndex(record)); }

bool setEEPROMImage(IfTEDSData& record, const rompagedata_t& image) {
  const unsigned i = eepromIndex(record);
  if (!record.hasMemRegionData(i)) return false;
  record.setMemRegionData(i, image);
  return true;
}

std::shared_ptr<const IfKADData> channelAdapterData(int board, int channel) {
  return boardOf(board)->getChannelAdapterData(channel);
}

int publishTEDS(int board, int channel, const std::shared_ptr<IfTEDSData>& record,
                std::shared_ptr<pugi::xml_document>& document, std::shared_ptr<KADData>& adapter) {
  TEDSPublisher publisher(record);
  adapter.reset();
  const rompagedata_t image = getEEPROMImage(*record);
  if (!image.empty()) {
    auto data = std::make_shared<KADData>();
    if (KADDecoder().decode(data, image)) {
      publisher.setKADData(data, modeSupported(board, channel, data->getPreferredMode()));
      adapter = std::move(data);
    }
    auto description = std::make_shared<TEDSDescription>(freshDescription());
    decodeTEDS(templateParser(), image, nullptr, *description);
    publisher.setTEDSDescription(std::move(description));
  }
  document = publisher.toXML();
  return 0;
}

int GetTEDSReadEx_Xml(int board, int channel, std::shared_ptr<pugi::xml_document>& document) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetTEDSReadEx_Xml");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  const auto access = tedsAccessOf(board);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  auto record = std::make_shared<TEDSData>();
  const int rc = korva_trace::logResult(
      trace, access->readTEDS(record, u32(board), u32(channel), access->getReadFlags() | kReadFlags));
  if (rc > 0) return rc;
  std::shared_ptr<KADData> adapter;
  publishTEDS(board, channel, record, document, adapter);
  const auto object = boardOf(board);
  // A plain sensor where an adapter was is no longer scaled through it.
  object->setChannelAdapterData(channel, adapter);
  auto chain = newChain();
  chain->document_element().append_copy(document->document_element());
  object->setAITEDSExData(channel, chain->document_element());
  return 0;
}

int GetTEDSReadExChain_Xml(int board, int channel, std::shared_ptr<pugi::xml_document>& document) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetTEDSReadExChain_Xml");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  const auto access = tedsAccessOf(board);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  std::vector<std::shared_ptr<TEDSData>> records;
  int rc = korva_trace::logResult(
      trace, access->readTEDSChain(records, u32(board), u32(channel), access->getReadFlags() | kReadFlags));
  if (rc > 0) return rc;
  document = newChain();
  pugi::xml_node root = document->document_element();
  std::shared_ptr<KADData> lastAdapter;
  for (const auto& record : records) {
    std::shared_ptr<pugi::xml_document> published;
    std::shared_ptr<KADData> adapter;
    publishTEDS(board, channel, record, published, adapter);
    rc = 0;
    root.append_copy(published->document_element());
    if (adapter) lastAdapter = std::move(adapter);
  }
  markModuleTeds(root);
  const auto object = boardOf(board);
  object->setChannelAdapterData(channel, lastAdapter);
  object->setAITEDSExData(channel, root);
  return rc;
}

int CmdBoardAiTEDSExRead(int nBoardNo, int nChannelNo) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdBoardAiTEDSExRead");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  std::shared_ptr<pugi::xml_document> document;
  return GetTEDSReadEx_Xml(nBoardNo, nChannelNo, document);
}

int CmdBoardAiTEDSExReadChain(int nBoardNo, int nChannelNo) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdBoardAiTEDSExReadChain");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  std::shared_ptr<pugi::xml_document> document;
  return GetTEDSReadExChain_Xml(nBoardNo, nChannelNo, document);
}

int GetTEDSReadEx_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char*, std::string& sval) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetTEDSReadEx_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  return readAsText(GetTEDSReadEx_Xml, tgt, subtgt, sval);
}

int GetTEDSReadExChain_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char*, std::string& sval) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetTEDSReadExChain_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  return readAsText(GetTEDSReadExChain_Xml, tgt, subtgt, sval);
}

int GetTEDSChainSelector_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char*, std::string& sval) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetTEDSChainSelector_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  if (subtgt.kind != TargetKind::AI) return ERROR_TEDS_NOT_SUPPORTED;
  sval = boardOf(tgt.nNo)->getTEDSChainSelector(subtgt.nNo);
  return 0;
}

int SetTEDSChainSelector_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char*, const char* String) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetTEDSChainSelector_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  if (subtgt.kind != TargetKind::AI) return ERROR_TEDS_NOT_SUPPORTED;
  const std::string text = String == nullptr ? std::string() : String;
  if (text.size() > kMaxChainSelectorLength) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
  boardOf(tgt.nNo)->setTEDSChainSelector(subtgt.nNo, text);
  return 0;
}

int CmdBoardAiTEDSExWrite(int nBoardNo, int nChannelNo) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdBoardAiTEDSExWrite");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  const auto access = tedsAccessOf(nBoardNo);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  return guarded(trace, [&]() -> int {
    const auto object = boardOf(nBoardNo);
    const pugi::xml_node element = object->getAITEDSExNode(nChannelNo);
    if (!element) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
    pugi::xml_node source = element;
    const std::string selector = object->getTEDSChainSelector(nChannelNo);
    if (!selector.empty()) {
      if (const int rc = selectRecord(element, selector, source))
        return rc == ERROR_TEDS_DATA_INVALID ? korva_trace::logResult(trace, rc) : rc;
    }
    auto record = std::make_shared<TEDSData>();
    if (!TEDSPublisher(record).fromXML(source)) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
    return korva_trace::logResult(trace, access->writeTEDS(record, u32(nBoardNo), u32(nChannelNo), kWriteFlags));
  });
}

int CmdBoardAiTEDSExSynchronize(int nBoardNo, int nChannelNo) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdBoardAiTEDSExSynchronize");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  const auto access = tedsAccessOf(nBoardNo);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  return guarded(trace, [&]() -> int {
    const auto object = boardOf(nBoardNo);
    const pugi::xml_node element = object->getAITEDSExNode(nChannelNo);
    if (!element) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
    auto chain = newChain();
    pugi::xml_node root = chain->document_element();
    for (pugi::xml_node stored : element.children(kRecordName)) {
      auto record = std::make_shared<TEDSData>();
      auto edited = std::make_shared<TEDSDescription>(freshDescription());
      TEDSPublisher publisher(record);
      publisher.setTEDSDescription(edited);
      if (!publisher.fromXML(stored)) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
      const rompagedata_t image = getEEPROMImage(*record);
      if (!record->hasMemRegionData(eepromIndex(*record)))
        return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
      TEDSDescription decoded = freshDescription();
      decodeTEDS(templateParser(), image, nullptr, decoded);
      if (const int rc = copyValuesFrom(decoded, *edited)) return korva_trace::logResult(trace, rc);
      setEEPROMImage(*record, encodeBasicTEDS(templateParser(), decoded, image.size()));
      std::shared_ptr<pugi::xml_document> published;
      std::shared_ptr<KADData> adapter;
      publishTEDS(nBoardNo, nChannelNo, record, published, adapter);
      root.append_copy(published->document_element());
    }
    object->setAITEDSExData(nChannelNo, root);
    return 0;
  });
}

int SetTEDSWriteEx_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char*, const char* String) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetTEDSWriteEx_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  if (subtgt.kind != TargetKind::AI) return ERROR_TEDS_NOT_SUPPORTED;
  const auto access = tedsAccessOf(tgt.nNo);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  return guarded(trace, [&]() -> int {
    auto record = std::make_shared<TEDSData>();
    if (String == nullptr || !TEDSPublisher(record).fromXML(std::string(String)))
      return korva_trace::logResult(trace, ERR_PARAM_INVALID);
    return korva_trace::logResult(trace, access->writeTEDS(record, u32(tgt.nNo), u32(subtgt.nNo), kWriteFlags));
  });
}

int TEDSExInitialize(int nBoardNo, int nChannelNo, const std::shared_ptr<TEDSData>& record,
                     const pugi::xml_node& entry) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "TEDSExInitialize");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  const auto access = tedsAccessOf(nBoardNo);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  return guarded(trace, [&]() -> int {
    auto description = std::make_shared<TEDSDescription>(freshDescription());
    TEDSPublisher publisher(record);
    publisher.setTEDSDescription(description);
    if (!publisher.fromXML(entry)) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
    const unsigned region = eepromIndex(*record);
    if (!record->hasMemRegionData(region)) return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);
    // The entry's values go into instances made from their templates, as
    // the synchronisation puts edited values into the decoded ones: the
    // published form leaves out the select values the encoder needs.
    TEDSDescription encodable = *description;
    for (TEDSTemplateInstance& instance : encodable.instances) {
      if (const TEDSTemplate* templ = findTemplateEntry(templateParser(), instance.manufacturerId, instance.templateId))
        instance = blankInstance(*templ);
    }
    if (const int rc = copyValuesFrom(encodable, *description)) return korva_trace::logResult(trace, rc);
    const std::uint32_t size = record->getMemRegionSize(region);
    setEEPROMImage(*record, encodeBasicTEDS(templateParser(), encodable, size - size / 32));
    std::shared_ptr<pugi::xml_document> published;
    std::shared_ptr<KADData> adapter;
    publishTEDS(nBoardNo, nChannelNo, record, published, adapter);
    const int rc =
        korva_trace::logResult(trace, access->writeTEDS(record, u32(nBoardNo), u32(nChannelNo), kWriteFlags));
    // Stored once the sensor holds it: the document shows no content the
    // sensor refused.
    if (rc <= 0) {
      auto chain = newChain();
      chain->document_element().append_copy(published->document_element());
      boardOf(nBoardNo)->setAITEDSExData(nChannelNo, chain->document_element());
    }
    return rc;
  });
}

int SetTEDSInitEx_Str(const TargetInfo& tgt, const TargetInfo& subtgt, const char*, const char* String) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetTEDSInitEx_Str");
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  if (subtgt.kind != TargetKind::AI) return ERROR_TEDS_NOT_SUPPORTED;
  const auto access = tedsAccessOf(tgt.nNo);
  if (!access) return korva_trace::logResult(trace, ERROR_TEDS_NOT_SUPPORTED);
  const int board = tgt.nNo;
  const int channel = subtgt.nNo;
  const std::string value = String == nullptr ? std::string() : String;
  return guarded(trace, [&]() -> int {
    std::vector<std::shared_ptr<TEDSData>> records;
    if (const int rc = access->identifyTEDSChain(records, u32(board), u32(channel)))
      return korva_trace::logResult(trace, rc);
    const std::string selector = boardOf(board)->getTEDSChainSelector(channel);
    if (!selector.empty()) {
      if (const int rc = applyChainSelector(records, selector))
        return rc == ERROR_TEDS_DATA_INVALID ? korva_trace::logResult(trace, rc) : rc;
    }
    if (records.empty()) return ERROR_TEDS_NOT_FOUND;
    if (records.size() > 1) return ERROR_TEDS_MORE_THAN_ONE;
    const std::shared_ptr<TEDSData>& record = records.front();
    if (const pugi::xml_document* listing = getTedsListingDocument()) {
      for (pugi::xml_node key : listing->document_element().children("KEY")) {
        if (value == key.attribute("Name").value())
          return korva_trace::logResult(trace, TEDSExInitialize(board, channel, record, key));
      }
    }
    rompagedata_t image;
    try {
      image = fromHex(value);
    } catch (const TEDSDataFormatError&) {
      image.clear();
    }
    if (image.empty()) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
    setEEPROMImage(*record, image);
    return korva_trace::logResult(trace, access->writeTEDS(record, u32(board), u32(channel), kWriteFlags));
  });
}

void registerTedsExProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kChannel{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};
  static constexpr PropertyTableEntry kRows[] = {
      {kNoCall, callSpec(&GetTEDSReadEx_Str, kChannel), "tedsreadex"},
      {callSpec(&SetTEDSWriteEx_Str, kChannel), kNoCall, "tedswriteex"},
      {callSpec(&SetTEDSInitEx_Str, kChannel), kNoCall, "tedsinitex"},
      {kNoCall, callSpec(&GetTEDSReadExChain_Str, kChannel), "tedsreadexchain"},
      {callSpec(&SetTEDSChainSelector_Str, kChannel), callSpec(&GetTEDSChainSelector_Str, kChannel),
       "tedschainselector"},
  };
  tables.addShared(SharedPropertyTable::TedsCommands, kRows);
}

}  // namespace teds
