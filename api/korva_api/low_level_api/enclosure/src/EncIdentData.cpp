// Identification image codec and the EncIdentData XML.
#include "EncIdentData.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "uni/crc.h"

namespace {

constexpr OptionFieldDescriptor kEnd{kEncOptionInvalid, 0, 0, 0, 0};

// Type 0, any version.
constexpr OptionFieldDescriptor kLayoutA[] = {{kEncOptionInterface, 3, 12, 0, 4}, {kEncOptionSync, 3, 8, 0, 4},
                                              {kEncOptionCpu, 3, 0, 0, 8},        {kEncOptionSupply, 4, 8, 0, 8},
                                              {kEncOptionSupplyOpt, 4, 4, 0, 4},  kEnd};
// Other types, version 0.
constexpr OptionFieldDescriptor kLayoutB[] = {
    {kEncOptionSync, 4, 12, 0, 4}, {kEncOptionSupply, 4, 4, 0, 8}, {kEncOptionSupplyOpt, 4, 0, 0, 4}, kEnd};
// Other types, version 1. The serial number starts at word 5 as well and is
// written after the options, so Supply and SupplyOpt read back its high half.
constexpr OptionFieldDescriptor kLayoutC[] = {{kEncOptionInterface, 4, 12, 0, 4}, {kEncOptionSync, 4, 8, 0, 4},
                                              {kEncOptionCpu, 4, 0, 0, 8},        {kEncOptionSupply, 5, 8, 0, 8},
                                              {kEncOptionSupplyOpt, 5, 4, 0, 4},  kEnd};
// Other types, version 2.
constexpr OptionFieldDescriptor kLayoutD[] = {{kEncOptionSync, 4, 12, 0, 4},
                                              {kEncOptionSupply, 4, 4, 0, 8},
                                              {kEncOptionSupplyOpt, 4, 0, 0, 4},
                                              {kEncOptionFiber, 5, 12, 0, 4},
                                              kEnd};

constexpr IdentificationLayout kLayouts[] = {{kLayoutA, 5, 7}, {kLayoutB, 6, 8}, {kLayoutC, 5, 7}, {kLayoutD, 6, 8}};

constexpr const char* kOptionNames[] = {"Interface", "Sync", "CPU", "Supply", "SupplyOpt", "Fiber"};

// Multiword values, least significant word first.
using Multiword = std::vector<std::uint16_t>;

Multiword shiftRight(const Multiword& value, std::uint32_t bits) {
  Multiword out(value);
  for (; bits >= 16 && !out.empty(); bits -= 16) out.erase(out.begin());
  if (bits == 0) return out;
  for (std::size_t j = 0; j < out.size(); ++j) {
    std::uint32_t high = j + 1 < out.size() ? out[j + 1] : 0;
    out[j] = static_cast<std::uint16_t>((out[j] >> bits) | (high << (16 - bits)));
  }
  return out;
}

Multiword shiftLeft(const Multiword& value, std::uint32_t bits) {
  Multiword out(value);
  for (; bits >= 16; bits -= 16) out.insert(out.begin(), 0);
  if (bits == 0) return out;
  std::uint16_t carry = 0;
  for (std::uint16_t& w : out) {
    std::uint32_t wide = (static_cast<std::uint32_t>(w) << bits) | carry;
    w = static_cast<std::uint16_t>(wide);
    carry = static_cast<std::uint16_t>(wide >> 16);
  }
  if (carry) out.push_back(carry);
  return out;
}

Multiword fieldMask(const OptionFieldDescriptor& field) {
  Multiword mask(field.wholeWords, 0xFFFF);
  if (field.extraBits) mask.push_back(static_cast<std::uint16_t>((1u << field.extraBits) - 1));
  return mask;
}

bool isLayoutEnd(const OptionFieldDescriptor& field) { return field.code == kEncOptionInvalid; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The image's word count for a size: 0 for sizes the checksum cannot
// follow inside the 128 words.
std::uint32_t imageWordCount(std::uint32_t maxNettoSize) {
  std::uint32_t n = maxNettoSize / 2;
  return n >= 2 && n <= kImageWords ? n : 0;
}

pugi::xml_node appendText(pugi::xml_node parent, const char* name, const std::string& text) {
  pugi::xml_node node = parent.append_child(name);
  node.text().set(text.c_str());
  return node;
}

std::string hexLower(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

}  // namespace

void imageToBytes(const ImageWords& image, std::uint8_t* bytes) {
  for (std::size_t k = 0; k < image.size(); ++k) {
    bytes[2 * k] = static_cast<std::uint8_t>(image[k]);
    bytes[2 * k + 1] = static_cast<std::uint8_t>(image[k] >> 8);
  }
}

void bytesToImage(const std::uint8_t* bytes, std::size_t length, ImageWords& image) {
  image.fill(0);
  std::size_t count = std::min<std::size_t>(length / 2, image.size());
  for (std::size_t k = 0; k < count; ++k) image[k] = static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
}

std::uint16_t identificationChecksum(const std::uint16_t* words, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) crc = uni::crc16UpdateByte(crc, static_cast<std::uint8_t>(words[i]));
  return crc;
}

const IdentificationLayout* findIdentificationLayout(std::int32_t encType, std::int32_t encVersion) {
  // The image holds the type in four bits; a wider type has no layout
  // rather than the layout of the type its low bits name.
  if (encType < 0 || encType > 15) return nullptr;
  if (encType == 0) return &kLayouts[0];
  if (encVersion >= 0 && encVersion <= 2) return &kLayouts[1 + encVersion];
  return nullptr;
}

std::vector<EncOption> decodeOptionFields(const OptionFieldDescriptor* fields, const ImageWords& image) {
  std::vector<EncOption> options;
  for (const OptionFieldDescriptor* f = fields; !isLayoutEnd(*f); ++f) {
    if (f->wholeWords == 0 && f->extraBits == 0) continue;
    std::uint32_t span = f->wholeWords + (f->extraBits > 0 ? 1 : 0) + (f->firstBit + f->extraBits > 16 ? 1 : 0);
    Multiword value;
    for (std::uint32_t k = 0; k < span; ++k) value.push_back(f->word + k < image.size() ? image[f->word + k] : 0);
    value = shiftRight(value, f->firstBit);
    Multiword mask = fieldMask(*f);
    value.resize(mask.size(), 0);
    for (std::size_t k = 0; k < mask.size(); ++k) value[k] &= mask[k];
    options.push_back(EncOption{f->code, 0, value});
  }
  return options;
}

void encodeOptionFields(const OptionFieldDescriptor* fields, const std::vector<EncOption>& options, ImageWords& image) {
  for (const EncOption& option : options) {
    const OptionFieldDescriptor* f = fields;
    while (!isLayoutEnd(*f) && f->code != option.type) ++f;
    if (isLayoutEnd(*f)) continue;
    Multiword value = shiftLeft(option.words, f->firstBit);
    Multiword mask = shiftLeft(fieldMask(*f), f->firstBit);
    if (value.size() > mask.size())
      throw std::out_of_range("enclosure option " + std::string(encOptionName(option.type)) +
                              " does not fit its field");
    for (std::size_t k = 0; k < value.size(); ++k) {
      std::size_t w = f->word + k;
      if (w >= image.size()) throw std::out_of_range("enclosure option field beyond the image");
      image[w] = static_cast<std::uint16_t>((mask[k] & value[k]) | (~mask[k] & image[w]));
    }
  }
}

int decodeIdentificationImage(const std::uint8_t* area, EncIdentData* record) {
  if (!area || !record) return 2;
  std::memcpy(&record->BusNumber, area + kImageBytes, sizeof(std::int32_t));
  std::memcpy(&record->DevNumber, area + kImageBytes + 4, sizeof(std::int32_t));
  const std::uint32_t n = imageWordCount(record->MaxNettoSize);
  if (n == 0) return 5;
  ImageWords image;
  bytesToImage(area, kImageBytes, image);
  if (identificationChecksum(image.data(), n - 1) != image[n - 1]) return 5;

  record->EncName = (static_cast<std::uint32_t>(image[1]) << 16) | (image[2] & 0xFFF0u);
  record->EncType = image[2] & 0xF;
  record->EncOptId = (static_cast<std::uint32_t>(image[3]) << 16) | image[4];
  record->EncVersion = record->EncType != 0 ? image[3] : 0;
  const IdentificationLayout* layout = findIdentificationLayout(record->EncType, record->EncVersion);
  if (!layout) return 6;
  record->Options = decodeOptionFields(layout->fields, image);
  const std::uint32_t s = layout->serialWord;
  record->SerialNumber = (static_cast<std::uint32_t>(image[s]) << 16) | image[s + 1];

  // User data is read only where the image holds it: in front of the
  // checksum word.
  record->UserData.clear();
  const std::uint32_t u = layout->userDataWord;
  const std::uint32_t length = (static_cast<std::uint32_t>(image[u]) << 16) | image[u + 1];
  const std::uint32_t start = 2 * (u + 2);
  if (length >= 1 && length <= kMaxUserDataChars && start + length <= 2 * (n - 1)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::uint32_t i = 0; i < length; ++i) {
      std::uint8_t byte = area[start + i];
      record->UserData += kHex[byte >> 4];
      record->UserData += kHex[byte & 0xF];
    }
  }
  return 0;
}

int encodeIdentificationImage(const EncIdentData* record, ImageWords* image) {
  if (!record || !image) return 2;
  if (record->UserData.size() > 2 * kMaxUserDataChars) return 3;
  const IdentificationLayout* layout = findIdentificationLayout(record->EncType, record->EncVersion);
  if (!layout) return 2;
  image->fill(0);
  ImageWords& w = *image;
  w[1] = static_cast<std::uint16_t>(record->EncName >> 16);
  w[2] = static_cast<std::uint16_t>((record->EncName & 0xFFF0u) | (record->EncType & 0xF));
  if (record->EncType != 0) w[3] = static_cast<std::uint16_t>(record->EncVersion);
  if (record->Options.empty()) {
    w[3] = static_cast<std::uint16_t>(record->EncOptId >> 16);
    w[4] = static_cast<std::uint16_t>(record->EncOptId);
  } else {
    encodeOptionFields(layout->fields, record->Options, w);
  }
  const std::uint32_t s = layout->serialWord;
  w[s] = static_cast<std::uint16_t>(record->SerialNumber >> 16);
  w[s + 1] = static_cast<std::uint16_t>(record->SerialNumber);

  const std::uint32_t c = record->MaxNettoSize / 2 - 1;
  if (record->MaxNettoSize < 2 || c > kImageWords - 1) return 1;
  const std::uint32_t u = layout->userDataWord;
  const std::uint32_t length = static_cast<std::uint32_t>(record->UserData.size() / 2);
  const std::uint32_t start = 2 * (u + 2);
  // The bytes must end in front of the checksum word of this image size.
  if (start + length > 2 * c) return 3;
  w[u] = static_cast<std::uint16_t>(length >> 16);
  w[u + 1] = static_cast<std::uint16_t>(length);
  std::uint8_t bytes[kImageBytes];
  imageToBytes(w, bytes);
  for (std::uint32_t i = 0; i < length; ++i) {
    int high = hexDigit(record->UserData[2 * i]);
    int low = hexDigit(record->UserData[2 * i + 1]);
    if (high < 0 || low < 0) return 6;
    bytes[start + i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  bytesToImage(bytes, sizeof bytes, w);
  w[c] = identificationChecksum(w.data(), c);
  return 0;
}

int decodeBridgeEEPROM(const std::uint16_t* words, std::size_t count, EncIdentData* record) {
  if (!words || !record) return 2;
  static constexpr std::uint32_t kAttempts[][2] = {{kSmallImageBytes, kSmallImageOffset}, {kImageBytes, 0}};
  int result = 2;
  for (const auto& [size, offset] : kAttempts) {
    record->MaxNettoSize = size;
    record->PhysByteOffset = offset;
    std::uint8_t area[kDecodeAreaBytes] = {};
    std::size_t n = std::min<std::size_t>(count, kImageWords);
    for (std::size_t k = 0; k < n; ++k) {
      area[2 * k] = static_cast<std::uint8_t>(words[k]);
      area[2 * k + 1] = static_cast<std::uint8_t>(words[k] >> 8);
    }
    result = decodeIdentificationImage(area, record);
    if (result == 0) break;
  }
  return result;
}

int encodeBridgeEEPROM(const EncIdentData& record, void* buffer, std::size_t length) {
  if (record.UserData.size() > kMaxUserDataChars || !buffer || length < kImageBytes) return 3;
  ImageWords image{};
  int result = encodeIdentificationImage(&record, &image);
  if (result != 0) return result;
  imageToBytes(image, static_cast<std::uint8_t*>(buffer));
  return 0;
}

std::int32_t encOptionCodeFromName(const std::string& name) {
  for (std::int32_t code = 0; code < kEncOptionInvalid; ++code)
    if (name == kOptionNames[code]) return code;
  return kEncOptionInvalid;
}

const char* encOptionName(std::int32_t code) {
  return code >= 0 && code < kEncOptionInvalid ? kOptionNames[code] : "Invalid";
}

bool buildEncIdentData(pugi::xml_document& document, const EncIdentData& record) {
  document.reset();
  pugi::xml_node root = document.append_child("EncIdentData");
  root.append_attribute("Name") = record.Name.empty() ? "UNKNOWN" : record.Name.c_str();
  appendText(root, "EncName", hexLower(record.EncName));
  appendText(root, "EncOptId", std::to_string(record.EncOptId));
  pugi::xml_node options = root.append_child("Options");
  for (const EncOption& option : record.Options) {
    pugi::xml_node node = options.append_child("EncOption");
    node.append_attribute("Name") = encOptionName(option.type);
    appendText(node, "Value", std::to_string(option.value));
    pugi::xml_node array = node.append_child("Array");
    for (std::uint16_t w : option.words) appendText(array, "A", std::to_string(w));
  }
  appendText(root, "EncType", std::to_string(record.EncType));
  appendText(root, "EncVersion", std::to_string(record.EncVersion));
  appendText(root, "BusNumber", std::to_string(record.BusNumber));
  appendText(root, "DevNumber", std::to_string(record.DevNumber));
  pugi::xml_node detail = root.append_child("E2PromDetail");
  detail.append_attribute("MaxNettoSize") = record.MaxNettoSize;
  detail.append_attribute("PhysByteOffset") = record.PhysByteOffset;
  appendText(root, "SerialNumber", hexLower(record.SerialNumber));
  pugi::xml_node array = root.append_child("UserData").append_child("Array");
  for (char c : record.UserData) appendText(array, "A", std::to_string(static_cast<unsigned char>(c)));
  return true;
}
