// One open board over the board driver model, the library's wiring, and
// recorders for everything the reset reaches: the string router's items
// (every item of the channel, acquisition and board targets lands in the
// call list as "AI0.Mode=Voltage"), the numeric commands the reset sends
// ("cmd(0x10,0)"), CAN and the DMA-UART ("closeCAN"), the discrete outputs,
// polling and the I2C writes. The clear-out's configuration save and
// restore are the library's own, through the board target's "Config" item
// ("Board.get Config=", "Board.Config=") and the numeric commands. Each
// recorder answers the next scripted result of its key ("AI.Mode",
// "cmd 0x10", "closeCAN" ...), 0 once the script is used up, after the
// scripted action of the key, if any.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PropBoard.h"
#include "board_commands_fixture.h"

namespace reset_test {

using board_commands_test::CallList;

// The DMA-UART of board 0 as the reset sees it through its seams and the
// board's UART back end.
struct DmaUartState {
  bool open = false;
  bool started = false;
};

class SwitchableCanProxy : public board_commands_test::RecordingCanProxy {
 public:
  using RecordingCanProxy::RecordingCanProxy;
  bool isOpen() const override { return open; }
  bool isStarted() const override { return started; }
  bool open = false;
  bool started = false;
};

class ResetFixture : public board_commands_test::BoardCommandsFixture {
 protected:
  ResetFixture();
  void SetUp() override;
  void TearDown() override;

 public:
  // The case tables describe the board through these.

  // The board's property model (made empty by SetUp, owned by the board).
  Prop::Board& model() { return *model_; }
  // A channel element of the model with its modes and its "Default" mode
  // (none when empty); the described count of its type covers it.
  Prop::ChannelElement& addChannel(std::uint32_t type, int index, std::vector<const char*> modes,
                                   const char* defaultMode = "");
  // A channel property with a "Default" code.
  void addChannelDefault(std::uint32_t type, int index, const char* property, std::uint32_t code);
  // The lines of "AcqProp/Timing/<name>".
  void addTimingLines(const char* name, std::vector<const char*> lines);
  BOARD_PROP& record() { return g_boardProps[0]; }
  // The recorded calls that start with one of the prefixes, in order.
  CallList callsOf(std::vector<std::string> prefixes) const;

  std::shared_ptr<SwitchableCanProxy> switchableCan;
  DmaUartState uart;
  bool withGnssAccess = true;
  bool withPolling = true;

 private:
  std::shared_ptr<Prop::Board> model_;
};

// The scripted results of the recorders, by key.
std::map<std::string, std::deque<int>>& scriptedResults();
// Run by a recorder of the key before it answers.
std::map<std::string, std::function<void()>>& scriptedActions();

}  // namespace reset_test
