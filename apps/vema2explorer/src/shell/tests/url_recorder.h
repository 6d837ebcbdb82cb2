// Takes the addresses the desktop would open, so that a test starts no
// browser: installed as the handler of a scheme.
#pragma once
#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QUrl>
#include <vector>

namespace shell_test {

class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  explicit UrlRecorder(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "open");
  }
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }

  std::vector<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.push_back(url); }

 private:
  QString scheme_;
};

}  // namespace shell_test
