// The busy dialog as the X server shows it. Xvfb runs no compositing
// manager: a translucent window's clear pixels reach the screen as black,
// so the dialog must be drawn opaque there. Kept out of the unity batches
// for Xlib's macros.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <string>

#include "widgets/progress_animation.h"

// clang-format off
// After every Qt header, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
// clang-format on

namespace {

// The share of the dialog's screen pixels that are near black.
double darkShareOnScreen(QWidget& dialog) {
  QScreen* screen = dialog.screen();
  const QImage shot = screen->grabWindow(0, dialog.x(), dialog.y(), dialog.width(), dialog.height()).toImage();
  if (shot.isNull()) return 1.0;
  long dark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (pixel.red() < 40 && pixel.green() < 40 && pixel.blue() < 40) ++dark;
    }
  return static_cast<double>(dark) / (static_cast<double>(shot.width()) * shot.height());
}

// A compositing manager's claim on the screen, as long as it lives.
class CompositingManager {
 public:
  CompositingManager() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    const Window root = DefaultRootWindow(display_);
    owner_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
    XSetSelectionOwner(display_, XInternAtom(display_, name.c_str(), False), owner_, CurrentTime);
    XSync(display_, False);
  }
  ~CompositingManager() {
    if (!display_) return;
    XDestroyWindow(display_, owner_);
    XCloseDisplay(display_);
  }
  CompositingManager(const CompositingManager&) = delete;
  CompositingManager& operator=(const CompositingManager&) = delete;
  bool claimed() const { return display_ != nullptr; }

 private:
  Display* display_;
  Window owner_ = 0;
};

TEST(BusyDialogOnScreen, OpaqueWithoutACompositorTranslucentWithOne) {
  ProgressAnimation* dialog = createProgressAnimation("Busy", "Storing enclosure data", 1, nullptr);
  EXPECT_FALSE(dialog->testAttribute(Qt::WA_TranslucentBackground));
  dialog->move(100, 100);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  // The text on the window colour, not a black box, once it painted.
  EXPECT_TRUE(QTest::qWaitFor([&] { return darkShareOnScreen(*dialog) < 0.2; }, 10000)) << darkShareOnScreen(*dialog);
  delete dialog;

  CompositingManager manager;
  ASSERT_TRUE(manager.claimed());
  ProgressAnimation* composed = createProgressAnimation("Busy", "Storing enclosure data", 1, nullptr);
  EXPECT_TRUE(composed->testAttribute(Qt::WA_TranslucentBackground));
  delete composed;
}

}  // namespace
