// Configuration tree comparison, duplicate leaves and path edits.
#include <gtest/gtest.h>

#include "XMLCompare.h"
#include "xpugi/serialize.h"

namespace {

std::string comparedDifferences(const char* first, const char* second, int depth = 1) {
  pugi::xml_document a, b;
  EXPECT_TRUE(a.load_string(first));
  EXPECT_TRUE(b.load_string(second));
  std::map<std::string, NodeDifference> differences;
  CompareNodes(a.document_element(), b.document_element(), "BoardId00", depth, differences);
  std::string listed;
  for (const auto& [key, d] : differences) listed += key + "=" + d.Target + "|" + d.Item + "|" + d.Value + " ";
  return listed;
}

TEST(XmlCompareNodes, DifferencesAsStringCommands) {
  const struct {
    const char* first;
    const char* second;
    const char* expected;
  } cases[] = {
      {"<C><AI0><Range a='X'>10</Range></AI0></C>", "<C><AI0><Range a='x'>10</Range></AI0></C>", ""},
      {"<C><AI0><Range>Ten</Range></AI0></C>", "<C><AI0><Range>ten</Range></AI0></C>",
       "BoardId00/AI0/Range=BoardId00/AI0|Range|Ten "},
      {"<C><A><StartCondition>auto</StartCondition></A></C>", "<C><A><StartCondition>False</StartCondition></A></C>",
       ""},
      {"<C><A><startcondition> AUTO\t</startcondition></A></C>", "<C><A><startcondition>False</startcondition></A></C>",
       ""},
      {"<C><A><StartCondition>Auto</StartCondition></A></C>", "<C><A><StartCondition>false</StartCondition></A></C>",
       "BoardId00/A/StartCondition=BoardId00/A|StartCondition|False "},
      {"<C><A><Range>Auto</Range></A></C>", "<C><A><Range>False</Range></A></C>",
       "BoardId00/A/Range=BoardId00/A|Range|Auto "},
      // Texts compare trimmed; an empty leaf equals an empty text only.
      {"<C><A><Range> 10\n</Range></A></C>", "<C><A><Range>10</Range></A></C>", ""},
      {"<C><A><Gain/></A></C>", "<C><A><Gain></Gain></A></C>", ""},
      {"<C><A><Gain/></A></C>", "<C><A><Gain>0</Gain></A></C>", "BoardId00/A/Gain=BoardId00/A|Gain| "},
      {"<C><AI0><Range a='1'>1</Range></AI0></C>", "<C><AI0><Range>1</Range></AI0></C>",
       "BoardId00/AI0/Range=BoardId00/AI0|Range|1 "},
      // Children pair by name, not by position.
      {"<C><AI1><Range>2</Range></AI1><AI0><Range>1</Range></AI0></C>",
       "<C><AI0><Range>1</Range></AI0><AI1><Range>2</Range></AI1></C>", ""},
      // A child the second tree lacks is a difference.
      {"<C><AI0><Range>1</Range></AI0><AI2><Range>5</Range></AI2></C>", "<C><AI0><Range>1</Range></AI0></C>",
       "BoardId00/AI2/Range=BoardId00/AI2|Range|5 "},
      // The target of a deep leaf is the whole path of its groups, and a
      // leaf right below the compared element belongs to the path itself.
      {"<C><AcqProp><Timing><SystemTime><Year>2024</Year></SystemTime></Timing></AcqProp></C>",
       "<C><AcqProp><Timing><SystemTime><Year>2025</Year></SystemTime></Timing></AcqProp></C>",
       "BoardId00/AcqProp/Timing/SystemTime/Year=BoardId00/AcqProp/Timing/SystemTime|Year|2024 "},
      {"<C><Top>1</Top></C>", "<C><Top>2</Top></C>", "BoardId00/Top=BoardId00|Top|1 "},
      {"<C><A><B><X>1</X></B></A></C>", "<C/>", "BoardId00/A/B/X=BoardId00/A/B|X|1 "},
      // Same-named children with identifying attributes pair by them.
      {"<C><AI0><range Unit='V'>1</range><range Unit='mV'>2</range></AI0></C>",
       "<C><AI0><range Unit='mV'>2</range><range Unit='V'>1</range></AI0></C>", ""},
      // Children in the same order pair by place: the second of a kind with
      // the second, texts between them passed over; a surplus of the second
      // tree is no difference.
      {"<C><AI0><Range>1</Range><Range>2</Range></AI0></C>", "<C><AI0><Range>1</Range><Range>3</Range></AI0></C>",
       "BoardId00/AI0/Range=BoardId00/AI0|Range|2 "},
      {"<C>t<AI0><Range>1</Range></AI0><AI1><Range>2</Range></AI1></C>",
       "<C><AI0><Range>1</Range></AI0>t<AI1><Range>4</Range></AI1>t</C>", "BoardId00/AI1/Range=BoardId00/AI1|Range|2 "},
      {"<C><AI0><Range>1</Range></AI0></C>", "<C><AI0><Range>1</Range></AI0><AI1><Range>2</Range></AI1></C>", ""},
      {"<C><AI0><range Unit='V'>1</range><range Unit='mV'>2</range></AI0></C>",
       "<C><AI0><range Unit='V'>1</range><range Unit='mV'>5</range></AI0></C>",
       "BoardId00/AI0/range=BoardId00/AI0|range|2 "},
  };
  for (const auto& c : cases) EXPECT_EQ(comparedDifferences(c.first, c.second), c.expected) << c.first;
  EXPECT_EQ(comparedDifferences("<C><AI0><Range>1</Range></AI0></C>", "<C><AI0><Range>2</Range></AI0></C>", 0),
            "AI0/Range=AI0|Range|1 ");
}

TEST(XmlDuplicateLeafs, TheRepeatOfAnEarlierLeafGoes) {
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<C><Channel><Range u='V'>10</Range></Channel><Channel><Range u='v'>10</Range>"
                           "<Gain>2</Gain></Channel><Channel><Range u='V'>20</Range></Channel></C>"));
  RemoveDuplicateLeafs(document.document_element());
  EXPECT_EQ(xpugi::toString(document.document_element(), false),
            "<C><Channel><Range u=\"V\">10</Range></Channel><Channel><Gain>2</Gain></Channel>"
            "<Channel><Range u=\"V\">20</Range></Channel></C>");
}

// Leaves share a key only below two children of one name, at any depth;
// elsewhere the same names on other paths stay.
TEST(XmlDuplicateLeafs, OnlyLeavesOfOneKeyRepeat) {
  const struct {
    const char* document;
    const char* expected;
  } cases[] = {
      {"<C><A><X>1</X></A><B><X>1</X></B><X>1</X></C>", "<C><A><X>1</X></A><B><X>1</X></B><X>1</X></C>"},
      {"<C><A><B><X>1</X><Y>2</Y><X>1</X></B></A></C>", "<C><A><B><X>1</X><Y>2</Y></B></A></C>"},
      {"<C><A><B><X>1</X></B><B><X>1</X><Z/></B></A></C>", "<C><A><B><X>1</X></B><B><Z/></B></A></C>"},
      {"<C>t<A>1</A>t</C>", "<C>t<A>1</A></C>"},
  };
  for (const auto& c : cases) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(c.document));
    RemoveDuplicateLeafs(document.document_element());
    EXPECT_EQ(xpugi::toString(document.document_element(), false), c.expected) << c.document;
  }
}

TEST(XmlSetTextAtPath, SegmentsIgnoringCase) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<R><X><b><Y><c/></Y></b></X></R>"));
  const pugi::xml_node r = document.document_element();
  EXPECT_TRUE(SetTextAtPath(r, "A/B//C", 1, "OK"));
  EXPECT_STREQ(r.child("X").child("b").child("Y").child_value("c"), "OK");
  EXPECT_FALSE(SetTextAtPath(r, "A/B", 3, "OK"));
  EXPECT_FALSE(SetTextAtPath(r, "//", 0, "OK"));
  EXPECT_FALSE(SetTextAtPath(r, "B/Missing", 0, "OK"));
  EXPECT_TRUE(SetTextAtPath(r, "A", 1, "Top"));
  EXPECT_STREQ(r.child_value(), "Top");
}

}  // namespace
