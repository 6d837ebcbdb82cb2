/*
 * Builds simulated 1-Wire chips from a text such as a chip name with an optional serial in
 * parentheses, and composes the TEDS bit images stored in them. The factories spread the data over
 * the chip's memory and put a checksum in front of each block. For a sub module, subModuleImage
 * looks up a table row and writes its fields as one bit stream, which createSubModuleMemories then
 * loads into a DS2431. Unknown names give a null pointer or an empty result, not an exception.
 */
#include "board_sim/OneWireMemories.h"

#include <strings.h>

#include <cctype>
#include <numeric>

#include "board_sim/KorvaI2CSim.h"
#include "board_sim/TedsBitWriter.h"

namespace sim {

using namespace korva_api_sim;

namespace {

// The length test comes first, so a text shorter than the prefix never matches. Anything may
// follow the prefix, for instance a serial in parentheses.
bool startsWithNoCase(const std::string& text, const char* prefix) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// The six letters of the chip name, first letter in the lowest byte.
std::uint64_t defaultSerial(const char* name) {
  std::uint64_t serial = 0;
  // Reads exactly six characters without looking for the terminator, so the name must be at least
  // that long.
  for (int i = 0; i < 6; ++i) serial |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return serial;
}

// Two's complement of the low byte, so that block and checksum add up to 0 modulo 256. A sum of
// 0x130 gives 0xD0, and 0x30 + 0xD0 = 0x100; a sum of 0 gives 0.
std::uint8_t checksumOf(std::uint32_t sum) { return static_cast<std::uint8_t>(0x100 - (sum & 0xFF)); }

std::uint32_t sumOf(const std::uint8_t* bytes, std::size_t count) {
  return std::accumulate(bytes, bytes + count, std::uint32_t{0});
}

// One table row. The rows are filled by position, so a changed field order must be followed in
// each of them.
struct SubModule {
  const char* name;
  std::uint32_t model, templ, code, group, kind, rate;
  std::int32_t limitOrLevel;  // template 55: limit; 56 and 57: level
  std::vector<float> ranges;  // four values (55, 56) or sixteen (57)
  float nominal;
  std::uint32_t flag;
};

// The lookup takes the first row whose name is a prefix of the module's name. A name that begins
// with another row's name must therefore stand before it, as "...CUR-2A-1S" does before
// "...CUR-2A-1"; swapped, the longer one would never be found.
const std::vector<SubModule>& subModules() {
  static const std::vector<SubModule> table{
      {"KORVA-POWER-SUB-ERROR", 59, 55, 9, 0, 0, 0, 0, {0, 0, 0, 0}, 0, 0},
      {"KORVA-POWER-SUB-CUR-20A-1", 51, 55, 1, 1, 4, 1000000, 3000, {-50.359f, 50.23829f, -40, 40}, 20, 1},
      {"KORVA-POWER-SUB-CUR-2A-1S", 56, 55, 6, 1, 4, 1000000, 3000, {-4.123f, 4.567f, -4, 4}, 2, 1},
      {"KORVA-POWER-SUB-CUR-2A-1", 52, 55, 2, 1, 4, 1000000, 3000, {-4.123f, 4.567f, -4, 4}, 2, 1},
      {"KORVA-POWER-SUB-CUR-1A-1", 58, 55, 8, 1, 4, 1000000, 3000, {-2.123f, 2.567f, -2, 2}, 1, 1},
      {"KORVA-POWER-SUB-CUR-02A-1", 57, 55, 7, 1, 4, 1000000, 3000, {-0.4123f, 0.4567f, -0.4f, 0.4f}, 0.2f, 1},
      {"KORVA-SUB-5V", 53, 56, 3, 1, 4, 1000000, 1500, {-10.123f, 10.789f, -10, 10}, 5, 0},
      {"KORVA-SUB-600V", 54, 56, 4, 1, 4, 1000000, 1500, {-1200.68f, 1200.68f, -1200, 1200}, 600, 0},
      {"KORVA-POWER-SUB-dlV-1V", 59, 56, 9, 3, 5, 10000000, -100, {-2, 2, -2, 2}, 1, 0},
      {"KORVA-POWER-SUB-dlV-5V", 60, 56, 10, 3, 5, 10000000, -100, {-10.1f, 10.1f, -10, 10}, 5, 0},
      {"KORVA-SUB-XV",
       62,
       57,
       11,
       5,
       2,
       10000000,
       2300,
       {-1000.12f, 1000.34f, -1000, 1000, -100.12f, 100.34f, -100, 100, -10.12f, 10.34f, -10, 10, -1.12f, 1.34f, -1, 1},
       600,
       0},
      {"KORVA-SUB-01V", 63, 56, 12, 1, 4, 1000000, 1400, {-0.123f, 0.129f, -0.2f, 0.2f}, 0.1f, 0},
      {"KORVA-SUB-CT",
       64,
       57,
       13,
       3,
       5,
       10000000,
       0,
       {-2.2f, 2.2f, -2, 2, -0.65f, 0.65f, -0.5f, 0.5f, -0.0f, 0, -0.0f, 0, -0.0f, 0, -0.0f, 0},
       1,
       1},
  };
  return table;
}

}  // namespace

// Reads the hex digits between the first '(' and the next ')': "DS2431(0A1B)" gives 0x0A1B.
// Missing or empty parentheses, an odd number of digits or any other character give no serial, and
// the factories then use the default of the chip type.
std::optional<std::uint64_t> serialOfText(const std::string& text) {
  const std::size_t open = text.find('(');
  if (open == std::string::npos) return std::nullopt;
  const std::size_t close = text.find(')', open + 1);
  if (close == std::string::npos || close == open + 1) return std::nullopt;
  const std::string digits = text.substr(open + 1, close - open - 1);
  if (digits.size() % 2 != 0) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    value = (value << 4) | static_cast<std::uint64_t>(nibble);  // older bytes fall off the top
  }
  return value;
}

// Lays out the memory as one checksum byte at 0 and up to 31 data bytes from 1 on. The checksum
// covers the application register as well as the data, so both have to be known here together.
// With an empty register nothing is locked, and with empty data no checksum is written.
std::shared_ptr<ds2430a::Device> makeDS2430A(const std::vector<std::uint8_t>& applicationRegister,
                                             const std::vector<std::uint8_t>& data,
                                             std::optional<std::uint64_t> serial) {
  auto device = std::make_shared<ds2430a::Device>(serial.value_or(defaultSerial("DS2430")));
  if (!applicationRegister.empty()) {
    device->loadApplicationRegister(applicationRegister.data(), applicationRegister.size(), 0);
    device->lockApplicationRegister();
  }
  if (!data.empty()) {
    // Data beyond 31 bytes are cut off, and the checksum is taken over the kept bytes only.
    const std::size_t count = std::min<std::size_t>(data.size(), 31);
    const std::size_t registerBytes = std::min<std::size_t>(applicationRegister.size(), 8);
    const std::uint8_t checksum =
        checksumOf(sumOf(applicationRegister.data(), registerBytes) + sumOf(data.data(), count));
    device->loadMemory(&checksum, 1, 0);
    device->loadMemory(data.data(), count, 1);
  }
  return device;
}

// Splits the data into four pages of 32 bytes, each a checksum followed by 31 data bytes, so at
// most 124 bytes are taken. With 40 bytes, page 0 takes 31 and page 1 the other 9 at addresses 33
// to 41, with their checksum at 32; pages 2 and 3 are not loaded.
std::shared_ptr<ds2431::Device> makeDS2431(const std::vector<std::uint8_t>& data, std::optional<std::uint64_t> serial) {
  auto device = std::make_shared<ds2431::Device>(serial.value_or(defaultSerial("DS2431")));
  for (std::size_t page = 0; page < 4; ++page) {
    const std::size_t first = 31 * page;
    // Leaves before the subtraction below could wrap around for a page without data.
    if (first >= data.size()) break;
    const std::size_t count = std::min<std::size_t>(31, data.size() - first);
    const std::uint8_t checksum = checksumOf(sumOf(data.data() + first, count));
    device->loadMemory(&checksum, 1, 32 * page);
    device->loadMemory(data.data() + first, count, 32 * page + 1);
  }
  return device;
}

// Picks the chip type by the start of the text, ignoring case. An empty or unknown text gives
// null, and for a DS2406 the data are ignored.
std::shared_ptr<IfOWDevice> makeOneWireDevice(const std::string& text, const std::vector<std::uint8_t>& data) {
  if (text.empty()) return nullptr;
  const auto serial = serialOfText(text);
  if (startsWithNoCase(text, "DS2430")) return makeDS2430A({}, data, serial);
  if (startsWithNoCase(text, "DS2431")) return makeDS2431(data, serial);
  if (startsWithNoCase(text, "DS2433")) {
    // The TEDS data are the memory content as they are.
    auto device = std::make_shared<ds2433::Device>(serial.value_or(defaultSerial("DS2433")));
    device->loadMemory(data.data(), data.size(), 0);
    return device;
  }
  if (startsWithNoCase(text, "DS2406"))
    return std::make_shared<ds2406::Device>(serial.value_or(defaultSerial("DS2406")));
  return nullptr;
}

std::shared_ptr<IfOWDevice> makeOneWireDeviceWithoutData(const std::string& text) {
  return makeOneWireDevice(text, {});
}

std::shared_ptr<ds2430a::Device> makeAdapterTedsMemory(const std::string& adapter, const AdapterImageLookup& images) {
  if (!images) return nullptr;
  std::vector<std::uint8_t> image = images(adapter);
  if (image.empty()) return nullptr;
  // Brings the image to the 31 bytes that fit behind the checksum: a longer one is cut, a shorter
  // one filled with zeros, which leave the checksum unchanged.
  image.resize(31, 0);
  return makeDS2430A({0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}, image);
}

// Writes the TEDS fields one after the other without gaps. Each field starts where the one before
// ended, so changing a width or the order moves everything behind it. An unknown module gives an
// empty image.
std::vector<std::uint8_t> subModuleImage(const std::string& module, std::uint32_t serial) {
  const SubModule* row = nullptr;
  for (const auto& candidate : subModules()) {
    if (startsWithNoCase(module, candidate.name)) {
      row = &candidate;
      break;
    }
  }
  if (!row) return {};
  // 124 bytes are the four pages of 31 data bytes that makeDS2431 stores. Bits behind the last
  // field stay zero.
  std::vector<std::uint8_t> image(124, 0);
  TedsBitWriter out(image);
  // Basic TEDS.
  out.put(kTedsManufacturerId, 14);
  out.put(row->model, 15);
  out.put(tedsLetter('A'), 5);
  out.put(1, 6);
  out.put(serial, 24);
  out.put(1, 2);
  out.put(row->templ, 8);
  out.put(row->code, 8);
  out.put(row->group, 8);
  out.put(row->kind, 4);
  out.put(row->rate, 25);
  out.put(0, 4);
  // The width depends on the template: 16 bits for template 55, 32 for 56 and 57.
  out.putOffsetBinary(row->limitOrLevel, row->templ == 55 ? 16 : 32);
  out.put(0, 1);
  // The row's number of ranges decides the length here, so a template 57 row writes sixteen values
  // where the others write four.
  for (float value : row->ranges) out.putFloat(value);
  out.putFloat(row->nominal);
  out.put(row->flag, 4);
  out.put(1000000, 25);
  out.put(400000, 25);
  out.put(1, 1);
  out.put(0, 1);
  out.put(7130, 16);                                                            // calibration date
  // The first letter lies in the lowest five bits. The shifts bind tighter than the ors, so no
  // parentheses are needed.
  out.put(tedsLetter('V') | tedsLetter('E') << 5 | tedsLetter('M') << 10, 15);  // calibration initials
  out.put(720, 12);                                                             // calibration period
  out.put(3, 2);
  out.put(1, 1);
  return image;
}

std::vector<std::shared_ptr<IfOWDevice>> KorvaI2CSim::createSubModuleMemories(const std::string& module,
                                                                              std::uint32_t serial) {
  const std::vector<std::uint8_t> image = subModuleImage(module, serial);
  if (image.empty()) return {};
  // The serial went into the TEDS image only; the chip itself gets the default ROM serial, the
  // same for each sub module.
  std::vector<std::shared_ptr<IfOWDevice>> memories{makeDS2431(image)};
  if (startsWithNoCase(module, "KORVA-SUB-CT")) {
    memories.push_back(std::make_shared<ds2406::Device>(defaultSerial("DS2406")));
  }
  return memories;
}

}  // namespace sim
