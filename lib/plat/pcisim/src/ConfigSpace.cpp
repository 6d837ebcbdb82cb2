// Configuration space of a simulated function: a byte image whose few
// writable fields follow the PCI rules, so a bus driver that sizes and
// assigns BARs sees what it sees on a real bus.
#include "pcisim/ConfigSpace.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace pcisim {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

template <class T>
bool hexField(std::string_view text, std::size_t digits, T& value) {
  if (text.size() != digits) return false;
  std::uint32_t number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = static_cast<T>(number);
  return true;
}

constexpr std::size_t kCommand = 0x04;
constexpr std::size_t kBar0 = 0x10;
constexpr std::size_t kInterruptLine = 0x3C;

}  // namespace

bool parseHardwareId(std::string_view hardwareId, PciIds& ids, std::string& error) {
  const std::string id = upper(hardwareId);
  const std::string quoted = "hardware ID '" + std::string(hardwareId) + "'";
  if (id.rfind("PCI\\", 0) != 0) {
    error = quoted + " does not begin with PCI\\";
    return false;
  }
  PciIds found;
  bool vendor = false, device = false, subsys = false, revision = false;
  std::string_view rest = std::string_view(id).substr(4);
  for (;;) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::size_t underscore = pair.find('_');
    const std::string_view name = pair.substr(0, underscore);
    const std::string_view value =
        underscore == std::string_view::npos ? std::string_view() : pair.substr(underscore + 1);
    bool ok = false, twice = false;
    if (name == "VEN") {
      twice = vendor;
      ok = vendor = hexField(value, 4, found.vendor);
    } else if (name == "DEV") {
      twice = device;
      ok = device = hexField(value, 4, found.device);
    } else if (name == "SUBSYS") {
      twice = subsys;
      std::uint32_t word = 0;
      ok = subsys = hexField(value, 8, word);
      found.subsystem = static_cast<std::uint16_t>(word >> 16);
      found.subsystemVendor = static_cast<std::uint16_t>(word);
    } else if (name == "REV") {
      twice = revision;
      ok = revision = hexField(value, 2, found.revision);
    } else {
      error = quoted + ": '" + std::string(pair) + "' is no VEN_, DEV_, SUBSYS_ or REV_ field";
      return false;
    }
    if (twice) {
      error = quoted + " gives " + std::string(name) + " twice";
      return false;
    }
    if (!ok) {
      error = quoted + ": " + std::string(name) + " '" + std::string(value) + "' is not " +
              (name == "SUBSYS" ? "eight"
               : name == "REV"  ? "two"
                                : "four") +
              " hexadecimal digits";
      return false;
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  if (!vendor || !device) {
    error = quoted + " has no " + (vendor ? "DEV_" : "VEN_") + " field";
    return false;
  }
  ids = found;
  return true;
}

ConfigSpace::ConfigSpace(const PciIds& ids, const std::vector<std::uint32_t>& barSizes,
                         const std::vector<std::uint32_t>& barAddresses, std::uint8_t interruptLine)
    : sizes_(barSizes) {
  if (sizes_.size() > kBarCount) sizes_.resize(kBarCount);
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&bytes_[at], &v, 2); };
  put16(0x00, ids.vendor);
  put16(0x02, ids.device);
  bytes_[0x08] = ids.revision;
  bytes_[0x09] = kClassCode & 0xFF;
  bytes_[0x0A] = (kClassCode >> 8) & 0xFF;
  bytes_[0x0B] = (kClassCode >> 16) & 0xFF;
  bytes_[0x0E] = 0x00;  // type-0 header, one function
  put16(0x2C, ids.subsystemVendor);
  put16(0x2E, ids.subsystem);
  bytes_[kInterruptLine] = interruptLine;
  bytes_[0x3D] = 1;  // INTA#
  for (std::size_t bar = 0; bar < sizes_.size(); ++bar) {
    addresses_[bar] = bar < barAddresses.size() ? barAddresses[bar] & ~(sizes_[bar] - 1) : 0;
    storeBar(bar);
  }
}

void ConfigSpace::storeBar(std::size_t bar) {
  // Memory space, 32-bit, not prefetchable: the low four bits read 0.
  std::memcpy(&bytes_[kBar0 + 4 * bar], &addresses_[bar], 4);
}

bool ConfigSpace::read(std::size_t offset, void* buffer, std::size_t length) const {
  if (!buffer || offset > bytes_.size() || length > bytes_.size() - offset) return false;
  std::memcpy(buffer, bytes_.data() + offset, length);
  return true;
}

bool ConfigSpace::write(std::size_t offset, const void* buffer, std::size_t length) {
  if (!buffer || offset > bytes_.size() || length > bytes_.size() - offset) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < length; ++i) writeByte(offset + i, bytes[i]);
  return true;
}

void ConfigSpace::writeByte(std::size_t offset, std::uint8_t value) {
  constexpr std::uint16_t kWritableCommand = kCommandMemory | kCommandBusMaster | kCommandInterruptDisable;
  if (offset == kCommand || offset == kCommand + 1) {
    const unsigned shift = 8 * static_cast<unsigned>(offset - kCommand);
    const std::uint16_t mask = static_cast<std::uint16_t>(kWritableCommand >> shift) & 0xFF;
    bytes_[offset] = static_cast<std::uint8_t>((bytes_[offset] & ~mask) | (value & mask));
  } else if (offset >= kBar0 && offset < kBar0 + 4 * sizes_.size()) {
    const std::size_t bar = (offset - kBar0) / 4;
    const unsigned shift = 8 * static_cast<unsigned>((offset - kBar0) % 4);
    std::uint32_t word = addresses_[bar];
    word = (word & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
    // Only the address bits above the size take a value: all ones reads
    // back as the size mask.
    addresses_[bar] = word & ~(sizes_[bar] - 1);
    storeBar(bar);
  } else if (offset == kInterruptLine) {
    bytes_[offset] = value;
  }
}

std::uint32_t ConfigSpace::read32(std::size_t offset) const {
  std::uint32_t value = 0;
  read(offset, &value, 4);
  return value;
}

std::uint16_t ConfigSpace::command() const { return static_cast<std::uint16_t>(read32(kCommand)); }

std::uint32_t ConfigSpace::barAddress(std::size_t bar) const { return bar < sizes_.size() ? addresses_[bar] : 0; }

}  // namespace pcisim
