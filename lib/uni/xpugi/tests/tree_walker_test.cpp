// The enter/leave tree walk: order, depths, masks, stopping and replacing
// the current node.
#include "xpugi/tree_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xpugi::Traversal::special::traverse;
using xpugi::Traversal::special::TreeWalker;
using xpugi::Traversal::special::XmlTreeWalker;

pugi::xml_document parse(const char* text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text, pugi::parse_default | pugi::parse_comments));
  return doc;
}

// Records "+name@depth" on enter and "-name@depth" on leave; text nodes show
// as '#'.
struct Recorder {
  std::vector<std::string> events;
  // Must be set before the walk, since the recorded actions read the depth through it. It cannot
  // be set earlier than the walker's construction, which itself needs those actions.
  const XmlTreeWalker* walker = nullptr;
  TreeWalker::Action record(char sign) {
    // The action captures this, so the Recorder has to outlive the walker and stay at its address.
    return [this, sign](pugi::xml_node& node, unsigned) {
      std::string name = node.type() == pugi::node_element ? node.name() : "#";
      events.push_back(sign + name + "@" + std::to_string(walker->depth()));
    };
  }
};

TEST(TreeWalk, EnterAndLeaveOrder) {
  auto doc = parse("<a><b><c/><d/></b><e/><f>t</f></a>");
  Recorder recorder;
  TreeWalker walker(0xFFFFFFFF, recorder.record('+'), recorder.record('-'));
  recorder.walker = &walker;
  // Enter sees -1 at the start node, 0 at its children and 1 below them. Leave sees the node's own
  // depth if a sibling follows (-c@1), but one less at a last child (-d@0, -f@-1), because the
  // depth has already stepped back up.
  EXPECT_TRUE(traverse(doc.document_element(), walker));
  // b has children and a next sibling: no leave for it; the start node a
  // gets none either.
  const std::vector<std::string> expected = {"+a@-1", "+b@0", "+c@1", "-c@1", "+d@1", "-d@0",
                                             "+e@0",  "-e@0", "+f@0", "+#@1", "-#@0", "-f@-1"};
  EXPECT_EQ(recorder.events, expected);
  EXPECT_EQ(walker.depth(), -1);
}

TEST(TreeWalk, MaskSelectsNodeTypes) {
  auto doc = parse("<a>t<!--c--><b/></a>");
  struct Case {
    std::uint32_t mask;
    std::vector<unsigned> types;
  };
  // Bit n of the mask admits type index n. Comments are node type 5, index 4, bit 0x10; plain text
  // is type 3, index 2, bit 0x04; together they make 0x14.
  const Case cases[] = {
      {0x02, {1, 1}},  // elements only (type index = type - 1)
      {0x14, {2, 4}},  // character data and comments
      {0x01, {0}},     // the document node as start node
      {0x00, {}},
  };
  for (const auto& c : cases) {
    std::vector<unsigned> types;
    TreeWalker walker(
        c.mask, [&](pugi::xml_node&, unsigned type) { types.push_back(type); }, nullptr);
    // Only a walk started at the document itself can meet type index 0, as no document node lies
    // below an element.
    pugi::xml_node start = c.mask == 0x01 ? static_cast<pugi::xml_node>(doc) : doc.document_element();
    EXPECT_TRUE(traverse(start, walker));
    EXPECT_EQ(types, c.types) << c.mask;
  }
}

// Stops at the named node in the chosen operation.
struct StoppingWalker : XmlTreeWalker {
  std::string stopAt;
  bool stopOnLeave = false;
  std::vector<std::string> seen;
  bool endCalled = false;
  bool for_each(pugi::xml_node& node) override {
    // Recorded before the decision, so the node that stops the walk is listed too. The start node
    // a does not show up, as for_each is not called for it.
    seen.push_back(node.name());
    return stopOnLeave || stopAt != node.name();
  }
  bool leave(pugi::xml_node& node) override { return !stopOnLeave || stopAt != node.name(); }
  bool end(pugi::xml_node&) override {
    endCalled = true;
    return true;
  }
};

TEST(TreeWalk, FalseResultStopsTheWalk) {
  auto doc = parse("<a><b/><c/><d/></a>");
  for (bool onLeave : {false, true}) {
    StoppingWalker walker;
    walker.stopAt = "b";
    walker.stopOnLeave = onLeave;
    EXPECT_FALSE(traverse(doc.document_element(), walker));
    EXPECT_EQ(walker.seen, std::vector<std::string>{"b"});
    // A stopped walk skips end() yet still resets the depth to -1, whether the stop came on enter
    // or on leave.
    EXPECT_FALSE(walker.endCalled);
    EXPECT_EQ(walker.depth(), -1);
  }
}

TEST(TreeWalk, WalkGoesOnFromReplacedHandle) {
  auto doc = parse("<a><import/><z/></a>");
  std::vector<std::string> entered;
  TreeWalker walker(
      0x02,
      [&](pugi::xml_node& node, unsigned) {
        entered.push_back(node.name());
        if (std::string(node.name()) == "import") {
          // Replace the element by two new ones and go on from the first.
          pugi::xml_node parent = node.parent();
          // Inserting x before the old element and y right after x gives the order x, y, import,
          // z, so removing import leaves x, y, z.
          pugi::xml_node first = parent.insert_child_before("x", node);
          first.append_child("x1");
          parent.insert_child_after("y", first);
          parent.remove_child(node);
          // The handle is passed by reference, and after the removal it would refer to a deleted
          // node. The walk goes on below x without entering x itself, then to its siblings y and
          // z.
          node = first;
        }
      },
      nullptr);
  EXPECT_TRUE(traverse(doc.document_element(), walker));
  EXPECT_EQ(entered, (std::vector<std::string>{"a", "import", "x1", "y", "z"}));
}

TEST(TreeWalk, EmptiedHandleEndsWalk) {
  auto doc = parse("<a><b/><c/></a>");
  std::vector<std::string> entered;
  TreeWalker walker(
      0x02,
      [&](pugi::xml_node& node, unsigned) {
        entered.push_back(node.name());
        if (std::string(node.name()) == "b") node = pugi::xml_node();
      },
      nullptr);
  // Unlike a false result, an emptied handle counts as a completed walk and gives true, though c
  // was never reached.
  EXPECT_TRUE(traverse(doc.document_element(), walker));
  EXPECT_EQ(entered, (std::vector<std::string>{"a", "b"}));
}

TEST(TreeWalk, EmptyStartNode) {
  Recorder recorder;
  TreeWalker walker(0xFFFFFFFF, recorder.record('+'), recorder.record('-'));
  recorder.walker = &walker;
  // With nothing to walk, neither action runs and the result is still true.
  EXPECT_TRUE(traverse(pugi::xml_node(), walker));
  EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
