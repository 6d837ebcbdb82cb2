// The boards' firmware status over a recording node, the warning texts and
// the firmware information reader.
#include "exq/board_firmware_status.h"

#include <gtest/gtest.h>

#include "exq/korva_node_util_wrapper.h"
#include "exq/listing_readers.h"
#include "exq_log.h"
#include "recording_node.h"

namespace exq {
namespace {

using exq_test::RecordingNode;

constexpr const char* kUnknown = "  [WARNING: Firmware Unknown.]";

TEST(FirmwareWarning, ByCodeAndInstalledVersion) {
  const struct {
    std::int32_t code;
    const char* information;
    const char* warning;
  } cases[] = {
      {0, "<Firmware InstalledVersion='0010'/>", ""},
      {0, "<Firmware InstalledVersion='D12'/>", kUnknown},
      // The device library's form: the values as child elements.
      {0, "<Firmware><InstalledVersion>D12</InstalledVersion></Firmware>", kUnknown},
      {0, "<Firmware><InstalledVersion>0010</InstalledVersion></Firmware>", ""},
      {0, "not xml", ""},
      {0, "", ""},
      {-260902, "<Firmware InstalledVersion='0010'/>", "  [WARNING: Firmware newer.]"},
      {-260901, "", "  [WARNING: Firmware old.]"},
      {-260001, "<Firmware InstalledVersion='0010'/>", kUnknown},
      {202, "", kUnknown},
      {5000, "", kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.information);
    EXPECT_EQ(firmwareWarningText(c.code, c.information), c.warning);
  }
}

TEST(FirmwareInfo, AttributesFirstThenChildElements) {
  std::string installed = "x", latest = "x", file = "x";
  EXPECT_EQ(parseFirmwareInfo("<F InstalledVersion='1' LatestVersion='2'><InstalledVersion>9</InstalledVersion>"
                              "<FileName> fw.bin </FileName></F>",
                              &installed, &latest, &file),
            0);
  EXPECT_EQ(installed, "1");
  EXPECT_EQ(latest, "2");
  EXPECT_EQ(file, "fw.bin");

  EXPECT_EQ(parseFirmwareInfo("<F/>", &installed, nullptr, nullptr), 0);
  EXPECT_EQ(installed, "");
  EXPECT_EQ(latest, "2") << "an output not given is not written";

  installed = "kept";
  EXPECT_EQ(parseFirmwareInfo("<F", &installed, &latest, &file), kNotXml);
  EXPECT_EQ(installed, "kept");
}

class FirmwareStatusTest : public ::testing::Test {
 protected:
  exq_test::ExqLog log;
  std::shared_ptr<RecordingNode> node = std::make_shared<RecordingNode>();
  std::shared_ptr<KorvaNodeUtilWrapper> layer = exq_test::attachedLayer(node);
};

TEST_F(FirmwareStatusTest, ABoardWithoutMicrocontrollerFirmwareHasOneRecord) {
  node->answers["get BoardID2/Base FWCheck"] = {-260901, "<Firmware InstalledVersion='0009'/>"};
  node->answers["get BoardID2/MCU FWCheck"] = {-260005, ""};
  const std::vector<BoardFirmwareStatus> statuses = getBoardFirmwareStatus(layer, 2);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].kind, 0);
  EXPECT_EQ(statuses[0].code, -260901);
  EXPECT_EQ(statuses[0].warning, "  [WARNING: Firmware old.]");
  EXPECT_EQ(statuses[0].information, "<Firmware InstalledVersion='0009'/>");
  EXPECT_EQ(node->requests, (std::vector<std::string>{"get BoardID2/Base FWCheck", "get BoardID2/MCU FWCheck"}));
}

TEST_F(FirmwareStatusTest, BothRecordsInOrderAndErrorsAsUnknown) {
  node->answers["get BoardID0/Base FWCheck"] = {0, "<Firmware InstalledVersion='0010'/>"};
  node->answers["get BoardID0/MCU FWCheck"] = {17, ""};
  const std::vector<BoardFirmwareStatus> statuses = getBoardFirmwareStatus(layer, 0);
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[0].warning, "");
  EXPECT_EQ(statuses[1].kind, 1);
  EXPECT_EQ(statuses[1].code, 202);
  EXPECT_EQ(statuses[1].warning, kUnknown);
}

TEST_F(FirmwareStatusTest, WithoutANodeBothKindsAreUnknown) {
  layer->setAttached(false);
  const std::vector<BoardFirmwareStatus> statuses = getBoardFirmwareStatus(layer, 0);
  ASSERT_EQ(statuses.size(), 2u);
  for (const BoardFirmwareStatus& status : statuses) {
    EXPECT_EQ(status.code, 5000);
    EXPECT_EQ(status.warning, kUnknown);
  }
  EXPECT_TRUE(node->requests.empty());
}

TEST_F(FirmwareStatusTest, AnotherKindAsksNothing) {
  const BoardFirmwareStatus status = checkBoardFirmware(layer, 0, 2);
  EXPECT_EQ(status.kind, 2);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(status.information, "");
  EXPECT_EQ(status.warning, "");
  EXPECT_TRUE(node->requests.empty());
}

}  // namespace
}  // namespace exq
