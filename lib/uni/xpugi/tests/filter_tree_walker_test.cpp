// The filtering walker as the configuration checks run it over a document:
// which nodes reach the filter and the callback, and how each verdict steers
// the walk.
#include "xpugi/filter_tree_walker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kConfigDocument = R"(<?xml version="1.0"?>
<!-- written by the explorer -->
<vmpxi_api_config>
  <Definition version="2">text<!-- inner --><Logger/></Definition>
  <Configuration><Misc/><Simulation><Board/></Simulation></Configuration>
</vmpxi_api_config>)";

std::string nodeLabel(const pugi::xml_node& node) {
  switch (node.type()) {
    case pugi::node_element:
      return node.name();
    case pugi::node_pcdata:
      return std::string("text:") + node.value();
    case pugi::node_comment:
      return std::string("comment:") + node.value();
    case pugi::node_declaration:
      return "declaration";
    default:
      return "other";
  }
}

// Answers by the node, counting how many nodes it was asked about.
class ScriptedFilter : public xpugi::Traversal::NodeFilter {
 public:
  explicit ScriptedFilter(std::function<std::int32_t(const std::string& label, int asked)> verdict)
      : verdict_(std::move(verdict)) {}
  std::int32_t acceptNode(pugi::xml_node node) override {
    asked.push_back(nodeLabel(node));
    return verdict_(asked.back(), static_cast<int>(asked.size()));
  }
  std::vector<std::string> asked;

 private:
  std::function<std::int32_t(const std::string&, int)> verdict_;
};

class FilterTreeWalkerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(document_.load_string(kConfigDocument, pugi::parse_full)); }

  // Walks the document with the filter; the labels the callback got.
  bool walk(std::uint32_t mask, ScriptedFilter& filter, std::vector<std::string>& called) {
    xpugi::Traversal::FilterTreeWalker::Callback callback = [&](pugi::xml_node& node) {
      called.push_back(nodeLabel(node));
    };
    xpugi::Traversal::FilterTreeWalker walker(mask, &filter, std::move(callback));
    return document_.traverse(walker);
  }

  pugi::xml_document document_;
};

const std::vector<std::string> kConfigElements = {"vmpxi_api_config", "Definition", "Logger", "Configuration", "Misc",
                                                  "Simulation",       "Board"};

TEST_F(FilterTreeWalkerTest, TheMaskChoosesWhatTheFilterIsAskedAbout) {
  const struct {
    std::uint32_t mask;
    std::vector<std::string> asked;
  } cases[] = {
      {0, {}},
      {0x02, kConfigElements},
      {0x10 | 0x04, {"comment: written by the explorer ", "text:text", "comment: inner "}},
      {0x40, {"declaration"}},
  };
  for (const auto& c : cases) {
    ScriptedFilter accepting([](const std::string&, int) { return xpugi::Traversal::NodeFilter::Accept; });
    std::vector<std::string> called;
    EXPECT_TRUE(walk(c.mask, accepting, called)) << "mask " << c.mask << ": the walk covers the tree";
    EXPECT_EQ(accepting.asked, c.asked) << "mask " << c.mask;
    EXPECT_EQ(called, c.asked) << "mask " << c.mask;
  }
}

TEST_F(FilterTreeWalkerTest, ASkippedElementStillLeadsIntoItsChildren) {
  ScriptedFilter filter([](const std::string& label, int) {
    return label == "Definition" || label == "Simulation" ? xpugi::Traversal::NodeFilter::Skip
                                                          : xpugi::Traversal::NodeFilter::Accept;
  });
  std::vector<std::string> called;
  EXPECT_TRUE(walk(0x02, filter, called));
  EXPECT_EQ(filter.asked, kConfigElements);
  EXPECT_EQ(called, (std::vector<std::string>{"vmpxi_api_config", "Logger", "Configuration", "Misc", "Board"}));
}

TEST_F(FilterTreeWalkerTest, ARejectionEndsTheWholeWalkAtOnce) {
  for (std::int32_t ending : {2, 0, 7, -1}) {
    ScriptedFilter filter(
        [ending](const std::string&, int asked) { return asked == 3 ? ending : xpugi::Traversal::NodeFilter::Accept; });
    std::vector<std::string> called;
    EXPECT_FALSE(walk(0x02, filter, called)) << "verdict " << ending;
    EXPECT_EQ(filter.asked, (std::vector<std::string>{"vmpxi_api_config", "Definition", "Logger"}));
    EXPECT_EQ(called, (std::vector<std::string>{"vmpxi_api_config", "Definition"})) << "verdict " << ending;
  }
}

TEST_F(FilterTreeWalkerTest, AnEmptyCallbackWalksToTheEnd) {
  ScriptedFilter accepting([](const std::string&, int) { return xpugi::Traversal::NodeFilter::Accept; });
  xpugi::Traversal::FilterTreeWalker walker(0xffffffffu, &accepting, {});
  EXPECT_TRUE(document_.traverse(walker));
  EXPECT_EQ(accepting.asked.size(), 11u) << "the declaration, two comments, one text and seven elements";
}

TEST(PlainTreeWalker, HandsEveryShownNodeToTheCallbackAndTakesTheCallbackOver) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(kConfigDocument, pugi::parse_full));
  std::vector<std::string> called;
  xpugi::Traversal::TreeWalker::Callback callback = [&](pugi::xml_node& node) { called.push_back(nodeLabel(node)); };
  xpugi::Traversal::TreeWalker walker(0x02, std::move(callback));
  EXPECT_FALSE(callback) << "the walker took the callback over";
  EXPECT_TRUE(document.child("vmpxi_api_config").traverse(walker));
  // The node traverse is called on is not visited itself.
  EXPECT_EQ(called, std::vector<std::string>(kConfigElements.begin() + 1, kConfigElements.end()));
}

}  // namespace
