// The settings of one board as a string set found them: every property
// record a setter may write (acquisition, synchronisation, routing, each
// channel kind's records, the counter sources and analog-output tables) and
// the update-needed flags. A set that answers an error puts them back, so a
// refused value changes nothing, whichever handler refused it.
//
// Every string set of a board setting takes one, so a start that sets the
// default configuration of each board takes thousands: the records a
// snapshot copies into are kept for the thread's next snapshot instead of
// being allocated and cleared each time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoardProp.h"

class SettingsSnapshot {
 public:
  // Takes the board's settings when the target kind's items are settings
  // of the board record; a board index outside the records takes nothing.
  SettingsSnapshot(int32_t kind, int32_t board);
  // Hands the records back for the thread's next snapshot.
  ~SettingsSnapshot();
  SettingsSnapshot(const SettingsSnapshot&) = delete;
  SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;
  // Puts the taken settings back into the board record.
  void restore() const;

  // Whether the items of a target kind are settings kept in the board
  // record (the channel kinds and the acquisition kinds); the documents,
  // enclosures, board commands and the library's own targets are not.
  static bool coversKind(int32_t kind);

 private:
  struct Settings {
    BOARD_ACQUISITION_PROP AcqProp;
    BOARD_ACQUISITION_SYNC_IN_PROP SyncInProp;
    BOARD_ACQUISITION_SYNC_OUT_PROP SyncOutProp[kSyncOutConnectorCount];
    BOARD_SAMPLE_RATE_INFO SampleRateInfo[2];
    BOARD_SIG_ROUTING SigRouting;
    BOARD_CLOCK_CHAIN ClockChain;
    BOARD_AI_CHANNEL_PROP AiChnProp[32];
    BOARD_DI_CHANNEL_PROP DiTypeProp[2];
    BOARD_DI_CHANNEL_PROP DiChnProp[64];
    BOARD_CNT_CHANNEL_PROP CntChnProp[16];
    BOARD_CNT_CHANNEL_PROP BdCntChnProp;
    BOARD_CAN_CHANNEL_PROP_EX CanChnProp[4];
    BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp[4];
    BOARD_AREF_CHANNEL_PROP ARefChnProp;
    BOARD_UART_CHANNEL_PROP_EX UartChnProp[4];
    BOARD_UPDATE_STATE UpdateState;
    std::map<std::string, CounterSignalSourceLevels> CntChannelMap;
    std::map<std::string, std::int64_t> AoConstantValues;
    std::map<std::string, AoPatternSetting> AoPatternMemory;
    std::int32_t IntRefValIndex = 0;
    std::int32_t RefMode = 0;
  };
  // The records of the thread's finished snapshots, ready for the next
  // ones (a set inside a set takes a second one).
  struct Spares {
    Spares() { records.reserve(kKeptSpares); }
    std::vector<std::unique_ptr<Settings>> records;
  };
  static constexpr std::size_t kKeptSpares = 8;

  int32_t board_ = -1;
  // On the heap: the records take some 24 KB, and a nested record type is
  // not known as constructible inside its class (clang).
  std::unique_ptr<Settings> settings_;
};
