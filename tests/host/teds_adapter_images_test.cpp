// The TEDS the simulated sensor adapters carry, built through the template
// library the start loads, as a host reads it from the adapter's DS2430A
// over the TEDS bridge of a simulated 4130 LV, and decoded here by the
// IEEE 1451.4 layout.
#include <cstring>

#include "simulated_teds_bridge.h"

namespace korva_host {
namespace {

// Fields of a bit image, least significant bit first, stream bit n in bit
// n mod 8 of byte n div 8.
class Fields {
 public:
  explicit Fields(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint64_t take(unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i, ++bit_) {
      if ((bytes_.at(bit_ / 8) >> (bit_ % 8)) & 1U) value |= std::uint64_t{1} << i;
    }
    return value;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t bit_ = 0;
};

float singleAt(const std::vector<std::uint8_t>& image, std::size_t offset) {
  float value = 0;
  std::memcpy(&value, image.data() + offset, sizeof value);
  return value;
}

class AdapterTeds : public TedsBridge {
 protected:
  // The 32 bytes of the DS2430A's memory on that channel: the checksum byte,
  // then the TEDS image.
  static std::vector<std::uint8_t> memoryOf(int channel) {
    route(channel);
    resetLine();
    EXPECT_EQ(status(), "13") << "presence pulse on AI" << channel;
    writeByte(0xCC);  // skip ROM
    writeByte(0xF0);  // read memory
    writeByte(0x00);  // from address 0
    std::vector<std::uint8_t> memory;
    for (int i = 0; i < 32; ++i) memory.push_back(readByte());
    return memory;
  }
};

TEST_F(AdapterTeds, TheAdaptersCarryTheirRangeOnTemplate30) {
  struct Adapter {
    int channel;
    const char* model;
    std::uint64_t modelNumber;
    float minimum, maximum;
  };
  const Adapter adapters[] = {{5, "KAD-BR-V-200-V2", 6, -2.5f, 2.5f}, {2, "KAD-V-ACC-S1", 5, -10.0f, 10.0f}};
  for (const Adapter& adapter : adapters) {
    ASSERT_EQ(setText(kSystemSim1Wire, "BoardId0/AI" + std::to_string(adapter.channel), adapter.model), 0);
  }
  for (const Adapter& adapter : adapters) {
    SCOPED_TRACE(adapter.model);
    const std::vector<std::uint8_t> memory = memoryOf(adapter.channel);
    // The checksum covers the application register "01234567" as well.
    unsigned sum = 0;
    for (const char c : std::string("01234567")) sum += static_cast<unsigned char>(c);
    for (const std::uint8_t byte : memory) sum += byte;
    EXPECT_EQ(sum % 256, 0U);

    const std::vector<std::uint8_t> image(memory.begin() + 1, memory.end());
    Fields fields(image);
    EXPECT_EQ(fields.take(14), 83U) << "manufacturer";
    EXPECT_EQ(fields.take(15), adapter.modelNumber) << "model";
    EXPECT_EQ(fields.take(5), 1U) << "version letter A";
    EXPECT_EQ(fields.take(6), 2U) << "version number";
    EXPECT_EQ(fields.take(24), 1234U) << "serial number";
    EXPECT_EQ(fields.take(2), 0U) << "an IEEE template follows";
    EXPECT_EQ(fields.take(8), 30U) << "template";
    EXPECT_EQ(fields.take(6), 41U) << "measurand: voltage";
    EXPECT_EQ(singleAt(image, 10), adapter.minimum);
    EXPECT_EQ(singleAt(image, 14), adapter.maximum);
  }
}

}  // namespace
}  // namespace korva_host
