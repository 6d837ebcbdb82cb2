// Loading the template files: order, failures and which definition wins.
#include <gtest/gtest.h>

#include <map>

#include "KorvaTEDSParserMgr.h"
#include "korva_test/captured_dev_log.h"

namespace {

const std::string kEnd = "VALIDATION_KEYCODE 1\n";

std::string templ(int manufacturer, int idBits, int id, const std::string& name = "") {
  return "TEMPLATE " + std::to_string(manufacturer) + ", " + std::to_string(idBits) + ", " + std::to_string(id) +
         ", \"" + name + "\"\nENDTEMPLATE\n";
}

struct Files {
  std::map<std::string, std::string> texts;
  std::map<std::string, int> results;
  KorvaTEDSParserMgr::FileReader reader() const {
    return [this](const std::string& name, std::string& text) {
      if (auto result = results.find(name); result != results.end()) {
        return result->second;
      }
      if (auto found = texts.find(name); found != texts.end()) {
        text = found->second;
      }
      return 0;
    };
  }
};

class TemplateLoading : public ::testing::Test {
 protected:
  void SetUp() override { KorvaTEDSParserMgr::createInstance(); }
  void TearDown() override { KorvaTEDSParserMgr::releaseInstance(); }
  KorvaTEDSParserMgr& manager() { return KorvaTEDSParserMgr::getInstance(); }
};

TEST_F(TemplateLoading, WithoutTheArchiveEveryFileFailsToExtract) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  Files files;
  for (const char* name : KorvaTEDSParserMgr::kTemplateFiles) {
    files.results[name] = 260010;
  }
  manager().Init(files.reader());
  const auto records = log.recordsAt(SpdLevel::debug);
  ASSERT_EQ(records.size(), 4U);
  EXPECT_NE(records[0].text.find("Error extracting TemplateFile  std::string template_filename = 'default.tdl',"),
            std::string::npos);
  EXPECT_NE(records[3].text.find("'power.tdl',"), std::string::npos);
  EXPECT_EQ(teds::findTemplateEntry(manager().parser(), 0, 25), nullptr);
}

TEST_F(TemplateLoading, OrderDecidesWhichDefinitionWins) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  Files files;
  files.texts["default.tdl"] = templ(0, 8, 25, "default") + templ(83, 8, 55, "default") + kEnd;
  // The third template has a syntax error: two are taken, nothing logged.
  files.texts["application.tdl"] = templ(0, 8, 26) + templ(0, 8, 27) + "TEMPLATE 0, 8, 28,\n%%\n";
  files.texts["legacy.tdl"] = templ(0, 8, 25, "legacy") + kEnd;  // a duplicate: not added, still taken
  files.texts["power.tdl"] = templ(83, 6, 56, "power") + kEnd;   // another ID width: refused
  manager().Init(files.reader());
  const TEDSParser& parser = manager().parser();
  EXPECT_EQ(teds::findTemplateEntry(parser, 0, 25)->name, "default");
  EXPECT_NE(teds::findTemplateEntry(parser, 0, 27), nullptr);
  EXPECT_EQ(teds::findTemplateEntry(parser, 83, 56), nullptr);
  const auto records = log.recordsAt(SpdLevel::debug);
  ASSERT_EQ(records.size(), 1U);
  EXPECT_NE(records[0].text.find("Error Loading TemplateFile  std::string template_filename = 'power.tdl',"),
            std::string::npos);
}

TEST_F(TemplateLoading, AnEmptyEntryTakesNoTemplate) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  Files files;
  manager().Init(files.reader());
  EXPECT_EQ(log.recordsAt(SpdLevel::debug).size(), 4U);
  EXPECT_NE(log.all().find("Error Loading TemplateFile "), std::string::npos);
}

}  // namespace
