// The application data over a cleared settings store and a fixed list of
// interfaces, and the high-DPI scaling of the desktop the test program
// sets up.
#include "shell/vx_app_data.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QTranslator>
#include <string>
#include <vector>

#include "exq/system_model.h"
#include "fixed_interfaces.h"
#include "korva_test/plat_root.h"
#include "korvanet_api/client.h"
#include "shell/high_dpi_util.h"
#include "support/translation_manager.h"
#include "uni/network_interfaces.h"

namespace {

// Each test builds the application data over a per-user settings store emptied beforehand and a
// fixed interface source. Values go in either by writing keys directly or through setters followed
// by the save calls, and a second object built over the same store then plays the next start. The
// style sheet and translators are application-wide, so what one object installs can be seen from
// outside it. The scaling test at the end uses no fixture and puts the application font back
// itself.
class VxAppDataTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    // Must run before a test constructs its VxAppData, or values from an earlier test would be
    // read as first-start defaults. Format, scope and both names have to match those in store(),
    // since together they select the store.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer").clear();
    source_->list = settings_test::typicalComputer();
  }
  void TearDown() override {
    // A theme left on the application would let the next test's check for a non-empty style sheet
    // pass without any theme being applied.
    qApp->setStyleSheet(QString());
    PlatRootFixture::TearDown();
  }
  static void store(const char* key, const QVariant& value) {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer").setValue(key, value);
  }
  std::shared_ptr<settings_test::FixedInterfaces> source_ = std::make_shared<settings_test::FixedInterfaces>();
};

TEST_F(VxAppDataTest, FirstStartDefaults) {
  VxAppData data(source_);
  const NetworkSettings& network = data.networkSettings();
  EXPECT_EQ(network.enabled, 1);
  EXPECT_EQ(network.interfaceIndex, 0);
  EXPECT_EQ(network.address, "127.0.1.1");
  EXPECT_EQ(network.netmask, "255.255.255.0");
  EXPECT_EQ(network.interfaceName, "None");
  EXPECT_EQ(data.colorTheme(), "default");
  EXPECT_FALSE(qApp->styleSheet().isEmpty());
  EXPECT_FALSE(data.showFactoryMenu());
  EXPECT_EQ(data.language(), "en");
  EXPECT_TRUE(data.windowGeometry().isEmpty());
  EXPECT_TRUE(data.emulatedTimes());
  // Reading writes nothing.
  EXPECT_TRUE(data.settings().allKeys().isEmpty());
}

TEST_F(VxAppDataTest, StoredSettings) {
  store("Settings/ColorTheme", "");
  store("Settings/Language", "zh");
  store("Settings/FactoryMenu", true);
  store("Options/NetIfName", "eth1");
  store("Options/NetIfIndex", 9);
  store("Options/NetAddress", "10.0.0.1");
  VxAppData data(source_);
  EXPECT_EQ(data.colorTheme(), "default");
  EXPECT_EQ(data.language(), "zh");
  EXPECT_TRUE(data.showFactoryMenu());
  // The interface is there: its present address and mask count.
  EXPECT_EQ(data.networkSettings().interfaceIndex, 3);
  EXPECT_EQ(data.networkSettings().address, "10.0.0.6");
  EXPECT_EQ(data.networkSettings().netmask, "255.255.0.0");

  // A theme that is not known is the default one.
  data.selectColorTheme("none-such");
  EXPECT_EQ(data.colorTheme(), "default");
  EXPECT_FALSE(qApp->styleSheet().isEmpty());
  // Written behind the back of the existing object, so a new one is built to read it. This covers
  // an unknown name on loading, where selectColorTheme above covers it on choosing.
  store("Settings/ColorTheme", "blue");
  EXPECT_EQ(VxAppData(source_).colorTheme(), "default");
}

TEST_F(VxAppDataTest, SavedSettingsReadBack) {
  {
    // The inner block ends this object before the store is read, so the checks below see only what
    // the three saves wrote.
    VxAppData data(source_);
    data.setNetworkSettings({0, -1, "", "", "Off"});
    data.setLanguage("de");
    data.setShowFactoryMenu(true);
    data.selectColorTheme("dark");
    data.setWindowGeometry("geometry");
    data.setEmulatedTimes(false);
    data.saveNetworkSettings();
    data.saveGeneralSettings();
    data.saveWindowSettings();
  }
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer");
  // An index of -1 is stored as unsigned 32 bits, 2^32 - 1 = 4294967295, and has to come back as
  // -1 further down.
  EXPECT_EQ(settings.value("Options/NetIfIndex").toULongLong(), 4294967295ull);
  VxAppData data(source_);
  EXPECT_EQ(data.networkSettings().interfaceName, "Off");
  EXPECT_EQ(data.networkSettings().enabled, 0) << "no network stays off, not automatic";
  EXPECT_EQ(data.networkSettings().interfaceIndex, -1);
  EXPECT_EQ(data.language(), "de");
  EXPECT_EQ(data.colorTheme(), "dark");
  EXPECT_TRUE(data.showFactoryMenu());
  EXPECT_EQ(data.windowGeometry(), "geometry");
  // The timing choice goes with every system model.
  EXPECT_FALSE(data.emulatedTimes());
  data.createSystemModel();
  EXPECT_FALSE(data.systemModel()->emulatedTimes());
}

// Each network choice as the next start reads it back, and what the
// network client is then told to do.
TEST_F(VxAppDataTest, NetworkChoicesSurviveARestartAndTellTheClient) {
  const struct {
    NetworkSettings chosen;
    std::int32_t discovery;
    std::vector<std::string> asked;
    std::int32_t identification;
  } cases[] = {
      {{1, -1, "", "", ""}, 1, {}, 3},
      {{0, -1, "", "", "Off"}, 0, {}, 0},
      {{0, -1, "127.0.0.1, 10.20.30.40;bad 192.168.1.300  10.0.0.9", "255.255.255.0", "Manual Configuration"},
       0,
       {"127.0.0.1", "10.20.30.40", "10.0.0.9"},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.interfaceName.toStdString());
    {
      VxAppData data(source_);
      data.setNetworkSettings(c.chosen);
      data.saveNetworkSettings();
    }
    VxAppData data(source_);
    const NetworkSettings& read = data.networkSettings();
    EXPECT_EQ(read.enabled, c.chosen.enabled);
    EXPECT_EQ(read.interfaceIndex, c.chosen.interfaceIndex);
    EXPECT_EQ(read.address, c.chosen.address);
    EXPECT_EQ(read.interfaceName, c.chosen.interfaceName);
    // Built from the settings read back, not from the chosen ones, so a value lost in the store
    // would show here too.
    const korvanet_api::KORVANetClientParameters parameters = nodeClientParameters(read);
    EXPECT_EQ(parameters.discoveryEnabled, c.discovery);
    std::vector<std::string> asked;
    for (const uni::IpAddress& address : parameters.addresses) asked.push_back(address.address());
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(parameters.identificationMode, c.identification);
  }
}

TEST_F(VxAppDataTest, Translations) {
  VxAppData data(source_);
  // The folder has to be set before updateTranslation looks for the German texts.
  data.translationManager()->setFolder(KORVA_EXPLORER_TRANSLATIONS);
  data.updateTranslation("de");
  ASSERT_TRUE(data.baseTranslator());
  ASSERT_TRUE(data.languageTranslator());
  EXPECT_EQ(QCoreApplication::translate("DialogDecisionYesNo", "Cancel"), "Abbrechen");

  // An unknown language keeps its name and the base translator but loses the language translator,
  // so texts fall back to their source wording.
  data.updateTranslation("xx");
  EXPECT_TRUE(data.baseTranslator());
  EXPECT_FALSE(data.languageTranslator());
  EXPECT_EQ(data.language(), "xx");
  EXPECT_EQ(QCoreApplication::translate("DialogDecisionYesNo", "Cancel"), "Cancel");

  // An empty language becomes "en" once applied, and no language translator is installed for it.
  data.setLanguage("");
  data.applyLanguage();
  EXPECT_EQ(data.language(), "en");
  EXPECT_FALSE(data.languageTranslator());
}

TEST_F(VxAppDataTest, TranslatorsLeaveWithTheApplicationData) {
  {
    VxAppData data(source_);
    data.translationManager()->setFolder(KORVA_EXPLORER_TRANSLATIONS);
    data.updateTranslation("de");
  }
  // The source text returns only if the destroyed object's translators no longer serve the
  // application.
  EXPECT_EQ(QCoreApplication::translate("DialogDecisionYesNo", "Cancel"), "Cancel");
}

TEST(HighDPIUtilTest, ScalesTheFontByThePixelRatio) {
  HighDPIUtil util;
  EXPECT_DOUBLE_EQ(util.scaleFactor(), 1.5);
  EXPECT_DOUBLE_EQ(util.pixelRatio(), 1.5);
  const QFont before = QApplication::font();
  QFont points = before;
  points.setPointSize(9);
  QApplication::setFont(points);
  util.applyFontScale();
  // 9 points times 1.5 is 13.5, and the fraction is cut, not rounded up to 14.
  EXPECT_EQ(QApplication::font().pointSize(), 13);
  // A font given in pixels (as the explorer's is) keeps them.
  QFont pixels = before;
  pixels.setPixelSize(12);
  QApplication::setFont(pixels);
  util.applyFontScale();
  EXPECT_EQ(QApplication::font().pixelSize(), 12);
  EXPECT_EQ(QApplication::font().styleStrategy(), QFont::PreferAntialias);
  // Later tests share the application font. The checks above are EXPECTs, which carry on after a
  // failure, so this line is still reached.
  QApplication::setFont(before);
}

}  // namespace
