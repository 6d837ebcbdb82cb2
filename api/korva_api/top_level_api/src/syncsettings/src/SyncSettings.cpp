// The synchronisation records of the board record and their value tables.
#include "SyncSettings.h"

#include <array>
#include <stdexcept>

#include "BoardIdentity.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"

namespace {

// Both markers lie above 0x7FFF0000, the limit from which reducedCode leaves a code whole.
constexpr std::uint32_t kNotUsed = 0x7FFFFC00u;
// Its row has the empty name and closes both tables. The tables are handed out as bare pointers
// without a length, so keep it last.
constexpr std::uint32_t kNotKnown = 0x7FFFF800u;

// Kind in the upper half, index in the lower: code(5, 3) is 0x50003. An index above 0xFFFF would
// run into the kind.
constexpr std::uint32_t code(std::uint32_t kind, std::uint32_t index) { return (kind << 16) | index; }

// Nine rows from eight per second at index 0 to one every 32 seconds at index 8; index 3 is one
// per second. Three kinds share them, so a change here reaches the announce, sync and delay
// request intervals of both tables.
#define KORVA_SYNC_INTERVALS(kind)                                                             \
  {code(kind, 0), "interval_8_every_1_sec"}, {code(kind, 1), "interval_4_every_1_sec"},        \
      {code(kind, 2), "interval_2_every_1_sec"}, {code(kind, 3), "interval_1_every_1_sec"},    \
      {code(kind, 4), "interval_1_every_2_sec"}, {code(kind, 5), "interval_1_every_4_sec"},    \
      {code(kind, 6), "interval_1_every_8_sec"}, {code(kind, 7), "interval_1_every_16_sec"}, { \
    code(kind, 8), "interval_1_every_32_sec"                                                   \
  }

// Table order is lookup order: the first row of a name wins.
constexpr CodeNameRow kSyncInValues[] = {
    {code(1, 0), "Disable"},
    {code(1, 1), "GPS"},
    {code(1, 2), "PTP"},
    {code(1, 3), "IRIG"},
    {code(1, 4), "PPS"},
    {code(1, 5), "VCXO"},
    {code(2, 0), "ETH"},
    {code(2, 2), "ETH_IEEE_802.3"},
    {code(2, 1), "UDP_IPv4"},
    {code(3, 0), "E2E"},
    {code(3, 1), "P2P"},
    {code(3, 2), "End_To_End"},
    {code(3, 3), "Peer_To_Peer"},
    {code(3, 4), "Disabled"},
    {code(4, 0), "Multicast"},
    {code(4, 1), "Unicast"},
    {code(5, 0), "IRIG_A_AC"},
    {code(5, 1), "IRIG_A_DC"},
    {code(5, 2), "IRIG_B_AC"},
    {code(5, 3), "IRIG_B_DC"},
    {code(5, 4), "IRIG_A_TTL"},
    {code(5, 5), "IRIG_B_TTL"},
    {code(7, 0), "TAI"},
    {code(7, 1), "Arbitrary"},
    {code(8, 0), "False"},
    {code(8, 1), "True"},
    {code(6, 0), "False"},
    {code(6, 1), "True"},
    KORVA_SYNC_INTERVALS(9),
    KORVA_SYNC_INTERVALS(10),
    KORVA_SYNC_INTERVALS(11),
    {code(13, 0), "gPTP"},
    {code(13, 1), "Standard_End_To_End"},
    {code(13, 2), "Expert"},
    {code(12, 0), "False"},
    {code(12, 1), "True"},
    {code(14, 0), "False"},
    {code(14, 1), "True"},
    {code(15, 0), "x01:1B:19:00:00:00"},
    {code(15, 1), "x01:80:C2:00:00:0E"},
    {kNotUsed, "PARAM_NOT_USED"},
    {kNotKnown, ""},
};
// Catches a row lost or added by accident, but not two rows swapped or a wrong code.
static_assert(std::size(kSyncInValues) == 66);

// Numbered apart from the sync-in table even where names agree: PTP is mode 2 there and mode 6
// here, PPS is 4 there and 1 here.
constexpr CodeNameRow kSyncOutValues[] = {
    {code(1, 0), "Disable"},
    {code(1, 1), "PPS"},
    {code(1, 2), "ACQRun"},
    {code(1, 3), "IRIG_B_DC"},
    {code(1, 4), "Frequency"},
    {code(1, 5), "ACQClk"},
    {code(1, 6), "PTP"},
    {code(3, 0), "ETH"},
    {code(3, 2), "ETH_IEEE_802.3"},
    {code(3, 1), "UDP_IPv4"},
    {code(7, 0), "TAI"},
    {code(7, 1), "Arbitrary"},
    {code(8, 0), "False"},
    {code(8, 1), "True"},
    {code(2, 0), "False"},
    {code(2, 1), "True"},
    KORVA_SYNC_INTERVALS(9),
    KORVA_SYNC_INTERVALS(10),
    KORVA_SYNC_INTERVALS(11),
    {code(4, 0), "E2E"},
    {code(4, 1), "P2P"},
    {code(4, 2), "End_To_End"},
    {code(4, 3), "Peer_To_Peer"},
    {code(4, 4), "Disabled"},
    {code(14, 0), "Multicast"},
    {code(14, 1), "Unicast"},
    {code(13, 0), "gPTP"},
    {code(13, 1), "Standard_End_To_End"},
    {code(13, 2), "Expert"},
    {code(12, 0), "False"},
    {code(12, 1), "True"},
    {code(15, 0), "False"},
    {code(15, 1), "True"},
    {code(16, 0), "x01:1B:19:00:00:00"},
    {code(16, 1), "x01:80:C2:00:00:0E"},
    {kNotUsed, "PARAM_NOT_USED"},
    {kNotKnown, ""},
};
static_assert(std::size(kSyncOutValues) == 61);

#undef KORVA_SYNC_INTERVALS

// The position is the mode number, so the order must follow the kind 1 rows of kSyncInValues.
constexpr std::array<const char*, 6> kSyncInModeNames = {"Disable", "GPS", "PTP", "IRIG", "PPS", "VCXO"};
// Same rule for the kind 1 rows of kSyncOutValues.
constexpr std::array<const char*, 7> kSyncOutModeNames = {"Disable",   "PPS",    "ACQRun", "IRIG_B_DC",
                                                          "Frequency", "ACQClk", "PTP"};

// Throws for a bad index before anything is accessed. A board whose identity has no raw record
// uses its slot in the global array instead, so callers get a writable record either way.
BOARD_PROP& recordOf(int board) {
  if (board < 0 || board >= kBoardPropCount) throw std::out_of_range("board index outside 0..128");
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  return record != nullptr ? *record : g_boardProps[board];
}

// Cuts the kind off, so 0x50003 becomes 3. The markers must stay whole: 0x7FFFFC00 would otherwise
// shrink to 0xFC00 and no longer match its row.
std::uint32_t reducedCode(std::uint32_t full) { return full >= 0x7FFF0000u ? full : (full & 0xFFFFu); }

}  // namespace

BOARD_ACQUISITION_SYNC_IN_PROP& getBoardTimingState(int board) { return recordOf(board).SyncInProp; }

// Returns the board's own record, so writes through the reference change it. The board index is
// checked first and throws even when the connector is unknown.
BOARD_ACQUISITION_SYNC_OUT_PROP& getSyncInConnectorProp(int board, int connector) {
  static BOARD_ACQUISITION_SYNC_OUT_PROP none;
  BOARD_PROP& record = recordOf(board);
  switch (connector) {
    case kSyncConnectorBnc:
      return record.SyncOutProp[static_cast<int>(SyncOutConnectorSlot::BNC)];
    case kSyncConnectorAux:
      return record.SyncOutProp[static_cast<int>(SyncOutConnectorSlot::AUX)];
    case kSyncConnectorRj45:
      return record.SyncOutProp[static_cast<int>(SyncOutConnectorSlot::RJ45)];
    default:
      // Cleared on each such call, so a caller sees a blank record whatever was written to it
      // before. Writes to it reach no board.
      none = BOARD_ACQUISITION_SYNC_OUT_PROP{};
      return none;
  }
}

// Turns "rj45" into "RJ45", the spelling used as a key in the property model. An unknown connector
// gives the empty string, not null.
const char* canonicalSyncConnectorName(const std::string& connector) {
  for (const char* name : {"BNC", "AUX", "RJ45"})
    if (equalsIgnoreCase(connector, name)) return name;
  return "";
}

// An unknown connector gives null here instead of the blank record, and the board index is then
// not checked at all.
BOARD_ACQUISITION_SYNC_OUT_PROP* findSyncConnectorProp(int board, const std::string& connector) {
  const std::string name = canonicalSyncConnectorName(connector);
  if (name == "BNC") return &getSyncInConnectorProp(board, kSyncConnectorBnc);
  if (name == "AUX") return &getSyncInConnectorProp(board, kSyncConnectorAux);
  if (name == "RJ45") return &getSyncInConnectorProp(board, kSyncConnectorRj45);
  return nullptr;
}

// Takes the plain mode number, such as 2 for "PTP", not the full code 0x10002. A number past the
// end gives the empty string.
const char* syncInModeName(std::uint32_t code) { return code < kSyncInModeNames.size() ? kSyncInModeNames[code] : ""; }
const char* syncOutModeName(std::uint32_t code) {
  return code < kSyncOutModeNames.size() ? kSyncOutModeNames[code] : "";
}
// Disable and ACQClk are the named modes that give false, as does a number outside the table.
bool syncOutDrivesSignal(std::uint32_t code) {
  return code == kSyncOutPps || code == kSyncOutAcqRun || code == kSyncOutIrigBDc || code == kSyncOutFrequency ||
         code == kSyncOutPtp;
}

const CodeNameRow* getSyncInValueNames() { return kSyncInValues; }
const CodeNameRow* getSyncOutValueNames() { return kSyncOutValues; }

const char* getSyncInValueName(std::uint32_t value, std::uint32_t kindCode) {
  return codeToName(value, kindCode, kSyncInValues);
}
const char* getSyncOutValueName(std::uint32_t value, std::uint32_t kindCode) {
  return codeToName(value, kindCode, kSyncOutValues);
}
// "IRIG_B_DC" with kind 0x50000 is found as 0x50003 and returned as 3, the form the readers store.
// "PARAM_NOT_USED" comes back as the whole marker.
std::uint32_t getSyncInValueCode(const char* name, std::uint32_t kindCode) {
  return reducedCode(nameToCode(name, kindCode, kSyncInValues));
}
// The same name can give another number here than on the sync-in side, so the function has to
// match the record the code is meant for.
std::uint32_t getSyncOutValueCode(const char* name, std::uint32_t kindCode) {
  return reducedCode(nameToCode(name, kindCode, kSyncOutValues));
}
