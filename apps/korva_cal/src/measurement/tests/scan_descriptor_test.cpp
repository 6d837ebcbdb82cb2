// The scan descriptor reader on documents of its own: the channel kinds,
// the version-1 rule, the documents it refuses, and its fetch through the
// two string entry points (fallback to the older item, a buffer that
// grows once and stays grown, a length answer that would not help).
#include "scan_descriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace korva_cal {
namespace {

// Wraps channel elements in the nesting the parser walks: root, board, description. The board
// element is BoardId0 whichever board a test asks for. An empty scanSize leaves the attribute out,
// which is a different case from a scan size of "0".
std::string document(int version, const std::string& channels, const std::string& root = "ScanDescriptor",
                     const std::string& scanSize = "") {
  const std::string size = scanSize.empty() ? "" : " scan_size='" + scanSize + "'";
  return "<" + root + "><BoardId0><ScanDescription version='" + std::to_string(version) + "'" + size + ">" + channels +
         "</ScanDescription></BoardId0></" + root + ">";
}

// For documents that should be accepted: an exception of the parser is not caught here and fails
// the calling test.
std::vector<ScanEntry> parsed(const std::string& text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text.c_str())) << text;
  return parseScanDescriptor(doc);
}

// Type numbers as the tables use them: 0 analog, 1 counter, 2 counter sub-sample, 3 discrete, 4
// board counter, 5 board counter sub-sample.
ScanEntry e(std::int32_t type, std::int32_t index, std::int32_t offset, std::int32_t size) {
  ScanEntry entry;
  entry.type = type;
  entry.index = index;
  entry.bitOffset = offset;
  entry.bitSize = size;
  return entry;
}

// An analog channel gives one entry, from its last sample, while a counter gives one for each
// sample. From the first sample marked as a sub-channel of its own kind, the rest of that
// counter's samples take the sub type, marked or not. Missing attributes and samples read as 0,
// and channels of an unlisted type are skipped.
TEST(ScanDescriptorParse, EntriesOfEachChannelKind) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<ScanEntry> expected;
  };
  // The version-1 rule moves 24-bit samples only, by 8 bits: offset 40 becomes 48. With version 2,
  // or with 16 bits, 40 stays 40.
  const Case cases[] = {
      {"version 1, 24 bits",
       document(1, "<Channel type='Analog' index='3'><Sample offset='40' size='24'/></Channel>"),
       {e(0, 3, 48, 24)}},
      {"version 2, 24 bits",
       document(2, "<Channel type='Analog' index='3'><Sample offset='40' size='24'/></Channel>"),
       {e(0, 3, 40, 24)}},
      {"version 1, 16 bits",
       document(1, "<Channel type='Analog' index='3'><Sample offset='40' size='16'/></Channel>"),
       {e(0, 3, 40, 16)}},
      {"the last analog sample counts",
       document(2,
                "<Channel type='Analog' index='1'><Sample offset='0' size='16'/><Sample offset='16' size='16'/>"
                "<Sample offset='64' size='32'/></Channel>"),
       {e(0, 1, 64, 32)}},
      {"counter and its sub-sample",
       document(2,
                "<Channel type='Counter' index='2'><Sample offset='96' size='32'/>"
                "<Sample offset='128' size='32' subchannel='Counter/Sub'/></Channel>"),
       {e(1, 2, 96, 32), e(2, 2, 128, 32)}},
      {"sub-sample from the first on",
       document(2,
                "<Channel type='Counter' index='0'><Sample offset='0' size='32' subchannel='Counter/Sub'/>"
                "<Sample offset='32' size='32'/></Channel>"),
       {e(2, 0, 0, 32), e(2, 0, 32, 32)}},
      {"board counter sub-sample",
       document(2,
                "<Channel type='BoardCounter' index='1'><Sample offset='0' size='32'/>"
                "<Sample offset='32' size='32' subchannel='BoardCounter/Sub'/></Channel>"),
       {e(4, 1, 0, 32), e(5, 1, 32, 32)}},
      {"another kind's subchannel text",
       document(
           2,
           "<Channel type='BoardCounter' index='1'><Sample offset='0' size='32' subchannel='Counter/Sub'/></Channel>"),
       {e(4, 1, 0, 32)}},
      {"digital",
       document(2, "<Channel type='Discret' index='5'><Sample offset='77' size='1'/></Channel>"),
       {e(3, 5, 77, 1)}},
      {"missing attributes and samples, other kinds and nodes",
       document(2,
                "<Channel type='Analog'/><!-- note -->text<Channel type='CAN' index='0'><Sample offset='1' "
                "size='8'/></Channel>"),
       {e(0, 0, 0, 0)}},
      {"no channels", document(2, ""), {}},
  };
  // Whole lists are compared, so the order of the entries counts too.
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.what;
}

// The root name must match in case and in full: neither a lower-case name nor a longer one that
// begins with it is accepted.
TEST(ScanDescriptorParse, DocumentsWithoutTheLayoutAreRefused) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {document(2, "", "scandescriptor"), "Root element ScanDescriptor not found"},
      {document(2, "", "ScanDescriptorX"), "Root element ScanDescriptor not found"},
      {"<ScanDescriptor><ScanDescription/></ScanDescriptor>", "Cannot find ScanDescription node"},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.text.c_str()));
    try {
      parseScanDescriptor(doc);
      // Without this line a document that is wrongly accepted would leave the try block unnoticed.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

// Every sample taken must lie inside the scan, the version-1 shift
// included: one outside it (an offset beyond 32 bits among them) makes the
// description unusable, and the reason names the channel.
TEST(ScanDescriptorParse, ASampleOutsideTheScanMakesTheDescriptionUnusable) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // none: the entries are read
  };
  // Offset and size are passed as text, so that numbers too large for 32 bits reach the document
  // unchanged.
  const auto analog = [](const char* offset, const char* size) {
    return std::string("<Channel type='Analog' index='0' name='AI0'><Sample offset='") + offset + "' size='" + size +
           "'/></Channel>";
  };
  // With a scan of 192 bits, a version-1 offset of 160 moves to 168 and ends exactly at 192, which
  // is allowed; 176 moves to 184 and would end at 208. The size 4294967312 is 2^32 + 16 and would
  // pass as 16 if it were cut to 32 bits. Without a scan size the limit is 2147483647 bits,
  // whereas a stated size of 0 is taken at its word and leaves no room for a sample.
  const Case cases[] = {
      {"an offset beyond 32 bits", document(1, analog("444444444440", "24"), "ScanDescriptor", "192"),
       "the Analog channel 0 (AI0) has a sample of 24 bits at bit 444444444448, outside the scan of 192 bits"},
      {"the same without a scan size", document(1, analog("444444444440", "24")),
       "the Analog channel 0 (AI0) has a sample of 24 bits at bit 444444444448, outside the scan of 2147483647 bits"},
      {"the version-1 shift past the end", document(1, analog("176", "24"), "ScanDescriptor", "192"),
       "sample of 24 bits at bit 184"},
      {"the version-1 shift to the end", document(1, analog("160", "24"), "ScanDescriptor", "192"), nullptr},
      {"a negative offset", document(2, analog("-8", "16"), "ScanDescriptor", "192"), "at bit -8"},
      {"a negative size", document(2, analog("8", "-16"), "ScanDescriptor", "192"), "a sample of -16 bits"},
      {"a size beyond 32 bits", document(2, analog("0", "4294967312"), "ScanDescriptor", "192"),
       "a sample of 4294967312 bits"},
      {"a counter's second sample past the end",
       document(2,
                "<Channel type='Counter' index='2'><Sample offset='96' size='32'/>"
                "<Sample offset='176' size='32' subchannel='Counter/Sub'/></Channel>",
                "ScanDescriptor", "192"),
       "the Counter channel 2 has a sample of 32 bits at bit 176"},
      {"a scan of no bits",
       document(2, "<Channel type='Discret' index='5'><Sample offset='0' size='1'/></Channel>", "ScanDescriptor", "0"),
       "the Discret channel 5 has a sample of 1 bits at bit 0, outside the scan of 0 bits"},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.text.c_str())) << c.what;
    try {
      const std::vector<ScanEntry> entries = parseScanDescriptor(doc);
      // Reaching this line means that nothing was thrown, which is right only for a row without a
      // reason.
      EXPECT_EQ(c.reason, nullptr) << c.what << ": read " << entries.size() << " entries";
    } catch (const std::runtime_error& error) {
      // Must stop the test on failure, because the search below cannot take a null reason.
      ASSERT_NE(c.reason, nullptr) << c.what << ": " << error.what();
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

// The string entry points of a library whose answers a test sets.
struct Library {
  // Both texts may be set at once; an item whose text is empty is answered as unknown.
  std::string v2;  // empty: the item is unknown
  std::string v1;
  // Each call in order with its target and item, so tests can count the round trips and check the
  // names asked for.
  std::vector<std::string> calls;
  int lengthAnswer = 0;  // a forced result of the length query
  // A negative value means the real length; 0 and above is answered as it stands, true or not.
  std::int32_t lengthOverride = -1;
};
// The entry points have no parameter for a context, so they find the current test's library here.
// The fixture sets it before a test and clears it afterwards.
Library* library = nullptr;

// Null stands for an unknown item. Any name other than the newer item's is served from the older
// text.
const std::string* textOf(const char* item) {
  const std::string& text = std::strcmp(item, "ScanDescriptor_v2") == 0 ? library->v2 : library->v1;
  return text.empty() ? nullptr : &text;
}

// Behaves as a string getter with a caller's buffer: one result for an unknown item, another for a
// buffer that is too small, and in both cases nothing is written. The call is recorded first, so
// failed attempts count as well.
int32_t getText(const char* target, const char* item, char* out, uint32_t size) {
  library->calls.push_back(std::string("get ") + target + " " + item + " " + std::to_string(size));
  const std::string* text = textOf(item);
  if (!text) return 100012;
  // The terminator needs room too: a text of 10 characters takes a buffer of 11.
  if (text->size() + 1 > size) return 230001;
  std::memcpy(out, text->c_str(), text->size() + 1);
  return 0;
}

// Answers the length without the terminator, so the reader has to add one byte itself. A forced
// result returns before the length is written.
int32_t getLength(const char* target, const char* item, int32_t* length) {
  library->calls.push_back(std::string("len ") + target + " " + item);
  if (library->lengthAnswer) return library->lengthAnswer;
  const std::string* text = textOf(item);
  *length = library->lengthOverride >= 0 ? library->lengthOverride : static_cast<int32_t>(text->size());
  return 0;
}

// Every test gets its own library and reader, so the buffer starts at its initial size and growth
// in one test cannot hide a fault in another.
class ScanDescriptorFetch : public ::testing::Test {
 protected:
  void SetUp() override { library = &lib; }
  void TearDown() override { library = nullptr; }
  std::vector<ScanEntry> read(int board = 0) { return reader.readScanDescriptor(board); }
  Library lib;
  std::vector<std::string> log;
  // Declared after the log its callback writes to, so it is destroyed before that log.
  ScanDescriptorReader reader{{&getText, &getLength}, [this](const std::string& line) { log.push_back(line); }};
};

// Version 2, so the 24-bit sample keeps its offset of 8.
const std::string kOneAnalog = document(2, "<Channel type='Analog' index='0'><Sample offset='8' size='24'/></Channel>");

TEST_F(ScanDescriptorFetch, TheOlderItemServesWhenTheNewerIsUnknown) {
  lib.v1 = kOneAnalog;
  // The number 7 goes into the target of the calls, yet the document still says BoardId0 and is
  // read: the number is not used to pick the board element.
  EXPECT_EQ(read(7), std::vector<ScanEntry>{e(0, 0, 8, 24)});
  ASSERT_EQ(lib.calls.size(), 2u);
  // Only the beginning is compared, because the size at the end of the record is the reader's
  // buffer capacity.
  EXPECT_EQ(lib.calls[0].rfind("get BoardID7 ScanDescriptor_v2 ", 0), 0u);
  EXPECT_EQ(lib.calls[1].rfind("get BoardID7 ScanDescriptor ", 0), 0u);
}

// The first get fails for lack of room, the length query tells how much is needed, and the second
// get succeeds. The samples lie end to end, the last one ending at bit 64000, so the default scan
// limit does not interfere.
TEST_F(ScanDescriptorFetch, ALongDocumentGrowsTheBufferOnce) {
  std::string channels;
  for (int i = 0; i < 2000; ++i)
    channels += "<Channel type='Analog' index='" + std::to_string(i) + "'><Sample offset='" + std::to_string(32 * i) +
                "' size='32'/></Channel>";
  lib.v2 = document(2, channels);
  // Precondition of the test: if the text fitted the initial buffer, nothing would have to grow.
  ASSERT_GT(lib.v2.size() + 1, reader.bufferCapacity());
  EXPECT_EQ(read().size(), 2000u);
  EXPECT_EQ(lib.calls.size(), 3u) << "get, length, get";
  // Exactly the answered length and one byte for the terminator.
  EXPECT_EQ(reader.bufferCapacity(), lib.v2.size() + 1);
  lib.calls.clear();
  // The same reader reads the same text again, now with a single get.
  EXPECT_EQ(read().size(), 2000u);
  EXPECT_EQ(lib.calls.size(), 1u) << "the grown buffer is kept";
}

// Every failure ends the same way for the caller: no entries and exactly one log line with the
// reason. No exception of the parser gets out of the reader.
TEST_F(ScanDescriptorFetch, FailuresGiveAnEmptyListAndTheirReason) {
  struct Case {
    const char* what;
    // The two documents come first in each row, the newer item before the older one.
    std::string v2, v1;
    int lengthAnswer;
    std::int32_t lengthOverride;
    const char* reason;
  };
  // Blanks after the root element are legal XML, so in the rows that use them the size of the text
  // is the only obstacle.
  const std::string big(100000, ' ');
  const Case cases[] = {
      {"neither item", "", "", 0, -1, "Cannot get ScanDescriptor from API"},
      {"not XML", "<ScanDescriptor>", "", 0, -1, "Cannot parse XML"},
      {"wrong root", document(2, "", "scandescriptor"), "", 0, -1, "Root element ScanDescriptor not found"},
      // A length answer that does not grow the buffer would ask forever.
      {"length too short", "<ScanDescriptor/>" + big, "", 0, 10, "Cannot get ScanDescriptor from API"},
      {"length query fails", "<ScanDescriptor/>" + big, "", 260012, -1, "Cannot get ScanDescriptor from API"},
      {"length beyond the limit", "<ScanDescriptor/>" + big, "", 0, 0x7FFFFFFF, "Cannot get ScanDescriptor from API"},
      {"a sample outside the scan",
       document(1, "<Channel type='Analog' index='1'><Sample offset='444444444440' size='24'/></Channel>",
                "ScanDescriptor", "192"),
       "", 0, -1, "scan descriptor of board 0: the Analog channel 1 has a sample of 24 bits at bit 444444444448"},
  };
  for (const Case& c : cases) {
    // Assigning replaces the content but not the object, so the global pointer set by the fixture
    // stays valid. The reader is the same for all rows.
    lib = Library{c.v2, c.v1, {}, c.lengthAnswer, c.lengthOverride};
    log.clear();
    EXPECT_TRUE(read().empty()) << c.what;
    ASSERT_EQ(log.size(), 1u) << c.what;
    EXPECT_NE(log[0].find(c.reason), std::string::npos) << c.what << ": " << log[0];
    // An upper bound on the attempts: a reader that kept asking after a useless length answer
    // would go past it.
    EXPECT_LE(lib.calls.size(), 6u) << c.what;
  }
}

}  // namespace
}  // namespace korva_cal
