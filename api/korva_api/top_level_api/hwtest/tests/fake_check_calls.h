// Board tests' library calls that a test scripts: every call is recorded as
// one line, the answers come from the hooks (0 and nothing read without
// one), and the acquisition ring is the test's own memory.
#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "HardwareChecksCommon.h"
#include "vmpxi_api.h"

namespace korva_test {

// An override notes its line before it asks its hook, so a call that the hook fails still appears
// in lines, and the lines stand in call order. isCANOpen alone leaves no line.
class FakeCheckCalls : public hwtest::CheckCalls {
 public:
  // The output is zeroed before the hook gets its reference, so a hook that only returns a code
  // still yields 0. Commands are padded to four hex digits: command 0x50 on board 0 reads "get 0
  // 0x0050".
  int getI32(int board, std::uint32_t command, std::int32_t* value) override {
    note(fmt::format("get {} 0x{:04X}", board, command));
    *value = 0;
    return onGet ? onGet(board, command, *value) : 0;
  }
  int getPtr(int board, std::uint32_t command, void** value) override {
    note(fmt::format("ptr {} 0x{:04X}", board, command));
    *value = nullptr;
    return onPtr ? onPtr(board, command, *value) : 0;
  }
  int setI32(int board, std::uint32_t command, std::int32_t value) override {
    note(fmt::format("set {} 0x{:04X}={}", board, command, value));
    return onSet ? onSet(board, command, value) : 0;
  }
  int setText(const std::string& target, const std::string& item, const std::string& value) override {
    note(target + " " + item + "=" + value);
    return onSetText ? onSetText(target, item, value) : 0;
  }
  // Unlike getI32, this does not clear the output: without a hook the caller's string keeps its
  // content and the result is 0.
  int getText(const std::string& target, const std::string& item, std::string& value) override {
    note(target + " " + item + "?");
    return onGetText ? onGetText(target, item, value) : 0;
  }
  int openCAN(int board) override { return can(fmt::format("open {}", board)); }
  int startCAN(int board, int channel) override { return can(fmt::format("start {} {}", board, channel)); }
  int writeCAN(int board, const BOARD_CAN_FRAME* frames, int count, std::int32_t* written) override {
    // The frames are copied before onCan is asked, so sent and the written count also include a
    // write that the hook then fails. The hook sees only the text, such as "write 0 2".
    for (int i = 0; i < count; ++i) sent.push_back(frames[i]);
    *written = count;
    return can(fmt::format("write {} {}", board, count));
  }
  int readCAN(int board, BOARD_CAN_FRAME* frames, int capacity, std::int32_t* read) override {
    *read = 0;
    note(fmt::format("read {}", board));
    // The hook must set the frame count itself, since it starts at 0. It is not told the board.
    return onRead ? onRead(frames, capacity, *read) : 0;
  }
  int stopCAN(int board, int channel) override { return can(fmt::format("stop {} {}", board, channel)); }
  int closeCAN(int board) override { return can(fmt::format("close {}", board)); }
  int readTransceiverId(int board, int channel, std::string& answer) override {
    note(fmt::format("transceiver {} {}", board, channel));
    // The answer is filled in even when transceiverResult is an error, and it is the same for each
    // board and channel.
    answer = transceiverAnswer;
    return transceiverResult;
  }
  bool isCANOpen(int) override { return canOpen; }

  // Lines that begin with the prefix.
  std::vector<std::string> linesStarting(const std::string& prefix) const {
    std::vector<std::string> found;
    // Searching backwards from position 0 can match only at the start of the line. The prefix "get
    // 1" also finds board 10; "get 1 " with a blank does not.
    for (const std::string& line : lines)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  std::function<int(int, std::uint32_t, std::int32_t&)> onGet;
  std::function<int(int, std::uint32_t, void*&)> onPtr;
  std::function<int(int, std::uint32_t, std::int32_t)> onSet;
  std::function<int(const std::string&, const std::string&, const std::string&)> onSetText;
  std::function<int(const std::string&, const std::string&, std::string&)> onGetText;
  std::function<int(BOARD_CAN_FRAME*, int, std::int32_t&)> onRead;
  // Shared by open, start, write, stop and close; a hook tells them apart by the recorded line.
  std::function<int(const std::string&)> onCan;
  std::string transceiverAnswer;
  int transceiverResult = 0;
  // Set by the test alone: openCAN and closeCAN do not change it.
  bool canOpen = false;
  std::vector<std::string> lines;
  std::vector<BOARD_CAN_FRAME> sent;

 private:
  void note(const std::string& line) { lines.push_back(line); }
  int can(const std::string& line) {
    note(line);
    return onCan ? onCan(line) : 0;
  }
};

}  // namespace korva_test
