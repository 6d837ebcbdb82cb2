// The synchronisation records of a board as the timing updaters and the
// sync-output back ends reach them, and the vocabulary of their coded
// values: the sync-in table (kinds 1..15 of the input record) and the
// sync-out table (kinds 1..16 of a connector record), each with the
// "PARAM_NOT_USED" marker row.
#pragma once
#include <cstdint>
#include <string>

#include "BoardSyncRecords.h"
#include "ValueText.h"

// Input modes and output modes by code.
enum SyncInMode : std::uint32_t {
  kSyncInDisable = 0,
  kSyncInGps = 1,
  kSyncInPtp = 2,
  kSyncInIrig = 3,
  kSyncInPps = 4,
  kSyncInVcxo = 5
};
enum SyncOutMode : std::uint32_t {
  kSyncOutDisable = 0,
  kSyncOutPps = 1,
  kSyncOutAcqRun = 2,
  kSyncOutIrigBDc = 3,
  kSyncOutFrequency = 4,
  kSyncOutAcqClk = 5,
  kSyncOutPtp = 6
};
// The connector numbers of getSyncInConnectorProp.
inline constexpr int kSyncConnectorBnc = 0;
inline constexpr int kSyncConnectorAux = 1;
inline constexpr int kSyncConnectorRj45 = 2;

// The board's input record; throws "Singleton not instantiated" without a
// board manager, std::out_of_range for an index outside 0..128.
BOARD_ACQUISITION_SYNC_IN_PROP& getBoardTimingState(int board);
// Connector 0 BNC, 1 AUX, 2 RJ45; any other number gives one shared
// all-zero record.
BOARD_ACQUISITION_SYNC_OUT_PROP& getSyncInConnectorProp(int board, int connector);
// The record of "BNC", "AUX" or "RJ45" (any case); null for another name.
BOARD_ACQUISITION_SYNC_OUT_PROP* findSyncConnectorProp(int board, const std::string& connector);
// The connector's name as written, "BNC", "AUX" or "RJ45", for a name in
// any case; the empty text for another name.
const char* canonicalSyncConnectorName(const std::string& connector);

// 0 "Disable" .. 5 "VCXO"; "" for any other code.
const char* syncInModeName(std::uint32_t code);
// 0 "Disable" .. 6 "PTP"; "" for any other code.
const char* syncOutModeName(std::uint32_t code);
// An output mode that drives a signal: PPS, ACQRun, IRIG_B_DC, Frequency
// and PTP.
bool syncOutDrivesSignal(std::uint32_t code);

// The value tables, ended by the not-known row.
const CodeNameRow* getSyncInValueNames();
const CodeNameRow* getSyncOutValueNames();
// The name of a value (index within the kind, or a marker) of the kind code
// (kind << 16).
const char* getSyncInValueName(std::uint32_t value, std::uint32_t kindCode);
const char* getSyncOutValueName(std::uint32_t value, std::uint32_t kindCode);
// The index of a name within the kind code's kind; a marker whole
// (0x7FFFF800 for an unknown name).
std::uint32_t getSyncInValueCode(const char* name, std::uint32_t kindCode);
std::uint32_t getSyncOutValueCode(const char* name, std::uint32_t kindCode);
