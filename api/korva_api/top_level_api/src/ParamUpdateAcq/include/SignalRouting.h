// The signal-routing register updater: the board's stored routing settings
// (trigger, star and local bus lines, AUX, CLK1OUT, external sync lines,
// the acquisition clock, start and sync inputs, internal signals, frequency
// outputs, IRIG I/O) turned into multiplexer fields of BAR1 registers, and
// the trigger-line drivers behind the board's I2C bus.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct BOARD_PROP;

// The field value of one signal from its settings; 0 or 100010.
using RouteValueFunction = int (*)(int board, std::uint32_t source, std::uint8_t invertedInput, std::uint8_t inverted,
                                   std::uint32_t glitchFilt, std::uint32_t divider, std::uint32_t divHigh,
                                   std::uint8_t startSync, std::uint32_t* value);
// A whole register value from the register offset (frequency-output
// counters); 0 or 100010.
using RouteCounterFunction = int (*)(int board, std::uint32_t reg, std::uint32_t sigrouteId, const void* settings,
                                     std::uint32_t* value);

enum class RouteSettingsKind { Line, IntSig, FreqOut };

struct SignalRoute {
  std::uint32_t sigroute_group_id = 0;  // 0x4000 multiplexers, 0x8000 acquisition, 0x1000 signal only
  std::uint32_t sigroute_id = 0;
  std::uint32_t reg = 0;  // BAR1 offset
  std::uint8_t shift = 0;
  std::uint32_t mask = 0;
  int parameterKind = 1;  // 1..4: which settings the value function gets
  RouteValueFunction value = nullptr;
  RouteCounterFunction counterValue = nullptr;
  RouteSettingsKind settingsKind = RouteSettingsKind::Line;
  const void* settings = nullptr;  // in the board's record
};

struct RegisterValue {
  std::uint32_t reg = 0;
  std::uint32_t value = 0;
  std::uint32_t mask = 0;
};

class BoardTypeSpecificUpdaterBase {
 public:
  virtual ~BoardTypeSpecificUpdaterBase() = default;
  virtual int update(int /*board*/) { return 0; }
};

// Generation 1 chassis controllers: ClockSelect into BAR1 0x44 bits 8-9.
class BoardTypeSpecificUpdaterChassisControllerV1 final : public BoardTypeSpecificUpdaterBase {
 public:
  int update(int board) override;
};

class SignalRoutingRegisterUpdater {
 public:
  // Throws "Singleton not instantiated" without a board manager.
  explicit SignalRoutingRegisterUpdater(int board);

  // Every register of one signal (the trigger lines also rewrite the
  // trigger-line drivers). A signal whose composition fails leaves its
  // registers unwritten.
  int updateRegisters(std::uint32_t sigroute_id);
  // Each register of the group's signals once, with only their fields.
  int updateGroupRegisters(std::uint32_t sigroute_group_id);
  // The driver mask of the trigger lines (bit i for a disabled TRIGi).
  int updateTriggerMux();
  int updateBoardTypeSpecific();

  int determineRegisterValuesForSignal(std::uint32_t sigroute_id, std::vector<RegisterValue>& values);
  int composeRegister(const SignalRoute& route, RegisterValue& value);
  const std::vector<SignalRoute>& routeTable() const { return routes_; }

 private:
  void buildRouteTable();
  int writeValue(std::uint32_t reg, std::uint32_t value);

  int board_;
  std::unique_ptr<BoardTypeSpecificUpdaterBase> boardTypeUpdater_;
  std::vector<SignalRoute> routes_;
};

// The value functions of the route tables.
int selectSource(int board, std::uint32_t source, std::uint8_t invertedInput, std::uint8_t inverted,
                 std::uint32_t glitchFilt, std::uint32_t divider, std::uint32_t divHigh, std::uint8_t startSync,
                 std::uint32_t* value);
int selectAcqSource(int board, std::uint32_t source, std::uint8_t invertedInput, std::uint8_t inverted,
                    std::uint32_t glitchFilt, std::uint32_t divider, std::uint32_t divHigh, std::uint8_t startSync,
                    std::uint32_t* value);
int selectIntSigSource(int board, std::uint32_t source, std::uint8_t invertedInput, std::uint8_t inverted,
                       std::uint32_t glitchFilt, std::uint32_t divider, std::uint32_t divHigh, std::uint8_t startSync,
                       std::uint32_t* value);
int freqOutCounterValue(int board, std::uint32_t reg, std::uint32_t sigrouteId, const void* settings,
                        std::uint32_t* value);

// The passes of the update commands and the stop sequence.
int updateSignalRoutingGroup(int board, std::int32_t group);
int updateSignalRoutingSignal(int board, std::int32_t signal);
int updateSignalRoutingBoardType(int board);
