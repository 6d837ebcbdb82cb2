// The CAN controller models of a simulated board. Each board owns one, by
// archetype: the network node (18) a socket-CAN model, the CAN FD board
// (20) the register-level CAN FD model (KorvaCanFDSim.h), every other board
// the classic model. The models hold what the library configures and report
// it on request; they produce no frames.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "BoardProp.h"
#include "board_sim/KorvaBarSim.h"

namespace sim {

struct SimBoardContext;

class IfKorvaCANSim : public IfKorvaSim {
 public:
  // Called once, right after creation, with the owning board.
  virtual void attachBoard(SimBoardContext& /*board*/) {}
  // Undoes attachBoard: removes every register callback the model
  // installed. The owner calls it before it drops the model, so a model
  // still referenced elsewhere never touches the registers of its
  // successor.
  virtual void detachBoard() {}
  virtual bool setChannelProperties(std::int32_t /*channel*/, const BOARD_CAN_CHANNEL_PROP_EX& /*settings*/) {
    return false;
  }
  virtual bool startChannel(std::int32_t /*channel*/) { return false; }
  virtual bool stopChannel(std::int32_t /*channel*/) { return false; }
  // Appends one "CANSim" element per described channel of the mask (bit i:
  // channel i); returns the parent.
  virtual pugi::xml_node describe(pugi::xml_node parent, std::uint32_t channelMask) = 0;
};

// The board's MCP2515 controllers, four channels.
class KorvaCANSim final : public IfKorvaCANSim {
 public:
  static constexpr std::int32_t kChannels = 4;

  struct CanChannelEntry {
    std::uint8_t cnf1 = 0, cnf2 = 0, cnf3 = 0;
    std::uint8_t listenOnly = 0;
    std::uint32_t syncCounter = 0;  // 0, 1 or 2
    std::uint8_t started = 0;
  };

  // Rewrites the channel's whole entry (stopped); false for a channel
  // outside 0..3 or a sync-counter mode other than 0..2.
  bool setChannelProperties(std::int32_t channel, const BOARD_CAN_CHANNEL_PROP_EX& settings) override;
  bool startChannel(std::int32_t channel) override;
  bool stopChannel(std::int32_t channel) override;
  pugi::xml_node describe(pugi::xml_node parent, std::uint32_t channelMask) override;

  const CanChannelEntry& channel(std::int32_t index) const { return channels_.at(static_cast<std::size_t>(index)); }

 private:
  static bool isChannel(std::int32_t channel) { return channel >= 0 && channel < kChannels; }
  std::array<CanChannelEntry, kChannels> channels_{};
};

// The Linux SocketCAN bit-timing record.
struct SocketCanBitTiming {
  std::uint32_t bitrate = 0;
  std::uint32_t samplePoint = 0;
  std::uint32_t tq = 0;
  std::uint32_t propSeg = 0;
  std::uint32_t phaseSeg1 = 0;
  std::uint32_t phaseSeg2 = 0;
  std::uint32_t sjw = 0;
  std::uint32_t brp = 0;
};
static_assert(sizeof(SocketCanBitTiming) == 32);

// The Linux SocketCAN bit-timing constants record.
struct SocketCanBitTimingConst {
  char name[16];
  std::uint32_t tseg1Min, tseg1Max;
  std::uint32_t tseg2Min, tseg2Max;
  std::uint32_t sjwMax;
  std::uint32_t brpMin, brpMax;
  std::uint32_t brpInc;
};
static_assert(sizeof(SocketCanBitTimingConst) == 48);

// The CAN interfaces of a network node, by interface name ("can0", ...).
// Its channel operations keep the defaults and refuse every channel.
class SocketCanSim final : public IfKorvaCANSim {
 public:
  static constexpr std::uint32_t kClockHz = 80000000;

  struct SocketCanInterface {
    std::uint8_t ifState = 0;  // 1 up, 2 down, else invalid
    SocketCanBitTiming bitTiming;
    SocketCanBitTiming dataBitTiming;
    std::uint8_t loopBack = 0, listenOnly = 0, oneShot = 0;
  };

  // Each answers 0, setBitTiming -1 for a null record. The constant
  // getters leave the record's name alone and do not look the name up.
  std::int32_t getBitTimingConst(const char* ifName, SocketCanBitTimingConst* constants);
  std::int32_t getDataBitTimingConst(const char* ifName, SocketCanBitTimingConst* constants);
  std::int32_t getClock(const char* ifName, std::uint32_t* clockHz);
  std::int32_t setBitTiming(const char* ifName, const SocketCanBitTiming* nominal, const SocketCanBitTiming* data);
  std::int32_t setIfState(const char* ifName, std::int32_t state);
  std::int32_t setListenOnly(const char* ifName, std::int32_t flag);
  std::int32_t setLoopBack(const char* ifName, std::int32_t flag);
  std::int32_t setOneShot(const char* ifName, std::int32_t flag);

  pugi::xml_node describe(pugi::xml_node parent, std::uint32_t channelMask) override;

  const std::map<std::string, SocketCanInterface>& interfaces() const { return interfaces_; }

 private:
  SocketCanInterface& entry(const char* ifName) { return interfaces_[ifName ? ifName : ""]; }
  std::int32_t setByte(const char* ifName, std::uint8_t SocketCanInterface::*field, std::int32_t value);
  std::map<std::string, SocketCanInterface> interfaces_;
};

}  // namespace sim
