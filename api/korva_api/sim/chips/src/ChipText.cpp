/*
 * Builds the number texts and the XML elements that the describe methods of the chips share.
 */
#include "sim_chips/ChipText.h"

#include <fmt/format.h>

#include "xpugi/text.h"

namespace korva_api_sim {

std::string hexAddress(std::uint8_t address) {
  // The general format has no leading zeros: 0x0A gives "0xa", and 0 would give "0x0" without its
  // own case.
  return address == 0 ? std::string("0x00") : fmt::format("0x{:x}", address);
}

std::string binaryDigits(std::uint32_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int bit = 0; bit < digits; ++bit) {
    // Bit 0 goes to the last place, so 5 in 4 digits is 0101. Higher bits are dropped, and digits
    // must not exceed 32 because of the shift.
    if (value & (1u << bit)) text[static_cast<std::size_t>(digits - 1 - bit)] = '1';
  }
  return text;
}

std::string base64(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((count + 2) / 3 * 4);
  for (std::size_t at = 0; at < count; at += 3) {
    const std::size_t left = count - at;
    // Bytes past the end count as zero bits: a lone 0xFF makes the group 0xFF0000 and the text
    // "/w==".
    const std::uint32_t group = std::uint32_t{bytes[at]} << 16 | (left > 1 ? std::uint32_t{bytes[at + 1]} << 8 : 0u) |
                                (left > 2 ? std::uint32_t{bytes[at + 2]} : 0u);
    text += kAlphabet[group >> 18 & 0x3F];
    text += kAlphabet[group >> 12 & 0x3F];
    text += left > 1 ? kAlphabet[group >> 6 & 0x3F] : '=';
    text += left > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  return text;
}

pugi::xml_node appendDevice(pugi::xml_node parent, const std::string& partNumber, const std::string& address) {
  // Callers test the returned node, so a null parent ends their description early.
  if (!parent) return {};
  pugi::xml_node device = parent.append_child("Device");
  xpugi::appendAttribute(device, "PartNumber", partNumber);
  xpugi::appendAttribute(device, "Address", address);
  return device;
}

pugi::xml_node appendTextElement(pugi::xml_node parent, const char* name, const std::string& text) {
  pugi::xml_node element = parent.append_child(name);
  xpugi::setText(element, text);
  return element;
}

}  // namespace korva_api_sim
