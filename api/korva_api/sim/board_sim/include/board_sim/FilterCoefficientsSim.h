// Records of what the library programs into a board's digital filters: IIR
// coefficient sets snapshotted when committed through a control register,
// FIR coefficients collected through a register window into per-channel,
// per-stage tables. Neither block filters samples.
#pragma once
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <vector>

#include "board_sim/SimBlock.h"

namespace sim {

struct CoefficientEntry {
  std::uint32_t offset = 0;
  std::uint32_t value = 0;
  bool operator==(const CoefficientEntry&) const = default;
};

class IfKorvaIIRCoefficientsSim {
 public:
  virtual ~IfKorvaIIRCoefficientsSim() = default;
  // One <IIRCoefficients Channel Ctrl_Offset> per channel of the mask and
  // control register, with the captured registers.
  virtual void describe(pugi::xml_node parent, std::uint32_t channelMask) const = 0;
};

class IfKorvaFIRCoefficientsSim {
 public:
  virtual ~IfKorvaFIRCoefficientsSim() = default;
  virtual void describe(pugi::xml_node parent) const = 0;
};

class KorvaIIRCoefficientsSim : public IfKorvaIIRCoefficientsSim, public IfKorvaSim {
 public:
  void init(SimBoardContext& board);
  // Register map of the board's archetype (and feature set); captures are
  // kept.
  void resetRegisters();
  void describe(pugi::xml_node parent, std::uint32_t channelMask) const override;

  // The capture of a channel under a control register; null when none.
  const std::vector<CoefficientEntry>* capture(std::uint32_t channel, std::uint32_t control) const;
  const std::vector<std::uint32_t>& controlRegisters() const { return controlRegisters_; }

 private:
  void onControlWritten(KorvaBarSim&, std::uint32_t, std::uint32_t offset, std::uint32_t value);

  SimBoardContext* board_ = nullptr;
  std::map<std::uint32_t, std::uint32_t> registersPerBase_;
  std::vector<std::uint32_t> controlRegisters_;
  std::map<std::uint32_t, std::vector<std::uint32_t>> baseRegisters_;
  std::map<std::uint32_t, std::uint32_t> extraRegister_;
  std::uint32_t armedMask_ = 0;
  std::uint32_t armedControl_ = 0;
  std::vector<std::map<std::uint32_t, std::vector<CoefficientEntry>>> captures_;
};

class KorvaFIRCoefficientsSim : public IfKorvaFIRCoefficientsSim, public IfKorvaSim {
 public:
  void init(SimBoardContext& board);
  // Active on archetype 21 only; empties the coefficient tables.
  void resetRegisters();
  void describe(pugi::xml_node parent) const override;

  // channel -> stages -> entries
  const std::map<std::uint32_t, std::vector<std::vector<CoefficientEntry>>>& coefficients() const {
    return coefficients_;
  }

 private:
  void onWindowWritten(KorvaBarSim&, std::uint32_t, std::uint32_t offset, std::uint32_t value);
  void onBlockWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) { block_ = value; }
  void onWriteMaskWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) { writeMask_ = value; }
  void onStoredOnly(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {}
  void onBypassWritten(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) { bypassMask_ = value; }

  SimBoardContext* board_ = nullptr;
  std::uint32_t firstCoefficientRegister_ = 0;
  std::uint32_t lastCoefficientRegister_ = 0;
  std::map<std::uint32_t, std::vector<std::vector<CoefficientEntry>>> coefficients_;
  std::uint32_t block_ = 0;
  std::uint32_t blockSize_ = 0;
  std::uint32_t channelCount_ = 0;
  std::uint32_t stageCount_ = 0;
  std::uint32_t stageLength_ = 0;
  std::uint32_t writeMask_ = 0;
  std::uint32_t bypassMask_ = 0;
  std::uint32_t bypassRegister_ = 0;
  std::uint32_t skipperBase_ = 0;
};

}  // namespace sim
