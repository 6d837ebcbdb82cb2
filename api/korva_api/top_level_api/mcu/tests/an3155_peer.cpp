#include "an3155_peer.h"

#include <pugixml.hpp>

namespace mcu_test {

void An3155Peer::reset() {
  ++resets;
  output_.clear();
  frame_.clear();
  state_ = bootLevel_ ? State::AwaitSync : State::Application;
}

std::uint8_t An3155Peer::readByte() {
  const std::uint8_t byte = output_.front();
  output_.pop_front();
  return byte;
}

pugi::xml_node An3155Peer::describe(pugi::xml_node parent) const {
  pugi::xml_node device = parent.append_child("Device");
  device.append_attribute("PartNumber") = "An3155Peer";
  return device;
}

void An3155Peer::commandDone() {
  frame_.clear();
  state_ = State::Command;
}

void An3155Peer::writeByte(std::uint8_t byte) {
  received.push_back(byte);
  frame_.push_back(byte);
  switch (state_) {
    case State::Application:
      frame_.clear();
      return;
    case State::AwaitSync:
      if (byte == 0x7F) {
        answer(0x79);
        commandDone();
      } else {
        frame_.clear();
      }
      return;
    case State::Command:
      command_ = byte;
      state_ = State::Complement;
      return;
    case State::Complement: {
      const bool known = command_ == 0x11 || command_ == 0x31 || command_ == 0x44;
      if (byte != (command_ ^ 0xFF) || !known || refusedCommands.count(command_)) {
        answer(0x1F);
        commandDone();
        return;
      }
      answer(0x79);
      frame_.clear();
      state_ = command_ == 0x44 ? State::EraseCode : State::Address;
      return;
    }
    case State::Address: {
      if (frame_.size() < 5) return;
      const std::uint8_t check = frame_[0] ^ frame_[1] ^ frame_[2] ^ frame_[3];
      if (check != frame_[4]) {
        answer(0x1F);
        commandDone();
        return;
      }
      address_ =
          std::uint32_t{frame_[0]} << 24 | std::uint32_t{frame_[1]} << 16 | std::uint32_t{frame_[2]} << 8 | frame_[3];
      answer(0x79);
      frame_.clear();
      state_ = command_ == 0x11 ? State::ReadCount : State::WriteData;
      return;
    }
    case State::ReadCount: {
      if (frame_.size() < 2) return;
      if (frame_[1] != (frame_[0] ^ 0xFF)) {
        answer(0x1F);
      } else {
        answer(0x79);
        for (std::uint32_t i = 0; i <= frame_[0]; ++i) {
          auto it = memory.find(address_ + i);
          answer(it == memory.end() ? 0xFF : it->second);
        }
      }
      commandDone();
      return;
    }
    case State::WriteData: {
      const std::size_t count = std::size_t{frame_[0]} + 1;
      if (frame_.size() < count + 2) return;
      std::uint8_t check = 0;
      for (std::size_t i = 0; i < count + 1; ++i) check ^= frame_[i];
      if (check != frame_[count + 1]) {
        answer(0x1F);
      } else {
        std::vector<std::uint8_t> bytes(frame_.begin() + 1, frame_.begin() + 1 + static_cast<std::ptrdiff_t>(count));
        for (std::size_t i = 0; i < count; ++i) memory[address_ + static_cast<std::uint32_t>(i)] = bytes[i];
        writes.push_back({address_, std::move(bytes)});
        answer(0x79);
      }
      commandDone();
      return;
    }
    case State::EraseCode: {
      if (frame_.size() < 3) return;
      if (frame_[0] == 0xFF && frame_[1] == 0xFF && frame_[2] == 0x00) {
        memory.clear();
        ++erases;
        answer(0x79);
      } else {
        answer(0x1F);
      }
      commandDone();
      return;
    }
  }
}

}  // namespace mcu_test
