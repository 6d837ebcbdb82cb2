// The enclosure property document: the listing's BaseRevision and the
// enclosure's KEY (renamed EnclosureInfo), completed from the enclosure
// manager's entry.
#include "EnclosurePropertyXML.h"

#include <fmt/format.h>

#include <filesystem>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DataFolders.h"
#include "DocumentCache.h"
#include "KorvaEnclosureMgr.h"
#include "XMLSupport.h"
#include "signatures/EnclosureSignatures.h"
#include "xpugi/text.h"

namespace {

// Appends an element; an empty text leaves it without text.
void appendEnclosureText(pugi::xml_node parent, const std::string& name, const std::string& text) {
  xpugi::setText(parent.append_child(name.c_str()), text);
}

// An unknown type or version (-1) has no option table to name options by.
constexpr std::int32_t kEnclosureUnknown = -1;

// One element per option whose value has a text: a single value by its key
// text, several values as hexadecimal words.
void appendEnclosureOptions(pugi::xml_node info, std::size_t index, const KorvaEnclosure& enclosure) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  for (const EncOption& option : enclosure.options) {
    const std::string name = mgr.getOptionName(index, option.type);
    std::string value;
    if (option.words.size() == 1)
      value = mgr.getOptionValueName(index, option.type, option.words.front());
    else if (option.words.size() > 1)
      value = formatOptionValuesHex(option.words);
    // An option the listing gave no tag has no element name; an element
    // without name would make the document unreadable.
    if (value.empty() || name.empty()) continue;
    appendEnclosureText(info, name, value);
  }
}

// The PCI identification, into the SystemInfo element the KEY brought. The
// bus numbers are listed, ascending, under each identification index.
void appendEnclosureSystemInfo(pugi::xml_node systemInfo, const KorvaEnclosure& enclosure) {
  appendEnclosureText(systemInfo, "VendorId", fmt::format("{:04X}", enclosure.getPCIVendorId()));
  appendEnclosureText(systemInfo, "DeviceId", fmt::format("{:04X}", enclosure.getPCIDeviceId()));
  appendEnclosureText(systemInfo, "PCIDevNo", std::to_string(enclosure.DevNumber));
  pugi::xml_node buses = systemInfo.append_child("PCIBusNumbers");
  for (std::int32_t id = 0; id < enclosure.busCount; ++id)
    for (std::uint32_t bus : enclosure.pciBuses)
      appendEnclosureText(buses, fmt::format("ID{}", id), std::to_string(bus));
}

}  // namespace

std::string formatOptionValuesHex(const std::vector<std::uint16_t>& values) {
  std::string text;
  text.reserve(values.size() * 4);
  for (std::uint16_t value : values) fmt::format_to(std::back_inserter(text), "{:04x}", value);
  return text;
}

void saveEnclosurePropertyXML(const std::shared_ptr<pugi::xml_document>& document, int nEnclosureNo) {
  std::string folder;
  if (!document || getSystemXMLFolder(folder) != 0) return;
  WriteXMLFile(document, (std::filesystem::path(folder) / fmt::format("Enc{}_Properties.xml", nEnclosureNo)).string());
}

std::shared_ptr<pugi::xml_document> GenerateEnclosurePropertyXML(int nEnclosureNo) {
  korva_trace::EnclosureNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GenerateEnclosurePropertyXML",
                                      nEnclosureNo);
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  if (!mgr.isValidEnclosure(static_cast<std::uint32_t>(nEnclosureNo))) {
    KORVA_TRACE_LOG(trace, LogOnError, "Invalid EnclosureNumber  int nEnclosureNo = {},", nEnclosureNo);
    return nullptr;
  }
  const auto index = static_cast<std::size_t>(nEnclosureNo);
  const KorvaEnclosure& enclosure = mgr.getEnclosure(index);
  // A stored document is handed back as it is. One whose content an entry
  // reset cleared describes nothing and is made anew.
  if (index != kDemoEnclosure && enclosure.propertyDocument && enclosure.propertyDocument->document_element()) {
    saveEnclosurePropertyXML(enclosure.propertyDocument, nEnclosureNo);
    return enclosure.propertyDocument;
  }

  const pugi::xml_document* listing = getEnclosureListingDocument();
  if (!listing || !listing->document_element()) {
    KORVA_TRACE_LOG(trace, LogOnError, "EnclosureListing.xml not found");
    return nullptr;
  }
  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = document->append_child("Properties");
  root.append_attribute("EnclosureID") = nEnclosureNo;

  const pugi::xml_node baseRevision = listing->document_element().child("BaseRevision");
  if (!baseRevision) {
    KORVA_TRACE_LOG(trace, LogOnError, "Version section not found in EnclosureListing.xml");
    return nullptr;
  }
  root.append_copy(baseRevision);

  const pugi::xml_node key = Key2NodeEnclosure(nEnclosureNo);
  if (!key) {
    KORVA_TRACE_LOG(trace, LogOnError, "Enclosure Key not found in EnclosureListing.xml");
    return nullptr;
  }
  pugi::xml_node info = RenameNode(root.append_copy(key), "EnclosureInfo");

  // Type and version whole, in signed decimal: an unknown one reads -1.
  appendEnclosureText(info, "EncType", std::to_string(enclosure.EncType));
  appendEnclosureText(info, "EncVersion", std::to_string(enclosure.EncVersion));
  appendEnclosureText(info, "SerialNumber", fmt::format("{:08X}", enclosure.SerialNumber));
  appendEnclosureText(info, "UserData", enclosure.UserData);
  if (enclosure.EncType != kEnclosureUnknown && enclosure.EncVersion != kEnclosureUnknown)
    appendEnclosureOptions(info, index, enclosure);
  if (pugi::xml_node systemInfo = info.child("SystemInfo")) appendEnclosureSystemInfo(systemInfo, enclosure);

  saveEnclosurePropertyXML(document, nEnclosureNo);
  return document;
}

int renewEnclosurePropertyXML(int nEnclosureNo) {
  std::shared_ptr<pugi::xml_document> document = GenerateEnclosurePropertyXML(nEnclosureNo);
  if (!document) return ERR_INTERNAL_ERROR;
  return getEnclosureMgr().applyEnclosureInfoXML(static_cast<std::size_t>(nEnclosureNo), document) < 0
             ? ERR_INTERNAL_ERROR
             : ERR_NONE;
}
