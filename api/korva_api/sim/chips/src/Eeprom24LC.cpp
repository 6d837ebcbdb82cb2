#include "sim_chips/Eeprom24LC.h"

#include <algorithm>
#include <cstring>

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

bool I2CDevice_24LCXX::setMemorySize(std::size_t bytes) {
  if (bytes == 0) return false;
  std::lock_guard lock(mutex_);
  memory_.release();
  ++memoryWrites_;
  return memory_.allocate(bytes) == bytes;
}

bool I2CDevice_24LCXX::writeMemory(const std::uint8_t* source, std::size_t offset, std::size_t count) {
  std::lock_guard lock(mutex_);
  if (offset > memory_.size() || count > memory_.size() - offset) return false;
  if (count > 0) std::memcpy(memory_.data() + offset, source, count);
  ++memoryWrites_;
  return true;
}

std::size_t I2CDevice_24LCXX::memorySize() const {
  std::lock_guard lock(mutex_);
  return memory_.size();
}

std::uint8_t I2CDevice_24LCXX::memoryByte(std::size_t offset) const {
  std::lock_guard lock(mutex_);
  return *memory_.at(offset);
}

bool I2CDevice_24LCXX::readMemory(std::uint8_t* target, std::size_t offset, std::size_t count) const {
  std::lock_guard lock(mutex_);
  if (offset > memory_.size() || count > memory_.size() - offset) return false;
  if (count > 0) std::memcpy(target, memory_.data() + offset, count);
  return true;
}

std::uint64_t I2CDevice_24LCXX::memoryWrites() const {
  std::lock_guard lock(mutex_);
  return memoryWrites_;
}

bool I2CDevice_24LCXX::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  state_ = kIdle;
  pointer_ = 0;
  return true;
}

std::size_t I2CDevice_24LCXX::pageStart() const {
  return static_cast<std::size_t>(pointer_ % memory_.size()) & ~static_cast<std::size_t>(kPageSize - 1);
}

std::size_t I2CDevice_24LCXX::pageBytes() const {
  return std::min<std::size_t>(kPageSize, memory_.size() - pageStart());
}

std::uint32_t I2CDevice_24LCXX::writeStep(std::uint8_t data, bool start, bool stop) {
  const bool readAddress = (data & 1) != 0;
  switch (state_) {
    case kIdle:
      if (start && !stop && (data >> 1) == address_) state_ = readAddress ? kData : kHighAddress;
      return ApiSuccess;
    case kHighAddress:
      if (start || stop) return ApiFailed;
      pointer_ = std::uint64_t{data} << 8;
      state_ = kLowAddress;
      return ApiSuccess;
    case kLowAddress:
      // The page copy needs a memory.
      if (start || memory_.size() == 0) return ApiFailed;
      pointer_ |= data;
      state_ = kAddressed;
      std::memcpy(page_.data(), memory_.data() + pageStart(), pageBytes());
      return ApiSuccess;
    default:
      if (start) {
        // A repeated START turns the transfer into a read from the pointer.
        if (stop || !readAddress) return ApiFailed;
        state_ = kData;
        return ApiSuccess;
      }
      if (memory_.size() == 0) return ApiFailed;
      page_[pointer_ % kPageSize] = data;
      pointer_ = (pointer_ & ~(kPageSize - 1)) | ((pointer_ + 1) & (kPageSize - 1));
      state_ = kData;
      if (stop) {
        std::memcpy(memory_.data() + pageStart(), page_.data(), pageBytes());
        ++memoryWrites_;
      }
      return ApiSuccess;
  }
}

std::uint32_t I2CDevice_24LCXX::readStep(std::uint8_t* out, bool start, bool /*stop*/) {
  std::uint32_t answer = ApiFailed;
  if (state_ == kIdle) {
    answer = ApiSuccess;
  } else if (state_ == kData && !start && memory_.size() != 0) {
    pointer_ %= memory_.size();
    if (out) *out = memory_.data()[pointer_];
    ++pointer_;
    answer = ApiSuccess;
  }
  return answer;
}

bool I2CDevice_24LCXX::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  return state_ == kData && memory_.size() != 0;
}

pugi::xml_node I2CDevice_24LCXX::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = korva_api_sim::appendDevice(parent, "24LCxx", korva_api_sim::hexAddress(address_));
  if (!device) return device;
  xpugi::appendAttribute(device, "ROMSize", std::to_string(memory_.size()));
  pugi::xml_node dump = device.append_child("MemoryDump");
  if (memory_.size() == 0) {
    xpugi::appendAttribute(dump, "Error", "No Data");
  } else {
    xpugi::setText(dump, korva_api_sim::base64(memory_.data(), memory_.size()));
  }
  return device;
}
