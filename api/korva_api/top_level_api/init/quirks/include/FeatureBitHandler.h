// The board feature-bit handlers. A board's 32-bit feature-set word holds,
// on some board models, a group of bits that tells the hardware variant
// (assembly options the FPGA reports) rather than features. Which bits form
// that variant field depends on the base-model code; a handler, chosen by
// createFeatureBitHandler, takes the field out of a word, puts a field into
// a word, and splits a word into the rest and the field.
#pragma once
#include <cstdint>
#include <memory>

namespace quirks {

struct FeatureBitSplit {
  std::uint32_t rest = 0;   // the word with the variant bits cleared
  std::uint32_t field = 0;  // the variant field, shifted down to bit 0
};

class IfFeatureBitHandler {
 public:
  virtual ~IfFeatureBitHandler() = default;
  virtual std::uint32_t extractVariant(std::uint32_t word) const = 0;
  // `word` with its variant field replaced by `field`.
  virtual std::uint32_t mergeVariant(std::uint32_t word, std::uint32_t field) const = 0;
  virtual FeatureBitSplit splitVariant(std::uint32_t word) const = 0;
};

// A variant field of `FieldMask` at bit `Shift`; a merge writes only the
// field bits of `WriteMask`.
template <std::uint32_t FieldMask, unsigned Shift, std::uint32_t WriteMask = FieldMask>
class MaskedFeatureBitHandler final : public IfFeatureBitHandler {
 public:
  static constexpr std::uint32_t kWordMask = FieldMask << Shift;
  std::uint32_t extractVariant(std::uint32_t word) const override { return splitVariant(word).field; }
  std::uint32_t mergeVariant(std::uint32_t word, std::uint32_t field) const override {
    return (word & ~kWordMask) | ((field & WriteMask) << Shift);
  }
  FeatureBitSplit splitVariant(std::uint32_t word) const override {
    return {word & ~kWordMask, (word >> Shift) & FieldMask};
  }
};

// Bits 8..11 (4312-dLV boards).
using FeatureBitHandler4312dLV = MaskedFeatureBitHandler<0xFu, 8>;
// Bits 8..11 read, only bits 9..11 written (43xx multi-function boards):
// bit 8 of a merged word is always 0.
using FeatureBitHandler43xxMulti = MaskedFeatureBitHandler<0xFu, 8, 0xEu>;
// Bits 0..7 (43xx power and analog-output boards).
using FeatureBitHandler43xxPowerAnalogOut = MaskedFeatureBitHandler<0xFFu, 0>;
// Bits 0..15, for every other base model.
using FeatureBitHandlerDefault = MaskedFeatureBitHandler<0xFFFFu, 0>;

// No variant field: every word is all rest.
class FeatureBitHandlerSoftware final : public IfFeatureBitHandler {
 public:
  std::uint32_t extractVariant(std::uint32_t word) const override;
  std::uint32_t mergeVariant(std::uint32_t word, std::uint32_t field) const override;
  FeatureBitSplit splitVariant(std::uint32_t word) const override;
};

std::unique_ptr<IfFeatureBitHandler> createFeatureBitHandler(std::uint32_t baseModel);

}  // namespace quirks
