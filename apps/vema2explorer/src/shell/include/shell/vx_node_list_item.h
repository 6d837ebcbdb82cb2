// One entry of the main window's node list. A remote entry owns the node
// record it shows (data role NodeListRecord reads it); the local entry has
// none. The local system sorts before every other entry.
#pragma once
#include <QListWidgetItem>
#include <memory>

#include "exq/korva_node.h"

class VxNodeListItem : public QListWidgetItem {
 public:
  // The display text of the local system's entry.
  static const char* const kLocalSystem;

  VxNodeListItem(QListWidget* list, int type);

  bool operator<(const QListWidgetItem& other) const override;

  exq::KORVANode* record() const { return record_.get(); }
  // The entry keeps the new record; the old one is released unless it is
  // the same.
  void setRecord(std::unique_ptr<exq::KORVANode> record);

 private:
  std::unique_ptr<exq::KORVANode> record_;
};

// The entry's record, null for the local entry or another item class.
exq::KORVANode* nodeRecordOf(const QListWidgetItem* item);
