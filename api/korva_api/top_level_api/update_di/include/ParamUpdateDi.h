// The discrete I/O of the update engine: the board-family updaters of the
// discrete set-up ("Updater/DiUpdateType") and the discrete output access
// the output commands use (chosen by archetype, slot 16 of the back ends).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"

namespace paramupdatedi {

class IfUpdateDI {
 public:
  virtual ~IfUpdateDI() = default;
  // Writes the discrete set-up of the whole board.
  virtual int updateHardware(int board) = 0;
  // The discrete sample words of one scan: (count, bytes per word).
  virtual std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) = 0;
  // 0 when the updater's family is part of the library, else the code the
  // board update answers without writing anything.
  virtual int familyResult() const { return 0; }
};

// The common FPGA core: DIO bus enable (BAR1 0x40A0), glitch filters
// (0x4080 and up, ten 3-bit codes a register) and directions (0x40A4,
// 0x40A8, and the direction expander of boards with DIO lines).
class UpdateDI_Cyclone3 final : public IfUpdateDI {
 public:
  int updateHardware(int board) override;
  std::pair<std::uint32_t, std::uint32_t> countActiveDIChannels(int board) override;
  int updateDio_bus_en(int board);
  int updateDio_filter_set(int board);
  int updateDio_bus_con1_2(int board);
};

// What the families' bus-enable passes share: the board's discrete channel
// records (the first MaxChannelCountDiscret, at most the record's 64; none
// for a board without record), and the bus enable itself: both bus flags
// (DiTypeProp[0..1].Used) stored, BAR1 0x40A0 written. 0, or 100010 when
// the write fails (the flags still describe the request).
std::span<const BOARD_DI_CHANNEL_PROP> discreteChannelRecords(int board);
int writeDioBusEnable(int board, std::uint32_t enables, bool bus0, bool bus1);
// The bus flags as the last bus enable left them: how many are set.
std::uint32_t countDioBusFlags(int board);

// A family's updater, entered under its "Updater/DiUpdateType" name from
// the family's registration unit (before main). Always true.
using UpdateDIMaker = std::shared_ptr<IfUpdateDI> (*)();
bool registerUpdateDI(const char* name, UpdateDIMaker maker);
// A new updater by the board's "Updater/DiUpdateType"; empty for an
// unknown name or none.
std::shared_ptr<IfUpdateDI> createUpdateDI(int board);
// Runs the board's updater once and publishes its sample words; 0 for a
// board without discrete channels, 100010 for one without an updater.
int paramUpdateDI(int board);

}  // namespace paramupdatedi

namespace discret {

// The two output registers of the FPGA: outputs 0..31 in BAR1 0x40AC,
// 32..63 in 0x40B0 (whose bit 0 reads back inverted).
class DiscretCommon final : public IfDiscretAccess {
 public:
  explicit DiscretCommon(int board) : m_board_id(board) {}
  int set(int channel) override;
  int clear(int channel, bool force) override;
  int setGroup(int group, std::uint32_t pattern) override;

 private:
  template <class Scope>
  int switchOutputs(Scope& trace, int channel, bool on, bool force);
  int m_board_id;
};

// By the board's archetype: the analog-output boards and the I/O modules
// have their own mappings (with their families: 100011), every other board
// DiscretCommon. Throws "Singleton not instantiated" without board manager.
std::shared_ptr<IfDiscretAccess> createDiscretAccess(int board);

// A family's discrete output access for the boards of its archetype code,
// entered from the family's registration unit (before main). Always true.
using DiscretAccessMaker = std::shared_ptr<IfDiscretAccess> (*)(int board);
bool registerDiscretAccess(int archetype, DiscretAccessMaker maker);

}  // namespace discret

namespace paramupdatedi {
// Registers the discrete output access in the board back ends' factory.
void registerDiscretAccess();
}  // namespace paramupdatedi
