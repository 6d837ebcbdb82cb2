// The main window's look under a real X server (gui_test_support.h): the
// splash screen's painting at two scales, the log dock fed from a worker
// thread, the themed icons, the form's widget tree and its texts in a
// second language. The fonts are fixed by a private fontconfig file that
// maps the application's "Segoe UI" to the bundled DejaVu Sans, so that
// text positions do not depend on the machine's fonts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "gui_test_support.h"
#include "korva_test/plat_root.h"
#include "shell/node_list_delegate.h"
#include "shell/vx_app_data.h"
#include "shell/vx_log_view.h"
#include "shell/vx_main_window.h"
#include "shell/vx_splash_screen.h"
#include "support/shell_loggers.h"
#include "support/translation_manager.h"
#include "uni/log_forwarder.h"
#include "window_fonts.h"

namespace {

const bool kProcessPrepared = [] {
  shell_test::prepareWindowTestProcess("vema2explorer-window");
  // Records reach the sinks the windows add.
  uni::log::prepareLogging();
  return true;
}();

bool hasColour(const QImage& image, const QRect& region, const QColor& colour, int tolerance) {
  const QRect area = region.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) <= tolerance && std::abs(pixel.green() - colour.green()) <= tolerance &&
          std::abs(pixel.blue() - colour.blue()) <= tolerance)
        return true;
    }
  return false;
}

QRect times(const QRect& r, int factor) {
  return QRect(r.x() * factor, r.y() * factor, r.width() * factor, r.height() * factor);
}

QImage picture(const QIcon& icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }
QImage picture(const char* path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

class WindowTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kProcessPrepared);
    PlatRootFixture::SetUp();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "VELMARIS", "VEMA2Explorer").clear();
    appData_ = std::make_unique<VxAppData>();
    appData_->translationManager()->setFolder(KORVA_EXPLORER_TRANSLATIONS);
    appData_->applyLanguage();
    window_ = std::make_unique<VxMainWindow>(*appData_);
  }
  void TearDown() override {
    window_.reset();
    qApp->setStyleSheet(QString());
    appData_.reset();
    PlatRootFixture::TearDown();
  }
  // Lets queued calls (log lines from other threads) reach the GUI thread.
  static void settle() {
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
  }
  std::unique_ptr<VxAppData> appData_;
  std::unique_ptr<VxMainWindow> window_;
};

struct SplashCase {
  const char* theme;
  int scale;
  bool dark;
  QColor text;    // title and version
  QColor notice;  // the maker notice line
};

TEST_F(WindowTest, SplashPictureFollowsThemeAndScale) {
  const SplashCase cases[] = {
      {"default", 1, false, Qt::black, QColor("#9D9D9C")},
      {"light", 1, false, Qt::black, QColor("#9D9D9C")},
      {"dark", 1, true, Qt::white, QColor("#706F6F")},
      {"default", 2, false, Qt::black, QColor("#9D9D9C")},
  };
  const QRect title(50, 160, 453, 87), version(50, 225, 320, 40), notice(220, 372, 320, 40);
  for (const SplashCase& c : cases) {
    SCOPED_TRACE(std::string(c.theme) + " at scale " + std::to_string(c.scale));
    VxSplashScreen splash(c.theme, c.scale);
    const QImage image = splash.pixmap().toImage();
    EXPECT_EQ(splash.dark(), c.dark);
    EXPECT_EQ(image.size(), QSize(600, 420) * c.scale);
    EXPECT_TRUE(hasColour(image, times(title, c.scale), c.text, 0));
    EXPECT_TRUE(hasColour(image, times(version, c.scale), c.text, 0));
    EXPECT_TRUE(hasColour(image, times(notice, c.scale), c.notice, 8));
    // Nothing of the texts left of or above where they begin.
    EXPECT_FALSE(hasColour(image, QRect(0, 0, 50 * c.scale - 1, 420 * c.scale), c.text, 0));
    EXPECT_FALSE(hasColour(image, QRect(0, 12, 600 * c.scale, 160 * c.scale - 13), c.text, 0));
    // Between the scaled corners of (66, 331, 280, 17).
    EXPECT_EQ(splash.messageRect(), QRect(QPoint(66, 331) * c.scale, QPoint(346, 348) * c.scale));
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
  }
}

TEST_F(WindowTest, SplashShowsTheStartUpMessages) {
  window_->setSplashMessage("before any splash");
  EXPECT_EQ(window_->splashScreen(), nullptr);
  // The start each queues is not this test's (the node road's tests run
  // it): the second splash's painting rounds would run the first's.
  for (int splash = 0; splash < 2; ++splash) {
    window_->showSplashScreen();
    QCoreApplication::removePostedEvents(window_.get(), QEvent::MetaCall);
  }
  int splashes = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<VxSplashScreen*>(widget)) ++splashes;
  EXPECT_EQ(splashes, 1);
  VxSplashScreen* splash = window_->splashScreen();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->message(), "Initializing");
  // The desktop's 96 DPI: the picture unscaled.
  EXPECT_EQ(splash->scale(), 1.0);
  EXPECT_EQ(splash->size(), QSize(600, 420));

  for (const char* text : {"Accessing KORVA devices", "Finalizing"}) {
    window_->setSplashMessage(text);
    EXPECT_EQ(splash->message(), text);
  }
  const QRect message = splash->messageRect();
  const QImage shown = splash->grab().toImage();
  const QColor pen = splash->palette().color(QPalette::WindowText);
  EXPECT_TRUE(hasColour(shown, message, pen, 30));
  // Left and bottom: the right part of the rectangle stays empty.
  EXPECT_FALSE(hasColour(shown, QRect(message.left() + 200, message.top(), 80, message.height()), pen, 30));
}

TEST_F(WindowTest, LogViewTakesLinesFromAnyThread) {
  VxLogView* view = window_->logView();
  QTextEdit* text = view->textEdit();
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(view->windowTitle(), "Log View");
  window_->show();
  window_->form().action_log->trigger();
  EXPECT_TRUE(view->isVisible());
  settle();
  view->appendLog("clear me");
  std::thread worker([] { UNI_LOG(olv, info) << "from a worker ü"; });
  worker.join();
  // Only the GUI thread writes the text: the line waits for its turn.
  EXPECT_FALSE(text->toPlainText().contains("from a worker"));
  settle();
  EXPECT_TRUE(text->toPlainText().contains("olv: from a worker ü"));

  // "Clear All" from the dock's context menu, chosen as a user chooses it.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->setActiveAction(menu->actions().at(0));
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(view, &event);
  EXPECT_TRUE(text->toPlainText().isEmpty());

  // Autoscroll on: the last line is in view; off: the position stays.
  for (int line = 0; line < 200; ++line) view->appendLog(QString("line %1").arg(line));
  EXPECT_EQ(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());
  EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(view->autoscroll());
  QMetaObject::invokeMethod(view, "toggleAutoscroll");
  EXPECT_FALSE(view->autoscroll());
  text->verticalScrollBar()->setValue(0);
  view->appendLog("one more");
  EXPECT_EQ(text->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(text->toPlainText().endsWith("one more"));
}

TEST_F(WindowTest, ThemedIconsFollowTheColourTheme) {
  MainWindowForm& ui = window_->form();
  const struct {
    QAction* action;
    const char* file;
  } themed[] = {{ui.action_exit, "power-off.png"},
                {ui.action_settings, "settings.png"},
                {ui.action_show_sys_report, "info.png"},
                {ui.action_factory_self_test, "selftest.png"},
                {ui.action_Logging, "log.png"}};
  // A theme that is not known (a stored name of another release) is the
  // default one, icons and all.
  const struct {
    const char* theme;
    const char* icons;
    const char* sheet;
  } themes[] = {{"dark", "dark", "dark"},
                {"default", "light", "default"},
                {"light", "light", "light"},
                {"blue", "light", "default"}};
  for (const auto& [theme, folder, sheetName] : themes) {
    SCOPED_TRACE(theme);
    window_->selectColorTheme(theme);
    for (const auto& row : themed)
      EXPECT_EQ(picture(row.action->icon()), picture((std::string(":/icons/res/") + folder + "/" + row.file).c_str()))
          << row.file;
    QFile sheet(QString(":/%1.qss").arg(sheetName));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(qApp->styleSheet(), QTextStream(&sheet).readAll());
  }
  EXPECT_NE(picture(":/icons/res/light/power-off.png"), picture(":/icons/res/dark/power-off.png"));
}

// The tool bar's "Exit" button as the screen shows it: the light icon's
// grey, then after the switch the dark icon's near-white.
TEST_F(WindowTest, ToolBarIconOnScreen) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QWidget* exit = window_->form().toolBar->widgetForAction(window_->form().action_exit);
  ASSERT_NE(exit, nullptr);
  const QPoint origin = exit->mapTo(window_.get(), QPoint(0, 0));
  auto shot = [&] {
    settle();
    return QApplication::primaryScreen()
        ->grabWindow(window_->winId(), origin.x(), origin.y(), exit->width(), exit->height())
        .toImage();
  };
  // The icon sits above the text.
  const QRect icon(0, 0, exit->width(), window_->form().toolBar->iconSize().height() + 2);
  EXPECT_TRUE(hasColour(shot(), icon, QColor(64, 64, 64), 12));
  window_->selectColorTheme("dark");
  // Closer than the sheet's text colour 230, 230, 230.
  EXPECT_TRUE(hasColour(shot(), icon, QColor(235, 235, 235), 3));
}

// A menu or tool bar as its entries read, a dash for a separator; only the
// entries shown.
QString entries(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* action : actions)
    if (action->isVisible()) names << (action->isSeparator() ? QString("-") : action->text());
  return names.join('|');
}

TEST_F(WindowTest, FormWidgetTree) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_EQ(window_->objectName(), "MainWindow");
  EXPECT_EQ(window_->size(), QSize(833, 631));
  EXPECT_EQ(window_->windowTitle(), "VELMARIS Explorer");
  const struct {
    const char* name;
    const char* className;
    bool visible;
    const char* text;  // null: the widget shows none
  } widgets[] = {
      {"centralwidget", "QWidget", true, nullptr},
      {"m_MainTabWindow", "QTabWidget", true, nullptr},
      // The form opens on the Demo tab; the start makes Hardware current.
      {"tab", "QWidget", false, nullptr},
      {"m_nodelist", "QListWidget", false, nullptr},
      {"m_Tree_HardwareView", "QTreeView", false, nullptr},
      {"tab_2", "QWidget", true, nullptr},
      {"m_Tree_DemoView", "QTreeView", true, nullptr},
      {"m_Butt_SystemAdd", "QPushButton", true, "Add"},
      {"m_Butt_SystemRemove", "QPushButton", true, "Remove"},
      {"m_Combo_SystemFilter", "QComboBox", true, nullptr},
      {"m_List_SystemItems", "QListView", true, nullptr},
      {"m_LBL_SystemEncPic", "QLabel", true, ""},
      {"menubar", "QMenuBar", true, nullptr},
      {"m_MainStatus", "QStatusBar", true, nullptr},
      {"toolBar", "QToolBar", true, nullptr},
  };
  for (const auto& w : widgets) {
    SCOPED_TRACE(w.name);
    auto* widget = window_->findChild<QWidget*>(w.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), w.className);
    EXPECT_EQ(widget->isVisible(), w.visible);
    EXPECT_TRUE(widget->isEnabled());
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), w.text);
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), w.text);
    }
  }
  MainWindowForm& ui = window_->form();
  EXPECT_EQ(ui.m_MainTabWindow->currentIndex(), 1);
  EXPECT_EQ(ui.m_MainTabWindow->tabText(0), "Hardware");
  EXPECT_EQ(ui.m_MainTabWindow->tabText(1), "Demo");
  EXPECT_EQ(ui.m_Butt_SystemRemove->size(), QSize(110, 30));
  EXPECT_GE(ui.m_Butt_SystemAdd->width(), 110);
  EXPECT_EQ(ui.m_Butt_SystemAdd->height(), 30);
  EXPECT_EQ(ui.m_Combo_SystemFilter->size(), QSize(250, 30));
  EXPECT_EQ(ui.m_LBL_SystemEncPic->size(), QSize(250, 130));
  EXPECT_EQ(ui.m_List_SystemItems->width(), 250);
  EXPECT_GE(ui.m_List_SystemItems->height(), 150);
  // Add, the 28-pixel gap, Remove; the column below them in one line.
  EXPECT_EQ(ui.m_Butt_SystemRemove->x() - (ui.m_Butt_SystemAdd->x() + ui.m_Butt_SystemAdd->width()), 28);
  EXPECT_EQ(ui.m_Combo_SystemFilter->x(), ui.m_LBL_SystemEncPic->x());
  ui.m_MainTabWindow->setCurrentIndex(0);
  EXPECT_GE(ui.m_nodelist->width(), 220);
  EXPECT_LE(ui.m_nodelist->width(), 250);
  EXPECT_GT(ui.m_Tree_HardwareView->x(), ui.m_nodelist->x() + ui.m_nodelist->width() - 1);
  EXPECT_TRUE(ui.m_Tree_HardwareView->isHeaderHidden());

  EXPECT_EQ(entries(ui.menubar->actions()), "File|Local Hardware|Demo|View|Help");
  EXPECT_EQ(entries(ui.menuFile->actions()), "Exit|-|Settings");
  EXPECT_EQ(entries(ui.menuOption->actions()), "Save Configuration|-|Logging Configuration");
  EXPECT_EQ(entries(ui.menuDemo->actions()),
            "Load Demo System from File|Save Demo System to File|-|Use Selected System as Demo|"
            "Save Selected System to Demo File|-|Sample-Generator");
  EXPECT_EQ(entries(ui.menuSample_Generator->actions()), "Auto|Pre-initialized");
  EXPECT_EQ(entries(ui.menuView->actions()), "Log");
  EXPECT_EQ(entries(ui.menuHelp->actions()), "Software Versions|-|About|About Qt");
  EXPECT_TRUE(ui.action_log->isCheckable());
  EXPECT_FALSE(ui.action_log->isChecked());
  EXPECT_EQ(entries(ui.toolBar->actions()), "Exit|-|Settings|Show system report");
  for (QAction* hidden : {ui.action_node_options, ui.action_self_test, ui.action_firmware_update}) {
    EXPECT_TRUE(ui.toolBar->actions().contains(hidden)) << hidden->objectName().toStdString();
    EXPECT_FALSE(hidden->isVisible());
  }
  EXPECT_EQ(ui.toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(window_->toolBarArea(ui.toolBar), Qt::TopToolBarArea);

  // Texts the table spells in a way easily mistaken, and tool tips of
  // their own.
  EXPECT_EQ(ui.action_set_all_children_sim_type_preinit->text(), "Pre-Initialized");
  EXPECT_EQ(ui.action_set_sim_gen_pre_initialized->text(), "Pre-initialized");
  EXPECT_EQ(ui.action_auto_restore_base->toolTip(), "Automatically restores  Base Board EEPROM");
  EXPECT_EQ(ui.action_factory_self_test->toolTip(), "Selftest with relaxed limits");
  EXPECT_EQ(ui.action_change_datetime->toolTip(), "Set Date&Time");
  for (QAction* action : window_->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!action->objectName().startsWith("action_")) continue;
    EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    EXPECT_TRUE(action->statusTip().isEmpty()) << action->objectName().toStdString();
  }
}

// Every text of the form in German as the translation file has it, read
// by a translator of the test's own; the same language twice gives the
// same texts, and English brings the originals back.
TEST_F(WindowTest, LanguageSwitchRetranslatesTheForm) {
  MainWindowForm& ui = window_->form();
  struct Text {
    std::function<QString()> read;
    QString english;
  };
  std::vector<Text> texts;
  auto keep = [&](std::function<QString()> read) { texts.push_back({read, read()}); };
  keep([this] { return window_->windowTitle(); });
  for (QAction* action : window_->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!action->objectName().startsWith("action_")) continue;
    keep([action] { return action->text(); });
    // Without a tool tip of its own Qt shows the text less "..." and "&",
    // which is no text of the translation file.
    if (action->toolTip() == action->text() || !action->text().contains(QRegularExpression("\\.\\.\\.|&")))
      keep([action] { return action->toolTip(); });
  }
  for (int tab : {0, 1}) keep([&ui, tab] { return ui.m_MainTabWindow->tabText(tab); });
  for (QPushButton* button : {ui.m_Butt_SystemAdd, ui.m_Butt_SystemRemove}) keep([button] { return button->text(); });
  for (QMenu* menu : {ui.menuFile, ui.menuOption, ui.menuDemo, ui.menuSample_Generator, ui.menuView, ui.menuHelp})
    keep([menu] { return menu->title(); });
  keep([&ui] { return ui.toolBar->windowTitle(); });

  QTranslator german;
  ASSERT_TRUE(german.load(QString(KORVA_EXPLORER_TRANSLATIONS) + "/olv_de.qm"));
  for (int round = 0; round < 2; ++round) {
    window_->selectLanguage("de");
    EXPECT_EQ(appData_->language(), "de");
    int changed = 0;
    for (std::size_t at = 0; at < texts.size(); ++at) {
      // The window's own title is the form's, the translated "MainWindow".
      const QString source = at == 0 ? QString("MainWindow") : texts[at].english;
      const QString translation = german.translate("MainWindow", source.toUtf8().constData());
      const QString expected = translation.isEmpty() ? source : translation;
      EXPECT_EQ(texts[at].read().toStdString(), expected.toStdString());
      if (expected != source) ++changed;
    }
    // The German file really translates the form (not only the title).
    EXPECT_GT(changed, 10);
  }
  EXPECT_NE(ui.menuFile->title(), "File");
  window_->selectLanguage("en");
  for (std::size_t at = 1; at < texts.size(); ++at) EXPECT_EQ(texts[at].read(), texts[at].english);
}

// A window goes while another thread logs without pause: no line reaches
// the dock after it is gone (the address sanitizer build sees such a use).
TEST_F(WindowTest, WindowGoesWhileAThreadLogs) {
  window_.reset();
  // Between the windows the records go here, not to Boost.Log's console.
  struct Quiet : uni::log::UniLogReceiver {
    void receive(const uni::log::UniLogRecord&) override {}
  };
  const uni::log::ForwarderSinkHandle quiet = uni::log::addForwarderSink(std::make_shared<Quiet>());
  std::atomic<bool> stop{false};
  std::thread worker([&stop] {
    while (!stop) UNI_LOG(olv, info) << "busy";
  });
  for (int round = 0; round < 20; ++round) {
    VxMainWindow window(*appData_);
    QApplication::processEvents();
  }
  stop = true;
  worker.join();
  uni::log::removeForwarderSink(quiet);
  settle();
}

// The window is centred on the 1280 x 1024 screen with the form's size or
// the stored one; a stored position is never taken.
TEST_F(WindowTest, WindowIsCentredWithItsStoredSize) {
  EXPECT_EQ(window_->size(), QSize(833, 631));
  EXPECT_NEAR(window_->x(), (1280 - 833) / 2, 1);
  EXPECT_NEAR(window_->y(), (1024 - 631) / 2, 1);
  window_->setGeometry(17, 23, 900, 700);
  appData_->setWindowGeometry(window_->saveGeometry());
  window_.reset();
  VxMainWindow again(*appData_);
  EXPECT_EQ(again.size(), QSize(900, 700));
  EXPECT_NEAR(again.x(), (1280 - 900) / 2, 1);
  EXPECT_NEAR(again.y(), (1024 - 700) / 2, 1);
  EXPECT_EQ(again.windowTitle(), "VELMARIS Explorer");
  EXPECT_EQ(QApplication::applicationName(), "VELMARIS Explorer");
}

// Fonts up to 15 pixels high keep the node list's 220 to 250; a higher one
// widens it, but never past half the window's width.
TEST_F(WindowTest, NodeListWidthForLargeFonts) {
  EXPECT_EQ(window_->form().m_nodelist->minimumWidth(), 220);
  EXPECT_EQ(window_->form().m_nodelist->maximumWidth(), 250);
  window_.reset();
  const QFont before = QApplication::font();
  // 20 pixels: 303 wide at least; 40 pixels: the cap.
  for (int pixels : {20, 40}) {
    SCOPED_TRACE(pixels);
    QFont large = before;
    large.setPixelSize(pixels);
    QApplication::setFont(large);
    VxMainWindow window(*appData_);
    const QListWidget* list = window.form().m_nodelist;
    // Before the first layout the list is Qt's new child widget grown to the
    // form's minimum: right 219, bottom 29.
    const int height = QFontMetrics(window.font()).height();
    const int expected = std::min(219 + (height - 15) * (29 / 2), 833 / 2);
    EXPECT_EQ(list->minimumWidth(), expected) << height;
    EXPECT_EQ(list->maximumWidth(), expected + 29);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.form().m_MainTabWindow->setCurrentIndex(0);
    EXPECT_LE(list->width(), list->maximumWidth());
    // The tree beside it keeps room on screen.
    EXPECT_GT(window.form().m_Tree_HardwareView->width(), 833 / 3);
  }
  QApplication::setFont(before);
}

// The columns of the image where a pixel within `tolerance` of `colour`
// lies in the rows [top, bottom]: first and last, or -1, -1.
std::pair<int, int> columnsOf(const QImage& image, int top, int bottom, const QColor& colour, int tolerance) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    if (hasColour(image, QRect(x, top, 1, bottom - top + 1), colour, tolerance)) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

class NodeListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    list_ = window_->form().m_nodelist;
    window_->form().m_MainTabWindow->setCurrentIndex(0);
    QPixmap picture(50, 40);
    picture.fill(QColor(0, 0, 255));
    auto* local = new QListWidgetItem(list_);
    local->setData(NodeListName, "Local System");
    local->setData(NodeListPicture, QIcon(picture));
    local->setData(NodeListType, "Host PC");
    local->setData(NodeListSelection, "selected");
    remote_ = new QListWidgetItem(list_);
    remote_->setData(NodeListName, "Remote System 7");
    remote_->setData(NodeListType, "KORVANet Controller");
    remote_->setData(NodeListAddress, "IP:\t10.0.0.7");
    remote_->setData(NodeListSelection, "unselected");
    remote_->setData(NodeListTypeColour, static_cast<int>(Qt::red));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  QImage shot() {
    list_->viewport()->update();
    settle();
    return list_->viewport()->grab().toImage();
  }
  QListWidget* list_ = nullptr;
  QListWidgetItem* remote_ = nullptr;
};

TEST_F(NodeListTest, EntriesArePaintedAsCards) {
  EXPECT_EQ(list_->visualItemRect(list_->item(0)).height(), 70);
  const QRect local = list_->visualItemRect(list_->item(0));
  const QRect remote = list_->visualItemRect(remote_);
  const QImage image = shot();
  // The selected local entry: filled and framed.
  EXPECT_EQ(image.pixelColor(local.left(), local.top() + 30), QColor(220, 220, 220));
  EXPECT_EQ(image.pixelColor(local.left() + 30, local.top()), QColor(220, 220, 220));
  EXPECT_EQ(image.pixelColor(local.left() + 2, local.top() + 2), QColor(241, 241, 241));
  EXPECT_EQ(image.pixelColor(local.right() - 2, local.bottom() - 2), QColor(241, 241, 241));
  // Its picture 5 pixels from the left, the bold name 60 and 10 down.
  EXPECT_EQ(columnsOf(image, local.top(), local.bottom(), QColor(0, 0, 255), 0).first, local.left() + 5);
  const auto name = columnsOf(image, local.top() + 10, local.top() + 24, Qt::black, 90);
  EXPECT_GE(name.first, local.left() + 60);
  EXPECT_LE(name.first, local.left() + 62);
  EXPECT_FALSE(hasColour(image, QRect(local.left() + 60, local.top(), 100, 9), Qt::black, 90));
  // Without a picture the texts start at 15; the type line in its colour
  // 27 down; the unselected entry is not filled.
  const auto remoteName = columnsOf(image, remote.top() + 10, remote.top() + 24, Qt::black, 90);
  EXPECT_GE(remoteName.first, remote.left() + 15);
  EXPECT_LE(remoteName.first, remote.left() + 17);
  EXPECT_TRUE(hasColour(image, QRect(remote.left() + 15, remote.top() + 27, 150, 15), Qt::red, 40));
  EXPECT_FALSE(hasColour(image, QRect(remote.left() + 15, remote.top() + 10, 150, 15), Qt::red, 40));
  EXPECT_NE(image.pixelColor(remote.left() + 2, remote.top() + 2), QColor(241, 241, 241));
}

TEST_F(NodeListTest, SyncBoxesShowTheSyncState) {
  const struct {
    int state;
    QColor in, out;
  } cases[] = {
      {1, QColor(200, 200, 200), QColor(96, 169, 23)},
      {2, QColor(96, 169, 23), QColor(96, 169, 23)},
      {3, QColor(96, 169, 23), QColor(200, 200, 200)},
      {0, QColor(200, 200, 200), QColor(200, 200, 200)},
  };
  // Without an address line the boxes start 10 from the left, and no
  // black text's edge lies in their rows (the type line is red).
  remote_->setData(NodeListAddress, QString());
  const QRect r = list_->visualItemRect(remote_);
  const int h = QFontMetrics(list_->font()).height();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    remote_->setData(NodeListSyncState, c.state);
    const QImage image = shot();
    // " SyncIn " ends 42 down, " SyncOut " starts 44 down.
    const auto in = columnsOf(image, r.top() + 42 - h, r.top() + 41, c.in, 0);
    const auto out = columnsOf(image, r.top() + 44, r.top() + 44 + h, c.out, 0);
    EXPECT_EQ(in.first, r.left() + 10);
    EXPECT_EQ(out.first, r.left() + 10);
    EXPECT_EQ(in.second, out.second) << "both frames equally wide";
  }
  // Another type line: no boxes.
  remote_->setData(NodeListType, "Communication problem");
  const QImage plain = shot();
  EXPECT_FALSE(hasColour(plain, r, QColor(96, 169, 23), 0));
  EXPECT_FALSE(hasColour(plain, r.adjusted(0, 30, 0, 0), QColor(200, 200, 200), 0));
}

TEST_F(NodeListTest, DarkThemeTexts) {
  window_->selectColorTheme("dark");
  const QRect local = list_->visualItemRect(list_->item(0));
  const QRect remote = list_->visualItemRect(remote_);
  const QImage image = shot();
  // Unselected: white, the red type line too; selected: black on the fill.
  EXPECT_TRUE(hasColour(image, QRect(remote.left() + 15, remote.top() + 10, 150, 15), Qt::white, 30));
  EXPECT_TRUE(hasColour(image, QRect(remote.left() + 15, remote.top() + 27, 150, 15), Qt::white, 30));
  EXPECT_FALSE(hasColour(image, QRect(remote.left() + 15, remote.top() + 27, 150, 15), Qt::red, 60));
  EXPECT_TRUE(hasColour(image, QRect(local.left() + 60, local.top() + 10, 120, 15), Qt::black, 30));
  EXPECT_EQ(image.pixelColor(local.left() + 2, local.top() + 2), QColor(241, 241, 241));
}

}  // namespace
