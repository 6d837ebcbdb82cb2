// One node-list entry as a card; the positions are offsets from the
// entry's rectangle, the font is the painter's with fixed weights.
#include "shell/node_list_delegate.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>

#include "shell/vx_app_data.h"
#include "shell/vx_main_window.h"

namespace {

const QColor kSelectedFill(241, 241, 241);
const QColor kSelectedFrame(220, 220, 220);
const QColor kSyncOff(200, 200, 200);
const QColor kSyncOn(96, 169, 23);

QPen linePen(const QColor& colour) { return QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); }

// Drawn with its top-left corner at `at`; the rectangle the text covers.
QRect drawTextAt(QPainter& painter, const QPoint& at, const QSize& box, const QString& text) {
  QRect covered;
  painter.drawText(QRect(at, box), Qt::AlignLeft, text, &covered);
  return covered;
}

void frame(QPainter& painter, const QRect& r) {
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

NodeListDelegate::NodeListDelegate(QObject* parent, const VxMainWindow& window)
    : QAbstractItemDelegate(parent), window_(window) {}

QSize NodeListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return QSize(200, 70); }

void NodeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  const bool dark = window_.appData().colorTheme() == "dark";
  const int startHeight = QFontMetrics(painter->font()).height();
  painter->save();

  QColor name = dark ? Qt::white : Qt::black;
  bool typeColourRead = false;
  const int typeColourNumber = index.data(NodeListTypeColour).toInt(&typeColourRead);
  QColor type = typeColourRead ? QColor(static_cast<Qt::GlobalColor>(typeColourNumber)) : name;
  if (dark) type = Qt::white;
  if (!index.data(NodeListSelection).toString().contains("unselected")) {
    if (dark) name = type = Qt::black;
    painter->setPen(linePen(kSelectedFrame));
    painter->setBrush(kSelectedFill);
    painter->drawRect(r);
    painter->setBrush(Qt::NoBrush);
  }

  int column = 10;
  const QIcon picture = qvariant_cast<QIcon>(index.data(NodeListPicture));
  if (!picture.isNull()) {
    picture.paint(painter, r.adjusted(5, 10, -10, -10), Qt::AlignLeft | Qt::AlignVCenter, QIcon::Normal, QIcon::Off);
    column = 55;
  }
  const int x = r.left() + column + 5;

  QFont font = painter->font();
  font.setWeight(QFont::Bold);
  painter->setFont(font);
  painter->setPen(name);
  drawTextAt(*painter, QPoint(x, r.top() + 10), QSize(r.width() - column, r.height() - 40),
             index.data(NodeListName).toString());

  font.setWeight(QFont::Normal);
  painter->setFont(font);
  const QSize rest(r.width() - column, r.height());
  const QString typeLine = index.data(NodeListType).toString();
  painter->setPen(typeColourRead || dark ? type : name);
  drawTextAt(*painter, QPoint(x, r.top() + 27), rest, typeLine);
  painter->setPen(name);
  const QString address = index.data(NodeListAddress).toString();
  drawTextAt(*painter, QPoint(x, r.top() + 44), rest, address);

  if (typeLine.contains("KORVANet")) {
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(address);
    const QString in = " SyncIn ", out = " SyncOut ";
    const int state = index.data(NodeListSyncState).toInt();
    const QColor inColour = state == 2 || state == 3 ? kSyncOn : kSyncOff;
    const QColor outColour = state == 1 || state == 2 ? kSyncOn : kSyncOff;
    const QSize box(metrics.horizontalAdvance(out) + 2, metrics.height() + 2);

    painter->setPen(linePen(inColour));
    QRect inFrame = drawTextAt(*painter, QPoint(r.left() + w + 10, r.top() + 42 - startHeight), box, in);
    // Both frames as wide as the wider label's.
    inFrame.setRight(inFrame.right() + metrics.horizontalAdvance(out) - metrics.horizontalAdvance(in));
    frame(*painter, inFrame);
    painter->setPen(linePen(outColour));
    frame(*painter, drawTextAt(*painter, QPoint(r.left() + w + 10, r.top() + 44), box, out));
  }
  painter->restore();
}
