// The result-code table: its size and shape, the form of every text, a sample
// of entries from every area and form, and the answer for unknown codes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "ApiErrorCodes.h"

namespace {

bool isLegacy(int32_t code) { return code > 0 && code <= 0x0A00; }
int areaOf(int32_t code) { return std::abs(code) / 10000; }

// Digital I/O items 18 to 23 of area 15 carry their texts in the
// "((base + KIND))" form.
bool isDigitalIoForm(int32_t code) {
  int item = std::abs(code) / 100;
  return item >= 1518 && item <= 1523;
}

// The text an entry must have by the rules of its form.
std::string textByForm(const ResultCodeEntry& e) {
  static const char* const kDigitalIoKinds[] = {"NOT_USED", "NOT_VALID", "TOO_HIGH", "TOO_LOW", "ADJUSTED"};
  if (isLegacy(e.code)) return fmt::format("{} (0x{:04x})", e.name, e.code);
  if (e.code == -400000) return fmt::format("{} (- 400000)", e.name);
  if (isDigitalIoForm(e.code)) {
    int magnitude = std::abs(e.code);
    int base = magnitude / 100 * 100 + 10;
    int offset = magnitude - base;
    if (offset < 0 || offset > 4) return "kind outside the digital I/O family";
    return fmt::format("{} (({} + {}))", e.name, base, kDigitalIoKinds[offset]);
  }
  return fmt::format("{} ({})", e.name, e.code);
}

TEST(ResultCodeTable, HoldsEveryCodeOnceWithUniqueNamesAndTexts) {
  auto table = resultCodeTable();
  ASSERT_EQ(table.size(), 1294u);

  int positive = 0, negative = 0, zero = 0;
  std::set<int32_t> codes;
  std::set<std::string> names, texts;
  for (const auto& e : table) {
    (e.code > 0 ? positive : e.code < 0 ? negative : zero)++;
    codes.insert(e.code);
    EXPECT_TRUE(names.insert(e.name).second) << "name listed twice: " << e.name;
    EXPECT_TRUE(texts.insert(e.text).second) << "text listed twice: " << e.text;
  }
  EXPECT_EQ(positive, 861);
  EXPECT_EQ(negative, 432);
  EXPECT_EQ(zero, 1);
  EXPECT_EQ(codes.size(), table.size());
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](auto& a, auto& b) { return a.code < b.code; }));
}

TEST(ResultCodeTable, AreasHoldTheirNumberOfEntries) {
  const std::map<int, int> kEntriesPerArea = {
      {10, 38}, {12, 275}, {13, 187}, {14, 42}, {15, 90}, {16, 181}, {17, 9},  {18, 15}, {19, 128},
      {20, 19}, {21, 2},   {22, 4},   {23, 1},  {24, 2},  {25, 3},   {26, 29}, {27, 1},  {28, 19},
      {29, 87}, {30, 10},  {31, 76},  {32, 6},  {33, 4},  {40, 8},   {50, 2},  {60, 1},  {61, 2},
  };
  std::map<int, int> counted;
  int legacy = 0;
  for (const auto& e : resultCodeTable()) {
    if (e.code == 0 || isLegacy(e.code))
      ++legacy;
    else
      ++counted[areaOf(e.code)];
  }
  EXPECT_EQ(legacy, 53);  // 52 legacy codes and ERR_NONE
  EXPECT_EQ(counted, kEntriesPerArea);
}

TEST(ResultCodeTable, EveryTextHasTheFormOfItsEntry) {
  int legacy = 0, digitalIo = 0, standard = 0, own = 0;
  for (const auto& e : resultCodeTable()) {
    EXPECT_EQ(e.text, textByForm(e)) << "code " << e.code;
    if (isLegacy(e.code))
      ++legacy;
    else if (e.code == -400000)
      ++own;
    else if (isDigitalIoForm(e.code))
      ++digitalIo;
    else
      ++standard;
  }
  EXPECT_EQ(legacy, 52);
  EXPECT_EQ(digitalIo, 60);
  EXPECT_EQ(standard, 1181);
  EXPECT_EQ(own, 1);
}

TEST(ResultCodeTable, NamesCarryThePrefixOfTheirSign) {
  const std::set<std::string> kWarningNamedErrors = {"WARNING_AI_FSPECIAL_TO_HIGH", "WARNING_AI_FSPECIAL_TO_LOW",
                                                     "WARNING_AI_FSPECIAL_NOT_VALID"};
  for (const auto& e : resultCodeTable()) {
    std::string name = e.name;
    if (e.code < 0)
      EXPECT_TRUE(name.starts_with("WARNING_")) << name;
    else if (kWarningNamedErrors.count(name))
      EXPECT_EQ(areaOf(e.code), 12) << name;
    else
      EXPECT_TRUE(name.starts_with("ERR_") || name.starts_with("ERROR_")) << name;
  }
}

// Besides the legacy codes, ERR_ names belong to the general item 10 00, the
// channel and item errors of the channel areas (items 00 and 01, kind 12),
// the test item 31 00 and one entry of its own.
TEST(ResultCodeTable, ErrNamesStayInTheirItems) {
  for (const auto& e : resultCodeTable()) {
    if (e.code == 0 || isLegacy(e.code) || !std::string(e.name).starts_with("ERR_")) continue;
    int item = e.code / 100, kind = e.code % 100;
    bool channelOrItem = item % 100 <= 1 && kind == 12;
    EXPECT_TRUE(item == 1000 || item == 3100 || channelOrItem ||
                std::string(e.name) == "ERR_IDLEDBOARD_COLOR_SUPPORTED")
        << e.name;
  }
}

struct CodeText {
  int32_t code;
  const char* text;
};

// Entries of every area and every text form, as the system documents them.
const CodeText kSamples[] = {
    {0, "ERR_NONE (0)"},
    {1, "ERR_HARDWARE_ALREADY_IN_USE (0x0001)"},
    {0x0306, "ERR_NOT_SUPPORTED_FUNCTION (0x0306)"},
    {772, "ERR_INVALID_PARAM_ID (0x0304)"},
    {0x040a, "ERR_UART_NOT_STARTED (0x040a)"},
    {0x0709, "ERR_BUFFER_NO_SPACE_LEFT (0x0709)"},
    {0x0904, "ERR_STATUS_FIFO_HALF_FULL (0x0904)"},
    {2560, "ERR_TIMEOUT (0x0a00)"},
    {100010, "ERR_INTERNAL_ERROR (100010)"},
    {100012, "ERROR_BOARD_NAME_UNKNOWN (100012)"},
    {100017, "ERR_FUNCTION_DEPRECATED (100017)"},
    {-100017, "WARNING_FUNCTION_DEPRECATED (-100017)"},
    {100019, "ERR_INTERNAL_EXCEPTION (100019)"},
    {-100005, "WARNING_CHANNEL_NOT_AVAILABLE (-100005)"},
    {-100108, "WARNING_UART_FIFO_ERROR (-100108)"},
    {100301, "ERROR_DMA_NOT_ASSIGNED (100301)"},
    {-100301, "WARNING_DMA_NOT_ASSIGNED (-100301)"},
    {100502, "ERR_IDLEDBOARD_COLOR_SUPPORTED (100502)"},
    {120012, "ERR_AI_CHANNEL_NOT_VALID (120012)"},
    {121210, "ERROR_AI_RANGE_TO_HIGH (121210)"},
    {121212, "ERROR_AI_RANGE_NOT_VALID (121212)"},
    {-121211, "WARNING_AI_RANGE_ADJUSTED (-121211)"},
    {123010, "WARNING_AI_FSPECIAL_TO_HIGH (123010)"},
    {-123010, "WARNING_AI_FSPECIAL_NOT_USED (-123010)"},
    {123412, "ERROR_AI_POWERCONTINOUS_NOT_VALID (123412)"},
    {123918, "ERROR_AI_MODULES_MULTIPLE_DS2406_DETECTED (123918)"},
    {125000, "ERROR_AO_OUTPUTMODE_NOT_USED (125000)"},
    {-125409, "WARNING_AO_PHASE_TOO_LOW (-125409)"},
    {-126310, "WARNING_SAMPLERATE_DIVIER_NOT_USED (-126310)"},
    {133516, "ERROR_CNT_ENCODERMODE_NOT_IMPLEMENTED (133516)"},
    {-134110, "WARNING_CNT_SAMPLERATEDIVIDER_NOT_USED (-134110)"},
    {141000, "ERROR_CAN_BOARD_STARTED (141000)"},
    {-147010, "WARNING_CAN_FRAMESIZE_NOT_USED (-147010)"},
    {-148010, "WARNING_CAN_MCP_RESET (-148010)"},
    {149017, "ERROR_CANFD_BITTIMING_PARAM_NOT_VALID (149017)"},
    {151910, "ERROR_DI_CONTINUOUS_OUTPUT_NOT_USED ((151910 + NOT_USED))"},
    {-151910, "WARNING_DI_CONTINUOUS_OUTPUT_NOT_USED ((151910 + NOT_USED))"},
    {-151914, "WARNING_DI_CONTINUOUS_OUTPUT_ADJUSTED ((151910 + ADJUSTED))"},
    {-152013, "WARNING_DI_INVERT_SIGNAL_TOO_LOW ((152010 + TOO_LOW))"},
    {152312, "ERROR_DI_SOURCE_TOO_HIGH ((152310 + TOO_HIGH))"},
    {-151711, "WARNING_DI_SAMPLERATEDIVIDER_ADJUSTED (-151711)"},
    {-157110, "WARNING_DI_SAMPLERATEDIVIDER_NOT_USED (-157110)"},
    {160112, "ERR_BOARDCNT_ITEM_NOT_VALID (160112)"},
    {-163911, "WARNING_BOARDCNT_SUPPORTTEDS_ADJUSTED (-163911)"},
    {-171610, "WARNING_SIGROUTE_STARTSYNC_NOT_USED (-171610)"},
    {181410, "ERROR_INTSIG_DIVHIGH_TOO_HIGH (181410)"},
    {190012, "ERR_UART_CHANNEL_NOT_VALID (190012)"},
    {190210, "ERROR_SAMPLERATE_TO_HIGH (190210)"},
    {191011, "ERROR_CONTROLVALUE_TOO_LOW (191011)"},
    {193013, "ERROR_SYSTEM_CLOCK_VALUE_NOT_VALID (193013)"},
    {200014, "ERROR_TEDS_MORE_THAN_ONE (200014)"},
    {-200012, "WARNING_TEDS_NOT_SUPPORTED (-200012)"},
    {210212, "ERROR_INTCAL_REF_MODE_NOT_VALID (210212)"},
    {220004, "ERROR_BASEEEPROM_NO_BACKUP_FILE (220004)"},
    {230001, "ERROR_BUFFER_TOO_SMALL (230001)"},
    {240000, "ERROR_E2PROM_SIZE (240000)"},
    {-250001, "WARNING_ACQUISITION_ACQRESET (-250001)"},
    {260108, "ERROR_EEPROM_WRITE_FAILED_ADMIN_ONLY (260108)"},
    {260953, "ERROR_COULD_NOT_WRITE_COMPONENT_PATH (260953)"},
    {261000, "ERROR_XML_XPATH_COMPILATION_ERROR (261000)"},
    {-261001, "WARNING_XML_XPATH_MULTIPLE_RESULT_NODES (-261001)"},
    {-270001, "WARNING_TIMINGSTATE_NOTIMINGMODE (-270001)"},
    {-280002, "WARNING_DATATRANS_TESTFAIL (-280002)"},
    {282416, "ERROR_UART_PARAM_NOT_VALID (282416)"},
    {-283014, "WARNING_ASYNC_POLLING_TIME_DEPRECATED (-283014)"},
    {-283015, "WARNING_PARAM_GETDATA_TIMEOUT_DEPRECATED (-283015)"},
    {-291911, "WARNING_SYNC_IN_CABLE_LENGTH_COMPENSATION_ADJUSTED (-291911)"},
    {293912, "ERROR_SYNC_IN_PTP_DESTINATION_MAC_NOT_VALID (293912)"},
    {300012, "ERR_AREF_CHANNEL_NOT_VALID (300012)"},
    {-301211, "WARNING_AREF_VALUE_ADJUSTED (-301211)"},
    {310006, "ERR_HW_TEST_CRITICAL (310006)"},
    {310012, "ERR_CANFD_CHANNEL_NOT_VALID (310012)"},
    {-313410, "WARNING_SYNC_OUT_PTP_DESTINATION_MAC_NOT_USED (-313410)"},
    {320416, "ERROR_STARTDELAY_NOT_IMPLEMENTED (320416)"},
    {-330211, "WARNING_FILTER_EXT_ADJUSTED (-330211)"},
    {400000, "ERROR_LAST_CONFIG_NOT_FOUND (400000)"},
    {-400000, "WARNING_LAST_CONFIG_NOT_FOUND (- 400000)"},
    {400007, "ERROR_CONFIG_RESULT_NULL (400007)"},
    {-500001, "WARNING_UNMAPPABLE_VALUE (-500001)"},
    {600000, "ERROR_I32_CALLED_INSTEAD_I64 (600000)"},
    {610000, "ERROR_API_CONFIG_KEY_NOT_FOUND (610000)"},
    {-610000, "WARNING_API_CONFIG_KEY_NOT_FOUND (-610000)"},
};

TEST(GetErrorConstantText, GivesTheDocumentedTextOfEveryAreaAndForm) {
  for (const auto& s : kSamples) EXPECT_STREQ(getErrorConstantText(s.code), s.text) << "code " << s.code;
}

TEST(GetErrorConstantText, UnknownCodesGiveErrorNotKnown) {
  const int32_t kUnknown[] = {3, 0x00FF, 0x0A01, 100001, 100020, -1, -100010, 123013, 999999, INT_MIN, INT_MAX};
  for (int32_t code : kUnknown) EXPECT_STREQ(getErrorConstantText(code), "ERROR_NOT_KNOWN") << "code " << code;
}

TEST(GetErrorConstantText, ReturnsTheTablesStaticTextEveryTime) {
  for (const auto& e : resultCodeTable()) {
    ASSERT_EQ(getErrorConstantText(e.code), e.text) << "code " << e.code;
  }
  EXPECT_EQ(getErrorConstantText(3), getErrorConstantText(INT_MIN));
}

}  // namespace
