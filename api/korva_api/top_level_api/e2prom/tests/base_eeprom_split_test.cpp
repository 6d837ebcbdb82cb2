// The split of a base EEPROM document into its master part and its
// self-calibration part.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "BaseEEProm.h"
#include "xpugi/serialize.h"

namespace {

std::string splitPartText(const pugi::xml_document& document) { return xpugi::toString(document, false); }

TEST(BaseEEPromSplit, TheSelfCalibrationPartsMoveToADocumentOfTheirOwn) {
  const struct {
    const char* source;
    const char* master;
    const char* selfCal;
  } cases[] = {
      // Top-level SelfCal elements and BoardInfo/SelfCal: the master holds
      // neither, the self-calibration document both, the latter under a
      // BoardInfo of its own; its root has the source root's attributes.
      {"<E2P v='2' k='x'><SelfCal n='1'><G>1</G></SelfCal><BoardInfo><SerialNumber>7</SerialNumber>"
       "<SelfCal><FeatureSet>0000002A</FeatureSet></SelfCal></BoardInfo><Other/><SelfCal n='2'/></E2P>",
       "<E2P v=\"2\" k=\"x\"><BoardInfo><SerialNumber>7</SerialNumber></BoardInfo><Other/></E2P>",
       "<E2P v=\"2\" k=\"x\"><SelfCal n=\"1\"><G>1</G></SelfCal><SelfCal n=\"2\"/>"
       "<BoardInfo><SelfCal><FeatureSet>0000002A</FeatureSet></SelfCal></BoardInfo></E2P>"},
      // Top-level SelfCal only.
      {"<E2P><BoardInfo/><SelfCal/></E2P>", "<E2P><BoardInfo/></E2P>", "<E2P><SelfCal/></E2P>"},
      // No top-level SelfCal: the master is the whole source, BoardInfo/SelfCal
      // included, and the self-calibration document a bare root.
      {"<E2P a='1'><BoardInfo><SelfCal><FeatureSet>3</FeatureSet></SelfCal></BoardInfo></E2P>",
       "<E2P a=\"1\"><BoardInfo><SelfCal><FeatureSet>3</FeatureSet></SelfCal></BoardInfo></E2P>", "<E2P a=\"1\"/>"},
      // A nested SelfCal below another element is no self-calibration part.
      {"<E2P><Cal><SelfCal/></Cal><SelfCal/></E2P>", "<E2P><Cal><SelfCal/></Cal></E2P>", "<E2P><SelfCal/></E2P>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    pugi::xml_document source;
    ASSERT_TRUE(source.load_string(c.source));
    const std::string sourceText = splitPartText(source);
    pugi::xml_document master, selfCal;
    ASSERT_TRUE(master.load_string("<Old/>"));
    ASSERT_TRUE(selfCal.load_string("<Old/>"));
    ASSERT_TRUE(SplitBaseEEPromXML(source, master, selfCal));
    EXPECT_EQ(splitPartText(master), c.master);
    EXPECT_EQ(splitPartText(selfCal), c.selfCal);
    EXPECT_EQ(splitPartText(source), sourceText);

    // Given up, the source splits the same and is left empty.
    pugi::xml_document givenMaster, givenSelfCal;
    ASSERT_TRUE(SplitBaseEEPromXML(std::move(source), givenMaster, givenSelfCal));
    EXPECT_EQ(splitPartText(givenMaster), c.master);
    EXPECT_EQ(splitPartText(givenSelfCal), c.selfCal);
    EXPECT_FALSE(source.first_child());
  }
}

TEST(BaseEEPromSplit, ASourceWithoutRootIsRefused) {
  pugi::xml_document empty, master, selfCal;
  ASSERT_TRUE(master.load_string("<Kept/>"));
  EXPECT_FALSE(SplitBaseEEPromXML(empty, master, selfCal));
  EXPECT_EQ(splitPartText(master), "<Kept/>");
  EXPECT_FALSE(SplitBaseEEPromXML(std::move(empty), master, selfCal));
  EXPECT_EQ(splitPartText(master), "<Kept/>");
}

TEST(BaseEEPromSplit, TheSourceMayBeTheMasterItself) {
  pugi::xml_document document, selfCal;
  ASSERT_TRUE(document.load_string("<E2P><SelfCal/><BoardInfo><SelfCal/></BoardInfo></E2P>"));
  ASSERT_TRUE(SplitBaseEEPromXML(document, document, selfCal));
  EXPECT_EQ(splitPartText(document), "<E2P><BoardInfo/></E2P>");
  EXPECT_EQ(splitPartText(selfCal), "<E2P><SelfCal/><BoardInfo><SelfCal/></BoardInfo></E2P>");
}

}  // namespace
