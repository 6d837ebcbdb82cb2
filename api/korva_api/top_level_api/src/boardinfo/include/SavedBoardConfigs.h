// Saved board configurations: the self tests, the self calibrations and the
// reset's ADC bypass clear-out change a board's settings and its buffer
// geometry for their own measurements, and put the board back afterwards.
// A push saves the board's configuration document as the text of its
// "Config" item, with the block size and count of its first acquisition
// buffer while that buffer is active; a pop sets "Config" again, optionally
// restores the geometry and sends the update commands.
//
// Each caller owns its map, so saves of different callers do not disturb
// each other; one entry per board, a second push of a board overwrites its
// text. No lock: a map is used by one thread at a time, under the API lock
// of the exported call or in a measurement's background processing.
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct BoardConfigEntry {
  std::string sConfig;        // the "Config" text of the push
  bool bBufferSaved = false;  // the geometry below was taken by a push and not yet restored
  int nBlockSize = 0;         // CMD_BUFFER_0_BLOCK_SIZE at the push
  int nBlockCount = 0;        // CMD_BUFFER_0_BLOCK_COUNT at the push
};

// A caller's saved configurations by ascending board number.
using _mBoardConfig = std::map<int, BoardConfigEntry>;

// The pop flags, tested bit by bit.
enum BoardConfigPopFlags : std::uint8_t {
  kPopUpdateChannels = 1,  // CMD_UPDATE_PARAM_CHN_ALL after the restore
  kPopUpdateAll = 2,       // CMD_UPDATE_PARAM_ALL after the restore
  kPopRestoreBuffer = 4,   // the saved block size and count back, when saved
};

// Saves board `nBoardNo`, or every board for 100010 (an index the board
// expander refuses saves nothing). A board whose "Config" read fails keeps
// its entry as it was. 0 unless a step failed; then the first failing
// step's code (warnings are never returned).
int PushBoardConfig(_mBoardConfig& mapBoardConfig, int nBoardNo);
// Restores one board and removes its entry. A board number outside 0..128,
// or one without entry, applies nothing (logged). The geometry comes back
// only while the board does not acquire; otherwise its entry is dropped
// with the geometry unrestored. Always 0: failures are only logged.
int PopBoardConfig(_mBoardConfig& mapBoardConfig, int nBoardNo, std::uint8_t flags);
// Restores every board of the map in ascending order, the geometry also on
// an acquiring board, and clears the map. Always 0.
int PopBoardConfig(_mBoardConfig& mapBoardConfig, std::uint8_t flags);
// Restores one board after hardware tests and removes its entry; with
// `update` the AI update of all channels follows. The geometry is left as
// it is. Boards outside 0..128 or without entry as PopBoardConfig. Always 0.
int PopBoardConfigHWTests(_mBoardConfig& mapBoardConfig, int nBoardNo, bool update);
