// The explorer's application data: what outlives a window or dialog. The
// stored settings (Qt's settings "VELMARIS"/"VEMA2Explorer") and their
// copies in memory, the translation manager with the two installed
// translators, the network interfaces' source and monitor, and crash
// reporting from construction to destruction. GUI thread only.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/eeprom_backup_helper.h"
#include "support/network_interface_source.h"

class QTranslator;
class TranslationManager;

namespace uni {
class NetIfMonitor;
}

namespace exq {
class SystemModel;
}

namespace korvanet_api {
struct KORVANetClientParameters;
}

struct NetworkSettings {
  int enabled = 1;  // 1: automatic choice; 0: an interface, no network or the manual addresses
  std::int32_t interfaceIndex = -1;
  QString address;  // the manual configuration's addresses, separated by blanks, commas or semicolons
  QString netmask;
  QString interfaceName;  // "Off" for no network, "Manual Configuration" for the manual addresses
};

// The IPv4 addresses of a manual configuration's address text, in order;
// words that are none are logged and left out.
std::vector<std::string> manualNodeAddresses(const QString& text);
// The network client's parameters for a network choice: broadcast discovery
// for the automatic choice, the typed addresses alone for the manual one,
// no node taken for "Off".
korvanet_api::KORVANetClientParameters nodeClientParameters(const NetworkSettings& network);

// The machine's adapters.
class DefaultNetworkInterfacesDataSource : public net::NetworkInterfaceModelDataSource {
 public:
  uni::NetworkInterfaceList networkInterfaces() const override;
};

class VxAppData : public QObject {
  Q_OBJECT

 public:
  // Reads the stored settings, installs crash reporting and applies the
  // stored colour theme. The interface source is the machine's unless one
  // is given.
  explicit VxAppData(std::shared_ptr<net::NetworkInterfaceModelDataSource> interfaceSource = nullptr);
  // Removes the translators and uninstalls crash reporting; writes nothing.
  ~VxAppData() override;

  QSettings& settings() { return settings_; }
  bool simAsHardware() const { return simAsHardware_; }
  void setSimAsHardware(bool on) { simAsHardware_ = on; }
  // Whether simulated boards keep the emulated bus and settling times
  // (the stored "Settings/SimulationTiming", "emulated" or "none"); the
  // setter stores the choice at once.
  bool emulatedTimes() const { return emulatedTimes_; }
  void setEmulatedTimes(bool emulated);
  bool showFactoryMenu() const { return showFactoryMenu_; }
  void setShowFactoryMenu(bool on) { showFactoryMenu_ = on; }
  QByteArray windowGeometry() const { return windowGeometry_; }
  void setWindowGeometry(const QByteArray& geometry) { windowGeometry_ = geometry; }
  QByteArray windowState() const { return windowState_; }
  void setWindowState(const QByteArray& state) { windowState_ = state; }
  QString colorTheme() const { return colorTheme_; }
  QString language() const { return language_; }
  // Memory only; the translation follows with applyLanguage.
  void setLanguage(const QString& language) { language_ = language; }
  NetworkSettings& networkSettings() { return networkSettings_; }
  void setNetworkSettings(const NetworkSettings& settings) { networkSettings_ = settings; }
  std::shared_ptr<TranslationManager> translationManager() const { return translationManager_; }
  std::shared_ptr<net::NetworkInterfaceModelDataSource> interfaceSource() const { return interfaceSource_; }
  // The installed translators (null when none is).
  const QTranslator* baseTranslator() const { return baseTranslator_.get(); }
  const QTranslator* languageTranslator() const { return languageTranslator_.get(); }

  // The system model of the last createSystemModel; empty before.
  std::shared_ptr<exq::SystemModel> systemModel() const { return systemModel_; }
  // The board EEPROM backups and restores.
  const EepromBackupHelper& eepromBackupHelper() const { return eepromBackupHelper_; }
  // A new system model in place of the previous one, which is handed
  // back: let it go before the new model's local system starts (its end
  // closes the boards and leaves the device library).
  std::shared_ptr<exq::SystemModel> createSystemModel();
  // The local system of the current model, in forced simulation when the
  // simulation-as-hardware flag is set, else with simulation off: the
  // model's result code (2 without a model). `demoTreeBuilt` as the
  // model's initLocalSystem takes it.
  std::int32_t initLocalSystem(const std::function<void()>& demoTreeBuilt = {});

  // An empty language becomes "en"; then updateTranslation with it.
  void applyLanguage();
  void loadNetworkSettings();
  void loadGeneralSettings();
  void saveWindowSettings();
  void saveNetworkSettings();
  void saveGeneralSettings();
  // The settings written to their file now (Qt writes it beside itself
  // and renames it over the old one); empty, or the file and the cause.
  std::string writeSettings();

 public slots:
  // The style sheet ":/<theme>.qss" (empty when there is none).
  void selectColorTheme(const QString& color_theme);
  // The base translation "en" (kept when its file cannot be loaded), and
  // on top of it the language's own unless that is "en".
  void updateTranslation(const QString& lang);

 private:
  QSettings settings_;
  bool simAsHardware_ = false;
  bool emulatedTimes_ = true;
  bool showFactoryMenu_ = false;
  QString colorTheme_;
  bool crashReporting_ = false;
  QByteArray windowGeometry_;
  QByteArray windowState_;
  NetworkSettings networkSettings_;
  std::shared_ptr<net::NetworkInterfaceModelDataSource> interfaceSource_;
  std::shared_ptr<uni::NetIfMonitor> interfaceMonitor_;
  QString language_;
  std::shared_ptr<TranslationManager> translationManager_;
  std::unique_ptr<QTranslator> baseTranslator_;
  std::unique_ptr<QTranslator> languageTranslator_;
  std::shared_ptr<exq::SystemModel> systemModel_;
  EepromBackupHelper eepromBackupHelper_;
};
