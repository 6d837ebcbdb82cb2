// The message dialogs' forms and their buttons' results.
#include "widgets/message_dialogs.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "widgets/window_icon.h"

namespace {

constexpr int kAccepted = 3;
constexpr int kDiscarded = 2;
constexpr int kCancelled = 1;

QString utf8(const char* text) { return QString::fromUtf8(text ? text : ""); }

// The frame every message dialog shares: form name (also the translation
// context of its texts), sizes, the explorer's icon, the title, modality,
// and no context-help button.
void setUpWindow(QDialog* dialog, const char* form, QSize size, QSize minimum, const QString& title) {
  dialog->setObjectName(form);
  dialog->resize(size);
  dialog->setMinimumSize(minimum);
  dialog->setMaximumSize(370, 400);
  dialog->setBaseSize(300, 100);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setWindowIcon(createWindowIcon());
  dialog->setWindowTitle(title);
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

QLabel* textLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName("m_Text");
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setBaseSize(300, 100);
  return label;
}

QLabel* pictureLabel(QWidget* parent, QPixmap& picture, const char* resource) {
  createWindowIcon();  // registers the resources
  picture.load(resource);
  auto* label = new QLabel(parent);
  label->setObjectName("lbl_pic");
  label->setFixedSize(64, 64);
  label->setPixmap(picture);
  return label;
}

QPushButton* button(QWidget* parent, const char* name, const char* form, const char* text) {
  auto* b = new QPushButton(QCoreApplication::translate(form, text), parent);
  b->setObjectName(name);
  b->setMinimumSize(85, 40);
  b->setAutoDefault(false);
  return b;
}

// The text with a zero-width space wherever a piece between two places the
// line may break (a folder name in a path) is wider than `width`: such a
// piece breaks where it has to, everything else wraps as it would.
QString breakableText(const QString& text, const QFontMetrics& metrics, int width) {
  QString out;
  out.reserve(text.size());
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  int start = 0;
  while (start < text.size()) {
    int end = breaks.toNextBoundary();
    if (end < 0) end = text.size();
    int run = 0;
    for (int at = start; at < end; ++at) {
      const QChar c = text.at(at);
      const int advance = metrics.horizontalAdvance(c);
      if (run > 0 && run + advance > width && !c.isLowSurrogate() && !c.isSpace()) {
        out += QChar(0x200B);
        run = 0;
      }
      run += advance;
      out += c;
    }
    start = end;
  }
  return out;
}

// The question's label takes the height of its wrapped text, as wide as the
// window's maximum width allows once the text needs more than the form's
// 200 x 90, and the window grows to hold it: a question the user answers
// is never cut off, however long the paths it names.
void fitQuestion(QDialog* dialog, QGridLayout* grid, QLabel* message, int besideLabel) {
  // The colour theme's style sheet may give the label another font.
  dialog->ensurePolished();
  int left = 0, top = 0, right = 0, bottom = 0;
  grid->getContentsMargins(&left, &top, &right, &bottom);
  int spacing = grid->horizontalSpacing();
  if (spacing < 0) spacing = std::max(0, dialog->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
  const int widest = dialog->maximumWidth() - left - right - besideLabel - spacing;
  const QSize form(200, 90);
  message->setText(breakableText(message->text(), message->fontMetrics(), widest - 2));
  message->setMinimumSize(form);
  if (message->heightForWidth(form.width()) <= form.height() && message->minimumSizeHint().width() <= form.width())
    return;
  message->setMinimumSize(widest, std::max(form.height(), message->heightForWidth(widest)));
  grid->invalidate();
  const QSize needed = grid->totalMinimumSize();
  dialog->setMaximumHeight(std::max(dialog->maximumHeight(), needed.height()));
  dialog->setMinimumSize(dialog->minimumSize().expandedTo(needed));
  dialog->resize(dialog->size().expandedTo(dialog->minimumSize()));
}

QSpacerItem* verticalStretch() { return new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding); }
QSpacerItem* horizontalStretch() { return new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

}  // namespace

CDecisionDialog::CDecisionDialog(const char* title, const char* text, bool showDiscard, QWidget* parent)
    : QDialog(parent) {
  constexpr const char* form = "DialogDecision";
  setUpWindow(this, form, {329, 179}, {320, 170}, utf8(title));
  auto* grid = new QGridLayout(this);
  grid->addWidget(pictureLabel(this, picture_, ":/icons/res/question.png"), 0, 0);
  QLabel* message = textLabel(this, utf8(text));
  message->setFixedSize(220, 70);
  grid->addWidget(message, 0, 1);
  grid->addItem(verticalStretch(), 1, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 0, 6, 0);
  QPushButton* ok = button(this, "m_Btn_OK", form, "Save");
  QPushButton* discard = button(this, "m_Btn_Discard", form, "Discard");
  QPushButton* cancel = button(this, "m_Btn_Cancel", form, "Cancel");
  buttons->addWidget(ok);
  buttons->addStretch();
  buttons->addWidget(discard);
  buttons->addStretch();
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 2, 0, 1, 2);
  // Enter must not save by accident.
  cancel->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CDecisionDialog::hdl_ButtonClicked_OK);
  connect(cancel, &QPushButton::clicked, this, &CDecisionDialog::hdl_ButtonClicked_Cancel);
  if (showDiscard) connect(discard, &QPushButton::clicked, this, &CDecisionDialog::hdl_ButtonClicked_Discard);
  discard->setEnabled(showDiscard);
  discard->setVisible(showDiscard);
}

CDecisionDialog::~CDecisionDialog() = default;

void CDecisionDialog::hdl_ButtonClicked_OK() {
  result_ = kAccepted;
  close();
}

void CDecisionDialog::hdl_ButtonClicked_Discard() {
  result_ = kDiscarded;
  close();
}

void CDecisionDialog::hdl_ButtonClicked_Cancel() {
  result_ = kCancelled;
  close();
}

void CDecisionDialog::hdl_Evt_Close() {
  result_ = kCancelled;
  close();
}

CDecisionDialogYesNo::CDecisionDialogYesNo(const char* title, const char* text, QWidget* parent) : QDialog(parent) {
  constexpr const char* form = "DialogDecisionYesNo";
  setUpWindow(this, form, {320, 179}, {320, 170}, utf8(title));
  auto* grid = new QGridLayout(this);
  grid->addWidget(pictureLabel(this, picture_, ":/icons/res/question.png"), 0, 0);
  QLabel* message = textLabel(this, utf8(text));
  grid->addWidget(message, 0, 1, 1, 3);
  grid->addItem(verticalStretch(), 1, 0, 1, 4);
  grid->addItem(horizontalStretch(), 2, 0, 1, 2);
  auto* buttons = new QGridLayout;
  QPushButton* ok = button(this, "m_Btn_OK", form, "Yes");
  QPushButton* cancel = button(this, "m_Btn_Cancel", form, "Cancel");
  buttons->addWidget(ok, 0, 0);
  buttons->addWidget(cancel, 0, 1);
  grid->addLayout(buttons, 2, 2, 1, 2);
  connect(ok, &QPushButton::clicked, this, &CDecisionDialogYesNo::hdl_ButtonClicked_OK);
  connect(cancel, &QPushButton::clicked, this, &CDecisionDialogYesNo::hdl_ButtonClicked_Cancel);
  fitQuestion(this, grid, message, 64);
}

CDecisionDialogYesNo::~CDecisionDialogYesNo() = default;

void CDecisionDialogYesNo::hdl_ButtonClicked_OK() {
  result_ = kAccepted;
  close();
}

void CDecisionDialogYesNo::hdl_ButtonClicked_Cancel() {
  result_ = kCancelled;
  close();
}

void CDecisionDialogYesNo::hdl_Evt_Close() {
  result_ = kCancelled;
  close();
}

CErrorDialog::CErrorDialog(std::string title, std::string text, QWidget* parent) : QDialog(parent) {
  constexpr const char* form = "DialogErrorInfo";
  setUpWindow(this, form, {320, 177}, {320, 170}, QString::fromStdString(title));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->addWidget(pictureLabel(this, picture_, ":/icons/res/error.png"), 0, 0);
  grid->addItem(horizontalStretch(), 0, 1);
  QLabel* message = textLabel(this, QString::fromStdString(text));
  message->setMinimumSize(200, 90);
  message->setMaximumSize(500, 90);
  grid->addWidget(message, 0, 2, 1, 2);
  grid->addItem(verticalStretch(), 1, 0, 1, 4);
  grid->addItem(horizontalStretch(), 2, 0, 1, 3);
  QPushButton* ok = button(this, "m_Btn_OK", form, "Ok");
  grid->addWidget(ok, 2, 3);
  connect(ok, &QPushButton::clicked, this, &CErrorDialog::hdl_ButtonClicked_OK);
}

CErrorDialog::~CErrorDialog() = default;

void CErrorDialog::hdl_ButtonClicked_OK() {
  result_ = kAccepted;
  close();
}

void CErrorDialog::hdl_Evt_Close() {
  result_ = kCancelled;
  close();
}

CNotifyDialog::CNotifyDialog(const char* title, const char* text, QWidget* parent) : QDialog(parent) {
  constexpr const char* form = "DialogNotification";
  setUpWindow(this, form, {323, 169}, {320, 150}, utf8(title));
  auto* layoutWidget = new QWidget(this);
  layoutWidget->setObjectName("layoutWidget");
  layoutWidget->setGeometry(0, 0, 321, 161);
  auto* grid = new QGridLayout(layoutWidget);
  grid->setContentsMargins(0, 0, 0, 0);
  QLabel* message = textLabel(layoutWidget, utf8(text));
  message->setMinimumSize(310, 90);
  message->setMaximumSize(500, 500);
  grid->addWidget(message, 0, 0);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 6, 0);
  buttons->addStretch();
  QPushButton* ok = button(layoutWidget, "m_Btn_OK", form, "OK");
  // The one button of a notification may take Enter.
  ok->setAutoDefault(true);
  buttons->addWidget(ok);
  grid->addLayout(buttons, 1, 0);
  connect(ok, &QPushButton::clicked, this, &CNotifyDialog::hdl_ButtonClicked_OK);
}

CNotifyDialog::~CNotifyDialog() = default;

void CNotifyDialog::hdl_ButtonClicked_OK() { close(); }
