// The signal-routing register updater and its route tables.
#include "SignalRouting.h"

#include <cctype>
#include <string>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "I2CBus.h"
#include "InternalI2C.h"
#include "KorvaBoardMgr.h"

namespace {

constexpr std::uint32_t kRouteNotSupported = 0x7FFFFC00u;
constexpr std::uint32_t kRouteLow = 240;
constexpr std::uint32_t kRouteHigh = 241;
constexpr std::uint32_t kRouteDisable = 255;
constexpr std::uint32_t kRouteNoRegister = 0xFFFFFFFFu;
constexpr std::uint32_t kRouteGroupMux = 0x4000;
constexpr std::uint32_t kRouteGroupAcq = 0x8000;
constexpr std::uint32_t kRouteSignalOnly = 0x1000;

int routeLogged(const char* what, std::uint32_t id, int rc) {
  if (rc < 0) KORVA_LOG(LogOnWarning, "{} = 0x{:08X}, {}", what, id, getErrorConstantText(rc));
  if (rc > 0) KORVA_LOG(LogOnError, "{} = 0x{:08X}, {}", what, id, getErrorConstantText(rc));
  return rc;
}
int signalLogged(std::uint32_t id, int rc) { return routeLogged(" uint32 sigroute_id", id, rc); }
int groupLogged(std::uint32_t id, int rc) { return routeLogged(" uint32 sigroute_group_id", id, rc); }

bool isDisabled(std::uint32_t source) { return source == kRouteNotSupported || (source & 0xFFFF) == kRouteDisable; }

// The multiplexer code of a signal source (its low 16 bits); false for a
// source the multiplexers do not know.
bool multiplexerCode(std::uint32_t source, std::uint32_t& code) {
  if (source == kRouteNotSupported) {
    code = 0;
    return true;
  }
  const std::uint32_t s = source & 0xFFFF;
  if (s <= 20 || (s >= 23 && s <= 27)) {
    code = s;
  } else if (s == 21 || s == 22) {
    code = 22;
  } else if (s == 32 || s == 33) {
    code = s - 16;
  } else if (s >= 34 && s <= 36) {
    code = s - 13;
  } else if (s == 37) {
    code = 18;
  } else if (s == 48 || s == 49) {
    code = s - 24;
  } else if (s == 50 || s == 51) {
    code = s - 22;
  } else if (s == 52) {
    code = 15;
  } else if (s >= 53 && s <= 60) {
    code = s - 53;
  } else if (s >= 64 && s <= 79) {
    code = (s - 64) % 8;
  } else if (s >= 80 && s <= 83) {
    constexpr std::uint32_t codes[] = {2, 5, 6, 7};
    code = codes[s - 80];
  } else if (s == 84 || s == 85) {
    code = s - 68;
  } else if (s == kRouteLow || s == kRouteHigh) {
    code = 12;
  } else if (s == kRouteDisable) {
    code = 0;
  } else {
    return false;
  }
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

BoardIdentity& routedBoard(int board) { return *getBoardMgr().part<BoardIdentity>(board); }

int intSigDivHigh(int, std::uint32_t, std::uint8_t, std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t divHigh,
                  std::uint8_t startSync, std::uint32_t* value) {
  *value = (divHigh & 0xFFFFFF) | (startSync == 1 ? 0u : 1u << 24);
  return 0;
}

int enableIfRouted(int, std::uint32_t source, std::uint8_t, std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint8_t, std::uint32_t* value) {
  *value = isDisabled(source) ? 0 : 1;
  return 0;
}

int selectFreqOutSource(int, std::uint32_t source, std::uint8_t, std::uint8_t, std::uint32_t, std::uint32_t,
                        std::uint32_t, std::uint8_t, std::uint32_t* value) {
  std::uint32_t code = 0;
  if (!multiplexerCode(source, code)) return ERR_INTERNAL_ERROR;
  *value = code << 24;
  return 0;
}

// Table builders: one entry per signal field.
struct TableBuilder {
  std::vector<SignalRoute>& routes;
  void line(std::uint32_t group, std::uint32_t id, std::uint32_t reg, std::uint8_t shift, std::uint32_t mask, int kind,
            RouteValueFunction fn, const BOARD_SIG_ROUTE_PROP& settings) {
    routes.push_back({group, id, reg, shift, mask, kind, fn, nullptr, RouteSettingsKind::Line, &settings});
  }
  // Four signals in the four bytes of one register.
  void bytes(std::uint32_t firstId, std::uint32_t reg, int kind, const BOARD_SIG_ROUTE_PROP* settings) {
    for (std::uint32_t i = 0; i < 4; ++i)
      line(kRouteGroupMux, firstId + i, reg, static_cast<std::uint8_t>(8 * i), 0xFFu << (8 * i), kind, &selectSource,
           settings[i]);
  }
  void acquisition(const BOARD_SIG_ROUTING& r, bool withClock) {
    if (withClock) line(kRouteGroupAcq, 0x32, 0x78, 16, 0x7F0000, 1, &selectAcqSource, r.AcqClk);
    line(kRouteGroupAcq, 0x33, 0x78, 8, 0x7F00, 1, &selectAcqSource, r.AcqStart);
    line(kRouteGroupAcq, 0x34, 0x78, 0, 0x7F, 1, &selectAcqSource, r.AcqSync);
  }
};

}  // namespace

int selectSource(int, std::uint32_t source, std::uint8_t, std::uint8_t inverted, std::uint32_t, std::uint32_t,
                 std::uint32_t, std::uint8_t, std::uint32_t* value) {
  std::uint32_t code = 0;
  if (!multiplexerCode(source, code)) return ERR_INTERNAL_ERROR;
  const std::uint32_t s = source & 0xFFFF;
  const std::uint32_t invert = inverted != 0 ? 0x40 : 0;
  if (s == kRouteLow && source != kRouteNotSupported) {
    *value = code | 0x20 | invert;
  } else if (s == kRouteHigh && source != kRouteNotSupported) {
    *value = code | 0x20 | (inverted != 0 ? 0 : 0x40);
  } else if (isDisabled(source)) {
    *value = code | 0x80 | invert;
  } else {
    *value = code | 0x80 | 0x20 | invert;
  }
  return 0;
}

int selectAcqSource(int, std::uint32_t source, std::uint8_t, std::uint8_t inverted, std::uint32_t glitchFilt,
                    std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t* value) {
  std::uint32_t code = 0;
  if (!multiplexerCode(source, code)) return ERR_INTERNAL_ERROR;
  const bool low = (source & 0xFFFF) == kRouteLow && source != kRouteNotSupported;
  const std::uint32_t invert = low ? (inverted == 0) : (inverted != 0);
  *value = code | (invert << 5) | ((glitchFilt != 0 ? 1u : 0u) << 6);
  return 0;
}

int selectIntSigSource(int, std::uint32_t source, std::uint8_t, std::uint8_t inverted, std::uint32_t,
                       std::uint32_t divider, std::uint32_t, std::uint8_t, std::uint32_t* value) {
  std::uint32_t code = 0;
  if (!multiplexerCode(source, code)) return ERR_INTERNAL_ERROR;
  const std::uint32_t base = ((code & 0x1F) << 24) | (divider & 0xFFFFFF);
  const std::uint32_t s = source & 0xFFFF;
  if (source != kRouteNotSupported && s == kRouteLow) {
    *value = base | (inverted != 0 ? 1u << 30 : 0);
  } else if (source != kRouteNotSupported && s == kRouteHigh) {
    *value = base | (inverted != 0 ? 0 : 1u << 30);
  } else if (source != kRouteNotSupported && s == kRouteDisable) {
    *value = base;
  } else {
    *value = base | 1u << 31 | (inverted != 0 ? 1u << 30 : 0);
  }
  return 0;
}

int freqOutCounterValue(int, std::uint32_t reg, std::uint32_t, const void* settings, std::uint32_t* value) {
  if (!settings || !value) return ERR_INTERNAL_ERROR;
  const auto& f = *static_cast<const BOARD_FREQ_OUT_PROP*>(settings);
  switch (reg) {
    case 0x380:
    case 0x3A0:
      *value = f.Divider - 1;
      return 0;
    case 0x384:
    case 0x3A4:
      *value = f.ClkInterval;
      return 0;
    case 0x388:
    case 0x3A8:
      *value = f.ClkDenom;
      return 0;
    case 0x38C:
    case 0x3AC:
      *value = f.ClkNum;
      return 0;
    case 0x39C:
    case 0x3BC:
      *value = f.ContinuousOutput != 0 ? 5 : 4;
      return 0;
    default:
      return ERR_INTERNAL_ERROR;
  }
}

int BoardTypeSpecificUpdaterChassisControllerV1::update(int board) {
  BoardIdentity& object = routedBoard(board);
  const BOARD_PROP* record = object.getRawBoard();
  if (!record) return ERR_INTERNAL_ERROR;
  std::uint32_t value = 0;
  // Without the register's content there is nothing sound to write back.
  if (object.readRegister(1, 0x44, value) != 0) return ERR_INTERNAL_ERROR;
  value &= ~0x300u;
  switch (record->AcqProp.ClockSelect) {
    case 0:
      break;
    case 1:
      value |= 0x100;
      break;
    case 2:
      value |= 0x200;
      break;
    case 3:
      value |= 0x300;
      break;
    default:
      return ERR_INTERNAL_ERROR;
  }
  return object.writeRegister(1, 0x44, value) == 0 ? 0 : ERR_SET_VALUE;
}

SignalRoutingRegisterUpdater::SignalRoutingRegisterUpdater(int board) : board_(board) {
  BoardIdentity& object = routedBoard(board);  // throws without a board manager
  if (object.getArchetype() == 13) {
    boardTypeUpdater_ = std::make_unique<BoardTypeSpecificUpdaterChassisControllerV1>();
  } else {
    boardTypeUpdater_ = std::make_unique<BoardTypeSpecificUpdaterBase>();
  }
  buildRouteTable();
}

void SignalRoutingRegisterUpdater::buildRouteTable() {
  routes_.clear();
  BOARD_PROP* record = routedBoard(board_).getRawBoard();
  if (!record) return;
  const BOARD_SIG_ROUTING& r = record->SigRouting;
  TableBuilder t{routes_};
  switch (routedBoard(board_).getArchetype()) {
    case 13:
      t.bytes(0x40, 0x30, 1, &r.TrigOut[0]);
      t.bytes(0x44, 0x34, 1, &r.TrigOut[4]);
      t.bytes(0x48, 0x38, 1, &r.TrigIn[0]);
      t.bytes(0x4C, 0x3C, 1, &r.TrigIn[4]);
      t.acquisition(r, true);
      return;
    case 14:
    case 15:
      t.bytes(0x00, 0x30, 1, &r.Trig[0]);
      t.bytes(0x04, 0x34, 1, &r.Trig[4]);
      t.line(kRouteGroupMux, 0x50, 0x38, 0, 0xFF, 1, &selectSource, r.SyncOut[0]);
      t.line(kRouteGroupMux, 0x55, 0x3C, 8, 0xFF00, 1, &selectSource, r.SyncOut[5]);
      t.line(kRouteGroupMux, 0x57, 0x3C, 24, 0xFF000000u, 1, &selectSource, r.SyncOut[7]);
      t.line(kRouteGroupMux, 0x30, 0x44, 24, 0xFF000000u, 1, &selectSource, r.Aux);
      t.line(kRouteGroupMux, 0x31, 0x44, 16, 0xFF0000, 1, &selectSource, r.StarHub);
      t.acquisition(r, false);
      for (std::uint32_t f = 0; f < 2; ++f) {
        const std::uint32_t id = 0xD1 + f;
        routes_.push_back({kRouteSignalOnly, id, 0x20 + 4 * f, 0, 0xFFFFFFFFu, 4, &selectFreqOutSource, nullptr,
                           RouteSettingsKind::FreqOut, &r.FreqOut[f]});
        for (std::uint32_t reg : {0x380u, 0x384u, 0x388u, 0x38Cu, 0x39Cu}) {
          routes_.push_back({kRouteSignalOnly, id, reg + 0x20 * f, 0, 0xFFFFFFFFu, 4, nullptr, &freqOutCounterValue,
                             RouteSettingsKind::FreqOut, &r.FreqOut[f]});
        }
      }
      return;
    case 18:
      t.acquisition(r, false);
      return;
    default:
      break;
  }
  t.bytes(0x00, 0x30, 1, &r.Trig[0]);
  t.bytes(0x04, 0x34, 1, &r.Trig[4]);
  t.bytes(0x20, 0x48, 1, &r.Lbr[0]);
  t.bytes(0x24, 0x4C, 1, &r.Lbr[4]);
  t.bytes(0x10, 0x38, 1, &r.Star[0]);
  t.bytes(0x14, 0x3C, 1, &r.Star[4]);
  t.bytes(0x18, 0x40, 1, &r.Star[8]);
  t.line(kRouteGroupMux, 0x1C, 0x44, 0, 0xFF, 1, &selectSource, r.Star[12]);
  t.line(kRouteGroupMux, 0x30, 0x44, 24, 0xFF000000u, 1, &selectSource, r.Aux);
  t.line(kRouteGroupMux, 0xB0, 0x44, 8, 0xFF00, 1, &selectSource, r.Clk1Out);
  t.line(kRouteGroupMux, 0x31, 0x44, 16, 0xFF0000, 1, &selectSource, r.StarHub);
  t.line(kRouteSignalOnly, 0x35, 0xE0, 0, 0x3F, 1, &selectSource, r.IrigIO);
  t.line(kRouteSignalOnly, 0x35, 0x40B0, 0, 0x1, 1, &enableIfRouted, r.IrigIO);
  t.bytes(0x90, 0xD8, 3, &r.ExtSync[0]);
  t.bytes(0xA0, 0xDC, 3, &r.ExtSync[10]);
  t.acquisition(r, true);
  for (std::uint32_t s = 0; s < 2; ++s) {
    const std::uint32_t id = 0xC1 + s;
    routes_.push_back({kRouteSignalOnly, id, 0x20 + 4 * s, 0, 0xFFFFFFFFu, 2, &selectIntSigSource, nullptr,
                       RouteSettingsKind::IntSig, &r.IntSig[s]});
    routes_.push_back({kRouteSignalOnly, id, 0x28 + 4 * s, 0, 0xFFFFFFFFu, 2, &intSigDivHigh, nullptr,
                       RouteSettingsKind::IntSig, &r.IntSig[s]});
  }
}

int SignalRoutingRegisterUpdater::composeRegister(const SignalRoute& route, RegisterValue& value) {
  BoardIdentity& object = routedBoard(board_);
  if (!object.getRawBoard()) return ERR_INTERNAL_ERROR;
  std::uint32_t current = 0;
  if (object.readRegister(1, route.reg, current) != 0) return signalLogged(route.sigroute_id, ERR_INTERNAL_ERROR);
  std::uint32_t field = 0;
  int rc = 0;
  if (route.value) {
    std::uint32_t source = 0, glitch = 0, divider = 0, divHigh = 0;
    std::uint8_t inverted = 0, invertedInput = 0, startSync = 0;
    switch (route.settingsKind) {
      case RouteSettingsKind::Line: {
        const auto& s = *static_cast<const BOARD_SIG_ROUTE_PROP*>(route.settings);
        source = s.Source, inverted = s.Inverted, glitch = s.GlitchFilt;
        break;
      }
      case RouteSettingsKind::IntSig: {
        const auto& s = *static_cast<const BOARD_INT_SIG_PROP*>(route.settings);
        source = s.Source, inverted = s.Inverted, glitch = s.GlitchFilt, divider = s.Divider, divHigh = s.DivHigh;
        invertedInput = s.InvertedInput, startSync = s.StartSync;
        break;
      }
      case RouteSettingsKind::FreqOut: {
        const auto& s = *static_cast<const BOARD_FREQ_OUT_PROP*>(route.settings);
        source = s.TrigSource, inverted = s.Inverted;
        break;
      }
    }
    switch (route.parameterKind) {
      case 1:
      case 3:
        rc = route.value(board_, source, 0, inverted, glitch, 0, 0, 0, &field);
        break;
      case 2:
        rc = route.value(board_, source, invertedInput, inverted, glitch, divider, divHigh, startSync, &field);
        break;
      case 4:
        rc = route.value(board_, source, 0, inverted, 0, 0, 0, 0, &field);
        break;
      default:
        return signalLogged(route.sigroute_id, ERR_INTERNAL_ERROR);
    }
  } else if (route.counterValue) {
    rc = route.counterValue(board_, route.reg, route.sigroute_id, route.settings, &field);
  } else {
    return signalLogged(route.sigroute_id, ERR_INTERNAL_ERROR);
  }
  // A source the multiplexer has no code for must not become code 0, which
  // routes a real line.
  if (rc != 0) return signalLogged(route.sigroute_id, rc);
  // Bits outside the field's mask keep the register's content.
  value.value = ((field << route.shift) & route.mask) | (current & ~route.mask);
  return 0;
}

int SignalRoutingRegisterUpdater::determineRegisterValuesForSignal(std::uint32_t sigroute_id,
                                                                   std::vector<RegisterValue>& values) {
  int result = 0;
  for (const SignalRoute& route : routes_) {
    if (route.sigroute_id != sigroute_id) continue;
    RegisterValue value{route.reg, 0, route.mask};
    const int rc = composeRegister(route, value);
    result = mergeErrorCode(result, rc);
    values.push_back(value);
  }
  return result;
}

int SignalRoutingRegisterUpdater::writeValue(std::uint32_t reg, std::uint32_t value) {
  if (routedBoard(board_).writeRegister(1, reg, value) != 0) {
    KORVA_LOG(LogOnError, "BAR1 0x{:X}: {}", reg, getErrorConstantText(ERR_INTERNAL_ERROR));
    return ERR_INTERNAL_ERROR;
  }
  return 0;
}

int SignalRoutingRegisterUpdater::updateRegisters(std::uint32_t sigroute_id) {
  std::vector<RegisterValue> values;
  int result = signalLogged(sigroute_id, determineRegisterValuesForSignal(sigroute_id, values));
  if (result > 0) return result;
  if (sigroute_id <= 0x07) result = mergeErrorCode(result, signalLogged(sigroute_id, updateTriggerMux()));
  for (const RegisterValue& v : values) {
    if (v.reg == kRouteNoRegister) continue;
    result = mergeErrorCode(result, writeValue(v.reg, v.value));
  }
  return result;
}

int SignalRoutingRegisterUpdater::updateGroupRegisters(std::uint32_t sigroute_group_id) {
  int result = 0;
  if ((sigroute_group_id & kRouteGroupMux) != 0) result = groupLogged(sigroute_group_id, updateTriggerMux());
  bool haveCurrent = false;
  std::uint32_t current = 0;
  std::uint32_t pending = kRouteNoRegister;
  std::uint32_t accumulator = 0;
  bool failed = false;  // a field of the current register could not be composed
  auto flush = [&] {
    if (pending != kRouteNoRegister && !failed) result = mergeErrorCode(result, writeValue(pending, accumulator));
    haveCurrent = false;
    pending = kRouteNoRegister;
    accumulator = 0;
    failed = false;
  };
  for (const SignalRoute& route : routes_) {
    if (haveCurrent && current != route.reg) flush();
    if ((route.sigroute_group_id & sigroute_group_id) != route.sigroute_group_id) continue;
    haveCurrent = true;
    current = route.reg;
    std::vector<RegisterValue> values;
    const int rc = groupLogged(sigroute_group_id, determineRegisterValuesForSignal(route.sigroute_id, values));
    result = mergeErrorCode(result, rc);
    if (rc > 0) failed = true;
    if (values.size() == 1) {
      pending = values[0].reg;
      accumulator |= values[0].mask & values[0].value;
    }
  }
  flush();
  return result;
}

int SignalRoutingRegisterUpdater::updateTriggerMux() {
  BoardIdentity& object = routedBoard(board_);
  const BOARD_PROP* record = object.getRawBoard();
  if (!record) return ERR_INTERNAL_ERROR;
  const std::uint32_t model = record->TypeInfo.BaseModel;
  if (model == 0x8200000Bu || model == 0x8200000Cu || model == 0x8200000Du || model == 0x40000000u ||
      model == 0x02000012u)
    return 0;
  static constexpr std::pair<const char*, std::uint32_t> kExcluded[] = {
      {"korva-base", 256},     {"korva-di", 256},        {"korva-vgps", 256},   {"korva-timing", 256},
      {"korva-cnt", 256},      {"korva-5212-v", 16},     {"korva-can", 48},     {"korva-5212-dstg", 32},
      {"korva-5212-dacc", 32}, {"korva-5210-dstg", 32},  {"korva-4130-lv", 16}, {"korva-4130-acc", 16},
      {"korva-4113-lv", 16},   {"korva-5212-multi", 16},
  };
  const std::string name = object.getInternalName();
  for (const auto& [prefix, threshold] : kExcluded) {
    if (startsWithIgnoringCase(name, prefix) && record->TypeInfo.BaseVersion < threshold) return 0;
  }
  std::uint32_t mask = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    if ((record->SigRouting.Trig[i].Source & 0xFFFF) == kRouteDisable) mask |= 1u << i;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (int rc = I2C_SetChnClkSource(board_, 0x4000000); rc != 0) {
      KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
      return rc;
    }
    if (VemaI2C_WriteStartNoStop(board_, 0x78) == 0 && VemaI2C_WriteNoStartNoStop(board_, 0x01) == 0 &&
        VemaI2C_WriteNoStartStop(board_, mask) == 0)
      return 0;
  }
  return ERR_SET_VALUE;
}

int SignalRoutingRegisterUpdater::updateBoardTypeSpecific() { return boardTypeUpdater_->update(board_); }

int updateSignalRoutingGroup(int board, std::int32_t group) {
  return SignalRoutingRegisterUpdater(board).updateGroupRegisters(static_cast<std::uint32_t>(group));
}

int updateSignalRoutingSignal(int board, std::int32_t signal) {
  return SignalRoutingRegisterUpdater(board).updateRegisters(static_cast<std::uint32_t>(signal));
}

int updateSignalRoutingBoardType(int board) { return SignalRoutingRegisterUpdater(board).updateBoardTypeSpecific(); }
