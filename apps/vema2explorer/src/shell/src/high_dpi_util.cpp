/*
 * Reads the desktop's scale and pixel ratio once at construction, and sets Qt's scaling attributes
 * and the application font for the whole program.
 */
#include "shell/high_dpi_util.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFont>
#include <QGuiApplication>

HighDPIUtil::HighDPIUtil() {
  QDesktopWidget* desktop = QApplication::desktop();
  if (!desktop) return;
  scale_ = desktop->logicalDpiX() / 96.0;
  pixelRatio_ = desktop->devicePixelRatioF();
}

// Has to run before the application object is constructed, because Qt reads the scaling attribute
// then.
void HighDPIUtil::enableHighDpiScaling() {
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

void HighDPIUtil::applyFontScale() {
  if (QGuiApplication::platformName() == "wayland") return;
  QFont font = QApplication::font();
  // The cast drops the fraction: 9 points at a ratio of 1.5 become 13.
  const int points = static_cast<int>(font.pointSize() * pixelRatio_);
  // A font set by pixel size has no point size; it keeps its pixels.
  if (points > 0) font.setPointSize(points);
  font.setStyleStrategy(QFont::PreferAntialias);
  QApplication::setFont(font);
}
