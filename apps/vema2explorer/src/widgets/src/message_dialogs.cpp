// The message dialogs' forms and their buttons' results.
#include "widgets/message_dialogs.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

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

// The text with its `keep` middle characters of the piece at [from, from +
// length) left and the rest of the piece replaced by an ellipsis.
QString elidedInTheMiddle(const QString& text, int from, int length, int keep) {
  const int head = keep - keep / 2;
  const int tail = keep / 2;
  return text.left(from + head) + QChar(0x2026) + text.mid(from + length - tail);
}

// The pieces of the text between two single quotes (the paths a message
// names), in their order: [from, length) of each piece's inside.
std::vector<std::pair<int, int>> quotedPieces(const QString& text) {
  std::vector<std::pair<int, int>> pieces;
  for (int open = text.indexOf('\''); open >= 0;) {
    const int close = text.indexOf('\'', open + 1);
    if (close < 0) break;
    pieces.emplace_back(open + 1, close - open - 1);
    open = text.indexOf('\'', close + 1);
  }
  return pieces;
}

// The words of the text (runs without white space), in their order.
std::vector<std::pair<int, int>> words(const QString& text) {
  std::vector<std::pair<int, int>> pieces;
  for (int at = 0; at < text.size();) {
    while (at < text.size() && text.at(at).isSpace()) ++at;
    const int from = at;
    while (at < text.size() && !text.at(at).isSpace()) ++at;
    if (at > from) pieces.emplace_back(from, at - from);
  }
  return pieces;
}

// The pieces `find` gives elided in their middle, longest first, each as
// little as makes the text fit, until it fits. An ellipsis keeps the
// pieces' number and order, not their places, which are found again in
// the text as it is then.
QString elidedToFit(QString text, const std::function<std::vector<std::pair<int, int>>(const QString&)>& find,
                    const std::function<bool(const QString&)>& fits) {
  const std::vector<std::pair<int, int>> found = find(text);
  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return found[a].second > found[b].second; });
  for (std::size_t i = 0; i < order.size() && !fits(text); ++i) {
    const auto [from, length] = find(text)[order[i]];
    // The most of the piece kept that still fits, by halving.
    int low = 0, high = length;
    while (low < high) {
      const int keep = (low + high + 1) / 2;
      if (fits(elidedInTheMiddle(text, from, length, keep)))
        low = keep;
      else
        high = keep - 1;
    }
    text = elidedInTheMiddle(text, from, length, low);
  }
  return text;
}

// The one sizing of every message dialog. The text label keeps its form's
// size while the text fits it; a longer text makes it as wide as the
// window's maximum width allows and as high as the wrapped text needs, and
// the window grows to hold it. A word wider than the label (a folder name)
// breaks where it has to. A text that would still need a window higher
// than its maximum has the paths it quotes elided in their middle, longest
// first, so that what it says of them (the cause) is always read whole;
// only a text that is too long without its paths has its longest words
// elided too, and one still too long makes the window higher.
void fitMessage(QDialog* dialog, QLabel* message) {
  // The colour theme's style sheet may give the label another font.
  dialog->ensurePolished();
  QLayout* layout = dialog->layout();
  // Every layout from the label's up to the window's learns its new sizes.
  const auto relayout = [dialog, message] {
    for (QWidget* up = message->parentWidget(); up; up = up == dialog ? nullptr : up->parentWidget()) {
      if (up->layout()) up->layout()->invalidate();
      if (up != dialog) up->updateGeometry();
    }
  };
  const QSize form = message->minimumSize();
  const QSize formMaximum = message->maximumSize();
  // The window's minimum with the label at a fixed size.
  const auto windowFor = [&](QSize label) {
    message->setFixedSize(label);
    relayout();
    return layout->totalMinimumSize();
  };
  // The widest label the window's maximum width holds. What the window
  // needs beside the label is found at the form's size first; where the
  // label shares columns with other widgets (the buttons below it) that is
  // too much, and the width is corrected until the window is as wide as it
  // may be.
  int widest = form.width();
  for (int round = 0; round < 3; ++round) {
    const int room = dialog->maximumWidth() - windowFor({widest, form.height()}).width();
    if (room <= 0) break;
    widest += room;
  }
  const int beside = windowFor(form).height() - form.height();
  message->setMinimumSize(form);
  message->setMaximumSize(formMaximum);
  const int highest = std::max(form.height(), dialog->maximumHeight() - beside);
  const QFontMetrics metrics = message->fontMetrics();
  QString text = message->text();
  message->setText(breakableText(text, metrics, widest - 2));
  if (message->heightForWidth(form.width()) <= form.height() && message->minimumSizeHint().width() <= form.width())
    return;
  const auto fits = [&](const QString& candidate) {
    message->setText(breakableText(candidate, metrics, widest - 2));
    return message->heightForWidth(widest) <= highest;
  };
  if (!fits(text)) {
    text = elidedToFit(text, quotedPieces, fits);
    // A text without a path that long: its longest words, rather than a
    // window higher than its maximum.
    text = elidedToFit(text, words, fits);
    message->setText(breakableText(text, metrics, widest - 2));
  }
  // As wide as measured, so that the lines are those the height was
  // measured for.
  message->setMaximumSize(widest, QWIDGETSIZE_MAX);
  message->setMinimumSize(widest, std::max(form.height(), message->heightForWidth(widest)));
  relayout();
  const QSize needed = layout->totalMinimumSize();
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
  fitMessage(this, message);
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
  message->setMinimumSize(200, 90);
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
  fitMessage(this, message);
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
  // Read, the message is closed with Enter as a question is answered.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CErrorDialog::hdl_ButtonClicked_OK);
  fitMessage(this, message);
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
  // Laid out in the window, so that the window grows with a long text.
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(layoutWidget);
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
  // The one button of a notification takes Enter.
  ok->setAutoDefault(true);
  ok->setDefault(true);
  buttons->addWidget(ok);
  grid->addLayout(buttons, 1, 0);
  connect(ok, &QPushButton::clicked, this, &CNotifyDialog::hdl_ButtonClicked_OK);
  fitMessage(this, message);
}

CNotifyDialog::~CNotifyDialog() = default;

void CNotifyDialog::hdl_ButtonClicked_OK() { close(); }
