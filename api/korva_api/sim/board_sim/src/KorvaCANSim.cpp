#include "board_sim/KorvaCANSim.h"

#include <fmt/format.h>

namespace sim {

namespace {

const char* boolText(std::uint8_t flag) { return flag != 0 ? "true" : "false"; }

template <class Visit>
void forEachMaskBit(std::uint32_t mask, Visit visit) {
  for (std::uint32_t i = 0; i < 32; ++i) {
    if (mask & (1u << i)) visit(i);
  }
}

pugi::xml_node appendChannelElement(pugi::xml_node parent, std::uint32_t channel, const char* simType) {
  pugi::xml_node element = parent.append_child("CANSim");
  element.append_attribute("Channel") = channel;
  element.append_attribute("SimType") = simType;
  return element;
}

}  // namespace

bool KorvaCANSim::setChannelProperties(std::int32_t channel, const BOARD_CAN_CHANNEL_PROP_EX& settings) {
  if (!isChannel(channel) || settings.Mode > 2) return false;
  CanChannelEntry& entry = channels_[static_cast<std::size_t>(channel)];
  entry.cnf1 = settings.Cnf1;
  entry.cnf2 = settings.Cnf2;
  entry.cnf3 = settings.Cnf3;
  entry.listenOnly = settings.ListenOnly != 0 ? 1 : 0;
  entry.syncCounter = settings.Mode;
  entry.started = 0;
  return true;
}

bool KorvaCANSim::startChannel(std::int32_t channel) {
  if (!isChannel(channel)) return false;
  channels_[static_cast<std::size_t>(channel)].started = 1;
  return true;
}

bool KorvaCANSim::stopChannel(std::int32_t channel) {
  if (!isChannel(channel)) return false;
  channels_[static_cast<std::size_t>(channel)].started = 0;
  return true;
}

pugi::xml_node KorvaCANSim::describe(pugi::xml_node parent, std::uint32_t channelMask) {
  forEachMaskBit(channelMask, [&](std::uint32_t i) {
    if (i >= static_cast<std::uint32_t>(kChannels)) return;
    const CanChannelEntry& entry = channels_[i];
    pugi::xml_node element = appendChannelElement(parent, i, "KorvaCANSim");
    pugi::xml_node cnf = element.append_child("CNF");
    cnf.append_attribute("cnf1") = fmt::format("{:02x}", entry.cnf1).c_str();
    cnf.append_attribute("cnf2") = fmt::format("{:02x}", entry.cnf2).c_str();
    cnf.append_attribute("cnf3") = fmt::format("{:02x}", entry.cnf3).c_str();
    element.append_child("Counter").text() = entry.syncCounter;
    element.append_child("ListenOnly").text() = boolText(entry.listenOnly);
  });
  return parent;
}

std::int32_t SocketCanSim::getBitTimingConst(const char*, SocketCanBitTimingConst* c) {
  if (!c) return -1;
  c->tseg1Min = 2, c->tseg1Max = 256;
  c->tseg2Min = 2, c->tseg2Max = 128;
  c->sjwMax = 128;
  c->brpMin = 1, c->brpMax = 512;
  c->brpInc = 1;
  return 0;
}

std::int32_t SocketCanSim::getDataBitTimingConst(const char*, SocketCanBitTimingConst* c) {
  if (!c) return -1;
  c->tseg1Min = 1, c->tseg1Max = 32;
  c->tseg2Min = 1, c->tseg2Max = 16;
  c->sjwMax = 16;
  c->brpMin = 1, c->brpMax = 32;
  c->brpInc = 1;
  return 0;
}

std::int32_t SocketCanSim::getClock(const char*, std::uint32_t* clockHz) {
  if (!clockHz) return -1;
  *clockHz = kClockHz;
  return 0;
}

std::int32_t SocketCanSim::setBitTiming(const char* ifName, const SocketCanBitTiming* nominal,
                                        const SocketCanBitTiming* data) {
  if (!nominal || !data) return -1;
  SocketCanInterface& e = entry(ifName);
  e.bitTiming = *nominal;
  e.dataBitTiming = *data;
  return 0;
}

std::int32_t SocketCanSim::setByte(const char* ifName, std::uint8_t SocketCanInterface::*field, std::int32_t value) {
  entry(ifName).*field = static_cast<std::uint8_t>(value);
  return 0;
}

std::int32_t SocketCanSim::setIfState(const char* ifName, std::int32_t state) {
  return setByte(ifName, &SocketCanInterface::ifState, state);
}
std::int32_t SocketCanSim::setListenOnly(const char* ifName, std::int32_t flag) {
  return setByte(ifName, &SocketCanInterface::listenOnly, flag);
}
std::int32_t SocketCanSim::setLoopBack(const char* ifName, std::int32_t flag) {
  return setByte(ifName, &SocketCanInterface::loopBack, flag);
}
std::int32_t SocketCanSim::setOneShot(const char* ifName, std::int32_t flag) {
  return setByte(ifName, &SocketCanInterface::oneShot, flag);
}

pugi::xml_node SocketCanSim::describe(pugi::xml_node parent, std::uint32_t channelMask) {
  auto timing = [](pugi::xml_node element, const SocketCanBitTiming& t) {
    element.append_attribute("bitrate") = t.bitrate;
    element.append_attribute("samplepoint") = t.samplePoint;
    element.append_attribute("tq") = t.tq;
    element.append_attribute("brp") = t.brp;
    element.append_attribute("prop_seg") = t.propSeg;
    element.append_attribute("phase_seg1") = t.phaseSeg1;
    element.append_attribute("phase_seg2") = t.phaseSeg2;
  };
  forEachMaskBit(channelMask, [&](std::uint32_t i) {
    const auto found = interfaces_.find(fmt::format("can{}", i));
    if (found == interfaces_.end()) return;
    const SocketCanInterface& e = found->second;
    pugi::xml_node element = appendChannelElement(parent, i, "SocketCANSim");
    timing(element.append_child("BitTiming"), e.bitTiming);
    timing(element.append_child("DataSegmentBitTiming"), e.dataBitTiming);
    element.append_child("ListenOnly").text() = boolText(e.listenOnly);
    element.append_child("LoopBack").text() = boolText(e.loopBack);
    element.append_child("OneShotMode").text() = boolText(e.oneShot);
    element.append_child("IfState").text() = e.ifState == 1 ? "up" : e.ifState == 2 ? "down" : "invalid";
  });
  return parent;
}

}  // namespace sim
