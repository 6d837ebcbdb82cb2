// The enclosure step of the start: where the enclosure identification comes
// from (the registry copy of the enclosure EEPROM, a redirect file, a Bresk
// default, the PCIe bridges or the PCI tree), and the installation of the
// simulated boards with their connector blocks and data files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kEnclosureInfoKey = "Software\\VELMARIS\\VEMA2EnclosureInfo";
inline constexpr const char* kEnclosureInfoValue = "EEPromContent";
inline constexpr std::size_t kMaxEnclosureContentBytes = 1024;
// The smallest identification image the decoder can read (152 bytes).
inline constexpr std::size_t kMinEnclosureImageBytes = 152;

// Registry value in HKEY_LOCAL_MACHINE (64-bit view). Read: true when the
// value exists and holds at most 1024 bytes (then `content` is replaced),
// false with `content` untouched. Write: REG_NONE raw bytes. Clear: false
// when the key cannot be opened (silently) or the value cannot be deleted
// (with an error message box).
bool readRegistryContent(const std::string& key, const std::string& valueName, std::vector<uint8_t>& content);
bool writeRegistryContent(const std::string& key, const std::string& valueName, const void* data, std::size_t length);
bool clearRegistryContent(const std::string& key, const std::string& valueName);

// The enclosure step of the start; 0.
int setUpEnclosures();
// The property document of every enclosure; 0.
int generateEnclosureXMLs();

// Installs one simulated board from its board object's simulation record:
// its board record, its CAN frames and UART data. 0.
int installConnectorBlock(int board);
// Installs every described board from 0 up to the first one without
// description; returns their count. The simulator builds them next.
int installConnectorBlocks();
// The simulated enclosures of the description become the enclosure
// manager's entries (count, identification, options, slot flags).
void handSimulatedEnclosuresToManager();
// The simulated enclosure `index` (0..64, 64 the virtual enclosure) becomes
// the enclosure manager's entry of that index; the count stays as it is.
void handSimulatedEnclosureToManager(int index);
