// The board object: one per board index 0..128, where everything the
// library knows about one board comes together. It is made of five parts,
// each with a header of its own, so that a caller includes only what it
// uses and reaches a part through the board manager's `part<T>(board)`:
//   BoardIdentity       index, names, the bound BOARD_PROP record and the
//                       register access through it, init functions,
//                       simulation record;
//   BoardDocuments      listing, property document and model, board
//                       configuration, built-in variables, channel modules;
//   BoardRings          the two acquisition rings, sample counters, scan
//                       layout and descriptors;
//   BoardBackendAccess  the strategy back ends and the CAN proxy;
//   BoardFacetAccess    the per-subsystem facets (EEPROM, calibration,
//                       TEDS, test results, background measurement) and the
//                       getters that forward into them.
// This header adds what spans the parts: the life cycle of the object and
// the steps that read one part to fill another. The EEPROM read and write
// orchestration is the EEPROM module's (BoardE2PromAccess.h). Only the board layer, the
// facets' owners and the board life cycle include it.
//
// No XML library here: documents and nodes are declared, and the users of
// a node include <pugixml.hpp> themselves.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardRings.h"
#include "PropertyModelInfo.h"

// The record and simulation record of a board, taken before it is
// cleared and given back afterwards.
struct BoardStateSnapshot {
  BOARD_PROP record;
  BoardSimulationInfo simulation;
};

// The parts in the order they are made: a part may read those before it.
class KorvaBoard : public BoardIdentity,
                   public BoardDocuments,
                   public BoardBackendAccess,
                   public BoardRings,
                   public BoardFacetAccess {
 public:
  KorvaBoard();
  ~KorvaBoard();
  KorvaBoard(const KorvaBoard&) = delete;
  KorvaBoard& operator=(const KorvaBoard&) = delete;

  // Life cycle.
  void clear();
  void bindBoardProp(std::int32_t board, BOARD_PROP* record);
  // Connects the CAN proxy, the UART back end and the polled-value table to
  // the back ends made for the board (the board's share of binding its back
  // ends; the life cycle's bindBackends makes them and opens the board for
  // the MCU access and the AI initialisation).
  void connectBackends();

  // Names, archetype, FPGA type and the init functions from the property
  // document; members whose element is missing stay as they were, and the
  // init functions are appended to those already listed. `lookup` gives the
  // function of a name (the bring-up's table; empty for an unknown name).
  using InitFunctionLookup = std::function<int(int board)> (*)(const std::string& name);
  void setupBoardType(InitFunctionLookup lookup);
  // Trims the channel elements of the property document to the record's
  // maxima; true.
  bool limitChannelsToBoard();
  // Writes the property document to "Board{}_Properties.XML" in the
  // SystemXML folder (the current folder when that is unknown). Throws
  // std::runtime_error when the file cannot be written.
  void savePropertiesFile();
  // 0, or the descriptor's failure; 0 without a descriptor.
  int updateScanDescriptor(int buffer);
};

// A deep copy of the board's record and simulation record.
BoardStateSnapshot snapshotBoardState(int board);
// Gives the re-initialised record of the board its identity back from the
// snapshot.
void restoreBoardRecord(int board, const BoardStateSnapshot& saved);
