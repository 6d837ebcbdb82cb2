// The XK27R connector block: detection, the device XML read from its
// EEPROM and the writing of a new one.
#include "XK27RAccess.h"

#include <array>
#include <pugixml.hpp>
#include <vector>

#include "ApiLog.h"
#include "E2PRomAccessXK27R.h"
#include "korva_core/Seams.h"
#include "signatures/SharedSignatures.h"

namespace xk27r {
namespace {

using korva_trace::NoArgumentsTrace;

// Limits how often detectDevice tries readDeviceXML. Running out of tries does not make the
// detection fail.
constexpr int kDetectionReadAttempts = 5;
// readDeviceXML checks that these elements exist, not what they contain, so an empty element
// passes.
constexpr const char* kRequiredElements[] = {"EEPROM/DisplayName", "EEPROM/Model", "EEPROM/SerialNumber",
                                             "EEPROM/Version"};

// Starts at the last byte and shifts the others in below it: E9 A3 47 00 gives 0x0047A3E9. More
// than four bytes would push the highest ones out of the result.
std::uint32_t xk27rLittleEndian(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// Appends the low byte first, so 0x1234 with a count of 2 becomes 34 12. Bits beyond `count` bytes
// are dropped, so the caller must keep the value in range.
void xk27rAppendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads exactly `count` bytes at `offset`.
bool xk27rReadExactly(E2PRomAccess_XK27R& e2prom, std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) {
  std::uint32_t got = 0;
  // A read that reports success but delivers fewer bytes counts as a failure.
  return e2prom.read(buffer, offset, count, got) && got == count;
}

}  // namespace

std::uint32_t XK27RAccess::xmlCapacity() const {
  // 0x4000 bits are 2,048 bytes, less 6 for the header leaves 2,042. Without an access object, or
  // with a size no larger than the header, the result is 0 instead of a wrapped unsigned
  // difference.
  const std::uint32_t bytes = e2prom_ ? e2prom_->sizeInBits() / 8 : 0;
  return bytes > kHeaderSize ? bytes - kHeaderSize : 0;
}

bool XK27RAccess::testDeviceAccess() {
  NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::XK27RAccess::testDeviceAccess");
  std::shared_ptr<E2PRomAccess_XK27R> fresh;
  if (korva_seams::makeXK27RE2PRomAccess(fresh) != 0) fresh.reset();
  // The old access object is given up even when no new one could be made, so later calls never
  // work on the previous link.
  e2prom_ = std::move(fresh);
  if (!e2prom_ || !e2prom_->open(board_, kEEPROMSizeBits)) return false;
  std::array<std::uint8_t, 4> identifier{};
  // The bytes are read but not compared: an erased block holds zeros here and must still count as
  // answering, or it could not be found again to be given a new description.
  if (!xk27rReadExactly(*e2prom_, identifier.data(), 0, 4)) return false;
  deviceAccess_ = true;
  return true;
}

bool XK27RAccess::detectDevice(int ledState) {
  NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "xk27r::XK27RAccess::detectDevice");
  // testDeviceAccess sets this flag but never clears it, so it has to be cleared before the test
  // for a vanished block to be noticed.
  deviceAccess_ = false;
  if (!testDeviceAccess()) return false;
  (void)e2prom_->setLEDState(ledState != 0);
  // An XML already marked valid skips the loop. Otherwise the first good read ends it, and a block
  // without a valid XML is still reported as detected.
  for (int attempt = 0; !xmlValid_ && attempt < kDetectionReadAttempts; ++attempt)
    if (readDeviceXML()) break;
  return true;
}

bool XK27RAccess::readDeviceXML() {
  NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "xk27r::XK27RAccess::readDeviceXML");
  // Works on the object left by the last testDeviceAccess and opens it again; without such an
  // object there is nothing to read.
  if (!e2prom_ || !e2prom_->open(board_, kEEPROMSizeBits)) return false;
  std::array<std::uint8_t, 4> identifier{};
  // An erased or foreign EEPROM stops here, before its length field is believed.
  if (!xk27rReadExactly(*e2prom_, identifier.data(), 0, 4) ||
      xk27rLittleEndian(identifier.data(), identifier.size()) != kIdentifier)
    return false;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Identifier valid");

  std::array<std::uint8_t, 2> lengthBytes{};
  if (!xk27rReadExactly(*e2prom_, lengthBytes.data(), 4, 2)) return false;
  const std::uint32_t length = xk27rLittleEndian(lengthBytes.data(), lengthBytes.size());
  // A length beyond the EEPROM cannot be this block's XML: the header is
  // damaged, and reading on would run past the EEPROM's end.
  if (length > xmlCapacity()) {
    KORVA_TRACE_LOG(trace, LogOnError, "EEPROM XML length {} exceeds the {} bytes behind the header", length,
                    xmlCapacity());
    return false;
  }

  // The length has been checked against the capacity, so it bounds both this buffer and the read.
  // A length of 0 gets this far but fails the check for the required elements.
  std::string content(length, '\0');
  std::uint32_t got = 0;
  if (!e2prom_->read(reinterpret_cast<std::uint8_t*>(content.data()), kHeaderSize, length, got)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "EEPROM read error");
    return false;
  }
  if (got < length) return false;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "E2P content std::string e2p_content = '{}',", content);

  pugi::xml_document document;
  if (!document.load_buffer(content.data(), content.size())) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "EEPROM parse error");
    return false;
  }
  for (const char* path : kRequiredElements) {
    if (!document.first_element_by_path(path)) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "XML validation failed");
      return false;
    }
  }
  // The cache is replaced after all checks have passed, so a failed read leaves an earlier text in
  // place.
  m_device_xml = std::move(content);
  xmlValid_ = true;
  return true;
}

std::string XK27RAccess::getDeviceXML() const {
  NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::XK27RAccess::getDeviceXML");
  if (!deviceAccess_ || !xmlValid_) return {};
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Device XML:  std::string m_device_xml = '{}',", m_device_xml);
  return m_device_xml;
}

bool XK27RAccess::setDeviceXML(const std::string& xml) {
  NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "xk27r::XK27RAccess::setDeviceXML");
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "XML:  std::string xml_str = '{}',", xml);
  if (!writeDeviceXML(xml)) return false;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Write success");
  m_device_xml = xml;
  return true;
}

bool XK27RAccess::writeDeviceXML(const std::string& xml) {
  NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::XK27RAccess::writeDeviceXML");
  // This method does not open the link itself; an access test must have left an object behind.
  if (!e2prom_) return false;
  // Refused before the erase, so an oversized text leaves the block as it
  // was.
  if (xml.size() > xmlCapacity()) {
    KORVA_TRACE_LOG(trace, LogOnError, "XML of {} bytes does not fit the {} bytes behind the EEPROM header", xml.size(),
                    xmlCapacity());
    return false;
  }
  // The erase zeroes the bytes a shorter new text would not cover. From here on the old
  // description is gone, even if the write below fails.
  if (!eraseEEPROM()) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failure Erase EEPROM");
    return false;
  }
  // An empty text gets no header, so the identifier stays zero and readDeviceXML refuses the
  // block.
  if (xml.empty()) return true;

  // A text of 100 bytes makes an image of 106. The capacity check keeps the image within the
  // EEPROM and the length within its two-byte field.
  const auto imageSize = static_cast<std::uint32_t>(xml.size() + kHeaderSize);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Write buffer size:  uint32 xml_str.size() + 6 = {},", imageSize);
  std::vector<std::uint8_t> image;
  image.reserve(imageSize);
  // Identifier, length and text must keep the order and widths that readDeviceXML expects.
  xk27rAppendLittleEndian(image, kIdentifier, 4);
  xk27rAppendLittleEndian(image, static_cast<std::uint32_t>(xml.size()), 2);
  image.insert(image.end(), xml.begin(), xml.end());

  std::uint32_t written = 0;
  if (!e2prom_->write(image.data(), 0, imageSize, written)) return false;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Success write EEPROM uint32 written = {},", written);
  // A short write leaves a partial image in the block: nothing to cache.
  if (written != imageSize) return false;
  m_device_xml = xml;
  xmlValid_ = true;
  return true;
}

bool XK27RAccess::eraseEEPROM() {
  NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::XK27RAccess::eraseEEPROM");
  if (!e2prom_) return false;
  const std::vector<std::uint8_t> zeros(e2prom_->sizeInBits() / 8, 0);
  std::uint32_t written = 0;
  // Success needs the full length written; a partial erase counts as a failure, and writeDeviceXML
  // then writes no new image.
  const bool ok =
      e2prom_->write(zeros.data(), 0, static_cast<std::uint32_t>(zeros.size()), written) && written == zeros.size();
  // Whatever the write reached, the cached text no longer stands for the
  // EEPROM's content.
  m_device_xml.clear();
  return ok;
}

// Creating the object does not contact the block; the first access test does.
std::shared_ptr<XK27RAccess> createXK27RAccess(int board) { return std::make_shared<XK27RAccess>(board); }

}  // namespace xk27r
