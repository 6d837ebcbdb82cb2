// The shapes of the seams of SeamList.def. Types of other parts of the
// library appear only declared here, so including the seams costs little.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace param_update_timing {
class IfUpdateTiming;
}  // namespace param_update_timing
namespace sim {
class IfUartDevice;
class IfSimMcu;
class IfSimCanBackend;
struct SimulatedSensorDescription;
}  // namespace sim
class IfPropertyValueSource;

struct BOARD_CAN_FRAME;
struct BOARD_CAN_FD_FRAME;
struct BOARD_CAN_FD_FRAME_NG;
struct BOARD_UART_FRAME;

// The board access layer and the simulator's hooks into it.
class IfKADData;
struct BOARD_AI_CHANNEL_PROP;
class IfE2PromMgr;
class IfE2PromAccess;
class IfE2PromXMLDataMgr;
enum class E2PromAccessKind;
struct FloatSteps;
struct ScalarSteps;
class RationalScalar;
namespace Prop {
class Board;
class Property;
class SettingMap;
}  // namespace Prop
namespace xk27r {
class XK27RAccess;
class E2PRomAccess_XK27R;
}  // namespace xk27r
class IfSelfTestAI;
namespace korva_dispatch {
class IfBoardAccess;
class IfBoardRebuild;
}  // namespace korva_dispatch

// What a simulated AI channel's input reads instead of its periodic shape:
// nothing, its shorted input (level 0), the board's calibration source or
// an excitation monitor, with the level as a fraction of the channel's
// full scale (-1..1); or a bridge's completion or the voltage drop over
// its sense lines, which the simulator works out from the excitation in
// V, the bridge resistance in Ohm and the full scale in mV/V.
struct SimAiInput {
  enum Kind : int {
    None = 0,
    Shorted = 1,
    CalibrationSource = 2,
    ExcitationMonitor = 3,
    BridgeCompletion = 4,
    BridgeLineDrop = 5
  };
  Kind kind = None;
  double level = 0.0;
  double excitationVolts = 0.0;
  double bridgeOhms = 0.0;
  double fullScale = 0.0;
};

namespace korva_seams::shape {

// The exports' implementations. `locked` is true when the caller holds
// apiMutex; the value of the string get forms is both input and output.
using DriverInit = int(int32_t* boardCount);
using DriverDeInit = int();
using GetI32 = int(int board, int command, int32_t* value);
using SetI32 = int(int board, int command, int32_t value, bool locked);
using GetI64 = int(int board, int command, int64_t* value, bool locked);
using SetI64 = int(int board, int command, int64_t value, bool locked);
using GetText = int(const std::string& target, const std::string& item, std::string& value);
using GetTextEx = int(const std::string& target, const std::string& command, const std::string& arg,
                      std::string& value);
using GetTextLength = int(const std::string& target, const std::string& item, int32_t* length);
using SetText = int(const std::string& target, const std::string& item, const std::string& value);
using Board = int(int board);
using BoardChannel = int(int board, int channel);
using BoardChannelOut = int(int board, int channel, int32_t* value);
using BoardChannelRange = int(int board, int channel, int32_t& rangeIndex, float& rangeValue);
using BoardCount = int(int board, int count);
using ReadCan = int(int board, BOARD_CAN_FRAME* frames, int maxFrames, int32_t* realFrames);
using ReadCanEx = int(int board, BOARD_CAN_FD_FRAME* frames, int maxFrames, int32_t* realFrames);
using ReadCanNg = int(int board, BOARD_CAN_FD_FRAME_NG* frames, int maxFrames, int32_t* realFrames);
using WriteCan = int(int board, BOARD_CAN_FRAME* frames, int frameCount, int32_t* realFrames);
using WriteCanEx = int(int board, BOARD_CAN_FD_FRAME* frames, int frameCount, int32_t* realFrames);
using ReadUart = int(int board, void* data, int maxCount, int32_t* realCount);
using ReadUartRaw = int(int board, uint64_t* frameAddress, int32_t* realFrames);
// The write sends the byte of each of the `count` records.
using WriteUart = int(int board, int channel, const BOARD_UART_FRAME* frames, uint32_t count, int32_t* written);

// A document a part of the library keeps, or null: 0, or the result code.
using Document = int(std::shared_ptr<const pugi::xml_document>& document);
// The simulator's state queries: the request element's name, the board,
// the request element and the answer text.
using SimulatorQuery = int(const std::string& request, int board, const pugi::xml_node& element, std::string& value);
// A simulator command of "api/KorvaSystemSim": the item and the value.
using SimulatorCommand = int(const std::string& item, const std::string& value);
// The behaviour of board n, channel m or all (-1) of a kind (CAN FD, AI),
// from an element.
using SimulatorBehaviour = int(int board, int channel, const pugi::xml_node& behaviour);

// Simulated peripherals: a model of a variant into `model`; 0, or the
// result code.
using SimConnectorBlock = int(int variant, std::shared_ptr<sim::IfUartDevice>& model);
using SimMcu = int(std::int32_t variant, std::shared_ptr<sim::IfSimMcu>& model);
// The simulation side of a board's CAN back end (frame encoding, the queue
// of looped-back frames, the channel states), valid for one call.
using SimCanBackend = int(int board, sim::IfSimCanBackend*& backend);
// A TEDS image made from a sensor description through the template
// library, `size` bytes.
using TedsFromTemplate = int(const sim::SimulatedSensorDescription& description, std::size_t size,
                             std::vector<std::uint8_t>& image);
// One byte from the board microcontroller through a timing updater.
using TimingUpdaterMcuByte = int(param_update_timing::IfUpdateTiming& updater, int board, uint32_t address,
                                 uint8_t* byte);
// The PTP daemon configuration text of a timing updater.
using Ptp4lConfigText = int(const param_update_timing::IfUpdateTiming& updater, std::string& text);

// A step of the driver start or stop: 0, or the step's result code.
using Step = int();
// A question about one board.
using BoardQuestion = bool(int board);

// Numeric command handlers. `code` is the command code (the low 16 bits of
// the command word), `ring` the DMA ring (0 or 1), `locked` true when the
// caller holds the API lock.
using BoardCodeValue = int(int board, uint32_t code, int32_t value);
using BoardCodeValueExtra = int(int board, uint32_t code, int32_t value, int32_t extra);
using BoardCodeValueLocked = int(int board, uint32_t code, int32_t value, bool locked);
using BoardValue = int(int board, int32_t value);
using BoardFlag = int(int board, bool flag);
using BoardAction = void(int board);
using BoardRingValue = int(int board, int ring, int32_t value);
using BoardRingValueLocked = int(int board, int ring, int32_t value, bool locked);
// A result code handed to a board's service (an error or a stop ending the
// board's background measurement): its answer.
using BoardCode = int(int board, int code);
// The free-samples hook of the background acquisitions: `samplesToFree`
// scans of the board are about to be freed; `lockHeld` as above.
using FreeSamplesHook = int(int board, int32_t samplesToFree, bool lockHeld);
using BoardOut = int(int board, int32_t* value);
using BoardRingOut = int(int board, int ring, int32_t* value);
using BoardRingOut64 = int(int board, int ring, int64_t* value);
using BoardOut64 = int(int board, int64_t* value);
using BoardValue64 = int(int board, int64_t value);
// No value: the board lacks the object that would do the work.
using BoardValueIfPresent = std::optional<int>(int board, int32_t value);
using BoardAddressByteIfPresent = std::optional<int>(int board, uint32_t address, uint8_t* byte);
// A text written to, or read from, one board's item: 0, or the result code.
using BoardText = int(int board, std::string& text);
using BoardChannelText = int(int board, int channel, const std::string& text);
using BoardChannelTextOut = int(int board, int channel, std::string& text);
// A result document of a check, for the channel keyword of the target.
using BoardChannelKeywordTextOut = int(int board, int channel, const std::string& keyword, std::string& text);
// A text set on the keyword's item of one board and channel.
using BoardChannelKeywordText = int(int board, int channel, const std::string& keyword, const std::string& text);
// A check started on a board and channel (selectors included) with a
// duration in milliseconds.
using BoardChannelDuration = int(int board, int channel, int32_t milliseconds);
// The AI self-test executors, or null while the driver holds none.
using SelfTestAIExecutors = int(std::shared_ptr<IfSelfTestAI>& executors);

// The board access layer and the simulator's hooks into it. Results are
// handed out through the last parameter; 0, or the result code.
// The numeric dispatch's view of the boards and its board rebuild steps.
// The board access is borrowed: the filler keeps it for as long as the
// seam is filled, so the polling commands reach it without touching a
// shared count.
using DispatchBoardAccess = korva_dispatch::IfBoardAccess&();
using DispatchBoardRebuild = std::shared_ptr<korva_dispatch::IfBoardRebuild>();
// A question without an argument; unfilled, the caller cannot go on.
using Question = bool();
using BoardFlagOut = int(int board, bool& flag);
// One line from a board UART channel within a time-out in ms.
using UartReadLine = int(int board, int channel, uint32_t timeoutMs, std::string& line);
using UartFlush = int(int board, int channel, uint32_t timeoutMs);
using BoardChannelFlagOut = int(int board, int channel, bool& flag);
using SimAiInputOut = int(int board, int channel, SimAiInput& input);
using BoardDocument = int(int board, std::shared_ptr<pugi::xml_document>& document);
// The built-in read-only variables of a board, appended below `parent` from
// the board's listing KEY: 0, or the result code.
using BuiltInVariables = int(int board, pugi::xml_node parent, const pugi::xml_node& key);
// The reader of one section element of the board property document for a
// board model (may be null), with the reader's context number: 0, or the
// result (0xFFFFFFFF as -1 when nothing was read).
using PropertySectionReader = int(const pugi::xml_node& element, Prop::Board* model, uint32_t context);
// Whether the connector block's device access was confirmed by its last
// detection.
using ConnectorBlockFlag = int(xk27r::XK27RAccess& access, bool& flag);
// Writes a device XML text into the connector block's EEPROM; `written`
// tells whether the write succeeded.
using ConnectorBlockWrite = int(xk27r::XK27RAccess& access, const std::string& xml, bool& written);
// A new EEPROM access of a connector block, not opened yet.
using ConnectorBlockE2PromMaker = int(std::shared_ptr<xk27r::E2PRomAccess_XK27R>& access);
using E2PromManagerMaker = int(std::shared_ptr<IfE2PromMgr>& manager);
using E2PromAccessMaker = int(E2PromAccessKind kind, int board, const std::string& path,
                              std::shared_ptr<IfE2PromAccess>& access);
using E2PromXMLDataMgrMaker = int(std::shared_ptr<IfE2PromXMLDataMgr>& manager);
// The string router, the enclosure commands, the version texts and the
// property readers.
// A listing document (may be null) and the path it was read from (may be
// empty): 0, or the result code.
using ListingAndPath = int(std::shared_ptr<const pugi::xml_document>& document, std::string& path);
// The property model's value source: 0, or the result code.
using PropertyValueSource = int(std::shared_ptr<const IfPropertyValueSource>& source);
// The availability checker: the value of an availability expression over the
// settings of a property on a board (NaN when the expression fails).
using AvailabilityCheck = int(int board, const Prop::SettingMap& settings, const std::string& expression,
                              double& result);
// The AI range conversions. The sensor adapter of an AI channel (null when
// the channel has none): 0, or the result code.
using KadAdapterData = int(int board, int channel, std::shared_ptr<const IfKADData>& adapter);
// A value divided into steps of a property's resolution: 0, or the code.
using FloatStepsMaker = int(const Prop::Property& property, float value, FloatSteps& steps);
using ScalarStepsMaker = int(const Prop::Property& property, const RationalScalar& value, ScalarSteps& steps);

}  // namespace korva_seams::shape
