#include "FeatureBitHandler.h"

namespace quirks {

std::uint32_t FeatureBitHandlerSoftware::extractVariant(std::uint32_t) const { return 0; }
std::uint32_t FeatureBitHandlerSoftware::mergeVariant(std::uint32_t word, std::uint32_t) const { return word; }
FeatureBitSplit FeatureBitHandlerSoftware::splitVariant(std::uint32_t word) const { return {word, 0}; }

std::unique_ptr<IfFeatureBitHandler> createFeatureBitHandler(std::uint32_t baseModel) {
  switch (baseModel) {
    case 0x2000005u:
    case 0x200000Eu:
      return std::make_unique<FeatureBitHandler4312dLV>();
    case 0x200000Cu:
    case 0x2000018u:
    case 0x2000019u:
    case 0x200001Au:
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
