// What the explorer's window tests share: the test program starts its own X
// server (Xvfb on a free display, no window manager) and one QApplication
// on it with the xcb platform, the Fusion style and a scale factor of 1;
// a modal run driven by a user's actions; looks at what a widget paints;
// the scheduler's account of a thread's wait for a core.
#pragma once
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QRect>
#include <functional>
#include <string>

namespace gui_test {

// Runs the dialog modally; `act` runs once the dialog is shown, from within
// its modal loop. A loop still running after 10 s is ended, and the test
// fails, so that a wrong behaviour cannot hang the program. The modal
// run's own return value.
int runModal(QDialog& dialog, const std::function<void()>& act);

// Why the label's text is not read whole where it stands, empty when it
// is: its text, laid out by the label's font and word wrap in the label's
// width, needs more than the label's contents, or the label reaches out of
// its window.
std::string textCutOff(const QLabel& label);

// Whether any pixel of `region` (the widget's coordinates) in the widget's
// painting is within `tolerance` of `colour` in each channel.
bool paintsColour(QWidget& widget, const QRect& region, const QColor& colour, int tolerance = 40);
// Whether the widget's painting has more than one colour.
bool paintsSomething(QWidget& widget);

}  // namespace gui_test
