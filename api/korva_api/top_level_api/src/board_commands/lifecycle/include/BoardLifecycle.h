// The life cycle of one board above its board object: loading and
// reloading its description (listing merge, property document, property
// model, the refinements only the hardware can tell), binding its back ends
// and scan descriptors, the channel-module rescan, the close after a
// critical hardware test, the start's board preparation and the
// re-initialisation command. The board
// object keeps the state and the register access; these steps call down
// into it and directly into the description, the property reader, the
// simulator, the board commands, the scan layouts and the connector block.
//
// Each step named after an operation of the board object is that operation
// (`board_lifecycle::reloadProperties(board)` is the board's
// reloadProperties). Every step runs under the API lock of its export. The
// forms that take `Services` run the same step over other services (the
// unit's tests); the others use the library's.
#pragma once
#include <memory>

#include "BoardLifecycleServices.h"

class KorvaBoard;
namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace board_lifecycle {

// KorvaBoard::processXMLProperties: a new property model read from the
// property document, then the record's tables built from it whatever the
// reader answered. The reader's result; 100010 (logged with the board)
// without document or root element, the old model kept.
int processXMLProperties(KorvaBoard& board, Services& services = libraryServices());

// KorvaBoard::loadDescription: drops the property document, merges the
// listing, generates the property document, trims its channels, selects the
// calibration nodes, saves the document and processes it; the result is
// also the board's state code. A step that throws leaves the board without
// documents and model, logged, with the state 100010.
int loadDescription(KorvaBoard& board, Services& services = libraryServices());

// KorvaBoard::reloadProperties: the reload sequence (the listing, the
// description, the identity, the simulator reset, the back ends, then the
// channel modules, the microcontroller data, the connector block and custom
// base clocks, each followed by a rebuild); the state code. Does nothing
// but answer the state code while the board has its property document.
int reloadProperties(KorvaBoard& board, Services& services = libraryServices());

// KorvaBoard::rescanChannelModules, the handler of CMD_RESCAN_CHANNEL_MODULES:
// on the simulator, for a board with channel modules, resets the board,
// reads its modules and rebuilds its description.
void rescanChannelModules(KorvaBoard& board, Services& services = libraryServices());

// KorvaBoard::bindBackends: makes the board's back ends, scan descriptors
// and (when it has none) CAN proxy, connects them, then (the board opened for it when closed)
// makes the MCU access and runs the AI updater's board initialisation.
void bindBackends(KorvaBoard& board, Services& services = libraryServices());

// KorvaBoard::createScanDescriptors: the descriptors of the board's
// archetype for ring 0 (and ring 1 of an analog-output board); an archetype
// without layout keeps the descriptors it has.
void createScanDescriptors(KorvaBoard& board, Services& services = libraryServices());

struct ChannelModuleResult {
  int result = 0;
  bool modulesFound = false;
};
// KorvaBoard::readChannelModules: a new channel-module document from the
// TEDS chains of the board's AI channels (the board opened for it when
// closed). 123918 when one channel shows two DS2406 port identifiers.
// Throws std::runtime_error without the TEDS parser manager.
ChannelModuleResult readChannelModules(KorvaBoard& board, Services& services = libraryServices());

// Narrows the ranges the board's property document offers on each AI
// channel with a described module to those of the module's calibrated
// ranges (AdcDisplayedMaxValue0..3 of the channel-module document) that the
// channel lists; a range element that would offer none stays as it is. A
// default outside the narrowed list moves to the largest range left, which
// is logged as WARNING_AI_RANGE_ADJUSTED.
void limitRangesToChannelModules(KorvaBoard& board);

// Writes the template's properties into the channel element of the
// channel-module document; false when the template, its amplifier key in
// `tedsListing` or an enumerated value is not known. Throws
// std::runtime_error without the TEDS parser manager.
bool applyTEDSTemplate(pugi::xml_node templ, pugi::xml_node channel,
                       const std::shared_ptr<const pugi::xml_document>& tedsListing);

// KorvaBoard::readMCUData: the microcontroller's firmware word into the
// record (-1 when it cannot be read; the failure is logged).
void readMCUData(KorvaBoard& board, Services& services = libraryServices());

// KorvaBoard::readConnectorBlockDescription: true when a connector block
// answers; its device description then becomes one more EEPROM data
// processor entry of the board (the default entry when it does not parse).
bool readConnectorBlockDescription(KorvaBoard& board, Services& services = libraryServices());

// KorvaBoard::markHWTestCritical: the state code 310006, then the board
// closed (reset not skipped); the close's result.
int markHWTestCritical(KorvaBoard& board, Services& services = libraryServices());

// The start's preparation of one board: the board object is cleared,
// rebuilt (rebuildBoard) and its properties reloaded; a failed rebuild,
// else a failed reload, becomes the board's hardware-test state, which is
// returned.
int prepareBoard(int board);
int prepareBoard(int board, Services& services);

}  // namespace board_lifecycle

// Closes an open board, resets its record and board object to its
// identity, rebuilds and reloads it, and opens it when the reload gave 0
// or a warning. The close's error when it fails; else the reload's and
// open's results merged.
int CmdReinitBoard(int boardno, int cmdid, int notused);
