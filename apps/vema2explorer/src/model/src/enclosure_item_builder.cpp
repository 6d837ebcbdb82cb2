// The enclosure item builder.
#include "exq/enclosure_item_builder.h"

#include "exq/enclosure_option_mgr.h"
#include "exq/info_tree_builder.h"
#include "exq/listing_readers.h"
#include "exq/number_text.h"
#include "exq_logger.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace exq {
namespace {

// Slots 0 and 1 of a row are never a user's.
constexpr std::int32_t kFirstUserSlot = 2;

std::string textOf(const pugi::xml_node& parent, const char* name) { return xpugi::getChildText(parent.child(name)); }

// The element's decimal number; 0 when it is missing, and 0 with `bad` set
// when it is there but holds no whole decimal number.
std::int32_t countOf(const pugi::xml_node& parent, const char* name, bool& bad) {
  const pugi::xml_node element = parent.child(name);
  if (!element) return 0;
  constexpr std::int32_t kNoNumber = INT32_MIN;
  const std::int32_t value = readSignedNumber(xpugi::getChildText(element), kNoNumber);
  if (value != kNoNumber) return value;
  UNI_LOG(EXQ, warning) << "describeEnclosure: " << name << " '" << xpugi::getChildText(element)
                        << "' is no number; read as 0";
  bad = true;
  return 0;
}

}  // namespace

std::int32_t addEnclosureItem(const SystemTreeItemPtr& parent, std::int32_t enclosureId,
                              const XmlDocumentPtr& properties, const XmlDocumentPtr& description,
                              const std::shared_ptr<VxEnclosureOptionMgr>& options, bool simulation) {
  if (!parent || !properties || !description) return 6;
  auto enclosure = std::make_shared<EnclosureItem>(item_type::kEnclosure);
  parent->appendChild(enclosure);
  if (RootItem* root = parent->getRootItem()) root->setSimulation(simulation);
  const std::int32_t result = describeEnclosure(enclosure, enclosureId, properties, description, options);
  if (result != 0) createErrorItem(item_type::kError, enclosure, "")->setText(std::to_string(result));
  return result;
}

std::int32_t describeEnclosure(const SystemTreeItemPtr& item, std::int32_t enclosureId,
                               const XmlDocumentPtr& properties, const XmlDocumentPtr& description,
                               const std::shared_ptr<VxEnclosureOptionMgr>& options) {
  auto enclosure = std::dynamic_pointer_cast<EnclosureItem>(item);
  if (!enclosure || !properties) return 6;
  const pugi::xml_node info = properties->document_element().child("EnclosureInfo");
  if (!info) return kMissingSection;

  enclosure->setEncId(enclosureId);
  enclosure->setDescription(description);
  enclosure->setText(textOf(info, "Name"));
  enclosure->setSerialNumber(textOf(info, "SerialNumber"));
  enclosure->setUserData(textOf(info, "UserData"));
  const std::int32_t controller = readSignedNumber(textOf(info, "Controller"));
  bool badCount = false;
  const std::int32_t slotCount = countOf(info, "UserSlotCnt", badCount);
  const std::int32_t slotOffset = countOf(info, "SlotNoOffset", badCount);
  enclosure->setSlotCount(slotCount);
  enclosure->setSlotOffset(slotOffset);
  if (options) readEnclosureTypeAndOptions(enclosure, info, options);

  const SystemTreeItemPtr information = createInfoItem(item_type::kInfo, enclosure, "");
  std::int32_t result = buildInfoTree(information, info);
  if (result != 0) {
    enclosure->removeChild(information);
  } else {
    if (controller != 0) createInfoItem(item_type::kInfo, enclosure, "KORVA3 Controller");
    if (slotCount > 0) {
      // 64 bits: a node may send counts near the ends of the range.
      const std::int64_t first = std::int64_t{slotOffset} + kFirstUserSlot;
      const std::int64_t end = first + slotCount;
      for (std::int32_t slot = 0; slot < kEnclosureSlotItems; ++slot) {
        const SystemTreeItemPtr slotItem = createSlotItem(item_type::kSlot, enclosure, "");
        std::static_pointer_cast<SlotItem>(slotItem)->setSlot(slot);
        slotItem->setFlag(slot < first || slot >= end);
      }
    }
    if (badCount) result = kMissingSection;
  }
  const pugi::xml_node descriptionRoot = description ? description->document_element() : pugi::xml_node();
  enclosure->setModelCode(static_cast<std::int32_t>(readHexNumber(descriptionRoot.attribute("EncName").value())));
  return result;
}

std::int32_t readEnclosureTypeAndOptions(const SystemTreeItemPtr& item, const pugi::xml_node& enclosureInfo,
                                         const std::shared_ptr<VxEnclosureOptionMgr>& options) {
  auto enclosure = std::dynamic_pointer_cast<EnclosureItem>(item);
  if (!enclosure) return 0;
  const std::int32_t type = readSignedNumber(textOf(enclosureInfo, "EncType"), -1);
  const std::int32_t version = readSignedNumber(textOf(enclosureInfo, "EncVersion"), -1);
  enclosure->setEncType(type);
  enclosure->setEncVersion(version);
  std::vector<EnclosureOption> values;
  if (type != -1 && version != -1 && options) {
    for (const XmlDocumentPtr& option : options->getOptions(type, version).options) {
      const std::string tag = VxEnclosureOptionMgr::getOptionText(option);
      if (tag.empty()) continue;
      pugi::xpath_node found;
      try {
        found = xpugi::selectNode(enclosureInfo, tag);
      } catch (const pugi::xpath_exception& error) {
        // The tag comes from the listing a node sent; one that is no path
        // holds no value.
        UNI_LOG(EXQ, warning) << "readEnclosureTypeAndOptions: option tag '" << tag << "' is no path: " << error.what();
        continue;
      }
      if (found) values.push_back({tag, xpugi::getText(found), -1});
    }
  }
  enclosure->setOptions(values);
  return 0;
}

EnclosureItem* findEnclosureOf(const SystemTreeItemPtr& item) {
  for (SystemTreeItem* up = item.get(); up; up = up->getParent())
    if (up->getType() == item_type::kEnclosure) return dynamic_cast<EnclosureItem*>(up);
  return nullptr;
}

}  // namespace exq
