// Fuzzes a template description text (a "*.tdl" file) as the template
// loading takes it: the text is parsed, each completed template's
// enumerations and units are bound and the template added to a library of
// its own. Every template taken is then printed and used the way a sensor
// uses it: a TEDS that names it, its fields once from the input's bytes and
// once all ones (no value anywhere), is decoded and encoded back.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "TDLNodes.h"
#include "TEDSImageCodec.h"
#include "TEDSTemplate.h"
#include "TEDSTemplateInstance.h"

namespace {

constexpr std::size_t kImageSize = 512;

// A TEDS naming the template: the Basic TEDS with its manufacturer (IEEE
// templates under a maker of 1), the selector of its kind and its ID, then
// the fill bytes from that bit on.
std::vector<std::uint8_t> imageNaming(const TEDSTemplate& templ, const std::uint8_t* fill, std::size_t fillSize) {
  std::vector<std::uint8_t> image(kImageSize, 0);
  std::size_t bit = 0;
  const auto put = [&](std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width && bit < 8 * image.size(); ++i, ++bit) {
      if ((value >> i) & 1U) image[bit / 8] |= static_cast<std::uint8_t>(1U << (bit % 8));
    }
  };
  const bool ieee = templ.manufacturerId == 0;
  put(ieee ? 1 : static_cast<std::uint64_t>(templ.manufacturerId), 14);
  put(0, 50);
  put(ieee ? 0 : 1, 2);
  put(static_cast<std::uint64_t>(templ.templateId),
      templ.templateIdBits < 0 ? 0 : static_cast<unsigned>(templ.templateIdBits));
  for (std::size_t i = 0; bit < 8 * image.size(); ++i) put(fillSize == 0 ? 0xFF : fill[i % fillSize], 8);
  return image;
}

void decodeAndEncode(const TEDSParser& library, const std::vector<std::uint8_t>& image) {
  TEDSDescription description;
  std::ostringstream dump;
  if (!teds::decodeTEDS(library, image, &dump, description)) return;
  try {
    teds::encodeBasicTEDS(library, description, image.size());
  } catch (const std::runtime_error&) {
    // A description the library cannot write, or one larger than the
    // image: refused, as the encoder documents.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The template files are tens of kilobytes; their parser keeps every item
  // of a list on its stack, so far longer texts only measure the machine.
  if (size > 131072) return 0;
  TEDSParser library;
  library.load(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& group : library.groups()) {
    for (const auto& templ : group->templates) {
      std::ostringstream printed;
      for (const auto& node : templ->nodes()) node->print(printed, "");
      decodeAndEncode(library, imageNaming(*templ, data, size));
      decodeAndEncode(library, imageNaming(*templ, nullptr, 0));
    }
  }
  return 0;
}
