#include <gtest/gtest.h>

#include "FeatureBitHandler.h"

namespace {

using quirks::createFeatureBitHandler;

// extractVariant, splitVariant and mergeVariant of one word, per model.
struct HandlerRow {
  std::uint32_t baseModel;
  std::uint32_t word;
  std::uint32_t field;  // extractVariant(word)
  std::uint32_t rest;   // splitVariant(word).rest
  std::uint32_t mergeWith;
  std::uint32_t merged;  // mergeVariant(word, mergeWith)
};

TEST(FeatureBitHandler, SplitsAndMergesTheVariantFieldOfEachModel) {
  const HandlerRow rows[] = {
      {0x2000005u, 0x5A78u, 0xAu, 0x5078u, 0x3u, 0x5378u},
      {0x200000Eu, 0x5A78u, 0xAu, 0x5078u, 0x13u, 0x5378u},  // field bits beyond 4 dropped
      {0x200000Cu, 0xF00u, 0xFu, 0x0u, 0xFu, 0xE00u},        // bit 8 never written
      {0x200000Cu, 0x1234u, 0x2u, 0x1034u, 0x1u, 0x1034u},
      {0x2000014u, 0xCCDDu, 0xDDu, 0xCC00u, 0x1ABu, 0xCCABu},
      {0x2000009u, 0xFFFF00EEu, 0xEEu, 0xFFFF0000u, 0x0u, 0xFFFF0000u},
      {0x200000Du, 0x1u, 0x1u, 0x0u, 0x2u, 0x2u},
      {0x200000Fu, 0x100u, 0x0u, 0x100u, 0xFFu, 0x1FFu},
      {0x200000Bu, 0xDEADBEEFu, 0x0u, 0xDEADBEEFu, 0x1234u, 0xDEADBEEFu},
      {0x40000000u, 0x1234CCDDu, 0xCCDDu, 0x12340000u, 0x10001u, 0x12340001u},
      {0x200000Au, 0xFFFFCCDDu, 0xCCDDu, 0xFFFF0000u, 0x0u, 0xFFFF0000u},
  };
  for (const HandlerRow& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.baseModel << " " << row.word);
    const auto handler = createFeatureBitHandler(row.baseModel);
    EXPECT_EQ(handler->extractVariant(row.word), row.field);
    const quirks::FeatureBitSplit split = handler->splitVariant(row.word);
    EXPECT_EQ(split.rest, row.rest);
    EXPECT_EQ(split.field, row.field);
    EXPECT_EQ(handler->mergeVariant(row.word, row.mergeWith), row.merged);
  }
}

// Splitting and merging back gives the word again, except on the
// multi-function boards, whose bit 8 is read but never written.
TEST(FeatureBitHandler, MergingTheSplitGivesTheWordBack) {
  const std::uint32_t words[] = {0u, 0xFFFFFFFFu, 0x5A78u, 0x12345678u, 0x100u};
  for (std::uint32_t model : {0x2000005u, 0x200000Eu, 0x2000009u, 0x2000014u, 0x200000Bu, 0x7u, 0x200000Cu}) {
    const auto handler = createFeatureBitHandler(model);
    for (std::uint32_t word : words) {
      const quirks::FeatureBitSplit split = handler->splitVariant(word);
      const std::uint32_t expected = model == 0x200000Cu ? word & ~0x100u : word;
      EXPECT_EQ(handler->mergeVariant(split.rest, split.field), expected) << std::hex << model << " " << word;
    }
  }
}

}  // namespace
