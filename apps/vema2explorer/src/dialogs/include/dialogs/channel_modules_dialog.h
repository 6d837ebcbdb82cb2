// The channel module of a demo board's channels: on one channel (its
// "ChannelModule" item) or on all channels of a board. It changes only the
// system tree items in memory and signals the change, after which the main
// window marks the model as changed. GUI thread only.
#pragma once
#include <QDialog>
#include <string>

#include "exq/system_tree_item.h"

class QComboBox;
class QLabel;

class CChannelModulesDialog : public QDialog {
  Q_OBJECT

 public:
  // The change is signalled only to a dialog with a parent (the main
  // window).
  explicit CChannelModulesDialog(QWidget* parent);
  ~CChannelModulesDialog() override;

  // A board item (type 3) or a channel's "ChannelModule" item (type 5,
  // three levels below its board). Any other item closes the dialog: a run
  // after it returns at once.
  void setItem(exq::SystemTreeItemPtr item);
  int exec() override;

 signals:
  void channelModuleChanged();

 private slots:
  void save();

 private:
  QWidget* parent_;
  QComboBox* modules_ = nullptr;
  QLabel* operation_ = nullptr;
  exq::SystemTreeItemPtr item_;
  std::string currentModule_;
  bool unusable_ = false;
};
