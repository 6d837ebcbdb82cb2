// The TEDS image: the 64-bit Basic TEDS (manufacturer, model, version
// letter and number, serial number; layout version 1 or 2), then a chain of
// template descriptors (a 2-bit selector, the template ID and the template's
// fields) ended by selector 3 and an end bit. Conversions between an image
// and a TEDSDescription through the template library.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "TEDSTemplateInstance.h"

class TEDSParser;

namespace teds {

// The whole image, exactly `imageSize` bytes. Throws std::runtime_error
// "Unsupported TEDS version" for a version other than 1 and 2, "Invalid
// template" when the library cannot encode an instance, and "TEDS
// description does not fit" when its bits (end marker included, unless the
// content ends exactly at the end of the image) need more than `imageSize`
// bytes.
std::vector<std::uint8_t> encodeBasicTEDS(const TEDSParser& parser, const TEDSDescription& description,
                                          std::size_t imageSize);

// Overwrites the Basic TEDS fields and the version of `description` and
// appends the decoded instances; writes a readable dump into `dump` when
// given. False for an empty image and when a descriptor's template cannot be
// decoded (the instances before it stay); true at the end marker or the end
// of the image.
bool decodeTEDS(const TEDSParser& parser, const std::uint8_t* image, std::uint32_t length, std::ostream* dump,
                TEDSDescription& description);
bool decodeTEDS(const TEDSParser& parser, const std::vector<std::uint8_t>& image, std::ostream* dump,
                TEDSDescription& description);

// The Basic TEDS word in the version 2 layout, each field cut to its width.
std::uint64_t packBasicTEDS(std::uint16_t manufacturerId, std::uint16_t modelNumber, char versionLetter,
                            std::uint8_t versionNumber, std::uint32_t serialNumber);

// Pairs of hex digits, the first the most significant byte; only the last 8
// bytes count. Throws std::invalid_argument for an odd number of digits or
// a character that is no hex digit.
std::uint64_t hexToUInt64(std::string_view text);

}  // namespace teds
