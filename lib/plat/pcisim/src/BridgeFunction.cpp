// The Pericom bridge's configuration dwords and EEPROM controller.
#include "pcisim/BridgeFunction.h"

#include <cctype>
#include <fstream>

#include "plat/root.h"

namespace pcisim {
namespace {

constexpr std::uint32_t kBridgeClass = 0x06040000;  // PCI-to-PCI bridge
constexpr std::uint32_t kHeaderTypeBridge = 0x00010000;
// Bytes of conventional configuration space; readConfig and writeConfig refuse offsets at or
// beyond it.
constexpr std::uint32_t kConfigBytes = 256;

}  // namespace

bool BridgeFunction::isBridge(std::uint16_t vendor, std::uint16_t device) {
  return vendor == kPericomVendor && (device == kBridgeE110 || device == kBridgeE112);
}

BridgeFunction::BridgeFunction(const plat::PciFunctionEntry& entry, std::uint16_t device)
    : entry_(entry), device_(device) {}

// Each character that is not a letter or digit becomes an underscore, so the id stays a single
// file name: "07:00.0" gives "07_00_0.eeprom".
std::filesystem::path BridgeFunction::imageFile(const std::string& instanceId) {
  std::string name;
  for (char c : instanceId) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return plat::platRoot() / "machine" / "bridges" / (name + ".eeprom");
}

// Words the file does not fill stay 0xFFFF, so a missing file reads as all ones. An odd last byte
// is dropped: 5 bytes fill words 0 and 1 only.
void BridgeFunction::readImage(const std::string& instanceId, std::uint16_t (&words)[kBridgeEepromWords]) {
  for (std::uint16_t& w : words) w = 0xFFFF;
  std::ifstream in(imageFile(instanceId), std::ios::binary);
  unsigned char bytes[2 * kBridgeEepromWords];
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  const auto got = static_cast<std::size_t>(in.gcount());
  for (std::size_t i = 0; 2 * i + 1 < got; ++i)
    words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

bool BridgeFunction::writeImage(const std::string& instanceId, const std::uint16_t (&words)[kBridgeEepromWords]) {
  const std::filesystem::path file = imageFile(instanceId);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  unsigned char bytes[2 * kBridgeEepromWords];
  for (std::size_t i = 0; i < kBridgeEepromWords; ++i) {
    bytes[2 * i] = static_cast<unsigned char>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
  }
  // Renaming a finished file over the old one keeps a partly written image from replacing it; the
  // inner block closes the stream first.
  const std::filesystem::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    if (!out) return false;
  }
  std::filesystem::rename(temporary, file, ec);
  return !ec;
}

// Completes a due command, with mutex_ held by the caller. No timer runs: the work happens when
// the register is read at or after doneAt_. Bit 0 is start and busy, bit 1 selects a write, bits 9
// to 15 index the word and bits 16 to 31 carry data. Writing 0x12340A03 stores 0x1234 in word 5
// and then reads back as 0x12340A02.
void BridgeFunction::settle() {
  if (!pending_ || knobs_.busyStuck || std::chrono::steady_clock::now() < doneAt_) return;
  pending_ = false;
  const std::uint32_t index = (controller_ >> 9) & 0x7F;
  std::uint16_t words[kBridgeEepromWords];
  readImage(entry_.instanceId, words);
  if (controller_ & 2) {
    words[index] = static_cast<std::uint16_t>(controller_ >> 16);
    writeImage(entry_.instanceId, words);
    controller_ &= ~1u;
  } else {
    // The word read replaces the upper half, and the mask clears the busy bit.
    controller_ = static_cast<std::uint32_t>(words[index]) << 16 | (controller_ & 0xFFFEu);
  }
}

bool BridgeFunction::readConfig(std::uint32_t offset, std::uint32_t& value) {
  if (offset % 4 != 0 || offset >= kConfigBytes) return false;
  std::lock_guard lock(mutex_);
  switch (offset) {
    case 0x00:
      value = static_cast<std::uint32_t>(device_) << 16 | kPericomVendor;
      break;
    case 0x08:
      value = kBridgeClass;
      break;
    case 0x0C:
      value = kHeaderTypeBridge;
      break;
    case kBridgeBusNumbers: {
      const std::uint32_t primary = entry_.bus & 0xFF;
      // Without a configured secondary bus the next number is taken, and the subordinate bus
      // equals the secondary: bus 3 reads 0x00040403.
      const std::uint32_t secondary = entry_.secondaryBus.value_or(entry_.bus + 1) & 0xFF;
      value = primary | secondary << 8 | secondary << 16;
      break;
    }
    case kBridgeEepromRegister:
      settle();
      value = controller_;
      break;
    default:
      value = 0;
  }
  return true;
}

bool BridgeFunction::writeConfig(std::uint32_t offset, std::uint32_t value) {
  if (offset % 4 != 0 || offset >= kConfigBytes) return false;
  std::lock_guard lock(mutex_);
  // Writes to other registers are accepted but change nothing.
  if (offset != kBridgeEepromRegister) return true;
  // A command written while one is running replaces it, as the register
  // is written.
  controller_ = value;
  pending_ = (value & 1) != 0;
  // The busy time is fixed here, so a later setKnobs affects the next command's duration, while
  // busyStuck is checked at every settle.
  doneAt_ = std::chrono::steady_clock::now() + knobs_.busyTime;
  return true;
}

void BridgeFunction::setKnobs(const Knobs& knobs) {
  std::lock_guard lock(mutex_);
  knobs_ = knobs;
}

BridgeFunction::Knobs BridgeFunction::knobs() const {
  std::lock_guard lock(mutex_);
  return knobs_;
}

}  // namespace pcisim
