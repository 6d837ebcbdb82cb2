// The items of the explorer's system trees: a root per branch, enclosures,
// slots, boards and controllers, information and error items. A parent owns
// its children; a child points back at its parent without owning it, and an
// item that leaves its parent (removed, replaced, or its parent destroyed)
// stops pointing at it, so that a holder elsewhere (a view model, a queued
// signal) never walks a parent that is gone.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exq/board_firmware_status.h"
#include "report/system_report_row.h"

namespace pugi {
class xml_document;
}

namespace exq {

class SystemTreeItem;
class RootItem;
class EnclosureItem;
class SlotItem;
using SystemTreeItemPtr = std::shared_ptr<SystemTreeItem>;
using XmlDocumentPtr = std::shared_ptr<pugi::xml_document>;

// The item type codes the builders make and look for (getType).
namespace item_type {
inline constexpr std::int32_t kRoot = 1;
inline constexpr std::int32_t kEnclosure = 2;
inline constexpr std::int32_t kBoard = 3;
inline constexpr std::int32_t kSlot = 4;
inline constexpr std::int32_t kInfo = 5;
inline constexpr std::int32_t kTemperature = 8;
inline constexpr std::int32_t kController = 14;
inline constexpr std::int32_t kError = 15;
}  // namespace item_type

enum Branch : std::int32_t {
  BRANCH_UNKNOWN = -1,
  BRANCH_SYSTEM = 1,
  BRANCH_SIMULATION = 2,
  BRANCH_REMOTE = 3,
};

class SystemTreeItem {
 public:
  explicit SystemTreeItem(std::int32_t type) : type_(type) {}
  virtual ~SystemTreeItem();
  SystemTreeItem(const SystemTreeItem&) = delete;
  SystemTreeItem& operator=(const SystemTreeItem&) = delete;

  virtual std::int32_t getType() const = 0;
  virtual std::int32_t getBranch() const;
  virtual RootItem* getRootItem();
  virtual bool isSimulation() const;
  // A child below another parent leaves that parent first; the same child
  // appended twice here is listed twice. A child that is this item or one
  // of its ancestors is refused (logged): it would make the tree a cycle.
  virtual void appendChild(SystemTreeItemPtr child);
  // Erases the first entry of that item; the item forgets this parent
  // unless it is still listed here.
  virtual void removeChild(const SystemTreeItemPtr& child);
  virtual SystemTreeItem* getTopItem();
  virtual void dump(std::string& out, int indent) const = 0;

  SystemTreeItem* getParent() const { return parent_; }
  const std::vector<SystemTreeItemPtr>& getChildren() const { return children_; }
  std::string& name() { return name_; }
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  void setType(std::int32_t type) { type_ = type; }
  std::int32_t getState() const { return state_; }
  void setState(std::int32_t state) { state_ = state; }
  bool getFlag() const { return flag_; }
  void setFlag(bool flag) { flag_ = flag; }
  bool hasNoActions() const { return noActions_; }
  void setNoActions(bool noActions) { noActions_ = noActions; }

  // Depth first in child order; the item itself is not compared.
  SystemTreeItemPtr findChild(const std::string& name) const;
  // Puts `item` in this item's place in its parent; this item then has no
  // parent. The parent's reference to this item goes, so a caller that
  // still needs it holds its own. Ignored for a null item, an item without
  // a parent, and an item that would become its own ancestor.
  void replaceWith(SystemTreeItemPtr item);

  const std::vector<std::string>& getTexts() const { return texts_; }
  void setText(const std::string& text) { texts_.assign(1, text); }
  void setTexts(const std::vector<std::string>& texts) { texts_ = texts; }
  void addText(const std::string& text) { texts_.push_back(text); }
  // std::out_of_range outside the list.
  const std::string& getText(int index) const;
  std::string getFirstText() const { return texts_.empty() ? std::string() : texts_.front(); }
  std::string getLastText() const { return texts_.empty() ? std::string() : texts_.back(); }
  std::size_t getTextCount() const { return texts_.size(); }
  void clearTexts() { texts_.clear(); }
  bool hasNoText() const { return texts_.empty(); }

 protected:
  // `indent` blanks, the label, the value, a line end.
  static void dumpLine(std::string& out, int indent, const char* label, const std::string& value);

  std::int32_t type_;

 private:
  // Whether `item` is this item or lies above it.
  bool isSelfOrAncestor(const SystemTreeItem* item) const;
  bool lists(const SystemTreeItem* item) const;
  void detachFromParent(const SystemTreeItemPtr& self);

  SystemTreeItem* parent_ = nullptr;
  std::vector<SystemTreeItemPtr> children_;
  std::string name_;
  std::vector<std::string> texts_;
  bool flag_ = false;
  std::int32_t state_ = 0;
  bool noActions_ = false;
};

class RootItem : public SystemTreeItem {
 public:
  explicit RootItem(std::int32_t type = 1) : SystemTreeItem(type) {}
  std::int32_t getType() const override { return type_; }
  std::int32_t getBranch() const override { return branch_; }
  RootItem* getRootItem() override { return this; }
  bool isSimulation() const override { return simulation_; }
  SystemTreeItem* getTopItem() override { return this; }
  void dump(std::string& out, int indent) const override;

  void setBranch(std::int32_t branch) { branch_ = branch; }
  void setSimulation(bool simulation) { simulation_ = simulation; }
  std::vector<SystemReportRow>& getReportRows() { return reportRows_; }
  // No children, and the report is the header row alone.
  void reset();
  // The zero-based position among the enclosure children.
  std::shared_ptr<EnclosureItem> getEnclosure(int index) const;

 private:
  std::int32_t branch_ = BRANCH_UNKNOWN;
  bool simulation_ = false;
  std::vector<SystemReportRow> reportRows_;
};

struct EnclosureOption {
  std::string tag;
  std::string value;
  std::int32_t selection = -1;
};

class EnclosureItem : public SystemTreeItem {
 public:
  explicit EnclosureItem(std::int32_t type = 2) : SystemTreeItem(type) { setName("Enclosure"); }
  std::int32_t getType() const override { return type_; }
  void dump(std::string& out, int indent) const override;

  std::int32_t getEncId() const { return encId_; }
  void setEncId(std::int32_t id) { encId_ = id; }
  std::int32_t getModelCode() const { return modelCode_; }
  void setModelCode(std::int32_t code) { modelCode_ = code; }
  const std::string& getDisplayName() const { return displayName_; }
  void setDisplayName(const std::string& name) { displayName_ = name; }
  std::int32_t getEncType() const { return encType_; }
  void setEncType(std::int32_t type) { encType_ = type; }
  std::int32_t getEncVersion() const { return encVersion_; }
  void setEncVersion(std::int32_t version) { encVersion_ = version; }
  const std::string& getSerialNumber() const { return serialNumber_; }
  void setSerialNumber(const std::string& serial) { serialNumber_ = serial; }
  const std::string& getUserData() const { return userData_; }
  void setUserData(const std::string& data) { userData_ = data; }
  std::int32_t getSlotCount() const { return slotCount_; }
  void setSlotCount(std::int32_t count) { slotCount_ = count; }
  std::int32_t getSlotOffset() const { return slotOffset_; }
  void setSlotOffset(std::int32_t offset) { slotOffset_ = offset; }
  XmlDocumentPtr getDescription() const { return description_; }
  void setDescription(XmlDocumentPtr description) { description_ = std::move(description); }
  std::vector<EnclosureOption>& getOptions() { return options_; }
  const std::vector<EnclosureOption>& getOptions() const { return options_; }
  void setOptions(const std::vector<EnclosureOption>& options) { options_ = options; }
  // The configuration's own entry of an enclosure the installed listing
  // does not know (the library shows it as its default enclosure): what a
  // save writes for it, so that the file keeps naming it. Null for every
  // other enclosure, and for one the user picked.
  XmlDocumentPtr getUnlistedEntry() const { return unlistedEntry_; }
  void setUnlistedEntry(XmlDocumentPtr entry) { unlistedEntry_ = std::move(entry); }

  // The first slot child (boards and controllers included) of that number.
  std::shared_ptr<SlotItem> findSlot(std::int32_t slot) const;
  // Over the slot children, from 0: 0 without slots or with negative ones.
  std::int32_t getHighestSlot() const;
  // Over the slot children, from getHighestSlot.
  std::int32_t getLowestSlot() const;

 private:
  std::int32_t encId_ = 0;
  std::int32_t modelCode_ = 0;
  std::string displayName_;
  std::int32_t encType_ = 0;
  std::int32_t encVersion_ = 0;
  std::string serialNumber_;
  std::string userData_;
  std::int32_t slotCount_ = 0;
  std::int32_t slotOffset_ = 0;
  XmlDocumentPtr description_;
  std::vector<EnclosureOption> options_;
  XmlDocumentPtr unlistedEntry_;
};

class SlotItem : public SystemTreeItem {
 public:
  explicit SlotItem(std::int32_t type = 4) : SystemTreeItem(type) { setName("Slot"); }
  std::int32_t getType() const override { return type_; }
  void dump(std::string& out, int indent) const override;
  virtual void setSlot(std::int32_t slot) { slot_ = slot; }
  virtual std::int32_t getSlot() const { return slot_; }

 private:
  std::int32_t slot_ = -1;
};

class DeviceItem : public SlotItem {
 public:
  explicit DeviceItem(std::int32_t type = 3) : SlotItem(type) {}
  void dump(std::string& out, int indent) const override;

  std::int32_t getBoardId() const { return boardId_; }
  void setBoardId(std::int32_t id) { boardId_ = id; }
  std::int32_t getHexCode() const { return baseModel_; }
  void setHexCode(std::int32_t model) { baseModel_ = model; }
  const std::string& getSerialNumber() const { return serialNumber_; }
  void setSerialNumber(const std::string& serial) { serialNumber_ = serial; }
  const std::string& getConSerialNumber() const { return conSerialNumber_; }
  void setConSerialNumber(const std::string& serial) { conSerialNumber_ = serial; }
  std::int32_t getIntAttribute() const { return slotWidth_; }
  void setIntAttribute(std::int32_t width) { slotWidth_ = width; }
  std::vector<std::pair<std::string, std::string>> getTemperatures() const { return temperatures_; }
  void setTemperatures(const std::vector<std::pair<std::string, std::string>>& temperatures) {
    temperatures_ = temperatures;
  }
  // 0 for a kind without an entry.
  std::int32_t getEepromStatus(std::int32_t kind) const;
  void setEepromStatus(std::int32_t kind, std::int32_t status);
  std::vector<BoardFirmwareStatus>& getKeyedTexts() { return firmware_; }
  void setKeyedTexts(const std::vector<BoardFirmwareStatus>& firmware) { firmware_ = firmware; }
  // The information text of the first firmware entry of that kind.
  std::string getKeyedText(std::int32_t kind) const;
  std::string getFirmwareRevision(std::int32_t kind) const;
  void setFirmwareRevision(std::int32_t kind, const std::string& revision);
  std::vector<std::string>& getConnectors() { return connectors_; }
  void addConnector(const std::string& connector) { connectors_.push_back(connector); }
  XmlDocumentPtr getPropertyDocument() const { return propertyDocument_; }
  void setPropertyDocument(XmlDocumentPtr document) { propertyDocument_ = std::move(document); }
  XmlDocumentPtr getBoardDocument() const { return boardDocument_; }
  void setBoardDocument(XmlDocumentPtr document) { boardDocument_ = std::move(document); }
  std::string getChannelModules() const { return channelModules_; }
  void setChannelModules(const std::string& modules) { channelModules_ = modules; }

 private:
  std::int32_t boardId_ = 0;
  std::int32_t baseModel_ = 0;
  std::string serialNumber_;
  std::string conSerialNumber_;
  std::int32_t slotWidth_ = 1;
  std::vector<std::pair<std::string, std::string>> temperatures_;
  std::vector<std::pair<std::int32_t, std::int32_t>> eepromStatus_;
  std::vector<BoardFirmwareStatus> firmware_;
  std::vector<std::pair<std::int32_t, std::string>> firmwareRevisions_;
  std::vector<std::string> connectors_;
  XmlDocumentPtr propertyDocument_;
  XmlDocumentPtr boardDocument_;
  std::string channelModules_;
};

class ControllerItem : public DeviceItem {
 public:
  explicit ControllerItem(std::int32_t type = 14) : DeviceItem(type) { setName("Segment"); }
  // Whatever it was made with.
  std::int32_t getType() const override { return 14; }
  void dump(std::string& out, int indent) const override;
  std::int32_t getSegmentId() const { return segmentId_; }
  void setSegmentId(std::int32_t id) { segmentId_ = id; }

 private:
  std::int32_t segmentId_ = 0;
};

class InfoItem : public SystemTreeItem {
 public:
  explicit InfoItem(std::int32_t type = 5) : SystemTreeItem(type) {}
  std::int32_t getType() const override { return type_; }
  void dump(std::string& out, int indent) const override;
  const std::string& getUnit() const { return unit_; }
  void setUnit(const std::string& unit) { unit_ = unit; }

 private:
  std::string unit_;
};

class ErrorItem : public SystemTreeItem {
 public:
  explicit ErrorItem(std::int32_t type = 15) : SystemTreeItem(type) { setState(3); }
  std::int32_t getType() const override { return type_; }
  void dump(std::string&, int) const override {}
};

// The factory: types 1 to 11, 14 and 15 make an item of the function's
// class (a non-empty name replaces the class default, a parent receives
// it); any other type gives null and changes nothing.
SystemTreeItemPtr createErrorItem(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name);
SystemTreeItemPtr createInfoItem(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name);
SystemTreeItemPtr createInfoItem(std::int32_t type, SystemTreeItem* parent, const std::string& name);
SystemTreeItemPtr createInfoItemWithTexts(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name,
                                          const std::vector<std::string>& texts);
SystemTreeItemPtr createSlotItem(std::int32_t type, const SystemTreeItemPtr& parent, const std::string& name);
SystemTreeItemPtr createRootItem(std::int32_t type, const std::string& name);

}  // namespace exq
