// The in-place split of a restore and the join of a base document with its
// self-calibration document.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "BaseEEProm.h"

namespace {

std::string rawText(const pugi::xml_document& document) {
  struct Writer : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  } writer;
  document.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
  return writer.text;
}

constexpr char kWhole[] =
    "<B v='1'><SelfCal>a</SelfCal><BoardInfo><Sn>7</Sn><SelfCal>b</SelfCal></BoardInfo><Cal/><SelfCal>c</SelfCal></B>";

TEST(SelfCalDocuments, MoveTakesBothPartsOutOfTheDocument) {
  pugi::xml_document doc, selfCal;
  ASSERT_TRUE(doc.load_string(kWhole));
  ASSERT_TRUE(MoveSelfCalXML(doc, selfCal));
  EXPECT_EQ(rawText(doc), "<B v=\"1\"><BoardInfo><Sn>7</Sn></BoardInfo><Cal/></B>");
  EXPECT_EQ(rawText(selfCal),
            "<B v=\"1\"><SelfCal>a</SelfCal><SelfCal>c</SelfCal><BoardInfo><SelfCal>b</SelfCal></BoardInfo></B>");
}

TEST(SelfCalDocuments, WithoutTopLevelSelfCalTheBoardInfoPartStays) {
  pugi::xml_document doc, selfCal;
  ASSERT_TRUE(doc.load_string("<B><BoardInfo><SelfCal>b</SelfCal></BoardInfo></B>"));
  ASSERT_TRUE(MoveSelfCalXML(doc, selfCal));
  EXPECT_FALSE(selfCal.document_element());
  EXPECT_EQ(rawText(doc), "<B><BoardInfo><SelfCal>b</SelfCal></BoardInfo></B>");
  pugi::xml_document empty;
  EXPECT_FALSE(MoveSelfCalXML(empty, selfCal));
}

TEST(SelfCalDocuments, SplitThenJoinGivesBackTheSameElements) {
  pugi::xml_document source, master, selfCal;
  ASSERT_TRUE(source.load_string(kWhole));
  ASSERT_TRUE(SplitBaseEEPromXML(source, master, selfCal));
  ASSERT_TRUE(JoinBaseEEPromXML(master, selfCal));
  // The top-level parts move to the end of the root, BoardInfo/SelfCal to
  // the end of BoardInfo.
  EXPECT_EQ(rawText(master),
            "<B v=\"1\"><BoardInfo><Sn>7</Sn><SelfCal>b</SelfCal></BoardInfo><Cal/><SelfCal>a</SelfCal>"
            "<SelfCal>c</SelfCal></B>");
}

TEST(SelfCalDocuments, AJoinKeepsThePartsTheBaseDocumentHas) {
  pugi::xml_document base, selfCal, bare;
  ASSERT_TRUE(base.load_string("<B><BoardInfo><SelfCal>own</SelfCal></BoardInfo><SelfCal>top</SelfCal></B>"));
  ASSERT_TRUE(selfCal.load_string("<B><BoardInfo><SelfCal>other</SelfCal></BoardInfo><SelfCal>x</SelfCal></B>"));
  ASSERT_TRUE(JoinBaseEEPromXML(base, selfCal));
  EXPECT_EQ(rawText(base), "<B><BoardInfo><SelfCal>own</SelfCal></BoardInfo><SelfCal>top</SelfCal></B>");
  EXPECT_FALSE(JoinBaseEEPromXML(base, bare));
}

}  // namespace
