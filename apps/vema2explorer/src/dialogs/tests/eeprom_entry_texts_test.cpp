// The model list's texts: the entry formats, their parser and the base
// EEPROM model filter, each against texts written out by hand.
#include "dialogs/eeprom_entry_texts.h"

#include <gtest/gtest.h>

namespace {

using eeprom_entry::formatDeviceModelEntry;
using eeprom_entry::formatModelEntry;
using eeprom_entry::modelFilterAdmits;
using eeprom_entry::parseModelEntry;

TEST(EepromEntryTexts, ParsesShownEntries) {
  const struct {
    const char* text;
    const char* name;
    const char* model;
    const char* revision;
  } cases[] = {
      {"A1    Model:B2          Revision:C3", "A1", "B2", "C3"},
      {"A1 without markers", "A1", "", ""},
      {"KORVA-4130-LV", "KORVA-4130-LV", "", ""},
      {"", "", "", ""},
      // A model at the very end, and a revision holding blanks.
      {"N Model:M", "N", "M", ""},
      {"N    Model:M          Revision:1 2", "N", "M", "1 2"},
      // The device list's padded names.
      {"Probe                     Model:P7          Revision:0", "Probe", "P7", "0"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseModelEntry(c.text);
    EXPECT_EQ(parsed.name, c.name) << c.text;
    EXPECT_EQ(parsed.model, c.model) << c.text;
    EXPECT_EQ(parsed.revision, c.revision) << c.text;
  }
}

TEST(EepromEntryTexts, FormatsEntriesThatParseBack) {
  EXPECT_EQ(formatModelEntry("A1", "B2", "C3"), "A1    Model:B2          Revision:C3");
  const std::string twenty(20, 'D'), thirty(30, 'E');
  EXPECT_EQ(formatDeviceModelEntry(twenty, "M1"), twenty + "      Model:M1          Revision:0");
  EXPECT_EQ(formatDeviceModelEntry(thirty, "M1"), thirty + "Model:M1          Revision:0");
  EXPECT_EQ(formatDeviceModelEntry("", "M1"), std::string(26, ' ') + "Model:M1          Revision:0");
  const auto back = parseModelEntry(formatModelEntry("KORVA-4130-LV", "0x2000001", "0x0107"));
  EXPECT_EQ(back.name, "KORVA-4130-LV");
  EXPECT_EQ(back.model, "0x2000001");
  EXPECT_EQ(back.revision, "0x0107");
}

// Row by row: every word of a row admits a name with each of its parts and
// refuses one with none; the test is case-sensitive.
TEST(EepromEntryTexts, FilterRowByRow) {
  const struct {
    std::vector<std::int32_t> words;
    std::vector<const char*> admitted;
    const char* refused;
  } rows[] = {
      {{33554433, 33554434, 34541571, 34541588}, {"KORVA-4130-LV"}, "KORVA-4130-lv"},
      {{33554435, 33554436, 34609154}, {"KORVA-4130-MULTI"}, "KORVA-4130-LV"},
      {{33554437, 33554446}, {"KORVA-4312-dLV-A", "TOLVA-9", "KORVA-4110-dLV"}, "KORVA-4130-LV"},
      {{33554438, 33624084}, {"KORVA-4133-ACC"}, "KORVA-4133-acc"},
      {{33554441}, {"KORVA-43XX-POWER-2"}, "KORVA-43XX-POWE"},
      {{33554443}, {"KORVA-4301-TIMING-V3"}, "KORVA-4301-TIMING-V2"},
      {{33554444, 33554448}, {"KORVA-HighSpeed-MULTI", "KORVA-43XX-ACC"}, "KORVA-4130-MULTI"},
      {{33554445}, {"KORVA-Analog-OUT"}, "KORVA-Analog-IN"},
      {{33554447}, {"KORVA-43XX-SUB"}, "KORVA-43XX-POWER"},
      {{33560578}, {"KORVA-8600-UNI"}, "KORVA-8600-DIO"},
      {{33955846}, {"X-CNT", "X-DIO", "X-UNI"}, "X-CAN"},
      {{34021382}, {"KORVA-8620-CAN"}, "KORVA-8620-DIO"},
      {{34086914}, {"KORVA-8610-DIO"}, "KORVA-8611-DIO"},
      {{34152454}, {"X-DIO", "X-BASE", "X-SYNC", "X-TIMING", "X-VGPS"}, "X-UNI"},
      {{34412546}, {"KORVA-4313-dACC"}, "KORVA-4313-ACC"},
      {{34478082}, {"KORVA-4314-dSTG"}, "KORVA-4314-STG"},
      {{1073741824}, {"QUELTA-1"}, "Quelta-1"},
      {{-2113929205}, {"CONTROLLER-V1"}, "CONTROLLER-V2"},
      {{-2113929204}, {"CONTROLLER-V2"}, "CONTROLLER-V1"},
  };
  for (const auto& row : rows) {
    for (const std::int32_t word : row.words) {
      for (const char* name : row.admitted) EXPECT_TRUE(modelFilterAdmits(word, name)) << word << " " << name;
      EXPECT_FALSE(modelFilterAdmits(word, row.refused)) << word << " " << row.refused;
    }
  }
  // A word the table does not list, the twentieth row.
  for (const std::int32_t word : {7, 0, 33554439, -1})
    for (const char* name : {"KORVA-4130-LV", "CONTROLLER-V1", ""}) EXPECT_TRUE(modelFilterAdmits(word, name));
}

}  // namespace
