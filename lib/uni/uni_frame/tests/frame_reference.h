// The rows of frame_reference.txt (written by reference/frame_reference.py),
// read once.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace uni_test {

struct DigestRow {
  int width;
  std::size_t length;
  std::string data;    // "zero", "ramp" or the literal text
  std::string digest;  // hex
};

struct RandomRow {
  std::string seed;  // "none", "ramp32", "ramp1500"
  std::vector<std::uint32_t> words;
};

struct FrameReference {
  std::vector<DigestRow> digests;
  std::vector<RandomRow> randoms;
};

inline const FrameReference& frameReference() {
  static const FrameReference reference = [] {
    FrameReference read;
    std::ifstream in(KORVA_FRAME_REFERENCE);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string kind;
      fields >> kind;
      if (kind == "sha3") {
        DigestRow row;
        fields >> row.width >> row.length >> row.data >> row.digest;
        read.digests.push_back(row);
      } else if (kind == "isaac") {
        RandomRow row;
        std::size_t count = 0;
        fields >> row.seed >> count;
        for (std::size_t i = 0; i < count; ++i) {
          std::uint32_t word;
          fields >> std::hex >> word;
          row.words.push_back(word);
        }
        read.randoms.push_back(row);
      }
    }
    return read;
  }();
  return reference;
}

// The bytes a row names: all zero, byte i = i mod 251, or the literal text.
inline std::vector<std::uint8_t> referenceData(const std::string& kind, std::size_t length) {
  std::vector<std::uint8_t> data(length);
  if (kind == "ramp")
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i % 251);
  else if (kind != "zero")
    data.assign(kind.begin(), kind.end());
  return data;
}

}  // namespace uni_test
