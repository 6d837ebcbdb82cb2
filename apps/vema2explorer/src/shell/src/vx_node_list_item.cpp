// The node list's entries: their order and the record they own.
#include "shell/vx_node_list_item.h"

#include <QVariant>

#include "shell/node_list_delegate.h"

const char* const VxNodeListItem::kLocalSystem = "Local System";

VxNodeListItem::VxNodeListItem(QListWidget* list, int type) : QListWidgetItem(list, type) {}

// The local system sorts before every other name, so it precedes even "Alpha". Two local entries
// are equal, neither less than the other, as sorting requires.
bool VxNodeListItem::operator<(const QListWidgetItem& other) const {
  const QString local = kLocalSystem;
  if (text() == local) return other.text() != local;
  if (other.text() == local) return false;
  return text() < other.text();
}

// Handing in the record already owned must release it, or two owners would delete it.
void VxNodeListItem::setRecord(std::unique_ptr<exq::KORVANode> record) {
  if (record.get() == record_.get()) {
    record.release();
    return;
  }
  record_ = std::move(record);
  // The role holds a bare pointer, so it must follow every change of record.
  setData(NodeListRecord, QVariant::fromValue(static_cast<void*>(record_.get())));
}

// A null item or a plain list item answers null.
exq::KORVANode* nodeRecordOf(const QListWidgetItem* item) {
  const auto* entry = dynamic_cast<const VxNodeListItem*>(item);
  return entry ? entry->record() : nullptr;
}
