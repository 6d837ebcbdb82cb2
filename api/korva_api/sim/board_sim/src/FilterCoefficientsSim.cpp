/*
 * Records the filter coefficients that the host writes through BAR 1 and writes them out as XML.
 * The IIR part snapshots the coefficient registers when a control register is written with a
 * channel mask and then with zero; the FIR part has no such trigger and stores each window write
 * at once, in the channels and stages its write mask selects. For both, init supplies the board,
 * and resetRegisters then picks the register layout from the archetype and installs the write
 * hooks. The describe methods only read what the hooks have stored, plus a few live registers.
 */
#include "board_sim/FilterCoefficientsSim.h"

#include <fmt/format.h>

#include <bit>

namespace sim {

namespace {
constexpr std::uint32_t kIirControl = 0x2F0;
constexpr std::uint32_t kIirControl2 = 0x2F4;
constexpr std::uint32_t kFilterCapability = 0x248;
const std::vector<std::uint32_t> kBasesShort{0x200, 0x210, 0x220, 0x230};
const std::vector<std::uint32_t> kBasesLong{0x200, 0x210, 0x220, 0x230, 0x280};
const std::vector<std::uint32_t> kBasesBank2{0x1200, 0x1220, 0x1240, 0x1260, 0x1280, 0x12A0, 0x12C0, 0x12E0};

void appendRegister(pugi::xml_node parent, const std::string& address, const std::string& value) {
  pugi::xml_node reg = parent.append_child("Register");
  reg.append_attribute("Address") = address.c_str();
  reg.text() = value.c_str();
}
}  // namespace

// --- IIR ---

void KorvaIIRCoefficientsSim::init(SimBoardContext& board) {
  board_ = &board;
  controlRegisters_.clear();
  baseRegisters_.clear();
  extraRegister_.clear();
  registersPerBase_.clear();
  captures_.clear();
}

// Rebuilds the layout tables from the archetype and feature set, so it has to run again when
// either changes. The snapshots in captures_ survive this call; init is what drops them.
void KorvaIIRCoefficientsSim::resetRegisters() {
  if (!board_) return;
  const std::int32_t archetype = board_->archetype();
  const std::uint32_t featureSet = board_->host ? board_->host->featureSet() : 0;
  controlRegisters_.clear();
  baseRegisters_.clear();
  extraRegister_.clear();
  registersPerBase_.clear();
  // setReadCallback refuses a register that already has a callback. Without this line a second
  // reset would keep the callback chosen for the earlier feature set.
  board_->bar.clearReadCallback(1, kFilterCapability);

  // Archetype 3 needs both bits of 0x600 for the second bank. With 0x200 alone it falls through to
  // the later branch, which uses kBasesLong for both controls.
  const bool secondBank = archetype == 19 || (archetype == 3 && (featureSet & 0x600) == 0x600);
  if (archetype == 21) {
    // The 52xx LV ACC: both filters on the new core, the low-pass in three
    // stages, the high-pass in one.
    controlRegisters_ = {kIirControl, kIirControl2};
    // The two filters share the section at 0x1200. Eight registers a base cover 0x1200 to 0x121C,
    // so consecutive bases 0x20 apart do not overlap.
    baseRegisters_ = {{kIirControl, {kBasesBank2.begin(), kBasesBank2.begin() + 3}},
                      {kIirControl2, {kBasesBank2.front()}}};
    registersPerBase_ = {{kIirControl, 8}, {kIirControl2, 8}};
    extraRegister_ = {{kIirControl, 0x240}, {kIirControl2, 0x240}};
  } else if (secondBank) {
    controlRegisters_ = {kIirControl, kIirControl2};
    baseRegisters_ = {{kIirControl, kBasesLong}, {kIirControl2, kBasesBank2}};
    registersPerBase_ = {{kIirControl, 4}, {kIirControl2, 8}};
    // The second control has no extra register here. Its snapshot holds 8 * 8 = 64 entries, while
    // the first holds 5 * 4 + 1 = 21.
    extraRegister_ = {{kIirControl, 0x240}};
  } else if (archetype == 3 || archetype == 2) {
    // The 4312 dLV (2): the low-pass stage at 0x2F0 and the high-pass
    // stage at 0x2F4 over the same sections.
    const auto& bases = (archetype == 3 && (featureSet & 0x200)) ? kBasesLong : kBasesShort;
    controlRegisters_ = {kIirControl, kIirControl2};
    baseRegisters_ = {{kIirControl, bases}, {kIirControl2, bases}};
    registersPerBase_ = {{kIirControl, 4}, {kIirControl2, 4}};
    extraRegister_ = {{kIirControl, 0x240}, {kIirControl2, 0x240}};
  } else if (archetype == 8) {
    controlRegisters_ = {kIirControl};
    baseRegisters_ = {{kIirControl, {0x20C, 0x21C, 0x22C, 0x23C}}};
    registersPerBase_ = {{kIirControl, 4}};
    extraRegister_ = {{kIirControl, 0x24C}};
  } else {
    controlRegisters_ = {kIirControl};
    baseRegisters_ = {{kIirControl, kBasesShort}};
    registersPerBase_ = {{kIirControl, 4}};
    extraRegister_ = {{kIirControl, 0x240}};
  }

  if (archetype == 21) {
    board_->bar.setReadCallback(1, kFilterCapability, [](auto&, auto, auto, auto) { return 0x01010103u; });
  } else if (archetype == 19) {
    board_->bar.setReadCallback(1, kFilterCapability, [](auto&, auto, auto, auto) { return 0x01010005u; });
  } else if (archetype == 3 && (featureSet & 0x200)) {
    // The host is not null here: without one featureSet is 0 and this branch is not taken. The
    // callback asks it again at each read, so a feature change after the reset shows up in the
    // value.
    IfSimBoardHost* host = board_->host;
    board_->bar.setReadCallback(1, kFilterCapability, [host](auto&, auto, auto, auto) -> std::uint32_t {
      const std::uint32_t bits = host->featureSet() & 0x600;
      return bits == 0x600 ? 0x01010005u : (bits & 0x200) ? 0x00010005u : 0u;
    });
  }
  for (std::uint32_t control : controlRegisters_) {
    installHooks(board_->bar, this, {{control, &KorvaIIRCoefficientsSim::onControlWritten}});
  }
}

// A non-zero write arms a channel, a zero write takes the snapshot. The host therefore has to load
// the coefficient registers before it writes the zero, as their values are read at that moment. A
// zero with nothing armed before it is ignored.
void KorvaIIRCoefficientsSim::onControlWritten(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset,
                                               std::uint32_t value) {
  if (value != 0) {
    armedMask_ = value;
    armedControl_ = offset;
    return;
  }
  if (armedMask_ == 0) return;
  // The lowest set bit names the channel: mask 0x8 gives channel 3, and captures_ grows to four
  // elements if it was shorter. Higher bits of the same mask are not looked at.
  const auto channel = static_cast<std::uint32_t>(std::countr_zero(armedMask_));
  if (captures_.size() <= channel) captures_.resize(channel + 1);
  auto& entries = captures_[channel][offset];
  const auto bases = baseRegisters_.find(armedControl_);
  const auto perBase = registersPerBase_.find(armedControl_);
  if (bases == baseRegisters_.end() || perBase == registersPerBase_.end()) return;
  // A new snapshot replaces the earlier one of this channel and control; nothing is appended to
  // old entries.
  entries.clear();
  // Every register is recorded with its value, the first one of a
  // channel's first capture too.
  for (std::uint32_t base : bases->second) {
    for (std::uint32_t i = 0; i < perBase->second; ++i) {
      std::uint32_t v = 0;
      bar.readRegister(1, base + 4 * i, v);
      entries.push_back({base + 4 * i, v});
    }
  }
  // The extra register comes last in the snapshot, after the sections in the order of their base
  // list.
  if (const auto extra = extraRegister_.find(armedControl_); extra != extraRegister_.end()) {
    std::uint32_t v = 0;
    bar.readRegister(1, extra->second, v);
    entries.push_back({extra->second, v});
  }
}

// Returns null when the channel or the control has no snapshot yet. The pointer leads into
// captures_, so a later snapshot of the same pair changes what the caller sees.
const std::vector<CoefficientEntry>* KorvaIIRCoefficientsSim::capture(std::uint32_t channel,
                                                                      std::uint32_t control) const {
  if (channel >= captures_.size()) return nullptr;
  const auto it = captures_[channel].find(control);
  return it == captures_[channel].end() ? nullptr : &it->second;
}

// Bit n of the mask selects channel n: 0x5 gives channels 0 and 2. A selected channel without a
// snapshot still gets its element, with no registers in it.
void KorvaIIRCoefficientsSim::describe(pugi::xml_node parent, std::uint32_t channelMask) const {
  for (std::uint32_t channel = 0; channel < 32; ++channel) {
    if (!(channelMask & (1u << channel))) continue;
    for (std::uint32_t control : controlRegisters_) {
      pugi::xml_node element = parent.append_child("IIRCoefficients");
      element.append_attribute("Channel") = channel;
      element.append_attribute("Ctrl_Offset") = control;
      if (const auto* entries = capture(channel, control)) {
        for (const auto& e : *entries)
          appendRegister(element, fmt::format("{:04X}", e.offset), fmt::format("{:08X}", e.value));
      }
    }
  }
}

// --- FIR ---

void KorvaFIRCoefficientsSim::init(SimBoardContext& board) {
  board_ = &board;
  coefficients_.clear();
  block_ = 0;
  firstCoefficientRegister_ = lastCoefficientRegister_ = bypassRegister_ = skipperBase_ = 0;
}

void KorvaFIRCoefficientsSim::resetRegisters() {
  if (!board_) return;
  // The window 0x700 to 0x77C has 32 registers, one block. A stage of 128 coefficients is
  // therefore written in four blocks, with the block number set through 0x780 in between.
  if (board_->archetype() == 21) {
    firstCoefficientRegister_ = 0x700;
    lastCoefficientRegister_ = 0x77C;
    blockSize_ = 32;
    channelCount_ = 6;
    stageCount_ = 3;
    stageLength_ = 128;
    bypassRegister_ = 0x78C;
    skipperBase_ = 0x790;
    for (std::uint32_t o = firstCoefficientRegister_; o <= lastCoefficientRegister_; o += 4) {
      installHooks(board_->bar, this, {{o, &KorvaFIRCoefficientsSim::onWindowWritten}});
    }
    installHooks(board_->bar, this,
                 {{0x780, &KorvaFIRCoefficientsSim::onBlockWritten},
                  {0x784, &KorvaFIRCoefficientsSim::onWriteMaskWritten},
                  {0x788, &KorvaFIRCoefficientsSim::onStoredOnly},
                  {0x78C, &KorvaFIRCoefficientsSim::onBypassWritten}});
  }
  coefficients_.clear();
  // Stages start empty and get their full length at the first write that selects them. That lets
  // describe tell an untouched stage from one filled with zeros.
  for (std::uint32_t c = 0; c < channelCount_; ++c) coefficients_[c].assign(stageCount_, {});
}

void KorvaFIRCoefficientsSim::onWindowWritten(KorvaBarSim&, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  // In block 2 a write to 0x708 gives index 2 + 32 * 2 = 66.
  const std::uint32_t index = (offset - firstCoefficientRegister_) / 4 + blockSize_ * block_;
  for (std::uint32_t c = 0; c < channelCount_; ++c) {
    for (std::uint32_t s = 0; s < stageCount_; ++s) {
      // The mask holds one bit per channel within each stage. With six channels, stage 1 of
      // channel 2 is bit 8, and a write can go to several stages at once.
      if (!(writeMask_ & (1u << ((s * channelCount_ + c) % 32)))) continue;
      auto& stage = coefficients_[c][s];
      if (stage.size() != stageLength_) stage.resize(stageLength_);
      // The index is the same for all channels and stages, so one that is out of range ends the
      // whole write.
      if (index >= stageLength_) return;
      stage[index] = {offset, value};
    }
  }
}

void KorvaFIRCoefficientsSim::describe(pugi::xml_node parent) const {
  appendRegister(parent, fmt::format("{:04X}", bypassRegister_), fmt::format("{:08X}", bypassMask_));
  for (std::uint32_t c = 0; c < channelCount_; ++c) {
    pugi::xml_node channel = parent.append_child("FIRCoefficients");
    channel.append_attribute("Channel") = c;
    const auto it = coefficients_.find(c);
    for (std::uint32_t s = 0; s < stageCount_; ++s) {
      pugi::xml_node stage = channel.append_child("Stage");
      stage.append_attribute("Num") = s;
      // The bit numbering is that of the write mask. The attribute is the inverse of the bit: a
      // set bit gives "0".
      stage.append_attribute("Bypass") = (bypassMask_ & (1u << ((s * channelCount_ + c) % 32))) ? "0" : "1";
      if (it == coefficients_.end() || s >= it->second.size()) continue;
      for (std::size_t k = 0; k < it->second[s].size(); ++k) {
        const auto& e = it->second[s][k];
        pugi::xml_node reg = stage.append_child("Register");
        reg.append_attribute("index") = static_cast<unsigned>(k);
        reg.append_attribute("Address") = fmt::format("{:04X}", e.offset).c_str();
        reg.text() = fmt::format("{:08X}", e.value).c_str();
      }
    }
    // One skipper register per channel: with the base 0x790, channel 5 is at 0x7A4. The raw read
    // takes the stored value without running a read callback.
    const std::uint32_t skipper = skipperBase_ + 4 * c;
    std::uint32_t v = 0;
    board_->bar.readRegister(1, skipper, v, true);
    pugi::xml_node skip = parent.append_child("FIRSkipper");
    skip.append_attribute("Channel") = c;
    appendRegister(skip, fmt::format("{:04X}", skipper), fmt::format("{:08X}", v));
  }
}

}  // namespace sim
