// Command names: the named codes, the unknown-command text, and command words
// that carry an argument in their high half.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "CommandCodes.h"

namespace {

struct NamedCommand {
  uint32_t word;
  const char* name;
};

const NamedCommand kNamed[] = {
    {0x0001, "CMD_OPEN_BOARD"},
    {0x000A, "CMD_ACT_SAMPLE_COUNT"},
    {0x001D, "CMD_ASYNC_FRAME_SIZE"},
    {0x0055, "CMD_UPDATE_PARAM_AO_SUM_COEFF"},
    {0x0201, "CMD_INT_REF_VAL"},
    {0x0362, "CMD_BOARD_NEW_SAMPLE_CALLBACK"},
    {0x0363, "CMD_BOARD_NEW_SAMPLE_CALLBACK_CONTEXT"},
    {0x040A, "CMD_BOARD_AITEDSEX_READ_CHAIN"},
    {0x0499, "CMD_BOARD_BASEEEPROM_DESTROY"},
    {0x0600, "CMD_BUFFER_0_BLOCK_SIZE"},
    {0x0608, "CMD_BUFFER_0_FREE_NO_SAMPLE"},
    {0x0628, "CMD_BUFFER_1_FREE_NO_SAMPLE"},
    {0x0632, "CMD_BUFFER_1_NUM_SAMPLES_IN_BOARD_MEM"},
    {0x0A01, "CMD_GETDATA_TIME_OUT"},
};

TEST(GetCommandName, NamesTheNamedCodes) {
  for (const auto& s : kNamed) EXPECT_EQ(getCommandName(s.word), s.name) << std::hex << s.word;
}

TEST(GetCommandName, OtherWordsGiveTheUnknownTextWithTheWholeWord) {
  const std::map<uint32_t, std::string> kUnknown = {
      {0x00000000, "UNKNOWN COMMAND (0x00000000)"},
      {0xFFFFFFFF, "UNKNOWN COMMAND (0xffffffff)"},
      // Codes the dispatch serves without a name.
      {0x00000061, "UNKNOWN COMMAND (0x00000061)"},
      {0x00000414, "UNKNOWN COMMAND (0x00000414)"},
      {0x00000501, "UNKNOWN COMMAND (0x00000501)"},
      // Raw register write to offset 0x10 of BAR 1, microcontroller read at 0xAB.
      {0x00100502, "UNKNOWN COMMAND (0x00100502)"},
      {0x00AB0510, "UNKNOWN COMMAND (0x00ab0510)"},
      // A named code with anything in its high half is a different word.
      {0x00010001, "UNKNOWN COMMAND (0x00010001)"},
      {0x80000499, "UNKNOWN COMMAND (0x80000499)"},
  };
  for (const auto& [word, text] : kUnknown) EXPECT_EQ(getCommandName(word), text);
}

TEST(GetCommandName, KnowsExactlyTheTablesNames) {
  auto table = commandNameTable();
  ASSERT_EQ(table.size(), 133u);
  std::set<std::string> names;
  for (const auto& e : table) {
    EXPECT_TRUE(std::string(e.name).starts_with("CMD_")) << e.name;
    EXPECT_TRUE(names.insert(e.name).second) << "name listed twice: " << e.name;
  }

  std::set<std::string> answered;
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    std::string name = getCommandName(word);
    if (!name.starts_with("UNKNOWN COMMAND")) answered.insert(name);
  }
  EXPECT_EQ(answered, names);
}

// Every ring-0 buffer command has its ring-1 twin 0x20 above it.
TEST(CommandCodeTable, RingOneBufferCodesAreRingZeroPlus0x20) {
  std::map<std::string, uint32_t> byName;
  for (const auto& e : commandNameTable()) byName[e.name] = e.word;
  int pairs = 0;
  for (const auto& [name, word] : byName) {
    if (!name.starts_with("CMD_BUFFER_0_")) continue;
    std::string twin = "CMD_BUFFER_1_" + name.substr(std::string("CMD_BUFFER_0_").size());
    ASSERT_TRUE(byName.count(twin)) << twin;
    EXPECT_EQ(byName[twin], word + 0x20) << twin;
    ++pairs;
  }
  EXPECT_EQ(pairs, 19);
}

}  // namespace
