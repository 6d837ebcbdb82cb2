// The texts the chip models describe themselves with: the Device element,
// addresses, register contents in binary digits and memory dumps in Base64.
#pragma once
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>

namespace korva_api_sim {

// "0x" and the address in lower-case hexadecimal without leading zeros;
// address 0 gives "0x00".
std::string hexAddress(std::uint8_t address);

// The low `digits` bits of the value, most significant bit first.
std::string binaryDigits(std::uint32_t value, int digits);

// Base64 of RFC 4648 (standard alphabet, "=" padding to a multiple of four
// characters).
std::string base64(const std::uint8_t* bytes, std::size_t count);

// Appends <Device PartNumber=".." Address=".."> and returns it; an empty
// parent gives an empty handle.
pugi::xml_node appendDevice(pugi::xml_node parent, const std::string& partNumber, const std::string& address);

// Appends <name>text</name> and returns it.
pugi::xml_node appendTextElement(pugi::xml_node parent, const char* name, const std::string& text);

}  // namespace korva_api_sim
