// The translation context of the explorer's device texts.
#include "views/tr_devices.h"

#include <QCoreApplication>

QString trDevices(const QString& text) {
  // translate() reads its source text as UTF-8 whatever the locale: a
  // local 8-bit form would turn a board name with an umlaut into mojibake
  // under a locale that is not UTF-8.
  return QCoreApplication::translate("Devices", text.toUtf8().constData());
}
