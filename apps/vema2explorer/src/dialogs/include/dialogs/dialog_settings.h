// The explorer's settings dialog: the network interface over which the
// explorer looks for measurement nodes, the colour theme and language
// (applied at once through its signals) and two developer options. The
// application data also builds one it never shows, for its map of usable
// interfaces. GUI thread only.
#pragma once
#include <QDialog>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSettings;
class QLabel;
class QComboBox;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QGroupBox;
class TranslationManager;

namespace net {
class NetworkInterfaceModelDataSource;
}

// The name of the manual configuration: its address text lists the nodes'
// addresses, separated by blanks, commas or semicolons.
inline constexpr const char* kManualConfigurationName = "Manual Configuration";

// The words of a manual configuration's address text: the IPv4 addresses
// in dotted decimal (the all-ones broadcast names no node) and every other
// word, each in the order typed.
struct ManualAddressWords {
  std::vector<std::string> addresses;
  std::vector<std::string> refused;
};
ManualAddressWords splitManualAddresses(const QString& text);

struct NetInterfaces {
  std::int32_t mode = 1;  // 1 automatic, 0 an interface, off or manual
  std::int32_t index = -1;
  QString address;
  QString netmask;
  QString name;
};
Q_DECLARE_METATYPE(NetInterfaces)

class DialogSettings : public QDialog {
  Q_OBJECT

 public:
  // The source is borrowed for the dialog's lifetime.
  DialogSettings(const net::NetworkInterfaceModelDataSource* source, QWidget* parent);
  ~DialogSettings() override;

  // Offers "Manual Configuration" from the next refill of the list on (a
  // setting in force that is the manual one offers it in any case).
  void setOpenedWithShift(bool shift) { openedWithShift_ = shift; }
  void setSimAsHardware(bool on) { simAsHw_ = on; }
  void setShowFactoryMenu(bool on) { factoryMenu_ = on; }
  bool simAsHardware() const { return simAsHw_; }
  bool showFactoryMenu() const { return factoryMenu_; }
  // Borrowed; reads the "Settings" group at once.
  void setSettingsStore(QSettings* settings);
  void setTranslationManager(std::shared_ptr<TranslationManager> manager) { translationManager_ = std::move(manager); }
  void setLanguage(const QString& language) { language_ = language; }
  // Refills the interface list for the setting in force.
  void setNetworkInterface(const NetInterfaces& current);
  void networkInterface(NetInterfaces& out) const;
  // The usable interfaces by index: each up interface with a MAC and an
  // IPv4 address, with its last such address.
  const std::map<std::uint32_t, NetInterfaces>& interfaces() const { return interfaceMap_; }
  void loadSettings();

  // Fills the theme and language lists and the check boxes, then runs
  // modally: 1 after "Ok", 0 otherwise. "Ok" on the manual configuration
  // with words that are no addresses names them first: "Yes" keeps only
  // the addresses and ends the dialog, "Cancel" returns to it as it was.
  int exec() override;

 signals:
  void selectColorTheme(const QString& color_theme);
  void showLogSettings();
  void selectLanguage(const QString& lang);

 public slots:
  void on_m_NodeInterface_currentIndexChanged(int index);
  void on_m_color_mode_activated(int index);
  void on_m_language_activated(int index);
  void on_m_sim_as_hw_stateChanged(int state);
  void on_m_show_factory_menu_stateChanged(int state);
  void onOk();
  void onLogSettings();

 private:
  void buildForm();
  void retranslateForm();
  void updateIcon();
  void buildInterfaceMap();
  void fillColorThemes();
  void fillLanguages();
  bool manualAddressesAccepted();

  QLabel* icon_ = nullptr;
  QLabel* heading_ = nullptr;
  QGroupBox* general_ = nullptr;
  QGroupBox* network_ = nullptr;
  QGroupBox* developer_ = nullptr;
  QLabel* themeLabel_ = nullptr;
  QLabel* languageLabel_ = nullptr;
  QLabel* interfaceLabel_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QLabel* netmaskLabel_ = nullptr;
  QComboBox* colorMode_ = nullptr;
  QComboBox* languages_ = nullptr;
  QComboBox* nodeInterface_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLineEdit* netmask_ = nullptr;
  QCheckBox* simAsHwBox_ = nullptr;
  QCheckBox* factoryMenuBox_ = nullptr;
  QPushButton* logButton_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;

  bool openedWithShift_ = false;
  const net::NetworkInterfaceModelDataSource* dataSource_;
  std::map<std::uint32_t, NetInterfaces> interfaceMap_;
  QSettings* settingsStore_ = nullptr;
  QString colorTheme_;
  bool simAsHw_ = false;
  bool factoryMenu_ = false;
  std::shared_ptr<TranslationManager> translationManager_;
  QString language_;
};
