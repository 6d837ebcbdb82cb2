// The busy dialog's two faces, its any-thread methods and the worker frame
// of the long actions.
#include "widgets/progress_animation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QTimer>
#include <system_error>

#include "widgets/window_icon.h"
#include "window_system.h"

namespace {

// Shows a small frameless busy dialog while a worker thread does a long action. The worker is
// started first and the dialog's modal loop second; the worker's queued close ends that loop, and
// the join afterwards makes its result readable. Progress calls from the worker reach the widgets
// as invocations by name, which Qt queues to the GUI thread. The close flag covers a worker that
// finishes before the loop begins, and the painted flag lets a dialog without a loop wait until it
// is visible.
constexpr int kWidth = 300;
constexpr int kHeight = 100;
// The parent's rectangle is taken this much taller and narrower before the
// dialog is centred on it.
constexpr int kHeightCorrection = 30;
constexpr int kWidthCorrection = 10;
constexpr int kPaintWaitMs = 2000;

// Null gives an empty text; each byte is read as one Latin-1 character.
QString ascii(const char* text) { return QString::fromLatin1(text ? text : ""); }

// The centre as the integer halves of the corner coordinates.
QPoint centreOf(const QRect& r) { return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2); }

}  // namespace

// Both faces' widgets are created in either mode, so the progress methods can use the bar and its
// text unchecked; only timer_ depends on the mode.
ProgressAnimation::ProgressAnimation(const QString& title, const QString& message, int mode, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), mode_(mode) {
  // Opaque where nothing would blend it, a readable box instead of a black
  // one: on an X server without a compositing manager. Other window
  // systems compose.
  if (QGuiApplication::platformName() != QLatin1String("xcb") || vema2explorer::xServerComposites())
    setAttribute(Qt::WA_TranslucentBackground);
  setObjectName("DialogInProgress");
  setFixedSize(kWidth, kHeight);
  setBaseSize(kWidth, kHeight);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  pic_ = new QLabel(this);
  pic_->setObjectName("m_Pic");
  pic_->setGeometry(117, 5, 69, 69);
  pic_->setScaledContents(true);
  text_ = new QLabel(this);
  text_->setObjectName("m_Text");
  text_->setGeometry(0, 70, 300, 40);
  text_->setMinimumSize(300, 40);
  text_->setMaximumSize(300, 40);
  QFont font("Microsoft Sans Serif");
  font.setBold(true);
  font.setWeight(75);
  text_->setFont(font);
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  progBar_ = new QProgressBar(this);
  progBar_->setObjectName("m_ProgBar");
  progBar_->setGeometry(2, 2, 290, 31);
  progBar_->setTextVisible(false);
  progBar_->setInvertedAppearance(false);
  progBar_->setAutoFillBackground(false);
  progText_ = new QLabel(this);
  progText_->setObjectName("m_ProgText");
  progText_->setGeometry(-1, 38, 300, 16);

  setWindowIcon(createWindowIcon());
  setWindowTitle(title);
  setWindowModality(Qt::NonModal);
  text_->setText(message);
  text_->setStyleSheet("QLabel { background-color: transparent; font: bold 12px; }");
  setWindowFlags(windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));

  if (parent) {
    const QRect area = parent->geometry();
    const QRect corrected(area.topLeft(), QSize(area.width() - kWidthCorrection, area.height() + kHeightCorrection));
    // A parent at (100, 100) of 810 x 570 is taken as 800 x 600, with its centre at (499, 399).
    // The dialog's own centre is (149, 49), so it moves to (350, 350).
    move(centreOf(corrected) - centreOf(QRect(0, 0, kWidth, kHeight)));
  }

  movie_ = new QMovie(":/icons/res/circle.gif");
  pic_->setMovie(movie_);
  pic_->setStyleSheet("QLabel { background-color: transparent; }");
  progText_->setStyleSheet("QLabel { font: bold 12px; }");
  progBar_->setStyleSheet("QProgressBar:horizontal { border: 1px solid gray; border-radius: 4px; background: gray; }");
  progBar_->setRange(0, 100);
  progBar_->setValue(0);
  // Hidden explicitly, the bar and its text stay hidden when the dialog is shown, in both modes,
  // until showProgBar.
  progBar_->hide();
  progText_->hide();
  progText_->setText(" Updating Board 0/0");

  if (mode_ != 0) {
    text_->show();
    pic_->show();
    movie_->start();
  } else {
    text_->hide();
    pic_->hide();
    // Created stopped: the bar does not advance before startT.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &ProgressAnimation::progessT);
  }
  // The automatic connection queues the signal when another thread emits it, so a worker can
  // change the message this way.
  connect(this, &ProgressAnimation::doSetMsgSig, this, &ProgressAnimation::doSetMsgSlot);
}

ProgressAnimation::~ProgressAnimation() {
  // The movie has no parent and is deleted here; the label lets go of it first.
  pic_->setMovie(nullptr);
  delete movie_;
}

void ProgressAnimation::initProgBar(int pos, int min, int max) {
  // The range comes before the value, because the bar checks a value against the range in force:
  // with 0 to 100 still set, a position of 150 would be ignored.
  progBar_->setRange(min, max);
  progBar_->setValue(pos);
}

void ProgressAnimation::initProgText(QString text) { progText_->setText(text); }

void ProgressAnimation::initProg(int pos, int min, int max, QString text) {
  // On the GUI thread these calls run at once; from another thread they are queued in this order,
  // with copies of the arguments.
  QMetaObject::invokeMethod(this, "initProgBar", Qt::AutoConnection, Q_ARG(int, pos), Q_ARG(int, min), Q_ARG(int, max));
  QMetaObject::invokeMethod(this, "initProgText", Qt::AutoConnection, Q_ARG(QString, text));
  // Stored directly, not queued, hence the atomic. After initProg(3, 0, 10, text) the first tick
  // shows 4 and the seventh 10.
  ticks_.store(pos);
}

void ProgressAnimation::showProgBar() {
  QMetaObject::invokeMethod(progBar_, "show", Qt::AutoConnection);
  QMetaObject::invokeMethod(progText_, "show", Qt::AutoConnection);
}

void ProgressAnimation::hideProgBar() {
  QMetaObject::invokeMethod(progBar_, "hide", Qt::AutoConnection);
  QMetaObject::invokeMethod(progText_, "hide", Qt::AutoConnection);
}

// The animation face has no timer.
void ProgressAnimation::stopT() {
  // A QTimer may be stopped only from its own thread, so the call goes through that thread's event
  // loop.
  if (timer_) QMetaObject::invokeMethod(timer_, "stop", Qt::AutoConnection);
}

void ProgressAnimation::startT() {
  // The start without arguments uses the interval of 1000 ms set in the constructor; on a running
  // timer it begins the second anew.
  if (timer_) QMetaObject::invokeMethod(timer_, "start", Qt::AutoConnection);
}

// Past the bar's maximum the bar keeps showing it: it ignores values out
// of its range.
void ProgressAnimation::progessT() { progBar_->setValue(++ticks_); }

// Hides the non-virtual QWidget::show, so the modal loop of exec does not pass through this wait.
// Clearing painted_ makes a repeated call wait for a new paint.
void ProgressAnimation::show() {
  painted_ = false;
  QDialog::show();
  QElapsedTimer waited;
  waited.start();
  while (!painted_ && waited.elapsed() < kPaintWaitMs) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void ProgressAnimation::doSetMsgSlot(const QString& Msg) { text_->setText(Msg); }

void ProgressAnimation::keyPressEvent(QKeyEvent* event) {
  // The base class is not called, since QDialog would reject the dialog on Escape and press a
  // default button on Enter.
  if (event->key() == Qt::Key_Escape) emit accepted();
}

void ProgressAnimation::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  painted_ = true;
}

void ProgressAnimation::closeEvent(QCloseEvent* event) {
  // Spontaneous events come from the window system; a close() called by the program, such as the
  // worker's, is not spontaneous and passes.
  if (event->spontaneous()) {
    event->ignore();
    return;
  }
  // Never cleared again: execProgressAnimation reads it to skip a loop whose close has already
  // been handled.
  closeRequested_ = true;
  event->accept();
}

ProgressAnimation* createProgressAnimation(const char* title, const char* message, int mode, QWidget* parent) {
  return new ProgressAnimation(ascii(title), ascii(message), mode, parent);
}

void execProgressAnimation(std::thread* worker, ProgressAnimation* dialog) {
  // A close the worker posted before the loop started may have been
  // handled already (events processed in between); the loop would then
  // never end.
  if (worker && !dialog->closeRequested()) dialog->exec();
  delete dialog;
  if (worker) {
    // Only after the join is the worker surely done with the caller's result.
    worker->join();
    delete worker;
  }
}

ProgressAnimation* showProgressAnimation(const char* title, const char* message, int mode, QWidget* parent) {
  ProgressAnimation* dialog = createProgressAnimation(title, message, mode, parent);
  dialog->show();
  return dialog;
}

// The worker keeps a reference to `result`, so that variable must outlive the thread; `work` is
// moved into the thread's function.
std::thread* startProgressWorker(ProgressAnimation* dialog, std::function<std::int32_t()> work, std::int32_t& result) {
  try {
    return new std::thread([dialog, work = std::move(work), &result] {
      // Posts "close" however the work ends: a loop nobody closes would
      // hang the explorer.
      struct CloseOnExit {
        ProgressAnimation* dialog;
        // Declared before the try block, the guard is destroyed after it, so the result is stored
        // before the close is posted.
        ~CloseOnExit() { QMetaObject::invokeMethod(dialog, "close", Qt::AutoConnection); }
      } closeOnExit{dialog};
      try {
        result = work();
      } catch (...) {
        // An exception leaving a thread's function would terminate the program.
        result = kProgressWorkFailed;
      }
    });
  } catch (const std::system_error&) {
    // The work has not run; execProgressAnimation takes the null worker and just deletes the
    // dialog.
    result = kProgressWorkFailed;
    return nullptr;
  }
}
