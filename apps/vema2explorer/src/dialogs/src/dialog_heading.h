// The large title beside a dialog's picture, as the maintenance and help
// dialogs show it.
#pragma once
#include <QString>

class QLabel;
class QWidget;

namespace dialogs {

// "label_2": the title in a 20-point font, left-aligned, vertically centred
// and at most 64 high, the picture's height.
QLabel* makeDialogHeading(const QString& title, QWidget* parent);

}  // namespace dialogs
