/*
 * Builds the heading label with its font, alignment and height limit; the label is a child of
 * `parent`, which deletes it.
 */
#include "dialog_heading.h"

#include <QFont>
#include <QLabel>

namespace dialogs {

QLabel* makeDialogHeading(const QString& title, QWidget* parent) {
  auto* heading = new QLabel(title, parent);
  heading->setObjectName("label_2");
  QFont font = heading->font();
  font.setPointSize(20);
  heading->setFont(font);
  heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  heading->setMaximumHeight(64);
  return heading;
}

}  // namespace dialogs
