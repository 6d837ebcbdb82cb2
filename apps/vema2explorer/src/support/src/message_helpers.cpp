// The modal message helpers over the explorer's message dialogs.
#include <QDialog>
#include <QWidget>

#include "support/status_texts.h"
#include "widgets/message_dialogs.h"

namespace vema2explorer {
namespace {

// Centred over the parent's area less 15 pixels in width and 10 in height,
// so that the dialog sits a little above and left of the exact centre.
void placeOverParent(QDialog& dialog, QWidget* parent) {
  if (!parent) return;
  QRect area = parent->geometry();
  area.setWidth(area.width() - 15);
  area.setHeight(area.height() - 10);
  dialog.adjustSize();
  QRect frame = dialog.frameGeometry();
  frame.moveCenter(area.center());
  dialog.move(frame.topLeft());
}

void runOverParent(QDialog& dialog, QWidget* parent) {
  placeOverParent(dialog, parent);
  dialog.exec();
}

}  // namespace

void showStatusMessage(const std::string& title, std::int32_t code, QWidget* parent) {
  showNotifyMessage(title, statusMessageText(code), parent);
}

void showNotifyMessage(const std::string& title, const std::string& text, QWidget* parent) {
  CNotifyDialog dialog(title.c_str(), text.c_str(), parent);
  runOverParent(dialog, parent);
}

void showErrorMessage(const std::string& title, const std::string& text, QWidget* parent) {
  CErrorDialog dialog(title, text, parent);
  runOverParent(dialog, parent);
}

int askYesNo(const std::string& title, const std::string& question, QWidget* parent) {
  CDecisionDialogYesNo dialog(title.c_str(), question.c_str(), parent);
  runOverParent(dialog, parent);
  return dialog.getResultCode() == 3 ? 3 : 1;
}

}  // namespace vema2explorer
