// The board I2C transports: the FPGA master, the simulator's or a module's
// bus, and none.
#include "I2CTransports.h"

#include <cctype>
#include <string>
#include <string_view>

#include "BoardDocuments.h"
#include "BreskAccess.h"
#include "DevAccess.h"
#include "I2CBus.h"
#include "I2CReporting.h"
#include "I2CTransfer.h"
#include "InternalI2C.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "signatures/ClockingSignatures.h"
#include "system_sim/SimulatorSingleton.h"

namespace {

constexpr int kLegacyAttempts = 11;
constexpr std::int32_t kSimSuccess = 512;
constexpr const char* kLegacyReadRetries = "I2CAccessKorvaLegacy::readWord ok after retires: ";

std::uint8_t writeAddress(std::uint8_t dev_addr) { return static_cast<std::uint8_t>(dev_addr << 1); }
std::uint8_t readAddress(std::uint8_t dev_addr) { return static_cast<std::uint8_t>(dev_addr << 1 | 1); }

// A read with mask 0 keeps the bus selected before.
int selectLegacyReadBus(int board, std::uint32_t clk) {
  return clk != 0 ? I2C_SetChnClkSource(board, static_cast<int>(clk)) : 0;
}

// A write always selects its bus: a mask of 0 selects none (the selection
// refuses it), so the write fails as the raw items' writes with mask 0 do,
// instead of passing on whichever bus an earlier transfer left selected.
int selectLegacyWriteBus(int board, std::uint32_t clk) { return I2C_SetChnClkSource(board, static_cast<int>(clk)); }

// Runs a legacy write attempt up to 11 times; `attempts` the number made.
template <class Scope, class Attempt>
int legacyWrite(Scope& trace, int& attempts, Attempt&& attempt) {
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kLegacyAttempts, failed, attempt);
  attempts = rc == 0 ? failed + 1 : failed;
  return rc == 0 ? 0 : korva_i2c::reportResult(trace, ERR_SET_VALUE);
}

// The simulator's bus of a board: one byte a step, each answered 512.
struct SimulatedBusStep {
  bool read, start, stop;
  std::uint8_t byte;
};
int runSimulatedSteps(int board, std::initializer_list<SimulatedBusStep> steps, std::uint8_t* readBytes) {
  sim::KorvaSystemSim& simulator = sim::systemSimulator();
  for (const SimulatedBusStep& step : steps) {
    std::int32_t rc = 0;
    if (step.read) {
      std::uint8_t byte = 0;
      rc = simulator.i2cReadByte(board, step.start, step.stop, &byte);
      if (rc == kSimSuccess) *readBytes++ = byte;
    } else {
      rc = simulator.i2cWriteByte(board, step.start, step.stop, step.byte);
    }
    if (rc != kSimSuccess) return ERR_SET_VALUE;
  }
  return 0;
}

std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

namespace i2c {

// --- the FPGA master ------------------------------------------------------

int I2CAccessKorvaLegacy::readCommandWord(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command,
                                          std::uint16_t& value) {
  korva_trace::I2cCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                     "i2c::I2CAccessKorvaLegacy::readCommandWord", dev_addr, clk, command);
  int bytes[2] = {0, 0};
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kLegacyAttempts, failed, [&] {
    if (int step = selectLegacyReadBus(board_, clk)) return step;
    // The command ends with STOP; the read starts with a new START.
    if (int step = korva_i2c::sendI2CMessage(board_, {writeAddress(dev_addr), command})) return step;
    if (int step = VemaI2C_WriteStartNoStop(board_, readAddress(dev_addr))) return step;
    return korva_i2c::receiveI2CBytes(board_, bytes, 2);
  });
  if (rc != 0) return korva_i2c::reportResult(trace, rc);
  value = static_cast<std::uint16_t>((bytes[0] & 0xFF) << 8 | (bytes[1] & 0xFF));
  korva_i2c::reportRetries(trace, kLegacyReadRetries, failed);
  return 0;
}

int I2CAccessKorvaLegacy::readByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t& value) {
  korva_trace::I2cReadByteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c::I2CAccessKorvaLegacy::readByte",
                                      dev_addr, clk);
  int byte = 0;
  int failed = 0;
  const int rc = korva_i2c::retryTransfer(kLegacyAttempts, failed, [&] {
    if (int step = selectLegacyReadBus(board_, clk)) return step;
    if (int step = VemaI2C_WriteStartNoStop(board_, readAddress(dev_addr))) return step;
    return korva_i2c::receiveI2CBytes(board_, &byte, 1);
  });
  if (rc != 0) return korva_i2c::reportResult(trace, rc);
  value = static_cast<std::uint8_t>(byte);
  korva_i2c::reportRetries(trace, kLegacyReadRetries, failed);
  return 0;
}

int I2CAccessKorvaLegacy::writeByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command, int& attempts) {
  korva_trace::I2cCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c::I2CAccessKorvaLegacy::writeByte",
                                     dev_addr, clk, command);
  return legacyWrite(trace, attempts, [&] {
    if (int step = selectLegacyWriteBus(board_, clk)) return step;
    return korva_i2c::sendI2CMessage(board_, {writeAddress(dev_addr), command});
  });
}

int I2CAccessKorvaLegacy::writeCommandByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command,
                                           std::uint8_t byte_value, int& attempts) {
  korva_trace::I2cCommandByteTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "i2c::I2CAccessKorvaLegacy::writeCommandByte", dev_addr, clk, command,
                                         byte_value);
  return legacyWrite(trace, attempts, [&] {
    if (int step = selectLegacyWriteBus(board_, clk)) return step;
    return korva_i2c::sendI2CMessage(board_, {writeAddress(dev_addr), command, byte_value});
  });
}

// --- the simulator's or a module's bus -------------------------------------

BreskAdapterFiles moduleAdapterFiles() { return {&bresk::open_i2c_adapter, &bresk::close_i2c_adapter}; }

I2CAccessBresk::I2CAccessBresk(int board, BreskAdapterFiles files) : board_(board), files_(std::move(files)) {}

I2CAccessBresk::~I2CAccessBresk() {
  for (const auto& [bus, handle] : handles_) files_.close(handle);
}

template <class Scope>
int I2CAccessBresk::selectBus(Scope& trace, std::uint32_t clk) {
  int rc = 0;
  switch (getDeviceAccessMode()) {
    case DEVICE_ACCESS_SIMULATOR:
      rc = sim::systemSimulator().i2cClockSelect(board_, clk, 1) == kSimSuccess ? 0 : kI2CBusMaskInvalid;
      break;
    case DEVICE_ACCESS_NO_DEVICE: {
      auto it = handles_.find(clk);
      if (it == handles_.end()) {
        // Only an opened adapter is kept: a bus whose adapter could not be
        // opened is tried again by the next operation.
        const std::int32_t handle = files_.open(clk);
        if (handle >= 0) it = handles_.emplace(clk, handle).first;
      }
      handle_ = it != handles_.end() ? it->second : -1;
      rc = handle_ >= 0 ? 0 : kI2CBusMaskInvalid;
      break;
    }
    default:
      rc = ERR_INTERNAL_ERROR;
      break;
  }
  if (rc != 0) korva_i2c::reportResult(trace, rc);
  return rc;
}

int I2CAccessBresk::readCommandWord(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command,
                                    std::uint16_t& value) {
  korva_trace::I2cCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c::I2CAccessBresk::readCommandWord",
                                     dev_addr, clk, command);
  if (int rc = selectBus(trace, clk); rc > 0) return rc;
  switch (getDeviceAccessMode()) {
    case DEVICE_ACCESS_SIMULATOR: {
      std::uint8_t bytes[2] = {0, 0};
      const int rc = runSimulatedSteps(board_,
                                       {{false, true, false, writeAddress(dev_addr)},
                                        {false, false, true, command},
                                        {false, true, false, readAddress(dev_addr)},
                                        {true, false, false, 0},
                                        {true, false, true, 0}},
                                       bytes);
      if (rc == 0) value = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
      return rc;
    }
    case DEVICE_ACCESS_NO_DEVICE:
      return bresk::read_word_data(dev_addr, handle_, command);
    default:
      return ERR_INTERNAL_ERROR;
  }
}

int I2CAccessBresk::readByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t& value) {
  korva_trace::I2cReadByteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c::I2CAccessBresk::readByte", dev_addr,
                                      clk);
  if (int rc = selectBus(trace, clk); rc > 0) return rc;
  switch (getDeviceAccessMode()) {
    case DEVICE_ACCESS_SIMULATOR: {
      std::uint8_t byte = 0;
      const int rc =
          runSimulatedSteps(board_, {{false, true, false, readAddress(dev_addr)}, {true, false, true, 0}}, &byte);
      if (rc == 0) value = byte;
      return rc;
    }
    case DEVICE_ACCESS_NO_DEVICE:
      return bresk::read_byte_data(dev_addr, handle_);
    default:
      return ERR_INTERNAL_ERROR;
  }
}

int I2CAccessBresk::writeByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command, int& attempts) {
  korva_trace::I2cCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c::I2CAccessBresk::writeByte", dev_addr,
                                     clk, command);
  attempts = 0;
  if (int rc = selectBus(trace, clk); rc > 0) return rc;
  switch (getDeviceAccessMode()) {
    case DEVICE_ACCESS_SIMULATOR:
      attempts = 1;
      return runSimulatedSteps(board_, {{false, true, false, writeAddress(dev_addr)}, {false, false, true, command}},
                               nullptr);
    case DEVICE_ACCESS_NO_DEVICE:
      return bresk::write_byte(dev_addr, handle_, command);
    default:
      return ERR_INTERNAL_ERROR;
  }
}

int I2CAccessBresk::writeCommandByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command,
                                     std::uint8_t byte_value, int& attempts) {
  korva_trace::I2cCommandByteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "i2c::I2CAccessBresk::writeCommandByte",
                                         dev_addr, clk, command, byte_value);
  attempts = 0;
  if (int rc = selectBus(trace, clk); rc > 0) return rc;
  switch (getDeviceAccessMode()) {
    case DEVICE_ACCESS_SIMULATOR:
      attempts = 1;
      return runSimulatedSteps(board_,
                               {{false, true, false, writeAddress(dev_addr)},
                                {false, false, false, command},
                                {false, false, true, byte_value}},
                               nullptr);
    case DEVICE_ACCESS_NO_DEVICE:
      return bresk::write_command_byte(dev_addr, handle_, command, byte_value);
    default:
      return ERR_INTERNAL_ERROR;
  }
}

// --- none -----------------------------------------------------------------

int I2CAccessNone::readCommandWord(std::uint8_t, std::uint32_t, std::uint8_t, std::uint16_t&) {
  return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
}
int I2CAccessNone::readByte(std::uint8_t, std::uint32_t, std::uint8_t&) { return ERR_FUNCTION_NOT_VALID_FOR_BOARD; }
int I2CAccessNone::writeByte(std::uint8_t, std::uint32_t, std::uint8_t, int& attempts) {
  attempts = 0;
  return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
}
int I2CAccessNone::writeCommandByte(std::uint8_t, std::uint32_t, std::uint8_t, std::uint8_t, int& attempts) {
  attempts = 0;
  return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
}

// --- the factory ----------------------------------------------------------

namespace {

template <class Access>
std::shared_ptr<IfI2CAccess> madeI2CAccess(int board) {
  return std::make_shared<Access>(board);
}

// The transports by the name of "Devices/I2CAccess".
struct I2CAccessRow {
  const char* name;
  std::shared_ptr<IfI2CAccess> (*make)(int board);
};
constexpr I2CAccessRow kI2CAccessRows[] = {
    {"KORVA_WISHBONE", &madeI2CAccess<I2CAccessKorvaLegacy>},
    {"BRESK", &madeI2CAccess<I2CAccessBresk>},
    {"NONE", &madeI2CAccess<I2CAccessNone>},
};

}  // namespace

std::shared_ptr<IfI2CAccess> createI2CAccess(int board) {
  const auto object = getBoardMgr().part<BoardDocuments>(board);
  const pugi::xml_node base = object ? object->getBaseBoardNode() : pugi::xml_node();
  const pugi::xml_node node = base.child("Devices").child("I2CAccess");
  if (!node) return nullptr;
  const std::string_view kind = trimmedRight(node.child_value());
  for (const I2CAccessRow& row : kI2CAccessRows)
    if (equalsIgnoreCase(kind, row.name)) return row.make(board);
  return nullptr;
}

// The names are registered so that the library is seen to hold them; the
// default takes the other names, as it always has.
void registerI2CAccessBackend() {
  auto& factory = backendFactories().i2cAccess;
  for (const I2CAccessRow& row : kI2CAccessRows) factory.registerType(row.name, &createI2CAccess);
  factory.setDefault(&createI2CAccess);
}

}  // namespace i2c
