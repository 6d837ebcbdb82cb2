// The shapes of the seams of SeamList.def. Types of other parts of the
// library appear only declared here, so including the seams costs little.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

class IfPropertyValueSource;

struct BOARD_CAN_FRAME;
struct BOARD_CAN_FD_FRAME;
struct BOARD_CAN_FD_FRAME_NG;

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
using BoardCount = int(int board, int count);
using ReadCan = int(int board, BOARD_CAN_FRAME* frames, int maxFrames, int32_t* realFrames);
using ReadCanEx = int(int board, BOARD_CAN_FD_FRAME* frames, int maxFrames, int32_t* realFrames);
using ReadCanNg = int(int board, BOARD_CAN_FD_FRAME_NG* frames, int maxFrames, int32_t* realFrames);
using WriteCan = int(int board, BOARD_CAN_FRAME* frames, int frameCount, int32_t* realFrames);
using WriteCanEx = int(int board, BOARD_CAN_FD_FRAME* frames, int frameCount, int32_t* realFrames);
using ReadUart = int(int board, void* data, int maxCount, int32_t* realCount);
using ReadUartRaw = int(int board, uint64_t* frameAddress, int32_t* realFrames);
// The write sends exactly `count` bytes of `data`.
using WriteUart = int(int board, int channel, const uint8_t* data, uint32_t count, int32_t* written);

// A document a part of the library keeps, or null: 0, or the result code.
using Document = int(std::shared_ptr<const pugi::xml_document>& document);
// The property document of one enclosure, made anew: 0, or the result code.
using EnclosureDocument = int(int enclosure);
// The simulator's state queries: the request element's name, the board,
// the request element and the answer text.
using SimulatorQuery = int(const std::string& request, int board, const pugi::xml_node& element, std::string& value);
// A simulator command of "api/KorvaSystemSim": the item and the value.
using SimulatorCommand = int(const std::string& item, const std::string& value);
// The behaviour of board n, CAN FD channel m or all (-1), from an element.
using SimulatorBehaviour = int(int board, int channel, const pugi::xml_node& behaviour);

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
using AllBoards = int();
using BoardRingValue = int(int board, int ring, int32_t value);
using BoardRingValueLocked = int(int board, int ring, int32_t value, bool locked);
using BoardCodeOut = int(int board, uint32_t code, int32_t* value);
using BoardOut = int(int board, int32_t* value);
using BoardRingOut = int(int board, int ring, int32_t* value);
using BoardRingOut64 = int(int board, int ring, int64_t* value);
using BoardOut64 = int(int board, int64_t* value);
using BoardValue64 = int(int board, int64_t value);
// No value: the board lacks the object that would do the work.
using BoardValueIfPresent = std::optional<int>(int board, int32_t value);
using BoardAddressByteIfPresent = std::optional<int>(int board, uint32_t address, uint8_t* byte);

// The string router, the enclosure commands, the version texts and the
// property readers.
// The listing's name of a board identification: 0 with `found` and the
// name, or the result code.
using BoardKeyName = int(uint32_t baseModel, uint32_t conModel, uint32_t featureSet, uint32_t fourth, bool& found,
                         std::string& name);
// A document made for one enclosure (null when there is none): 0, or the
// result code.
using MadeEnclosureDocument = int(int enclosure, std::shared_ptr<pugi::xml_document>& document);
// A listing document (may be null) and the path it was read from (may be
// empty): 0, or the result code.
using ListingAndPath = int(std::shared_ptr<const pugi::xml_document>& document, std::string& path);
// The property model's value source: 0, or the result code.
using PropertyValueSource = int(std::shared_ptr<const IfPropertyValueSource>& source);

}  // namespace korva_seams::shape
