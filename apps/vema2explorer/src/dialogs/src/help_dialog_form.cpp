// The shared form pieces of the help dialogs.
#include "help_dialog_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "dialog_heading.h"
#include "widgets/vx_icon_theme.h"

// Outside any namespace, as the resource's initialiser is declared there.
static void initHelpDialogResources() { Q_INIT_RESOURCE(help_dialogs); }

namespace help_dialogs {

// The static's initialiser runs on the first call and is skipped on later ones. Call this before
// loading pictures from the resource paths.
void registerHelpDialogResources() {
  static const bool registered = [] {
    initHelpDialogResources();
    return true;
  }();
  (void)registered;
}

// Both labels belong to the parent, so the returned icon is for changing the picture, as
// showThemedPicture does, not for deleting.
QLabel* addHeading(QGridLayout* grid, QWidget* parent, const QString& picture, const QString& title) {
  auto* icon = new QLabel(parent);
  icon->setObjectName("m_icon");
  icon->setMaximumSize(64, 64);
  icon->setScaledContents(true);
  icon->setPixmap(QPixmap(picture));
  QLabel* heading = dialogs::makeDialogHeading(title, parent);
  grid->addWidget(icon, 0, 0);
  grid->addWidget(heading, 0, 1);
  return icon;
}

// The cast looks at the parent's run-time type; a null parent or one without a theme gives null,
// and the icon keeps its picture.
void showThemedPicture(QLabel* icon, const QWidget* parent, const QString& name) {
  const auto* theme = dynamic_cast<const VxIconTheme*>(parent);
  // The label scales its contents, so the 512-pixel rendering is shrunk to the label's size.
  if (theme) icon->setPixmap(theme->themeIcon(name).pixmap(512, 512));
}

QPushButton* fixedButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFixedSize(100, 30);
  return button;
}

}  // namespace help_dialogs
