// The splash picture is painted once at construction; only the progress
// line is drawn on every repaint.
#include "shell/vx_splash_screen.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

#include "shell/high_dpi_util.h"
#include "shell/shell_resources.h"

namespace {

constexpr int kReleaseYear = 2026;
constexpr int kMessageMargin = 5;

}  // namespace

VxSplashScreen::VxSplashScreen(const QString& colorTheme) : VxSplashScreen(colorTheme, HighDPIUtil().scaleFactor()) {}

// The base starts with an empty pixmap because the picture depends on theme and scale; build()
// sets the real one.
VxSplashScreen::VxSplashScreen(const QString& colorTheme, double scale)
    : QSplashScreen(QPixmap(), Qt::WindowStaysOnTopHint), message_("Initializing"), scale_(scale) {
  build(colorTheme);
}

// Each value is cut to a whole pixel, not rounded: at scale 1.5, (50, 225, 320, 40) becomes (75,
// 337, 480, 60).
QRect VxSplashScreen::scaled(int x, int y, int width, int height) const {
  return QRect(static_cast<int>(x * scale_), static_cast<int>(y * scale_), static_cast<int>(width * scale_),
               static_cast<int>(height * scale_));
}

void VxSplashScreen::build(const QString& colorTheme) {
  // Must come first: the fonts and the picture below are loaded from these resources.
  registerShellResources();
  // Registering twice answers the same family; a failure shows as the
  // application font's family in the painting, so it is no reason to stop.
  QFontDatabase::addApplicationFont(kSplashFontResource);
  QFontDatabase::addApplicationFont(kSplashBoldFontResource);
  font_ = QApplication::font();
  font_.setFamily(kSplashFontFamily);
  font_.setWeight(QFont::Normal);
  font_.setStyleStrategy(QFont::NoFontMerging);

  // Any theme name other than exactly "dark" gets the light picture and its text colours.
  dark_ = colorTheme == "dark";
  QPixmap picture(QString(":/splash/res/") + (dark_ ? "splash_8x_dark_generic.png" : "splash_8x_light_generic.png"));
  // A picture that could not be loaded cannot be painted on, so the texts are skipped and the
  // splash stays empty.
  if (!picture.isNull()) {
    // Scaled before the texts are drawn, so that they are painted at their final size instead of
    // being resampled with the picture.
    picture = picture.scaled(static_cast<int>(picture.width() * scale_), static_cast<int>(picture.height() * scale_),
                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The painter ends with this block, before the finished picture is handed to setPixmap.
    QPainter painter(&picture);
    // drawVersion sets its own font and pen; saving and restoring keeps them from the later texts.
    painter.save();
    drawVersion(painter);
    painter.restore();

    QFont notice = font_;
    notice.setPointSize(10);
    notice.setWeight(QFont::Normal);
    painter.setFont(notice);
    painter.setPen(QColor(dark_ ? "#706F6F" : "#9D9D9C"));
    painter.drawText(scaled(220, 372, 320, 40), Qt::AlignLeft | Qt::AlignTop,
                     tr("Made by VELMARIS, %1").arg(kReleaseYear));

    QFont title = font_;
    title.setWeight(QFont::Bold);
    title.setPointSize(30);
    painter.setFont(title);
    painter.setPen(dark_ ? Qt::white : Qt::black);
    painter.drawText(scaled(50, 160, 453, 87), Qt::AlignLeft | Qt::AlignTop, tr("VELMARIS Explorer"));
  }
  // Also resizes the widget to the picture, which the rect() below relies on.
  setPixmap(picture);

  // The corners are scaled one by one, as the picture's texts are.
  const QRect message(QPoint(static_cast<int>(66 * scale_), static_cast<int>(331 * scale_)),
                      QPoint(static_cast<int>((66 + 280) * scale_), static_cast<int>((331 + 17) * scale_)));
  const QRect inner = rect().adjusted(kMessageMargin, kMessageMargin, -kMessageMargin, -kMessageMargin);
  // The message area is kept only if it lies wholly inside the margins. At scale 1 its corners are
  // (66, 331) and (346, 348), so the picture must be at least 352 by 354 pixels; otherwise
  // messageRect_ stays invalid and drawContents uses the whole inner area.
  if (!picture.isNull() && inner.contains(message)) messageRect_ = message;
}

void VxSplashScreen::drawVersion(QPainter& painter) {
  QFont version = font_;
  version.setPointSize(25);
  painter.setFont(version);
  painter.setPen(dark_ ? Qt::white : Qt::black);
  painter.drawText(scaled(50, 225, 320, 40), Qt::AlignLeft | Qt::AlignTop,
                   tr("Version %1.%2.%3 %4").arg(8).arg(3).arg(1).arg(QString()));
}

// An alignment of 0 keeps the one set before. The text is stored before showMessage, because that
// repaints and drawContents draws message_, not the base class's text.
void VxSplashScreen::setMessage(const QString& text, int alignment) {
  message_ = text;
  if (alignment != 0) alignment_ = alignment;
  showMessage(message_, alignment_, palette().color(QPalette::WindowText));
}

// Replaces the base class's drawing of the message. The painter's state is restored afterwards,
// since the painter belongs to the caller.
void VxSplashScreen::drawContents(QPainter* painter) {
  const QRect area = messageRect_.isValid()
                         ? messageRect_
                         : rect().adjusted(kMessageMargin, kMessageMargin, -kMessageMargin, -kMessageMargin);
  painter->save();
  QFont font = font_;
  font.setStyleStrategy(QFont::NoFontMerging);
  font.setPointSize(12);
  painter->setFont(font);
  painter->drawText(area, alignment_, message_);
  painter->restore();
  // Set once the message has been drawn for the first time and not reset here.
  painted_ = true;
}
