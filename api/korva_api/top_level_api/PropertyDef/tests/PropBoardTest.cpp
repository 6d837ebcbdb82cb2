// The per-board property model and the keyword tables.
#include <gtest/gtest.h>

#include <cstring>

#include "PropBoard.h"
#include "PropertyNames.h"
#include "korva_test/captured_dev_log.h"

namespace {

using Prop::Board;
using Prop::ValueVariant;

// Channels are keyed by index and type together. A refused add returns -1 and leaves the board
// unchanged, a successful one returns the index itself.
TEST(PropBoardChannels, AddChannelRefusesTakenNegativeAndUnkeyableIndexes) {
  korva_test::CapturedDevLog log(LogOnError);
  Board board(4);
  EXPECT_EQ(board.boardIndex(), 4);
  EXPECT_EQ(board.addChannel(3, Prop::kChannelAI), 3);
  EXPECT_EQ(board.addChannel(3, Prop::kChannelAI), -1);
  EXPECT_EQ(board.addChannel(-1, Prop::kChannelAI), -1);
  // 65539 would share channel 3's key.
  EXPECT_EQ(board.addChannel(65539, Prop::kChannelAI), -1);
  // 65539 is 0x10003, whose low 16 bits are 3. No kChannelCNT channel exists yet, so this refusal
  // comes from the range of the index and not from a duplicate.
  EXPECT_EQ(board.addChannel(65539, Prop::kChannelCNT), -1);
  EXPECT_EQ(board.addChannel(0xFFFF, Prop::kChannelAI), 0xFFFF);
  // Only 3 and 0xFFFF were stored; the refused calls left no entry behind.
  EXPECT_EQ(board.channels.size(), 2u);
  // The lookup has to refuse the index too: cut to 16 bits, it would return channel 3.
  EXPECT_EQ(board.findChannelElement(65539, Prop::kChannelAI), nullptr);
  EXPECT_NE(log.all().find("Channel index 65539 of type 0 does not fit a channel key"), std::string::npos);
  // Index 3 is taken under kChannelAI but still free under kChannelCNT.
  EXPECT_EQ(board.addChannel(3, Prop::kChannelCNT), 3);
}

TEST(PropBoardChannels, ModesAndCaseSensitiveNames) {
  Board board(0);
  // A mode needs its channel first; adding a mode does not create the channel.
  EXPECT_EQ(board.addMode(0, Prop::kChannelAI, "Voltage"), -1);
  board.addChannel(0, Prop::kChannelAI);
  EXPECT_EQ(board.addMode(0, Prop::kChannelAI, "Voltage"), 0);
  EXPECT_EQ(board.addMode(0, Prop::kChannelAI, "Voltage"), -1);
  EXPECT_NE(board.findMode(0, Prop::kChannelAI, "Voltage"), nullptr);
  EXPECT_EQ(board.findMode(0, Prop::kChannelAI, "voltage"), nullptr);
  board.findMode(0, Prop::kChannelAI, "Voltage")
      ->properties.getOrCreate("Range")
      .attributes.set("Unit", ValueVariant("V"));
  // Only the attribute name folds case here: "unit" finds "Unit", while "range" in the next check
  // does not find "Range".
  EXPECT_EQ(board.findModePropertyAttribute(0, Prop::kChannelAI, "Voltage", "Range", "unit")->toString(), "V");
  EXPECT_EQ(board.findModePropertyAttribute(0, Prop::kChannelAI, "Voltage", "range", "Unit"), nullptr);
  EXPECT_NE(board.findModePropertyValues(0, Prop::kChannelAI, "Voltage", "Range"), nullptr);
  // Channel 1 was never added. The missing first step comes back as null, so callers need a single
  // check for the whole chain of channel, mode and property.
  EXPECT_EQ(board.findModePropertySettings(1, Prop::kChannelAI, "Voltage", "Range"), nullptr);
}

TEST(PropBoardResolve, PicksTheVariantOfTheUnitsQuantityKind) {
  Board board(0);
  board.addChannel(0, Prop::kChannelAI);
  board.addMode(0, Prop::kChannelAI, "Current");
  auto& props = board.findMode(0, Prop::kChannelAI, "Current")->properties;
  props.getOrCreate("Range V").attributes.set("Unit", ValueVariant("V"));
  props.getOrCreate("Range mA").attributes.set("Unit", ValueVariant("mA"));
  props.getOrCreate("Range mA").values.push_back({ValueVariant(20.0f), {}});
  // Same unit as "Range mA", but no space after "Range", so it is no variant of that property. It
  // has no values, so the size check below would expose a wrong pick.
  props.getOrCreate("RangeX").attributes.set("Unit", ValueVariant("mA"));

  const uint32_t currentUnit = unitFromCName("A");
  // The request is for "A" and the match is "mA": variants are chosen by the kind of their unit,
  // not by the exact unit code.
  const Prop::Property picked = board.resolveProperty(0, Prop::kChannelAI, "Current", "Range", currentUnit);
  ASSERT_EQ(picked.values.size(), 1u);
  EXPECT_EQ(picked.findAttribute("Unit")->toString(), "mA");
  // A kind that neither "V" nor "mA" has. With no fitting variant the result is an empty property,
  // not the nearest or first one.
  const uint32_t thirdKind = makeUnitCode(unitKindOf(currentUnit) + 7, 0);
  EXPECT_TRUE(board.resolveProperty(0, Prop::kChannelAI, "Current", "Range", thirdKind).isEmpty());
  EXPECT_TRUE(board.resolveProperty(0, Prop::kChannelAI, "Missing", "Range", currentUnit).isEmpty());
}

TEST(PropBoardSections, LookupsAndClear) {
  Board board(1);
  EXPECT_EQ(board.findAcqTimingProperty("SampleRate"), nullptr);
  auto& timing = board.sections["AcqProp"].properties.getOrCreate("Timing");
  timing.subProperties.getOrCreate("SampleRate").values.push_back({ValueVariant(1000u), {}});
  // getOrCreate returns the entry made one line above, so the value and the attribute end up on
  // the same sub-property.
  timing.subProperties.getOrCreate("SampleRate").attributes.set("Default", ValueVariant("0"));
  EXPECT_NE(board.findAcqProperty("Timing"), nullptr);
  EXPECT_NE(board.findAcqTimingProperty("SampleRate"), nullptr);
  EXPECT_EQ(board.findSectionSubPropertyValues("AcqProp", "Timing", "SampleRate")->size(), 1u);
  EXPECT_EQ(board.findSectionSubPropertyAttribute("AcqProp", "Timing", "SampleRate", "default")->toString(), "0");
  // Section names are matched by exact case, unlike the attribute name "default" just above.
  EXPECT_EQ(board.findSectionPropertyValues("acqprop", "Timing"), nullptr);

  board.addChannel(0, Prop::kChannelCAN);
  board.roleDefaults(0x10001).properties.getOrCreate("OperationMode");
  board.signalSources.modes["Source_A"];
  board.sharedSections.modes["FGenProperties"];
  // The clear drops sections, channels and roles, but keeps signalSources and sharedSections. Code
  // that reloads a board relies on finding those two still filled.
  board.clear();
  EXPECT_EQ(board.findSection("AcqProp"), nullptr);
  EXPECT_EQ(board.findChannelElement(0, Prop::kChannelCAN), nullptr);
  EXPECT_TRUE(board.roles.empty());
  EXPECT_TRUE(board.signalSources.hasMode("Source_A"));
  EXPECT_TRUE(board.sharedSections.hasMode("FGenProperties"));
}

TEST(PropertyKeywordTables, SizesAndAddressedPositions) {
  EXPECT_EQ(std::size(Prop::AcqPropertyNames), 170u);
  EXPECT_EQ(std::size(Prop::ChannelPropertyNames), 429u);
  EXPECT_EQ(std::size(Prop::GeneralValueNames), 14u);
  for (const char* name : Prop::AcqPropertyNames) EXPECT_GT(std::strlen(name), 0u);
  for (const char* name : Prop::ChannelPropertyNames) EXPECT_GT(std::strlen(name), 0u);
  // The constants are used as array positions, so a name inserted or removed before one of them
  // shifts it onto the wrong text. The checks on first and last entries catch such shifts at the
  // ends.
  EXPECT_STREQ(Prop::ChannelPropertyNames[Prop::kChannelNameDefault], "Default");
  EXPECT_STREQ(Prop::GeneralValueNames[Prop::kGeneralNameID], "ID");
  EXPECT_STREQ(Prop::GeneralValueNames[Prop::kGeneralNameUnit], "Unit");
  // This table, unlike the two looped over above, does hold an empty text, at its last position.
  EXPECT_STREQ(Prop::GeneralValueNames[13], "");
  EXPECT_STREQ(Prop::AcqPropertyNames[0], "ReferenceNode");
  EXPECT_STREQ(Prop::AcqPropertyNames[169], "System");
  EXPECT_STREQ(Prop::ChannelPropertyNames[428], "vtg_updaterate");
}

}  // namespace
