// Fuzzes the explorer's readers of the device library's listings and
// documents (from the local library or a remote node): every listing
// reader, the enclosure options over the text as a listing, the slot width
// of a key, the information subtree of the document's root below a board
// and below an enclosure, the text as a board's property document (with its
// report rows) and TEDS chain, and as an enclosure's two documents; the
// model pickers of the text as a board listing and as an enclosure listing,
// and the virtual device keys of the document with the text as channel
// modules and as an enclosure option.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exq/board_item_builder.h"
#include "exq/enclosure_item_builder.h"
#include "exq/enclosure_option_mgr.h"
#include "exq/info_tree_builder.h"
#include "exq/listing_readers.h"
#include "exq/model_pickers.h"
#include "exq/system_report_rows.h"
#include "exq/virtual_device_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<exq::EepromListingEntry> eeproms;
  exq::parseBaseEepromEntries(text, eeproms);
  exq::parseConEepromEntries(text, eeproms);
  std::vector<exq::BoardKeyEntry> boards;
  exq::parseBoardKey2Name(text, boards);
  std::vector<exq::EnclosureKeyEntry> enclosures;
  exq::parseEnclosureKey2Name(text, enclosures);
  std::vector<exq::PeripheralEntry> peripherals;
  exq::parsePeripheralEntries(text, peripherals);
  std::vector<exq::SystemVersionEntry> versions;
  exq::parseSystemVersions(text, versions);
  std::vector<std::string> files;
  exq::parseFirmwareFileList(text, files);
  exq::readSlotWidth(text);
  exq::ModelPickerList pickers;
  std::vector<std::string> filters;
  exq::fillBoardPickers(&pickers, &filters, text);
  exq::fillEnclosurePickers(&pickers, &filters, exq::parseXmlDocument(text));

  auto manager = std::make_shared<exq::VxEnclosureOptionMgr>();
  exq::loadEnclosureListing(text, manager);
  for (const std::int32_t type : {-1, 0, 1})
    for (const exq::XmlDocumentPtr& option : manager->getOptions(type, -1).options) {
      for (const std::string& key : exq::VxEnclosureOptionMgr::getKeyTexts(option))
        exq::VxEnclosureOptionMgr::getKeyValue(option, key);
      exq::VxEnclosureOptionMgr::getOptionText(option);
    }

  const std::shared_ptr<pugi::xml_document> document = exq::parseXmlDocument(text);
  if (!document) return 0;
  const exq::SystemTreeItemPtr parents[] = {std::make_shared<exq::DeviceItem>(),
                                            std::make_shared<exq::EnclosureItem>()};
  for (const exq::SystemTreeItemPtr& parent : parents) {
    const exq::SystemTreeItemPtr item = exq::createInfoItem(5, parent, "");
    exq::buildInfoTree(item, document->document_element());
  }

  auto root = std::make_shared<exq::RootItem>();
  root->setBranch(exq::BRANCH_SYSTEM);
  auto board = std::make_shared<exq::DeviceItem>();
  root->appendChild(board);
  board->setKeyedTexts({{0, -260901, "", text}});
  exq::describeBoard(board, document, document, {{"AI0", {"M", text}}, {"AI1", {"", text}}});
  std::vector<SystemReportRow> rows;
  exq::appendBoardReportRows(document, "", "", board, rows);
  exq::addEnclosureItem(root, 0, document, document, manager, false);

  board->setBoardDocument(document);
  board->setChannelModules(text);
  exq::makeVirtualBoardKey(board);
  auto enclosure = std::make_shared<exq::EnclosureItem>();
  enclosure->setDescription(document);
  enclosure->setOptions({{text, text, -1}});
  exq::makeVirtualEnclosureKeyFromItem(enclosure);
  return 0;
}
