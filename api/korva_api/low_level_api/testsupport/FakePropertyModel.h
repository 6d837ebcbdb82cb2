// A stand-in for a board's property model: the board object only holds it
// and hands it to the property model seams, which the tests fill.
#pragma once
#include <memory>

#include "PropertyModelInfo.h"

namespace korva_test {

struct FakePropertyModelData {
  int board = 0;
};

// A non-null model pointer that owns a FakePropertyModelData; only the test
// doubles look behind it (through fakeModelData).
inline std::shared_ptr<Prop::Board> makeFakePropertyModel(int board) {
  auto data = std::make_shared<FakePropertyModelData>();
  data->board = board;
  return std::shared_ptr<Prop::Board>(data, reinterpret_cast<Prop::Board*>(data.get()));
}

inline const FakePropertyModelData& fakeModelData(const Prop::Board& model) {
  return *reinterpret_cast<const FakePropertyModelData*>(&model);
}

}  // namespace korva_test
