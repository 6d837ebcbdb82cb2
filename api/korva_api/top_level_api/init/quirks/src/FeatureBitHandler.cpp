#include "FeatureBitHandler.h"

namespace quirks {
namespace {
constexpr std::uint32_t kBits8To11 = 0xF00u;
constexpr std::uint32_t kLowByte = 0xFFu;
constexpr std::uint32_t kLowHalf = 0xFFFFu;
}  // namespace

FeatureBitSplit FeatureBitHandler4312dLV::splitVariant(std::uint32_t word) const {
  return {word & ~kBits8To11, (word >> 8) & 0xFu};
}
std::uint32_t FeatureBitHandler4312dLV::extractVariant(std::uint32_t word) const { return splitVariant(word).field; }
std::uint32_t FeatureBitHandler4312dLV::mergeVariant(std::uint32_t word, std::uint32_t field) const {
  return splitVariant(word).rest | ((field & 0xFu) << 8);
}

FeatureBitSplit FeatureBitHandler43xxMulti::splitVariant(std::uint32_t word) const {
  return {word & ~kBits8To11, (word >> 8) & 0xFu};
}
std::uint32_t FeatureBitHandler43xxMulti::extractVariant(std::uint32_t word) const { return splitVariant(word).field; }
std::uint32_t FeatureBitHandler43xxMulti::mergeVariant(std::uint32_t word, std::uint32_t field) const {
  return splitVariant(word).rest | ((field & 0xEu) << 8);
}

FeatureBitSplit FeatureBitHandler43xxPowerAnalogOut::splitVariant(std::uint32_t word) const {
  return {word & ~kLowByte, word & kLowByte};
}
std::uint32_t FeatureBitHandler43xxPowerAnalogOut::extractVariant(std::uint32_t word) const {
  return splitVariant(word).field;
}
std::uint32_t FeatureBitHandler43xxPowerAnalogOut::mergeVariant(std::uint32_t word, std::uint32_t field) const {
  return (word & ~kLowByte) | (field & kLowByte);
}

std::uint32_t FeatureBitHandlerSoftware::extractVariant(std::uint32_t) const { return 0; }
std::uint32_t FeatureBitHandlerSoftware::mergeVariant(std::uint32_t word, std::uint32_t) const { return word; }
FeatureBitSplit FeatureBitHandlerSoftware::splitVariant(std::uint32_t word) const { return {word, 0}; }

std::uint32_t FeatureBitHandlerDefault::extractVariant(std::uint32_t word) const { return word & kLowHalf; }
std::uint32_t FeatureBitHandlerDefault::mergeVariant(std::uint32_t word, std::uint32_t field) const {
  return (word & ~kLowHalf) | (field & kLowHalf);
}
FeatureBitSplit FeatureBitHandlerDefault::splitVariant(std::uint32_t word) const {
  return {word & ~kLowHalf, word & kLowHalf};
}

std::unique_ptr<IfFeatureBitHandler> createFeatureBitHandler(std::uint32_t baseModel) {
  switch (baseModel) {
    case 0x2000005u:
    case 0x200000Eu:
      return std::make_unique<FeatureBitHandler4312dLV>();
    case 0x200000Cu:
      return std::make_unique<FeatureBitHandler43xxMulti>();
    case 0x2000009u:
    case 0x200000Du:
    case 0x200000Fu:
    case 0x2000014u:
      return std::make_unique<FeatureBitHandler43xxPowerAnalogOut>();
    case 0x200000Bu:
      return std::make_unique<FeatureBitHandlerSoftware>();
    default:
      return std::make_unique<FeatureBitHandlerDefault>();
  }
}

}  // namespace quirks
