// The counter strategy of a board: how a counter input's signal source and
// inversion become the 8-bit selector of that input. The board's back ends
// hold one (slot 8, chosen by "Updater/CntUpdateType"); the counter register
// programming asks it on every use.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace param_update_cnt {

// The marker of a property the channel does not support.
inline constexpr std::uint32_t kCntNotSupported = 0x7FFFFC00u;

// Source code (low 16 bits of the keyword code, or the marker) to a 16-bit
// entry: the low byte a selector value; the high byte 1 when that value is
// the whole selector, 0 when the inversion value is still ORed into it.
using SourceSelectMap = std::map<std::uint32_t, std::uint16_t>;
// "Inverted" setting (0, 1 or the marker) to the value ORed into a selector.
using InvertSelectMap = std::map<std::uint32_t, std::uint8_t>;

// An analog input that serves as a counter source, by its source name, to
// the BAR1 byte offsets of the two registers its two levels go to (the
// first level into the first register).
using AnalogCounterInputMap = std::map<std::string, std::pair<std::uint32_t, std::uint32_t>, std::less<>>;

// A source table of `entries` and the ones every table holds: "AcqStart"
// (12) and the not-supported marker fixed high (0x40), a number without a
// keyword (240) low (0), all three taken as they are.
SourceSelectMap counterSourcesWith(std::initializer_list<SourceSelectMap::value_type> entries);

// The inversion values every family with selectable counter inputs shares:
// "False" 0x80, "True" and the marker 0xC0. A copy.
InvertSelectMap counterPolarityMap();

class IfChannelUpdateCnt {
 public:
  explicit IfChannelUpdateCnt(int board) : board_(board) {}
  virtual ~IfChannelUpdateCnt() = default;
  virtual SourceSelectMap getSourceSelectMap(int channel) const = 0;
  virtual InvertSelectMap getInvertSelectMap() const = 0;
  // 0 when the strategy's family is part of the library; otherwise the
  // code the counter programming answers without writing anything.
  virtual int familyResult() const { return 0; }
  // The analog counter inputs whose two levels the family writes into
  // registers of their own (the threshold table's names); empty for a
  // family whose levels go elsewhere or nowhere.
  virtual const AnalogCounterInputMap& levelRegisters() const;
  int boardIndex() const { return board_; }

 private:
  int board_;
};

// The standard maps, the same for every channel.
class ChannelUpdateCntStd final : public IfChannelUpdateCnt {
 public:
  using IfChannelUpdateCnt::IfChannelUpdateCnt;
  SourceSelectMap getSourceSelectMap(int channel) const override;
  InvertSelectMap getInvertSelectMap() const override;
};

// No selectable inputs: every selector is 0.
class ChannelUpdateCntNone final : public IfChannelUpdateCnt {
 public:
  using IfChannelUpdateCnt::IfChannelUpdateCnt;
  SourceSelectMap getSourceSelectMap(int) const override { return {}; }
  InvertSelectMap getInvertSelectMap() const override { return {}; }
};

// Registers the strategies by their "Updater/CntUpdateType" names in the
// board back ends' factory (slot 8).
void registerChannelUpdateCnt();

}  // namespace param_update_cnt
