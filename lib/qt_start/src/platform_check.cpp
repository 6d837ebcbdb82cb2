// The platform plugins and the X display asked before Qt is.
#include "qt_start/platform_check.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStaticPlugin>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace qt_start {
namespace {

// The value of Qt's option `name` ("-name value", "--name value",
// "-name=value"), or null.
const char* optionValue(int argc, char** argv, const char* name) {
  const std::size_t length = std::strlen(name);
  for (int i = 1; i < argc && argv[i]; ++i) {
    const char* word = argv[i];
    if (word[0] != '-') continue;
    word += word[1] == '-' ? 2 : 1;
    if (std::strncmp(word, name, length) != 0) continue;
    if (word[length] == '\0' && i + 1 < argc) return argv[i + 1];
    if (word[length] == '=') return word + length + 1;
  }
  return nullptr;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

constexpr auto kResetPause = std::chrono::milliseconds(250);

constexpr const char* kPlatformInterface = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface";

void addPlatformKeys(const QJsonObject& metaData, std::set<std::string>& keys) {
  if (!metaData.value("IID").toString().startsWith(kPlatformInterface)) return;
  for (const QJsonValue& key : metaData.value("MetaData").toObject().value("Keys").toArray())
    keys.insert(lowered(key.toString().toStdString()));
}

// The platforms Qt can load, by the keys their plugins declare (read from
// the files, none loaded), from where Qt looks: QT_QPA_PLATFORM_PLUGIN_PATH,
// then the "platforms" folder of each plugin path and of the program's own
// folder. Empty when no plugin could be read: then nothing is refused.
std::set<std::string> installedPlatforms() {
  std::vector<QString> folders;
  if (const char* own = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); own && *own) folders.emplace_back(own);
  for (const QString& path : QCoreApplication::libraryPaths()) folders.push_back(path + "/platforms");
  folders.push_back(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/platforms");
  std::set<std::string> keys;
  for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins()) addPlatformKeys(plugin.metaData(), keys);
  for (const QString& folder : folders)
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
      addPlatformKeys(QPluginLoader(file.absoluteFilePath()).metaData(), keys);
  return keys;
}

}  // namespace

std::string chosenPlatform(int argc, char** argv) {
  if (const char* given = optionValue(argc, argv, "platform")) return given;
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  return variable && *variable ? variable : "xcb";
}

std::string PlatformCheck::connectX(int argc, char** argv) {
  if (connection_) return {};
  const char* given = optionValue(argc, argv, "display");
  const char* display = given ? given : std::getenv("DISPLAY");
  if (!display || !*display)
    return "no X display to open the window on: DISPLAY is not set (QT_QPA_PLATFORM=offscreen starts without one)";
  // A server resetting as its last client left refuses for a moment: a
  // refused connection is tried once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kResetPause);
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (!xcb_connection_has_error(connection)) {
      connection_ = connection;
      return {};
    }
    xcb_disconnect(connection);
  }
  return std::string("cannot open the X display '") + display + "' to open the window on";
}

std::string PlatformCheck::trouble(int argc, char** argv) {
  const std::set<std::string> installed = installedPlatforms();
  std::istringstream list(chosenPlatform(argc, argv));
  std::string entry, trouble;
  while (std::getline(list, entry, ';')) {
    const std::string name = lowered(entry.substr(0, entry.find(':')));
    std::string why;
    if (!installed.empty() && installed.count(name) == 0) {
      why = "no display to open the window on: Qt has no platform '" + name + "' here (it has";
      for (const std::string& key : installed) why += " " + key;
      why += ")";
    } else if (name == "xcb") {
      why = connectX(argc, argv);
    }
    if (why.empty()) return {};
    trouble += (trouble.empty() ? "" : "; ") + why;
  }
  return trouble;
}

void PlatformCheck::release() {
  if (!connection_) return;
  xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
  connection_ = nullptr;
}

}  // namespace qt_start
