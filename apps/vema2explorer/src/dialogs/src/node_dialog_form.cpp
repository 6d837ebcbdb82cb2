// The shared form pieces of the node dialogs.
#include "node_dialog_form.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "widgets/window_icon.h"

// Outside any namespace, as the resource's initialiser is declared there.
static void initNodeDialogResources() { Q_INIT_RESOURCE(node_dialogs); }

namespace node_dialogs {

// The first call registers the pictures and later calls skip the initialiser, so each dialog's
// constructor can call this before it loads a picture.
void registerNodeDialogResources() {
  static const bool registered = [] {
    initNodeDialogResources();
    return true;
  }();
  (void)registered;
}

// Without a translation for this context the source text itself comes back.
QString translated(const char* form, const char* text) { return QCoreApplication::translate(form, text); }

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

// Fills columns 0 and 1 of row 0, so callers place their own content from row 1 on or in another
// layout. The parent owns both labels.
void addHeading(QGridLayout* grid, QWidget* parent, const char* picture, const QString& title, bool limitHeight) {
  QLabel* icon = makeLabel(parent, "label");
  icon->setMaximumSize(64, 64);
  icon->setScaledContents(true);
  icon->setMargin(5);
  icon->setPixmap(QPixmap(picture));
  QLabel* heading = makeLabel(parent, "label_2", title);
  QFont font = heading->font();
  font.setPointSize(20);
  // The font was copied from the label, so the new size takes effect only when it is set back.
  heading->setFont(font);
  heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (limitHeight) heading->setMaximumHeight(64);
  grid->addWidget(icon, 0, 0);
  grid->addWidget(heading, 0, 1);
}

void setNodeDialogWindow(QWidget* dialog, const QString& title) {
  dialog->setWindowTitle(title);
  dialog->setWindowIcon(createWindowIcon());
  // Changing window flags hides a widget that is already shown, so this belongs in the
  // constructor, where the node dialogs call it.
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

}  // namespace node_dialogs
