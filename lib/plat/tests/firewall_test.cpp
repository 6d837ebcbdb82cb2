// The simulated firewall over a fresh platform root.
#include "plat/firewall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "korva_test/plat_root.h"
#include "plat/error.h"
#include "plat/journal.h"
#include "plat/root.h"

namespace plat {
namespace {

// Drives the firewall calls over a store file under the fixture's root. One test builds the store
// through the calls and follows its changes in the listed rules and in the journal; the other
// writes the store text itself to bring about failures. The elevation override decides whether a
// change is allowed, so the tests set it before the calls that depend on it.
class FirewallTest : public korva_test::PlatRootFixture {
 protected:
  // The directory must exist first, as an output stream does not create it. A later call replaces
  // the whole store.
  void writeStore(const std::string& text) {
    std::filesystem::create_directories(root() / "firewall");
    std::ofstream(firewallStorePath()) << text;
  }
  // A journal that does not exist yet reads as an empty string.
  static std::string journal() {
    std::ifstream in(journalPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::vector<FirewallRuleRecord> rules() {
    std::vector<FirewallRuleRecord> list;
    // EXPECT is needed here: ASSERT returns without a value and does not compile in a function
    // that returns a list.
    EXPECT_TRUE(firewallListRules(&list));
    return list;
  }
};

TEST_F(FirewallTest, ChangesNeedRightsAndAreJournaled) {
  long profiles = 0;
  ASSERT_TRUE(firewallOpen(&profiles));
  EXPECT_EQ(profiles, 4);
  EXPECT_TRUE(rules().empty());

  FirewallRuleRecord rule{"App", "An app", "/opt/app", 256, "", 6, 1, true};
  EXPECT_FALSE(firewallAddRule(rule));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The refused add must not leave even an empty store behind.
  EXPECT_FALSE(std::filesystem::exists(firewallStorePath()));

  setElevatedOverride(1);
  ASSERT_TRUE(firewallAddRule(rule));
  // A second rule named "App" is accepted; the name alone does not identify a rule.
  ASSERT_TRUE(firewallAddRule({"App", "", "/opt/other", 6, "80", 1, 0, false}));
  std::vector<FirewallRuleRecord> list = rules();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].description, "An app");
  EXPECT_EQ(list[0].profiles, 6);
  EXPECT_EQ(list[1].application, "/opt/other");
  EXPECT_EQ(list[1].localPorts, "80");
  EXPECT_EQ(list[1].action, 0);
  EXPECT_FALSE(list[1].enabled);
  EXPECT_NE(journal().find("\"call\":\"FirewallAddRule\",\"name\":\"App\",\"description\":\"An app\",\"application\":"
                           "\"/opt/app\",\"protocol\":256,\"localPorts\":\"\",\"profiles\":6,\"action\":1,"
                           "\"enabled\":true"),
            std::string::npos)
      << journal();

  // The rule of the same name but another program stays.
  ASSERT_TRUE(firewallRemoveRule("App", "/opt/other"));
  // Removal matches name and application together, so the remaining "App" rule does not satisfy
  // the repeated call.
  EXPECT_FALSE(firewallRemoveRule("App", "/opt/other"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  list = rules();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].application, "/opt/app");
  EXPECT_NE(journal().find("\"call\":\"FirewallRemoveRule\",\"name\":\"App\",\"application\":\"/opt/other\""),
            std::string::npos);
  // The rule still exists, so the refusal comes from the missing rights and not from a failed
  // search.
  setElevatedOverride(0);
  EXPECT_FALSE(firewallRemoveRule("App", "/opt/app"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FirewallTest, FailuresOfTheStore) {
  writeStore(
      "<FirewallRules listFailsAfter=\"1\" currentProfiles=\"3\"><Rule name=\"a\"/><Rule name=\"b\"/>"
      "</FirewallRules>");
  long profiles = 0;
  EXPECT_TRUE(firewallOpen(&profiles));
  EXPECT_EQ(profiles, 3);
  std::vector<FirewallRuleRecord> list;
  EXPECT_FALSE(firewallListRules(&list));
  // The rule read before the failure stays in the list, so a caller has to look at the result and
  // not just at the list.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "a");

  // With rights granted, the add below fails because of the store and not with
  // ERROR_ACCESS_DENIED.
  setElevatedOverride(1);
  for (const char* store : {"<FirewallRules openFails=\"true\"/>", "<FirewallRules>", "<Other/>"}) {
    writeStore(store);
    EXPECT_FALSE(firewallOpen(&profiles)) << store;
    EXPECT_FALSE(firewallListRules(&list)) << store;
    EXPECT_FALSE(firewallAddRule({})) << store;
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE) << store;
  }
}

}  // namespace
}  // namespace plat
