// The enclosure identification kept in the EEPROM of an enclosure's PCIe
// bridge: the identification record, the image layouts with their option
// bit fields and checksum, the codec between record and image, and the
// EncIdentData XML description of a record.
//
// The image is a run of little-endian 16-bit words (image byte 2k is the low
// byte of word k). Word 0 is reserved, words 1 and 2 hold the name code and
// the type, word 3 the version (or, for type 0, an option word), and the last
// word of the image the checksum over the low bytes of all words before it.
// Where the options, the serial number and the user data lie depends on the
// type and version (findIdentificationLayout).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "plat/file.h"

// One option of an enclosure: its code (EncOptionCode), a value taken from
// XML or the option vocabulary, and its bits as 16-bit words, least
// significant first.
struct EncOption {
  std::int32_t type = 0;
  std::int32_t value = 0;
  std::vector<std::uint16_t> words;

  bool operator==(const EncOption&) const = default;
};

// Option codes; the names are those of the EncIdentData XML.
enum EncOptionCode : std::int32_t {
  kEncOptionInterface = 0,
  kEncOptionSync = 1,
  kEncOptionCpu = 2,
  kEncOptionSupply = 3,
  kEncOptionSupplyOpt = 4,
  kEncOptionFiber = 5,
  kEncOptionInvalid = 6,  // unknown names; also ends a layout's field table
};

inline constexpr std::uint32_t kEncNameUnread = 0x01FFFFF0u;  // identification expected but not read
inline constexpr std::uint32_t kImageBytes = 256;             // the largest image
inline constexpr std::uint32_t kImageWords = kImageBytes / 2;
inline constexpr std::uint32_t kSmallImageBytes = 152;  // a 0xE112 bridge's image
inline constexpr std::uint32_t kSmallImageOffset = 104;
// Image plus the two location values that follow it in a decode area.
inline constexpr std::size_t kDecodeAreaBytes = kImageBytes + 8;
// The most user data bytes the record side accepts (234 hexadecimal
// characters) and reports.
inline constexpr std::size_t kMaxUserDataChars = 234;
inline constexpr int kBridgeUserDataSize = 234;

struct EncIdentData {
  plat::HANDLE handle = plat::INVALID_HANDLE_VALUE;
  std::int32_t EncType = -1;
  std::int32_t EncVersion = -1;
  std::uint32_t EncName = kEncNameUnread;
  std::uint32_t EncOptId = 0;
  std::uint32_t SerialNumber = 0xFFFFFFFFu;
  std::string Name;
  std::string UserData;  // upper-case hexadecimal, two characters a byte
  std::int32_t BusNumber = -1;
  std::int32_t DevNumber = -1;
  std::vector<EncOption> Options;
  std::uint32_t MaxNettoSize = kImageBytes;
  std::uint32_t PhysByteOffset = 0;
};

// One option bit field: `firstBit` of image word `word`, running over
// 16 * wholeWords + extraBits bits into the higher words.
struct OptionFieldDescriptor {
  std::int32_t code;
  std::uint32_t word;
  std::uint32_t firstBit;
  std::uint32_t wholeWords;
  std::uint32_t extraBits;
};

struct IdentificationLayout {
  const OptionFieldDescriptor* fields;  // ends with code kEncOptionInvalid
  std::uint32_t serialWord;             // S: bits 31..16 in S, 15..0 in S+1
  std::uint32_t userDataWord;           // U: length in U, U+1; bytes from 2(U+2)
};

using ImageWords = std::array<std::uint16_t, kImageWords>;

// CRC-16/MODBUS over the low byte of each of the first `count` words.
std::uint16_t identificationChecksum(const std::uint16_t* words, std::size_t count);
// The layout of a type and version; null when there is none.
const IdentificationLayout* findIdentificationLayout(std::int32_t encType, std::int32_t encVersion);
// One option per field of the layout, in table order, value 0.
std::vector<EncOption> decodeOptionFields(const OptionFieldDescriptor* fields, const ImageWords& image);
// Writes every option that has a field into the image, in list order.
// Throws std::out_of_range for a value wider than its field.
void encodeOptionFields(const OptionFieldDescriptor* fields, const std::vector<EncOption>& options, ImageWords& image);

// Decodes one image of the record's MaxNettoSize. `area` is
// kDecodeAreaBytes: the image, then two int32 copied into BusNumber and
// DevNumber. 0; 2 missing argument; 5 bad size or checksum; 6 no layout.
int decodeIdentificationImage(const std::uint8_t* area, EncIdentData* record);
// Encodes into a cleared image. 0; 1 the checksum would lie beyond the
// image; 2 missing argument or no layout; 3 user data that does not fit;
// 6 a user-data pair that is not hexadecimal. Throws like
// encodeOptionFields.
int encodeIdentificationImage(const EncIdentData* record, ImageWords* image);
// Decodes an image of unknown size: as a 152-byte image, then as a 256-byte
// one; the result of the last attempt.
int decodeBridgeEEPROM(const std::uint16_t* words, std::size_t count, EncIdentData* record);
// Encodes into the caller's buffer of `length` bytes (at least 256). 0; 3
// user data over 234 characters or a short buffer; else the encoder's code.
int encodeBridgeEEPROM(const EncIdentData& record, void* buffer, std::size_t length);

// 0..5 for the option names, 6 for any other (case-sensitive).
std::int32_t encOptionCodeFromName(const std::string& name);
// The option's name, "Invalid" for codes without one.
const char* encOptionName(std::int32_t code);

// Replaces the document's content by the record's EncIdentData element.
bool buildEncIdentData(pugi::xml_document& document, const EncIdentData& record);

// Little-endian image words to bytes and back.
void imageToBytes(const ImageWords& image, std::uint8_t* bytes);
void bytesToImage(const std::uint8_t* bytes, std::size_t length, ImageWords& image);
