// The translation files the build compiles, as the manager finds and loads
// them.
#include "support/translation_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <filesystem>

#include "korva_test/plat_root.h"
#include "support_log.h"

namespace fs = std::filesystem;

namespace {

// Holds the compiled files. Tests copy from it or read it in place, but write only below root().
const fs::path kBuilt = KORVA_EXPLORER_TRANSLATIONS;

// The translation folder starts empty, so a test decides by its copies which languages are there.
class TranslationManagerTest : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    folder_ = root() / "translation";
    fs::create_directories(folder_);
  }
  // Throws when the build did not make the file or when it was copied before.
  void copy(const char* file) { fs::copy_file(kBuilt / file, folder_ / file); }
  // Keeps the list's order, so one comparison checks both the languages and their order.
  static std::vector<std::string> codes(const LanguageList& list) {
    std::vector<std::string> result;
    for (const auto& language : list) result.push_back(language->languageCode().toStdString());
    return result;
  }
  fs::path folder_;
};

TEST_F(TranslationManagerTest, AvailableLanguagesFollowTheTable) {
  // English is copied first, yet German is expected first: the order is the table's, not that of
  // the files' arrival.
  copy("olv_en.qm");
  copy("olv_de.qm");
  TranslationManager manager("olv", nullptr);
  // The full table is there before a folder is set.
  ASSERT_EQ(manager.allLanguages().size(), 186u);
  manager.setFolder(folder_.string());
  LanguageList available = manager.availableLanguages();
  ASSERT_EQ(codes(available), (std::vector<std::string>{"de", "en"}));
  EXPECT_EQ(available[0]->longDescription(), "German");
  EXPECT_EQ(available[1]->longDescription(), "English International");
  EXPECT_EQ(available[1]->shortDescription(), "English");
  // Rows without a long description show their short one in its place.
  EXPECT_EQ(manager.allLanguages()[1]->longDescription(), "Abkhazian");

  manager.setFolder(kBuilt.string());
  EXPECT_EQ(codes(manager.availableLanguages()), (std::vector<std::string>{"de", "en", "zh"}));
  // An empty folder name clears the languages found before and does not throw.
  manager.setFolder("");
  EXPECT_TRUE(manager.availableLanguages().empty());
}

TEST_F(TranslationManagerTest, LoadsTheLanguageOrWarns) {
  TranslationManager manager("olv", nullptr);
  manager.setFolder(kBuilt.string());
  support_test::ChannelLog log("QT_TRANSLATOR");

  std::unique_ptr<QTranslator> german = manager.loadTranslator("de");
  ASSERT_TRUE(german);
  EXPECT_EQ(german->translate("DialogDecisionYesNo", "Cancel"), "Abbrechen");
  EXPECT_EQ(log.messages(UniLogSeverityLevel::info),
            (std::vector<std::string>{"succesfully loaded language de from olv_de"}));

  // An unknown code gives a null translator and one warning. The list is compared whole, so
  // loading German must not have warned either.
  EXPECT_FALSE(manager.loadTranslator("xx"));
  EXPECT_EQ(log.messages(UniLogSeverityLevel::warning),
            (std::vector<std::string>{"couldn't load language file \"olv_xx for requested language code xx from " +
                                      kBuilt.string()}));
}

// A folder whose entries cannot be read is an error, not an empty folder.
TEST_F(TranslationManagerTest, UnreadableFolderThrows) {
  TranslationManager manager("olv", nullptr);
  // The link points to itself, so resolving it fails with an error other than "not found". Unlike
  // withdrawn rights, this also works for the superuser.
  fs::create_symlink("loop", root() / "loop");
  EXPECT_THROW(manager.setFolder((root() / "loop").string()), fs::filesystem_error);
}

}  // namespace
