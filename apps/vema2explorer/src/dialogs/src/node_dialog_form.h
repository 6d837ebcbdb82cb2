// What the node dialogs' forms share: their pictures, the heading row of a
// picture and a large title, and widgets made with their object names.
#pragma once
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace node_dialogs {

// The node dialogs' pictures, once per program.
void registerNodeDialogResources();

// The text in the form's translation context.
QString translated(const char* form, const char* text);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = QString());
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text);

// "label" with the picture (at most 64 × 64, scaled, margin 5) and "label_2"
// with the title in a 20-point font, into row 0 of the grid.
void addHeading(QGridLayout* grid, QWidget* parent, const char* picture, const QString& title, bool limitHeight);

// The window settings every node dialog has: the explorer's icon and no
// context-help button.
void setNodeDialogWindow(QWidget* dialog, const QString& title);

}  // namespace node_dialogs
