// The application data's settings, theme, translations and crash reporting.
#include "shell/vx_app_data.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QTranslator>

#include "crash_monitor/crash_monitor.h"
#include "dialogs/dialog_settings.h"
#include "exq/system_model.h"
#include "korvanet_api/client.h"
#include "shell/shell_resources.h"
#include "support/app_paths.h"
#include "support/shell_loggers.h"
#include "support/translation_manager.h"
#include "uni/net_if_monitor.h"
#include "uni/network_interfaces.h"
#include "uni/replace_file.h"
#include "views/tr_devices.h"

namespace {

// Where the crash reporting service keeps its reports.
constexpr const char* kCrashReportFolder = "%COMMON_DOCUMENTS%/Velmaris/vema2explorer";
// The stored timing of simulated boards.
constexpr const char* kEmulatedTiming = "emulated";
constexpr const char* kNoTiming = "none";
constexpr const char* kDefaultTheme = "default";

}  // namespace

std::vector<std::string> manualNodeAddresses(const QString& text) {
  ManualAddressWords words = splitManualAddresses(text);
  for (const std::string& word : words.refused)
    UNI_LOG(olv, warning) << "Manual node address '" << word << "' is no IPv4 address and is not asked";
  return std::move(words.addresses);
}

korvanet_api::KORVANetClientParameters nodeClientParameters(const NetworkSettings& network) {
  korvanet_api::KORVANetClientParameters parameters;
  parameters.discoveryEnabled = network.enabled == 1 ? 1 : 0;
  if (network.interfaceName == kManualConfigurationName) {
    // Only the nodes at the typed addresses are asked, one request each
    // round: nodes behind a router and on this computer's loopback, which
    // no broadcast reaches.
    const std::uint32_t mask = uni::inetAddr(network.netmask.toStdString());
    for (const std::string& address : manualNodeAddresses(network.address))
      parameters.addresses.emplace_back(address, mask);
  } else if (network.enabled != 1 && !network.address.isEmpty()) {
    parameters.addresses.emplace_back(network.address.toStdString(), uni::inetAddr(network.netmask.toStdString()));
  }
  parameters.discoveryMode = 0;
  if (network.interfaceName == "Off" && network.interfaceIndex == -1) parameters.identificationMode = 0;
  return parameters;
}

uni::NetworkInterfaceList DefaultNetworkInterfacesDataSource::networkInterfaces() const {
  return uni::getNetworkInterfaces();
}

VxAppData::VxAppData(std::shared_ptr<net::NetworkInterfaceModelDataSource> interfaceSource)
    : QObject(nullptr),
      settings_(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer"),
      interfaceSource_(interfaceSource ? std::move(interfaceSource)
                                       : std::make_shared<DefaultNetworkInterfacesDataSource>()) {
  registerShellResources();
  crashReporting_ = true;
  translationManager_ = std::make_shared<TranslationManager>("olv", nullptr);
  crash_monitor::installCrashMonitor(vema2explorer::resolvePathTemplate(kCrashReportFolder).string());
  interfaceMonitor_ = std::make_shared<uni::NetIfMonitor>();

  settings_.beginGroup("MainWindow");
  windowGeometry_ = settings_.value("geometry").toByteArray();
  windowState_ = settings_.value("windowState").toByteArray();
  settings_.endGroup();
  loadNetworkSettings();
  loadGeneralSettings();
  selectColorTheme(colorTheme_);
}

VxAppData::~VxAppData() {
  for (std::unique_ptr<QTranslator>* translator : {&baseTranslator_, &languageTranslator_}) {
    if (!*translator) continue;
    QCoreApplication::removeTranslator(translator->get());
    translator->reset();
  }
  noteDevicesLanguageChange();
  if (crashReporting_) crash_monitor::uninstallCrashMonitor();
}

std::shared_ptr<exq::SystemModel> VxAppData::createSystemModel() {
  // A new model binds the device library only when its local system is
  // started: the previous one, handed back, closes its boards and leaves
  // the library where its holder lets it go, before that start.
  std::shared_ptr<exq::SystemModel> previous = std::move(systemModel_);
  systemModel_ = std::make_shared<exq::SystemModel>(false);
  systemModel_->setEmulatedTimes(emulatedTimes_);
  return previous;
}

std::int32_t VxAppData::initLocalSystem(const std::function<void()>& demoTreeBuilt) {
  if (!systemModel_) return exq::model_result::kLibraryNotLoaded;
  return systemModel_->initLocalSystem(simAsHardware_, demoTreeBuilt);
}

void VxAppData::loadNetworkSettings() {
  NetworkSettings stored;
  stored.enabled = 1;
  settings_.beginGroup("Options");
  stored.interfaceName = settings_.value("NetIfName", "None").toString();
  // Written as an unsigned value: -1 comes back as 4294967295.
  stored.interfaceIndex =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(settings_.value("NetIfIndex", 0).toULongLong()));
  stored.address = settings_.value("NetAddress", "127.0.1.1").toString();
  stored.netmask = settings_.value("NetMask", "255.255.255.0").toString();
  settings_.endGroup();
  // No network and the manual addresses are kept as they were chosen; the
  // name tells them apart from an interface.
  if (stored.interfaceName == "Off") {
    networkSettings_ = {0, -1, QString(), QString(), "Off"};
    return;
  }
  if (stored.interfaceName == kManualConfigurationName) {
    stored.enabled = 0;
    networkSettings_ = stored;
    return;
  }

  // The interfaces as the settings dialog lists them, from a dialog that is
  // never shown.
  DialogSettings dialog(interfaceSource_.get(), nullptr);
  dialog.setOpenedWithShift(false);
  dialog.setSimAsHardware(simAsHardware_);
  dialog.setShowFactoryMenu(showFactoryMenu_);
  dialog.setSettingsStore(&settings_);
  for (const auto& [index, entry] : dialog.interfaces()) {
    if (entry.name != stored.interfaceName) continue;
    stored = {1, static_cast<std::int32_t>(index), entry.address, entry.netmask, entry.name};
    break;
  }
  networkSettings_ = stored;
}

void VxAppData::loadGeneralSettings() {
  settings_.beginGroup("Settings");
  colorTheme_ = settings_.value("ColorTheme", kDefaultTheme).toString();
  if (colorTheme_.isEmpty()) colorTheme_ = kDefaultTheme;
  showFactoryMenu_ = settings_.value("FactoryMenu", false).toBool();
  language_ = settings_.value("Language", "en").toString();
  if (language_.isEmpty()) language_ = "en";
  emulatedTimes_ = settings_.value("SimulationTiming", kEmulatedTiming).toString() != kNoTiming;
  settings_.endGroup();
}

void VxAppData::setEmulatedTimes(bool emulated) {
  emulatedTimes_ = emulated;
  settings_.beginGroup("Settings");
  settings_.setValue("SimulationTiming", emulated ? kEmulatedTiming : kNoTiming);
  settings_.endGroup();
  if (systemModel_) systemModel_->setEmulatedTimes(emulated);
}

void VxAppData::saveWindowSettings() {
  settings_.beginGroup("MainWindow");
  settings_.setValue("geometry", windowGeometry_);
  settings_.setValue("windowState", windowState_);
  settings_.endGroup();
}

void VxAppData::saveNetworkSettings() {
  settings_.beginGroup("Options");
  settings_.setValue("NetIfName", networkSettings_.interfaceName);
  settings_.setValue("NetIfIndex",
                     static_cast<qulonglong>(static_cast<std::uint32_t>(networkSettings_.interfaceIndex)));
  settings_.setValue("NetAddress", networkSettings_.address);
  settings_.setValue("NetMask", networkSettings_.netmask);
  settings_.endGroup();
}

void VxAppData::saveGeneralSettings() {
  settings_.beginGroup("Settings");
  settings_.setValue("ColorTheme", colorTheme_);
  settings_.setValue("FactoryMenu", showFactoryMenu_);
  settings_.setValue("Language", language_);
  settings_.endGroup();
}

std::string VxAppData::writeSettings() {
  settings_.sync();
  if (settings_.status() == QSettings::NoError) return {};
  // Qt tells only that the file was not written; the same save of the
  // file's own bytes tells why.
  const std::string file = settings_.fileName().toStdString();
  std::string held;
  if (QFile old(settings_.fileName()); old.open(QIODevice::ReadOnly)) held = old.readAll().toStdString();
  if (const std::error_code error = uni::replaceFileContent(file, held)) return uni::saveFailureText(file, error);
  return "'" + file + "' could not be written";
}

void VxAppData::selectColorTheme(const QString& color_theme) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application) return;
  QString theme = color_theme;
  QFile file(QString(":/%1.qss").arg(theme));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    // A theme without its style sheet has no icons either: the tool bar
    // would go blank.
    UNI_LOG(olv, warning) << "the colour theme '" << theme.toStdString() << "' is not known; the theme '"
                          << kDefaultTheme << "' is used";
    theme = kDefaultTheme;
    file.setFileName(QString(":/%1.qss").arg(theme));
    file.open(QIODevice::ReadOnly | QIODevice::Text);
  }
  application->setStyleSheet(file.isOpen() ? QTextStream(&file).readAll() : QString());
  colorTheme_ = theme;
}

void VxAppData::applyLanguage() {
  if (language_.isEmpty()) language_ = "en";
  updateTranslation(language_);
}

void VxAppData::updateTranslation(const QString& lang) {
  if (std::unique_ptr<QTranslator> base = translationManager_->loadTranslator("en")) {
    if (baseTranslator_) QCoreApplication::removeTranslator(baseTranslator_.get());
    baseTranslator_ = std::move(base);
    QCoreApplication::installTranslator(baseTranslator_.get());
  }
  if (languageTranslator_) {
    QCoreApplication::removeTranslator(languageTranslator_.get());
    languageTranslator_.reset();
  }
  if (lang != "en") {
    languageTranslator_ = translationManager_->loadTranslator(lang.toStdString());
    if (languageTranslator_) QCoreApplication::installTranslator(languageTranslator_.get());
  }
  language_ = lang;
  noteDevicesLanguageChange();
}
