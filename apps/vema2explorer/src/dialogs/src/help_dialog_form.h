// What the help dialogs' forms share: their pictures, the heading row of a
// picture "m_icon" and a large title "label_2", and the picture a themed
// parent window gives.
#pragma once
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace help_dialogs {

// The help dialogs' pictures, once per program.
void registerHelpDialogResources();

// Into row 0 of the grid: "m_icon" (at most 64 × 64, scaled) with the
// picture and "label_2" with the title in a 20-point font, left-aligned,
// vertically centred and at most 64 high. The picture label is returned.
QLabel* addHeading(QGridLayout* grid, QWidget* parent, const QString& picture, const QString& title);

// A parent that themes its icons shows the picture of that name in its
// theme, rendered large; any other parent leaves the form's own.
void showThemedPicture(QLabel* icon, const QWidget* parent, const QString& name);

// A push button of 100 × 30 with its object name and text.
QPushButton* fixedButton(QWidget* parent, const char* name, const QString& text);

}  // namespace help_dialogs
