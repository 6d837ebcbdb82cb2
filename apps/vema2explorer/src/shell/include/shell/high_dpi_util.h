// High-DPI scaling: switched on before the application object exists, and
// afterwards the desktop's scale and the application font's scaling.
#pragma once
#include <QObject>

class HighDPIUtil : public QObject {
  Q_OBJECT

 public:
  // Needs the application object.
  HighDPIUtil();
  // Before the application object: Qt's high-DPI scaling, the scale
  // factors passed through unrounded, high-DPI pixmaps.
  static void enableHighDpiScaling();
  // The application font's point size times the pixel ratio (a font set
  // by pixel size keeps it), with anti-aliasing preferred; nothing on
  // Wayland, which scales by itself.
  void applyFontScale();
  // The desktop's logical DPI over 96.
  double scaleFactor() const { return scale_; }
  double pixelRatio() const { return pixelRatio_; }

 private:
  double scale_ = 1.0;
  double pixelRatio_ = 1.0;
};
