// The board property document: the board listing's property template of a
// version, completed by the import resolver from the board's merge result,
// its EEPROM documents, its built-in variables and its enclosure's property
// document, and on simulated boards given the board's simulation data. Also
// the start's work on the board listing: the five digests the driver keeps
// until it stops.
//
// Everything runs on the caller's thread and takes no lock: the start makes
// the digests, and the board's property loading (under the API lock or on a
// worker of the start's pool) makes the document; each call builds its own
// new document and only reads the listing and the board's and enclosure's
// documents. A missing board or enclosure manager is a runtime error
// "Singleton not instantiated". Boards of one kind share one resolution of
// their template (kept under a mutex of its own, each board getting a copy).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>

// The template version that selects the newest template.
inline constexpr std::uint32_t kNewestPropertyTemplate = 0xFFFFFFFFu;

// A new property document of board 0..128 from the template of
// `dwDesiredVersion`. For the newest template a board that holds a property
// document gets a copy of it. Empty for an index out of range, a board
// without merge result, a version without template or a missing listing.
// The resolver's runtime error for imports nested too deep passes through.
std::shared_ptr<pugi::xml_document> GenerateBoardPropertyXML(int nBoardNo, std::uint32_t dwDesiredVersion);

// The resolved templates kept for boards that bring the same merge result
// and the same content of the board documents the resolution consulted;
// they live until the driver stops.
std::size_t resolvedPropertyDocumentsKept();
void forgetResolvedPropertyDocuments();

// Questions about a board property document (its root element); false on
// every error. The channel counts are "Variable/ChnCnt/CAN", ".../CANFD"
// and ".../UART" (decimal or "0x" hexadecimal, with an optional sign);
// NMEA channels are UART channels of an NMEA mode; the connector block
// answers TEDS when "BoardSetup/BaseBoard/TedsType" is "Teds_XK27R" in any
// case.
bool hasCANChannels(const pugi::xml_node& root);
bool hasCANFDChannels(const pugi::xml_node& root);
bool hasUARTChannels(const pugi::xml_node& root);
bool hasNMEAChannels(const pugi::xml_node& root);
bool hasConnectorBlockTeds(const pugi::xml_node& root);

// The listing digests, each a new document; empty when the board listing is
// missing or holds nothing of the kind.
// Root `Entries`, one `BaseEEPROM` per "BaseEEPromDefault/BaseEEPROM" with
// `Name`, `BaseModel` and `BaseVersion` where the source has them.
std::shared_ptr<pugi::xml_document> ProcessBoardListing_Base();
// Root `Entries`, one `ConEEPROM` per "ConEEPromDefault/ConEEPROM" with
// `Name`, `ConModel` and `ConVersion` where the source has them.
std::shared_ptr<pugi::xml_document> ProcessBoardListing_Con();
// Root `Entries`, one `Key2Name` per "Key2Name/KEY" with `Name` (family
// name, "-" type, "." connector variant, each where present) and the KEY's
// `BaseModel`, `BaseVersion`, `ConModel` and `ConVersion` where present.
std::shared_ptr<pugi::xml_document> ProcessBoardListing_Key2Name();
// Copies of the listing's "CrossBoardSamplingRates" and "Peripherals".
std::shared_ptr<pugi::xml_document> ProcessSamplingRateWhiteList();
std::shared_ptr<pugi::xml_document> ProcessPeripheralDevices();
