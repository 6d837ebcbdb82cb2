// The X server and the application of the window tests.
#include "gui_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "xvfb_start.h"

namespace gui_test {
namespace {

// Starts one Xvfb before the first test, builds the QApplication on it and ends both after the
// last; the free functions are the helpers the tests call meanwhile. The environment variables are
// set before the application is constructed, because Qt reads its platform, style and scale then.
// The helpers lay out text, run modal loops and grab widgets, so they need that application alive
// and belong inside tests, not in static initialisers.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    const StartedXvfb started = startXvfb();
    // Stored before the checks: a failed ASSERT leaves SetUp at once, and TearDown can then still
    // end the server.
    server_ = started.pid;
    ASSERT_NE(server_, 0) << "Xvfb (Debian's xvfb package, scripts/setup) could not start";
    ASSERT_FALSE(started.display.empty()) << "Xvfb gave no display";
    ::setenv("DISPLAY", started.display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
    ::unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    // No session bus and no GL: the widgets need neither, and the libraries
    // behind them keep allocations to the end that the leak check reports.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    // Without a window manager the focus requests for windows not yet
    // mapped fail harmlessly, one X error line each.
    ::setenv("QT_LOGGING_RULES", "qt.qpa.xcb.warning=false", 1);
    // Qt wants a private runtime folder; the user's is not the tests'.
    std::string runtime = (std::filesystem::temp_directory_path() / "vema2explorer-gui-XXXXXX").string();
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    // Set only after mkdtemp has replaced the X's in place, so TearDown never removes a folder
    // that was not made here.
    runtimeFolder_ = runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // QApplication keeps references to argc and argv for its whole life, so they are static rather
    // than locals of SetUp.
    static int argc = 1;
    static char name[] = "vema2explorer_gui_test";
    static char* args[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, args);
  }

  void TearDown() override {
    // The application goes before the server: Qt's xcb platform ends the process when its X
    // connection breaks.
    application_.reset();
    // A pid of 0 would send the signal to the test program's own process group. The wait
    // afterwards reaps the child.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    if (!runtimeFolder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(runtimeFolder_, ec);
    }
  }

 private:
  pid_t server_ = 0;
  std::string runtimeFolder_;
  std::unique_ptr<QApplication> application_;
};

// Registered during static initialisation, ahead of RUN_ALL_TESTS; GoogleTest owns the environment
// and deletes it.
[[maybe_unused]] ::testing::Environment* const kXServer = ::testing::AddGlobalTestEnvironment(new XServer);

}  // namespace

std::string textCutOff(const QLabel& label) {
  const QRect contents = label.contentsRect();
  // Centring moves the lines by half a pixel, which a label's own measure
  // leaves out too.
  const int flags = static_cast<int>(label.alignment() & ~(Qt::AlignHCenter | Qt::AlignVCenter)) |
                    (label.wordWrap() ? Qt::TextWordWrap : 0);
  // The height of 1 << 20 is as good as unbounded, so the width alone shapes the lines. A word
  // that cannot wrap shows up as excess width, too many lines as excess height.
  const QRect needed =
      QFontMetrics(label.font()).boundingRect(QRect(0, 0, contents.width(), 1 << 20), flags, label.text());
  const QWidget* window = label.window();
  // Mapped to the window's coordinates, since a label inside nested widgets has a position
  // relative to its parent only.
  const QRect inWindow(label.mapTo(window, QPoint(0, 0)), label.size());
  std::string why;
  if (needed.width() > contents.width() || needed.height() > contents.height())
    why += "the text needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) +
           ", the label holds " + std::to_string(contents.width()) + "x" + std::to_string(contents.height()) + "; ";
  if (!window->rect().contains(inWindow))
    why += "the label lies at " + std::to_string(inWindow.x()) + "," + std::to_string(inWindow.y()) + " " +
           std::to_string(inWindow.width()) + "x" + std::to_string(inWindow.height()) + " in a window of " +
           std::to_string(window->width()) + "x" + std::to_string(window->height()) + "; ";
  return why;
}

int runModal(QDialog& dialog, const std::function<void()>& act) {
  bool timedOut = false;
  // A zero timer fires only when an event loop turns, and exec() shows the dialog before it starts
  // one.
  QTimer::singleShot(0, &dialog, act);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
    timedOut = true;
    dialog.done(-1);
  });
  guard.start(10000);
  const int result = dialog.exec();
  EXPECT_FALSE(timedOut) << "the modal run did not end";
  return result;
}

bool paintsColour(QWidget& widget, const QRect& region, const QColor& colour, int tolerance) {
  // grab() renders the widget itself rather than reading the screen. With the colour (200, 30, 30)
  // and a tolerance of 40, a pixel (230, 60, 10) matches and (245, 30, 30) does not.
  const QImage image = widget.grab(region).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) <= tolerance && std::abs(pixel.green() - colour.green()) <= tolerance &&
          std::abs(pixel.blue() - colour.blue()) <= tolerance)
        return true;
    }
  return false;
}

bool paintsSomething(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  if (image.isNull()) return false;
  // One pixel that differs from the top left one proves a second colour.
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return true;
  return false;
}

}  // namespace gui_test
