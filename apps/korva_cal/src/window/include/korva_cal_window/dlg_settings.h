// The server window's settings dialog: colour theme, network interface
// and relay-module support. It reads the two settings stores when it
// opens, reports every change at once through its signals and writes
// nothing itself; the window keeps, stores or drops what it reported.
#pragma once
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class QSettings;
class QComboBox;
class QLineEdit;
class QCheckBox;

// A network interface's IPv4 address as the dialog and the window keep it.
struct NetInterface {
  std::int32_t kind = 1;  // 0: an address of a detected interface
  std::int32_t index = -1;
  QString address;
  QString netmask;
  QString name;
};
Q_DECLARE_METATYPE(NetInterface)

// The IPv4 addresses of the interfaces that are up and have a MAC that is
// not all zero, in the system's order, each with its interface's index.
std::vector<std::pair<std::uint32_t, NetInterface>> usableNetInterfaces();

class DlgSettings : public QDialog {
  Q_OBJECT

 public:
  // Either store may be null: its values are then neither read nor shown.
  DlgSettings(QSettings* uiSettings, QSettings* appSettings, QWidget* parent = nullptr);

  int exec() override;

 Q_SIGNALS:
  void selectColorTheme(const QString& color_theme);
  void selectNetworkInterface(const NetInterface& eth_name);
  void selectPickeringEnabled(bool enabled);

 private Q_SLOTS:
  void on_m_NodeInterface_currentIndexChanged(int index);
  void on_m_color_mode_activated(int index);
  void on_m_ckb_enable_pickering_toggled(bool checked);

 private:
  void fillInterfaces();

  QSettings* uiSettings;
  QSettings* appSettings;
  QComboBox* colorMode_ = nullptr;
  QComboBox* nodeInterface_ = nullptr;
  QLineEdit* nodeAddress_ = nullptr;
  QLineEdit* nodeNetmask_ = nullptr;
  QCheckBox* enablePickering_ = nullptr;
  QString colorTheme;
  QString selectedNetwork;
  std::map<std::uint32_t, NetInterface> interfaces;
};
