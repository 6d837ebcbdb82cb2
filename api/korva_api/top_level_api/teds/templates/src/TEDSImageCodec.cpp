// The TEDS image codec: Basic TEDS and the descriptor chain.
#include "TEDSImageCodec.h"

#include <ostream>
#include <stdexcept>

#include "TEDSBitStream.h"
#include "TEDSTemplate.h"

namespace teds {

namespace {

enum Selector : unsigned { kIeee = 0, kManufacturer = 1, kOtherManufacturer = 2, kEnd = 3 };

struct BasicWidths {
  unsigned manufacturer;
  unsigned model;
  unsigned serial;
};

constexpr BasicWidths widthsOf(std::int32_t version) {
  return version == 1 ? BasicWidths{12, 16, 25} : BasicWidths{14, 15, 24};
}

// Manufacturers 17 to 16381 have templates of their own; the other IDs of a
// selector-2 descriptor tell a use without template.
std::int32_t useCode(std::uint32_t manufacturerId) {
  if (manufacturerId >= 17 && manufacturerId <= 16381) {
    return 0;
  }
  switch (manufacturerId) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 4:
      return 4;
    case 10:
    case 14:
      return 5;
    case 16383:
      return 7;
    default:
      return 1;
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

void encodeInstance(const TEDSParser& parser, TEDSBitStream& writer, std::uint32_t basicManufacturer,
                    const TEDSTemplateInstance& instance) {
  bool encoded = true;
  if (instance.manufacturerId == 0) {
    encoded = writer.write(2, kIeee) && parser.encodeTemplate(writer, 0, instance);
  } else if (instance.manufacturerId == basicManufacturer) {
    encoded = writer.write(2, kManufacturer) && parser.encodeTemplate(writer, instance.manufacturerId, instance);
  } else {
    encoded = writer.write(2, kOtherManufacturer) && writer.write(14, instance.manufacturerId);
    if (encoded && useCode(instance.manufacturerId) == 0) {
      encoded = parser.encodeTemplate(writer, instance.manufacturerId, instance);
    }
  }
  if (!encoded) {
    // A full stream is told apart from a template that refuses a value.
    throw std::runtime_error(writer.hasRoom() ? "Invalid template" : "TEDS description does not fit");
  }
}

}  // namespace

std::vector<std::uint8_t> encodeBasicTEDS(const TEDSParser& parser, const TEDSDescription& description,
                                          std::size_t imageSize) {
  if (description.version != 1 && description.version != 2) {
    throw std::runtime_error("Unsupported TEDS version");
  }
  if (imageSize == 0) {
    return {};
  }
  const BasicWidths widths = widthsOf(description.version);
  TEDSBitStream writer(imageSize);
  const bool basic = writer.write(widths.manufacturer, description.manufacturerId) &&
                     writer.write(widths.model, description.modelNumber) &&
                     writer.write(5, toChr5(description.versionLetter) & 0x1FU) &&
                     writer.write(6, description.versionNumber) &&
                     writer.write(widths.serial, description.serialNumber);
  if (!basic) {
    throw std::runtime_error("TEDS description does not fit");
  }
  for (const auto& instance : description.instances) {
    encodeInstance(parser, writer, description.manufacturerId, instance);
  }
  // The end marker; an image whose content ends exactly at its end needs none.
  if (writer.hasRoom() && !(writer.write(2, kEnd) && writer.writeBit(1))) {
    throw std::runtime_error("TEDS description does not fit");
  }
  return {writer.data(), writer.end()};
}

bool decodeTEDS(const TEDSParser& parser, const std::uint8_t* image, std::uint32_t length, std::ostream* dump,
                TEDSDescription& description) {
  if (image == nullptr || length == 0) {
    return false;
  }
  // Version 1 images carry IEEE template IDs up to 24, version 2 from 25 on:
  // the ID after an IEEE selector at bit 64 tells the layout. Images too
  // short to hold that ID are read as version 2.
  description.version = 2;
  if (length >= 9 && (image[8] & 3U) == 0) {
    const unsigned high = length >= 10 ? image[9] & 3U : 0U;
    const unsigned firstId = ((high << 6) | (image[8] >> 2)) & 0xFFU;
    description.version = firstId > 24 ? 2 : 1;
  }
  const BasicWidths widths = widthsOf(description.version);
  TEDSBitStream reader(image, length);
  description.manufacturerId = static_cast<std::uint32_t>(reader.read(widths.manufacturer));
  description.modelNumber = static_cast<std::uint32_t>(reader.read(widths.model));
  description.versionLetter = fromChr5(static_cast<unsigned>(reader.read(5)));
  description.versionNumber = static_cast<std::uint32_t>(reader.read(6));
  description.serialNumber = static_cast<std::uint32_t>(reader.read(widths.serial));
  if (dump != nullptr) {
    *dump << "Basic TEDS: Mfgr " << description.manufacturerId << "; Model " << description.modelNumber << "-"
          << description.versionLetter << "-" << description.versionNumber << "; Serial " << description.serialNumber
          << std::endl;
  }
  while (reader.hasMore()) {
    const auto selector = static_cast<unsigned>(reader.read(2));
    if (dump != nullptr) {
      *dump << "Next Descriptor = " << selector << std::endl;
    }
    bool ok = true;
    if (selector == kIeee || selector == kManufacturer) {
      const std::uint32_t manufacturer = selector == kIeee ? 0 : description.manufacturerId;
      if (dump != nullptr) {
        *dump << (selector == kIeee ? "Next: IEEE template" : "Next: Manufacturer template") << std::endl;
      }
      TEDSTemplateInstance instance;
      ok = parser.decodeTemplate(reader, manufacturer, instance);
      if (dump != nullptr) {
        *dump << "  Template ID: " << instance.key() << std::endl;
        instance.print(*dump, "% ");
      }
      if (ok) {
        description.instances.push_back(std::move(instance));
      }
    } else if (selector == kOtherManufacturer) {
      const auto manufacturer = static_cast<std::uint32_t>(reader.read(14));
      const std::int32_t use = useCode(manufacturer);
      if (dump != nullptr) {
        *dump << "Next: User or different manufacturer template" << std::endl;
        *dump << "  Use: " << use << " (mfgr=" << (use == 0 ? manufacturer : 0U) << ")" << std::endl;
      }
      if (use == 0) {
        TEDSTemplateInstance instance;
        ok = parser.decodeTemplate(reader, manufacturer, instance);
        if (ok) {
          description.instances.push_back(std::move(instance));
        }
      }
    } else {
      const unsigned endBit = reader.readBit();
      if (dump != nullptr) {
        *dump << "Next: Extended (Freeform? " << (endBit == 0 ? 1 : 0) << ")" << std::endl;
      }
      return true;
    }
    if (!ok) {
      // A template that does not decode leaves the rest of the image unread:
      // the description is partial.
      return false;
    }
  }
  return true;
}

bool decodeTEDS(const TEDSParser& parser, const std::vector<std::uint8_t>& image, std::ostream* dump,
                TEDSDescription& description) {
  if (image.size() > UINT32_MAX) {
    return false;
  }
  return decodeTEDS(parser, image.data(), static_cast<std::uint32_t>(image.size()), dump, description);
}

std::uint64_t packBasicTEDS(std::uint16_t manufacturerId, std::uint16_t modelNumber, char versionLetter,
                            std::uint8_t versionNumber, std::uint32_t serialNumber) {
  TEDSBitStream writer(8);
  writer.write(14, manufacturerId);
  writer.write(15, modelNumber);
  writer.write(5, toChr5(versionLetter) & 0x1FU);
  writer.write(6, versionNumber);
  writer.write(24, serialNumber);
  TEDSBitStream reader(writer.data(), writer.size());
  return reader.read(64);
}

std::uint64_t hexToUInt64(std::string_view text) {
  if (text.size() % 2 != 0) {
    throw std::invalid_argument("Odd number of hex digits");
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) {
      throw std::invalid_argument("Invalid hex digit");
    }
    value = (value << 8) | static_cast<std::uint64_t>(high * 16 + low);
  }
  return value;
}

}  // namespace teds
