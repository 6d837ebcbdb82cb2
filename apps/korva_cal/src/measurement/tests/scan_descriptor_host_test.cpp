// The scan descriptor reader on the device library, loaded with dlopen in
// a fresh platform root as the server loads it: on a simulated 4130 LV its
// entries are the channels of the library's own "ScanDescriptor_v2"
// document, and a board that does not exist gives none.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "scan_descriptor.h"
#include "sim_support.h"

namespace korva_cal {
namespace {

// The board as the server measures it: a few AI channels used and the
// ring built, which the descriptor describes.
class ScanDescriptorOfASimulatedBoard : public korva_host::OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    const korva_host::TextAnswer count = korva_host::getText("BoardId0/ai", "channels");
    ASSERT_EQ(count.result, 0);
    for (int c = 0; c < std::stoi(count.text); ++c)
      ASSERT_EQ(
          korva_host::setText("BoardId0/AI" + std::to_string(c), "Used", c == 0 || c == 1 || c == 5 ? "True" : "False"),
          0);
    ASSERT_EQ(korva_host::buildRingOfBoard0(100, 16), 0);
  }
  ScanDescriptorCalls calls() const {
    return {korva_host::api().GetParamStruct_str, korva_host::api().GetParamStruct_strLEN};
  }
};

// The document's samples in its order, by the channel's type and index:
// what the entries must say, read without the reader's rules for kinds.
struct Described {
  std::string type;
  int index;
  std::vector<std::pair<int, int>> samples;  // offset, size
};

std::vector<Described> describedChannels(const std::string& text, int& version) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text.c_str())) << text;
  const pugi::xml_node description = doc.child("ScanDescriptor").child("BoardId0").child("ScanDescription");
  version = description.attribute("version").as_int();
  std::vector<Described> channels;
  for (pugi::xml_node channel : description.children("Channel")) {
    Described d{channel.attribute("type").value(), channel.attribute("index").as_int(), {}};
    for (pugi::xml_node s : channel.children("Sample"))
      d.samples.emplace_back(s.attribute("offset").as_int(), s.attribute("size").as_int());
    channels.push_back(d);
  }
  return channels;
}

TEST_F(ScanDescriptorOfASimulatedBoard, EntriesAreTheLibrarysChannels) {
  const korva_host::TextAnswer document = korva_host::getText("BoardID0", "ScanDescriptor_v2");
  ASSERT_EQ(document.result, 0) << document.text;
  int version = 0;
  const std::vector<Described> channels = describedChannels(document.text, version);
  ASSERT_FALSE(channels.empty()) << document.text;
  EXPECT_EQ(version, 2);

  std::vector<std::string> log;
  ScanDescriptorReader reader(calls(), [&](const std::string& line) { log.push_back(line); });
  const std::vector<ScanEntry> entries = reader.readScanDescriptor(0);
  EXPECT_TRUE(log.empty()) << log.front();

  std::size_t at = 0;
  std::size_t analog = 0;
  for (const Described& channel : channels) {
    if (channel.type == "Analog") {
      ASSERT_LT(at, entries.size());
      ASSERT_FALSE(channel.samples.empty());
      const ScanEntry& entry = entries[at++];
      EXPECT_EQ(entry.type, ScanEntry::kAnalog);
      EXPECT_EQ(entry.index, channel.index);
      EXPECT_EQ(entry.bitOffset, channel.samples.back().first);
      EXPECT_EQ(entry.bitSize, channel.samples.back().second);
      ++analog;
    } else if (channel.type == "Counter" || channel.type == "BoardCounter") {
      for (const auto& [offset, size] : channel.samples) {
        ASSERT_LT(at, entries.size());
        const ScanEntry& entry = entries[at++];
        EXPECT_EQ(entry.index, channel.index);
        EXPECT_EQ(entry.bitOffset, offset);
        EXPECT_EQ(entry.bitSize, size);
      }
    } else if (channel.type == "Discret") {
      ASSERT_LT(at, entries.size());
      const ScanEntry& entry = entries[at++];
      EXPECT_EQ(entry.type, ScanEntry::kDigital);
      EXPECT_EQ(entry.index, channel.index);
    }
  }
  EXPECT_EQ(at, entries.size());
  EXPECT_EQ(analog, 3u) << document.text;
}

// The library as one that knows only the older document.
int32_t olderDocumentOnly(const char* target, const char* item, char* out, uint32_t size) {
  if (std::string(item) == "ScanDescriptor_v2") return 100012;
  return korva_host::api().GetParamStruct_str(target, item, out, size);
}

TEST_F(ScanDescriptorOfASimulatedBoard, TheOlderDocumentGivesTheSameEntries) {
  // Its 24-bit samples are placed on the start of their 32-bit word; the
  // reader moves them onto their own bytes.
  std::vector<std::string> log;
  const MeasLog collect = [&](const std::string& line) { log.push_back(line); };
  const std::vector<ScanEntry> newer = ScanDescriptorReader(calls(), collect).readScanDescriptor(0);
  const std::vector<ScanEntry> older =
      ScanDescriptorReader({&olderDocumentOnly, korva_host::api().GetParamStruct_strLEN}, collect)
          .readScanDescriptor(0);
  EXPECT_TRUE(log.empty());
  ASSERT_FALSE(newer.empty());
  EXPECT_EQ(older, newer);
}

TEST_F(ScanDescriptorOfASimulatedBoard, ABoardThatDoesNotExistGivesNoEntries) {
  std::vector<std::string> log;
  ScanDescriptorReader reader(calls(), [&](const std::string& line) { log.push_back(line); });
  EXPECT_TRUE(reader.readScanDescriptor(9).empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Cannot get ScanDescriptor from API"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace korva_cal
