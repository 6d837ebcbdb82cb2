// The explorer's splash screen: the themed picture with the program's
// title, version and maker notice painted on it once, and a progress line
// that the start-up steps replace.
#pragma once
#include <QFont>
#include <QRect>
#include <QSplashScreen>
#include <QString>

// The family of the bundled splash font (an open-licence font of Debian's
// fonts-dejavu-core, compiled into the resources).
inline constexpr const char* kSplashFontFamily = "DejaVu Sans";
inline constexpr const char* kSplashFontResource = ":/fonts/res/fonts/DejaVuSans.ttf";
inline constexpr const char* kSplashBoldFontResource = ":/fonts/res/fonts/DejaVuSans-Bold.ttf";

class VxSplashScreen : public QSplashScreen {
  Q_OBJECT

 public:
  // At the desktop's scale factor (HighDPIUtil).
  explicit VxSplashScreen(const QString& colorTheme);
  // At a given scale: every rectangle of the picture is multiplied by it.
  VxSplashScreen(const QString& colorTheme, double scale);

  // Keeps the alignment when it is 0.
  void setMessage(const QString& text, int alignment);
  QString message() const { return message_; }
  // Invalid when the scaled message rectangle does not fit the picture
  // less 5 pixels on every side (also for a picture that did not load).
  QRect messageRect() const { return messageRect_; }
  bool dark() const { return dark_; }
  double scale() const { return scale_; }
  // Whether the splash has painted itself at least once.
  bool painted() const { return painted_; }

 protected:
  void drawContents(QPainter* painter) override;

 private:
  void build(const QString& colorTheme);
  void drawVersion(QPainter& painter);
  QRect scaled(int x, int y, int width, int height) const;

  QString message_;
  int alignment_ = Qt::AlignLeft | Qt::AlignBottom;
  QRect messageRect_;
  QFont font_;
  bool dark_ = false;
  double scale_ = 1.0;
  bool painted_ = false;
};
