// The DS2482 command machine. Every STOP and every refusal (513) returns
// the I2C side to idle; a parameter byte without STOP answers 518
// (ApiUnsupportedFunction) and ends the transfer too.
#include "sim_chips/Ds2482.h"

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim::ds2482 {

namespace {

// A parameter code carries its value 0..7 in the lower nibble and the
// one's complement of it in the upper nibble (0xF0, 0xE1, .. 0x87).
constexpr bool isValidCode(std::uint8_t code) { return (code >> 4) == (~code & 0x0F); }
// Meaningful after isValidCode has accepted the code, as the upper nibble is not looked at.
constexpr std::uint8_t valueOf(std::uint8_t code) { return code & 0x0F; }

// What a read of the channel selection register gives per channel on a
// DS2482-800.
constexpr std::uint8_t kChannelCodes[] = {0xB8, 0xB1, 0xAA, 0xA3, 0x9C, 0x95, 0x8E, 0x87};

enum Command : std::uint8_t {
  kTriplet = 0x78,
  kOneWireWriteByte = 0xA5,
  kChannelSelect = 0xC3,
  kWriteConfiguration = 0xD2,
  kSetReadPointer = 0xE1,
  kOneWireReadByte = 0x96,
  kOneWireReset = 0xB4,
  kDeviceReset = 0xF0,
};

}  // namespace

Device::Device(std::uint8_t address, std::uint32_t channelCount)
    : LockedChainMaster("DS2482", channelCount), address_(address) {}

// Sets everything but the address back. Callers hold mutex_.
void Device::powerOn() {
  state_ = kIdle;
  status_ = kRST;
  readData_ = 0;
  channelSelection_ = 0;
  configuration_ = 0;
  readPointer_ = kStatus;
}

bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  powerOn();
  return true;
}

std::uint8_t Device::address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

bool Device::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  return state_ == kReadAddressed;
}

std::uint32_t Device::writeByte(std::uint8_t data, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  const std::uint32_t answer = writeStep(data, start, stop);
  // ApiUnsupportedFunction is not covered by this test, which is why parameterByte returns to idle
  // by itself.
  if (stop || answer == ApiFailed) state_ = kIdle;
  return answer;
}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  switch (state_) {
    case kIdle:
      // Other addresses are accepted and leave the machine idle. For address 0x18, 0x30 opens a
      // command and 0x31 a read.
      if (start && !stop && (data >> 1) == address_) state_ = (data & 1) ? kReadAddressed : kCommand;
      return ApiSuccess;
    case kReadAddressed:
      return ApiFailed;
    case kCommand:
      if (start) return ApiFailed;
      return commandByte(data, stop);
    default:
      return parameterByte(data, start, stop);
  }
}

std::uint32_t Device::commandByte(std::uint8_t data, bool stop) {
  switch (data) {
    case kTriplet:
    case kOneWireWriteByte:
    case kChannelSelect:
    case kWriteConfiguration:
    case kSetReadPointer: {
      // Commands with a parameter byte, which must end the transfer.
      if (stop) return ApiFailed;
      const TransferState next = data == kTriplet              ? kTripletDirection
                                 : data == kOneWireWriteByte   ? kWriteByteData
                                 : data == kChannelSelect      ? kChannelParameter
                                 : data == kWriteConfiguration ? kConfigurationParameter
                                                               : kReadPointerParameter;
      state_ = next;
      return ApiSuccess;
    }
    case kOneWireReadByte:
    case kOneWireReset:
    case kDeviceReset:
      // These commands take no parameter and run at once, so their byte must be the last one of
      // the transfer.
      if (!stop) return ApiFailed;
      if (data == kOneWireReadByte) return oneWireReadByte();
      if (data == kOneWireReset) {
        oneWireReset();
      } else {
        powerOn();
      }
      return ApiSuccess;
    default:
      return ApiFailed;
  }
}

std::uint32_t Device::parameterByte(std::uint8_t data, bool start, bool stop) {
  if (state_ == kReadPointerParameter) {
    // Unlike the other parameters, this one answers ApiFailed when STOP is missing. On refusal the
    // old read pointer stays.
    if (!stop || start || !isValidCode(data) || valueOf(data) > kConfiguration) return ApiFailed;
    readPointer_ = valueOf(data);
    return ApiSuccess;
  }
  if (start) return ApiFailed;
  if (!stop) {
    // Nothing has been carried out at this point, so registers and chains are unchanged.
    state_ = kIdle;
    return ApiUnsupportedFunction;
  }
  switch (state_) {
    case kChannelParameter:
      // A refused selection still moves the read pointer.
      readPointer_ = kChannelSelection;
      // Keeps channelSelection_ below the channel count, which selectedChain needs. With a single
      // channel, 0xF0 is the one code accepted.
      if (!isValidCode(data) || valueOf(data) >= chains_.count()) return ApiFailed;
      channelSelection_ = valueOf(data);
      return ApiSuccess;
    case kConfigurationParameter:
      if (!isValidCode(data)) return ApiFailed;
      configuration_ = valueOf(data);
      readPointer_ = kConfiguration;
      return ApiSuccess;
    case kWriteByteData:
      return oneWireWriteByte(data);
    case kTripletDirection:
      return oneWireTriplet(data);
    default:
      return ApiFailed;
  }
}

std::uint32_t Device::readByte(std::uint8_t* out, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  std::uint32_t answer = ApiSuccess;
  // A START here counts as a refused read and ends the transfer. In idle the read succeeds but
  // leaves out untouched.
  if (state_ == kReadAddressed && !start) {
    std::uint8_t value = 0;
    switch (readPointer_) {
      case kStatus:
        value = status_;
        // The 1-Wire work is finished before the command returns, so a client that polls sees busy
        // on the first read and done on the second.
        status_ &= static_cast<std::uint8_t>(~k1WB);  // the busy bit shows once
        break;
      case kReadData:
        value = readData_;
        break;
      case kChannelSelection:
        // The code read back differs from the one written: channel 1 is selected with 0xE1 and
        // reads as 0xB1.
        value = channelSelection_ < std::size(kChannelCodes) ? kChannelCodes[channelSelection_] : channelSelection_;
        break;
      default:
        value = configuration_;
        break;
    }
    if (out) *out = value;
    // Another pointer holds for one read: after the data register has been read, the next read
    // gives the status.
    readPointer_ = kStatus;
  } else if (state_ != kIdle) {
    answer = ApiFailed;
  }
  if (stop || answer == ApiFailed) state_ = kIdle;
  return answer;
}

const std::vector<std::shared_ptr<IfOWDevice>>& Device::selectedChain() const {
  return chains_.chain(channelSelection_);
}

void Device::oneWireReset() {
  readPointer_ = kStatus;
  // The presence bit is cleared first, so it reflects this pulse and not an earlier one.
  status_ = static_cast<std::uint8_t>((status_ | k1WB) & ~kPPD);
  if (onewire::resetPulseOn(selectedChain())) status_ |= kPPD;
}

std::uint32_t Device::oneWireWriteByte(std::uint8_t data) {
  const std::uint32_t answer = onewire::writeByteOn(selectedChain(), data);
  // A failed write leaves the status and the read pointer as they were.
  if (answer != ApiSuccess) return answer;
  status_ |= k1WB;
  readPointer_ = kStatus;
  return ApiSuccess;
}

// Fetches a byte into readData_, which the client gets by setting the read pointer to it. The busy
// bit and the pointer change before the bus is used, so they change on failure too, while
// readData_ then keeps its old value.
std::uint32_t Device::oneWireReadByte() {
  status_ |= k1WB;
  readPointer_ = kStatus;
  std::uint8_t byte = 0xFF;  // an empty line reads all ones
  const std::uint32_t answer = onewire::readByteOn(selectedChain(), &byte);
  if (answer != ApiSuccess) return answer;
  readData_ = byte;
  return ApiSuccess;
}

// One step of a 1-Wire search: reads a bit and its complement and writes back the branch to
// follow. Bits 0 and 1 take 0, and bits 1 and 0 take 1. With both 0, direction 0x80 takes 1 and
// 0x00 takes 0.
std::uint32_t Device::oneWireTriplet(std::uint8_t direction) {
  const auto& chain = selectedChain();
  // Preset to 1 as on an empty line. If both stay 1, no slave answered, and 1 is written.
  std::uint8_t first = 1, second = 1;
  if (const std::uint32_t answer = onewire::readBitOn(chain, &first); answer != ApiSuccess) return answer;
  if (const std::uint32_t answer = onewire::readBitOn(chain, &second); answer != ApiSuccess) return answer;
  // Both bits 0: slaves differ here, and the direction byte chooses.
  const std::uint8_t taken = (first || second) ? first : static_cast<std::uint8_t>(direction >> 7);
  // Changed after both reads have succeeded, so a failed read keeps the earlier result.
  status_ &= static_cast<std::uint8_t>(~(kSBR | kTSB | kDIR));
  if (first) status_ |= kSBR;
  if (second) status_ |= kTSB;
  if (taken) status_ |= kDIR;
  // If this write fails, the three result bits are already set, but the busy bit and the read
  // pointer are left alone.
  if (const std::uint32_t answer = onewire::writeBitOn(chain, taken); answer != ApiSuccess) return answer;
  readPointer_ = kStatus;
  status_ |= k1WB;
  return ApiSuccess;
}

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  // Uses address_ directly, because address() would take mutex_ a second time.
  pugi::xml_node device = appendDevice(parent, "DS2482", hexAddress(address_));
  if (!device) return device;
  xpugi::appendAttribute(device, "NumChannels", std::to_string(chains_.count()));
  const auto appendRegister = [&](const char* name, const std::string& text) {
    xpugi::appendAttribute(appendTextElement(device, "Register", text), "Name", name);
  };
  // Read straight from the field, so describing the chip does not use up the busy bit.
  appendRegister("Status", binaryDigits(status_, 8));
  appendRegister("ReadData", binaryDigits(readData_, 8));
  appendRegister("ChannelSelection", std::to_string(channelSelection_));
  appendRegister("Configuration", binaryDigits(configuration_, 8));
  chains_.list(device, "OneWireChannel");
  return device;
}

}  // namespace korva_api_sim::ds2482
