// The entries of the main window's node list: their data roles and the
// painter that draws each entry as a card with picture, name, type line,
// address and, for a network controller, its two sync states.
#pragma once
#include <QAbstractItemDelegate>

class VxMainWindow;

enum NodeListRole : int {
  NodeListName = 0,      // Qt's display role
  NodeListPicture = 1,   // Qt's decoration role: the enclosure picture
  NodeListRecord = 256,  // the entry's node record (remote entries)
  NodeListType = 257,
  NodeListAddress = 258,
  NodeListSelection = 259,  // "selected" or "unselected"
  NodeListSyncState = 260,
  NodeListTypeColour = 261,  // a Qt global colour number
};

class NodeListDelegate : public QAbstractItemDelegate {
  Q_OBJECT

 public:
  // The window, through which the colour theme is read at every paint,
  // outlives the delegate.
  NodeListDelegate(QObject* parent, const VxMainWindow& window);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const VxMainWindow& window_;
};
