// The analog switch that connects one bridge channel's 1-Wire line to one
// of several lines, each with its own chain of slaves: as a slave on the
// bridge channel it presents the chain of the line that its select inputs
// choose at the moment of each operation; as a master it holds the chains
// of all lines (its channels). A selection beyond the lines connects
// nothing.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

#include "sim_chips/OneWire.h"

namespace korva_api_sim::onewire {

class LineSwitch : public IfOWDevice, public LockedChainMaster, public IfOWListed {
 public:
  // `selectedLine` reads the select inputs; it is called under the
  // switch's lock and must not call back into the switch.
  LineSwitch(std::size_t lineCount, std::function<std::size_t()> selectedLine);

  bool resetPulse() override;
  std::uint32_t writeByte(std::uint8_t byte) override;
  std::uint32_t readByte(std::uint8_t* byte) override;
  std::uint32_t readBit(std::uint8_t* bit) override;
  std::uint32_t writeBit(std::uint8_t bit) override;

  // One <Line Index="n"> per line with the ROM codes of its slaves.
  void list(pugi::xml_node channel) const override;

 private:
  const std::vector<std::shared_ptr<IfOWDevice>>& selectedChain() const;

  const std::function<std::size_t()> selectedLine_;
};

}  // namespace korva_api_sim::onewire
