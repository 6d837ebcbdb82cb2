// The platform plugins and the X display asked before Qt is. Kept out of
// the unity batches: Xlib's macros (None, Bool, Status ...) would break the
// headers batched after it; Qt's headers come before it for the same reason.
#include "shell/display_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStaticPlugin>
// Xlib after Qt.
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

namespace vema2explorer {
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

// Empty when the X display answers; otherwise why not, naming it.
std::string xDisplayTrouble(int argc, char** argv) {
  const char* given = optionValue(argc, argv, "display");
  const char* display = given ? given : std::getenv("DISPLAY");
  if (!display || !*display)
    return "no X display to open the window on: DISPLAY is not set (QT_QPA_PLATFORM=offscreen starts without one)";
  Display* connection = XOpenDisplay(display);
  if (!connection) return std::string("cannot open the X display '") + display + "' to open the window on";
  XCloseDisplay(connection);
  return {};
}

}  // namespace

std::string chosenPlatform(int argc, char** argv) {
  if (const char* given = optionValue(argc, argv, "platform")) return given;
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  return variable && *variable ? variable : "xcb";
}

std::string missingDisplay(int argc, char** argv) {
  const std::set<std::string> installed = installedPlatforms();
  // Qt takes the first platform of a list such as "wayland;xcb" that
  // starts: the start fails only when none of them can.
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
      why = xDisplayTrouble(argc, argv);
    }
    if (why.empty()) return {};
    trouble += (trouble.empty() ? "" : "; ") + why;
  }
  return trouble;
}

}  // namespace vema2explorer
