// The translation context of the explorer's device texts.
#include "views/tr_devices.h"

#include <QCoreApplication>
#include <atomic>

namespace {

// 0 is never in force: an entry that has not been translated holds it.
std::atomic<std::uint64_t> g_generation{1};

}  // namespace

QString trDevices(const QString& text) {
  // translate() reads its source text as UTF-8 whatever the locale: a
  // local 8-bit form would turn a board name with an umlaut into mojibake
  // under a locale that is not UTF-8.
  return QCoreApplication::translate("Devices", text.toUtf8().constData());
}

std::uint64_t devicesLanguageGeneration() { return g_generation.load(std::memory_order_relaxed); }

void noteDevicesLanguageChange() { g_generation.fetch_add(1, std::memory_order_relaxed); }
