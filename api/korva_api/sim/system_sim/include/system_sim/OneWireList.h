// The list form of the simulated 1-Wire devices of a channel: entries
// separated by ",", each a device type optionally followed by "|" and a
// TEDS document, whose own "," and "|" do not separate.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct OneWireListEntry {
  std::string type;  // surrounding white space removed
  bool hasDocument = false;
  std::string document;
};

// Entries whose type is empty are left out.
std::vector<OneWireListEntry> splitOneWireList(const std::string& text);
// False for an odd number of digits or a character that is no hex digit.
bool decodeHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes);

}  // namespace sim
