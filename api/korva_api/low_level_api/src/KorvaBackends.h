// The strategy back ends of a board: twenty-six slots, each filled by the
// factory of the subsystem that owns the strategy. A factory chooses its
// implementation by name from a key below the board description's
// "BoardSetup/BaseBoard" node (compared without regard to case), or from
// the board's archetype, base model or receiver type.
//
// The families register their implementations in backendFactories() when
// the library loads. A name that nobody registered is an unknown type: the
// slot stays empty (or gets the slot's default where it has one) and the
// user of the getter answers with its own result code.
#pragma once
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "BoardBackendInterfaces.h"

// What a named factory made of a key.
enum class BackendChoice {
  Created,      // a registered name, or the slot's default
  KeyMissing,   // no key in the description (or no description)
  UnknownType,  // a name nobody registered
};

std::string lowerAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Implementations of one back-end kind, by name.
template <class T>
class NamedBackendFactory {
 public:
  using Creator = std::function<std::shared_ptr<T>(int board)>;

  void registerType(std::string_view name, Creator creator) {
    std::lock_guard lock(mutex_);
    creators_[lowerAscii(name)] = std::move(creator);
  }
  // Used when the key is missing or names no registered type.
  void setDefault(Creator creator) {
    std::lock_guard lock(mutex_);
    default_ = std::move(creator);
  }
  void clear() {
    std::lock_guard lock(mutex_);
    creators_.clear();
    default_ = nullptr;
  }
  bool knows(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return creators_.count(lowerAscii(name)) != 0;
  }

  // keyPresent false: the description has no such key.
  std::shared_ptr<T> create(int board, bool keyPresent, std::string_view name, BackendChoice* choice = nullptr) const {
    Creator creator;
    BackendChoice outcome = keyPresent ? BackendChoice::UnknownType : BackendChoice::KeyMissing;
    {
      std::lock_guard lock(mutex_);
      if (keyPresent) {
        auto it = creators_.find(lowerAscii(name));
        if (it != creators_.end()) {
          creator = it->second;
          outcome = BackendChoice::Created;
        }
      }
      if (!creator && default_) {
        creator = default_;
        outcome = BackendChoice::Created;
      }
    }
    if (choice) *choice = outcome;
    return creator ? creator(board) : nullptr;
  }

 private:
  mutable std::mutex mutex_;  // guards creators_ and default_
  std::map<std::string, Creator> creators_;
  Creator default_;
};

// A factory that takes the board index alone (archetype or base model
// choices are the factory's own business).
template <class T>
using BoardBackendFactory = std::function<std::shared_ptr<T>(int board)>;

struct CanBackendPair {
  std::shared_ptr<can::IfCANBackend> backend;
  std::shared_ptr<can::IfCANDataSimulationBackend> simulation;  // the same object
};

// The factories of all slots. The key each named factory reads is given
// beside it, below "BoardSetup/BaseBoard".
struct BackendFactories {
  NamedBackendFactory<teds::IfTEDSHWAccess> tedsHWAccess;                                   // 1 "TedsType"
  std::function<std::shared_ptr<gps::IfGPSHWAccess>(int board, int channel)> gpsHWAccess;   // 2
  NamedBackendFactory<cal::IfCalAccess> calAccess;                                          // 3 "CalAccessType"
  NamedBackendFactory<paramupdateai::IfChannelUpdate> channelUpdateAI;                      // 4 "Updater/AiUpdateType"
  NamedBackendFactory<param_update_ao_pattern::IfUpdateAOPattern> updateAOPattern;          // 5 same key
  NamedBackendFactory<paramupdateao_const_value::IfUpdateAoConstValue> updateAoConstValue;  // 6 same key
  BoardBackendFactory<param_update_can::IfUpdateCan> updateCan;                             // 7 by archetype
  NamedBackendFactory<param_update_cnt::IfChannelUpdateCnt> channelUpdateCnt;               // 8 "Updater/CntUpdateType"
  NamedBackendFactory<param_update_timing::IfUpdateTiming> updateTiming;        // 9 "Updater/TimingUpdateType"
  NamedBackendFactory<mcu_access::IfMCUAccess> mcuAccess;                       // 10 "McuType"
  BoardBackendFactory<sensors::IfTemperatureAccess> temperatureAccess;          // 11 by device roles
  NamedBackendFactory<i2c::IfI2CAccess> i2cAccess;                              // 12 "Devices/I2CAccess"
  BoardBackendFactory<xk27r::XK27RAccess> xk27rAccess;                          // 13 every board
  NamedBackendFactory<pll::IfPLLAccess> pllAccess;                              // 14 "Devices/PLL"
  NamedBackendFactory<acq_clk::IfAcqClk> acqClkPath;                            // 15 "Updater/AcqClkPathType"
  BoardBackendFactory<discret::IfDiscretAccess> discretAccess;                  // 16 by archetype
  NamedBackendFactory<paramupdateai::IfUpdateAdcEn> updateAdcEn;                // 17 "Updater/AdcEnUpdateType"
  NamedBackendFactory<paramupdateai::IfUpdateStreamDataEn> updateStreamDataEn;  // 18 "Updater/StreamDataEnUpdateType"
  NamedBackendFactory<korva::IfUartBackend> uartBackend;                        // 19 "Updater/UartUpdateType"
  std::function<CanBackendPair(int board)> canBackend;                          // 20 by archetype
  NamedBackendFactory<sync_out::IfSyncOutBackend> syncOutBackend;               // 22 "AcqCtrl/SyncOut"
  NamedBackendFactory<korva::IfStartStopAcq> startStopAcq;                      // 23 "AcqCtrl/StartStop"
  NamedBackendFactory<acq_path::IfAcqPath> acqPath;                             // 24 "Updater/AcqDataPathType"
  NamedBackendFactory<polling::IfPollingBackend> pollingBackend;                // 25 "Updater/PollingType"
};
BackendFactories& backendFactories();
// Forgets every registration (for a library that is torn down and tests).
void resetBackendFactories();

// The text of a key below the board's "BoardSetup/BaseBoard" node; false
// when the board has no description or the key is absent.
bool readBaseBoardKey(int board, const char* path, std::string& value);

class IfKorvaBackendsInjector {
 public:
  virtual ~IfKorvaBackendsInjector() = default;
  virtual std::shared_ptr<teds::IfTEDSHWAccess> makeTEDSHWAccess(int board) = 0;
  virtual std::shared_ptr<gps::IfGPSHWAccess> makeGPSHWAccess(int board, int channel) = 0;
  virtual std::shared_ptr<cal::IfCalAccess> makeCalAccess(int board) = 0;
  virtual std::shared_ptr<paramupdateai::IfChannelUpdate> makeChannelUpdateAI(int board) = 0;
  virtual std::shared_ptr<param_update_ao_pattern::IfUpdateAOPattern> makeUpdateAOPattern(int board) = 0;
  virtual std::shared_ptr<paramupdateao_const_value::IfUpdateAoConstValue> makeUpdateAoConstValue(int board) = 0;
  virtual std::shared_ptr<param_update_can::IfUpdateCan> makeUpdateCan(int board) = 0;
  virtual std::shared_ptr<param_update_cnt::IfChannelUpdateCnt> makeChannelUpdateCnt(int board) = 0;
  virtual std::shared_ptr<param_update_timing::IfUpdateTiming> makeUpdateTiming(int board) = 0;
  virtual std::shared_ptr<mcu_access::IfMCUAccess> makeMCUAccess(int board) = 0;
  virtual std::shared_ptr<sensors::IfTemperatureAccess> makeTemperatureAccess(int board) = 0;
  virtual std::shared_ptr<i2c::IfI2CAccess> makeI2CAccess(int board) = 0;
  virtual std::shared_ptr<xk27r::XK27RAccess> makeXK27RAccess(int board) = 0;
  virtual std::shared_ptr<pll::IfPLLAccess> makePLLAccess(int board) = 0;
  virtual std::shared_ptr<acq_clk::IfAcqClk> makeAcqClkPath(int board) = 0;
  virtual std::shared_ptr<discret::IfDiscretAccess> makeDiscretAccess(int board) = 0;
  virtual std::shared_ptr<paramupdateai::IfUpdateAdcEn> makeUpdateAdcEn(int board) = 0;
  virtual std::shared_ptr<paramupdateai::IfUpdateStreamDataEn> makeUpdateStreamDataEn(int board) = 0;
  virtual std::shared_ptr<korva::IfUartBackend> makeUartBackend(int board) = 0;
  virtual std::shared_ptr<can::IfCANBackend> makeCANBackend(int board) = 0;
  virtual std::shared_ptr<can::IfCANDataSimulationBackend> getCANDataSimulationBackend(int board) = 0;
  virtual std::shared_ptr<sync_out::IfSyncOutBackend> makeSyncOutBackend(int board) = 0;
  virtual std::shared_ptr<korva::IfStartStopAcq> makeStartStopAcq(int board) = 0;
  virtual std::shared_ptr<acq_path::IfAcqPath> makeAcqPath(int board) = 0;
  virtual std::shared_ptr<polling::IfPollingBackend> makePollingBackend(int board) = 0;
  virtual std::shared_ptr<dma::IfDmaConfig> makeDmaConfig(int board) = 0;
};

// The library's injector: every operation forwards to one factory of
// backendFactories() (slot 26 to createDmaConfig).
class KorvaBackendsInjector final : public IfKorvaBackendsInjector {
 public:
  std::shared_ptr<teds::IfTEDSHWAccess> makeTEDSHWAccess(int board) override;
  std::shared_ptr<gps::IfGPSHWAccess> makeGPSHWAccess(int board, int channel) override;
  std::shared_ptr<cal::IfCalAccess> makeCalAccess(int board) override;
  std::shared_ptr<paramupdateai::IfChannelUpdate> makeChannelUpdateAI(int board) override;
  std::shared_ptr<param_update_ao_pattern::IfUpdateAOPattern> makeUpdateAOPattern(int board) override;
  std::shared_ptr<paramupdateao_const_value::IfUpdateAoConstValue> makeUpdateAoConstValue(int board) override;
  std::shared_ptr<param_update_can::IfUpdateCan> makeUpdateCan(int board) override;
  std::shared_ptr<param_update_cnt::IfChannelUpdateCnt> makeChannelUpdateCnt(int board) override;
  std::shared_ptr<param_update_timing::IfUpdateTiming> makeUpdateTiming(int board) override;
  std::shared_ptr<mcu_access::IfMCUAccess> makeMCUAccess(int board) override;
  std::shared_ptr<sensors::IfTemperatureAccess> makeTemperatureAccess(int board) override;
  std::shared_ptr<i2c::IfI2CAccess> makeI2CAccess(int board) override;
  std::shared_ptr<xk27r::XK27RAccess> makeXK27RAccess(int board) override;
  std::shared_ptr<pll::IfPLLAccess> makePLLAccess(int board) override;
  std::shared_ptr<acq_clk::IfAcqClk> makeAcqClkPath(int board) override;
  std::shared_ptr<discret::IfDiscretAccess> makeDiscretAccess(int board) override;
  std::shared_ptr<paramupdateai::IfUpdateAdcEn> makeUpdateAdcEn(int board) override;
  std::shared_ptr<paramupdateai::IfUpdateStreamDataEn> makeUpdateStreamDataEn(int board) override;
  std::shared_ptr<korva::IfUartBackend> makeUartBackend(int board) override;
  std::shared_ptr<can::IfCANBackend> makeCANBackend(int board) override;
  std::shared_ptr<can::IfCANDataSimulationBackend> getCANDataSimulationBackend(int board) override;
  std::shared_ptr<sync_out::IfSyncOutBackend> makeSyncOutBackend(int board) override;
  std::shared_ptr<korva::IfStartStopAcq> makeStartStopAcq(int board) override;
  std::shared_ptr<acq_path::IfAcqPath> makeAcqPath(int board) override;
  std::shared_ptr<polling::IfPollingBackend> makePollingBackend(int board) override;
  std::shared_ptr<dma::IfDmaConfig> makeDmaConfig(int board) override;

 private:
  std::shared_ptr<can::IfCANBackend> lastCan_;
  std::shared_ptr<can::IfCANDataSimulationBackend> lastCanSimulation_;
};

class KorvaBoardBackends {
 public:
  explicit KorvaBoardBackends(std::unique_ptr<IfKorvaBackendsInjector> injector);
  KorvaBoardBackends(const KorvaBoardBackends&) = delete;
  KorvaBoardBackends& operator=(const KorvaBoardBackends&) = delete;

  // Every slot but the MCU access, in the fixed order.
  void createAll(int board);
  void createMcuAccess(int board);
  void releaseAll();

  std::shared_ptr<teds::IfTEDSHWAccess> getTEDSHWAccess() const { return teds_; }
  std::shared_ptr<gps::IfGPSHWAccess> getGPSHWAccess() const { return gps_; }
  std::shared_ptr<cal::IfCalAccess> getCalAccess() const { return cal_; }
  std::shared_ptr<paramupdateai::IfChannelUpdate> getChannelUpdateAI() const { return ai_; }
  std::shared_ptr<param_update_ao_pattern::IfUpdateAOPattern> getChannelUpdateAO() const { return aoPattern_; }
  std::shared_ptr<paramupdateao_const_value::IfUpdateAoConstValue> getChannelUpdateAOStream() const { return aoConst_; }
  std::shared_ptr<param_update_can::IfUpdateCan> getParamUpdateCAN() const { return updateCan_; }
  std::shared_ptr<param_update_cnt::IfChannelUpdateCnt> getParamUpdateCnt() const { return cnt_; }
  std::shared_ptr<param_update_timing::IfUpdateTiming> getUpdateTiming() const { return timing_; }
  std::shared_ptr<mcu_access::IfMCUAccess> getMCUAccess() const { return mcu_; }
  std::shared_ptr<sensors::IfTemperatureAccess> getTemperatureAccess() const { return temperature_; }
  std::shared_ptr<i2c::IfI2CAccess> getI2CAccess() const { return i2c_; }
  std::shared_ptr<xk27r::XK27RAccess> getXK27RAccess() const { return xk27r_; }
  std::shared_ptr<pll::IfPLLAccess> getPLLDevice() const { return pll_; }
  std::shared_ptr<acq_clk::IfAcqClk> getAcqClkPath() const { return acqClk_; }
  std::shared_ptr<discret::IfDiscretAccess> getDiscret() const { return discret_; }
  std::shared_ptr<paramupdateai::IfUpdateAdcEn> getUpdateAdcEn() const { return adcEn_; }
  std::shared_ptr<paramupdateai::IfUpdateStreamDataEn> getUpdateStreamDataEn() const { return streamDataEn_; }
  std::shared_ptr<korva::IfUartBackend> getUartBackend() const { return uart_; }
  std::shared_ptr<can::IfCANBackend> getCANBackend() const { return can_; }
  std::shared_ptr<can::IfCANDataSimulationBackend> getInjectedBackend() const { return canSimulation_; }
  std::shared_ptr<sync_out::IfSyncOutBackend> getSyncOutBackend() const { return syncOut_; }
  std::shared_ptr<korva::IfStartStopAcq> getStartStopAcq() const { return startStop_; }
  std::shared_ptr<acq_path::IfAcqPath> getAcqPath() const { return acqPath_; }
  std::shared_ptr<polling::IfPollingBackend> getPollingBackend() const { return polling_; }
  std::shared_ptr<dma::IfDmaConfig> getDmaConfig() const { return dmaConfig_; }

 private:
  std::unique_ptr<IfKorvaBackendsInjector> injector_;
  std::shared_ptr<teds::IfTEDSHWAccess> teds_;
  std::shared_ptr<gps::IfGPSHWAccess> gps_;
  std::shared_ptr<cal::IfCalAccess> cal_;
  std::shared_ptr<paramupdateai::IfChannelUpdate> ai_;
  std::shared_ptr<param_update_ao_pattern::IfUpdateAOPattern> aoPattern_;
  std::shared_ptr<paramupdateao_const_value::IfUpdateAoConstValue> aoConst_;
  std::shared_ptr<param_update_can::IfUpdateCan> updateCan_;
  std::shared_ptr<param_update_cnt::IfChannelUpdateCnt> cnt_;
  std::shared_ptr<param_update_timing::IfUpdateTiming> timing_;
  std::shared_ptr<mcu_access::IfMCUAccess> mcu_;
  std::shared_ptr<sensors::IfTemperatureAccess> temperature_;
  std::shared_ptr<i2c::IfI2CAccess> i2c_;
  std::shared_ptr<xk27r::XK27RAccess> xk27r_;
  std::shared_ptr<pll::IfPLLAccess> pll_;
  std::shared_ptr<acq_clk::IfAcqClk> acqClk_;
  std::shared_ptr<discret::IfDiscretAccess> discret_;
  std::shared_ptr<paramupdateai::IfUpdateAdcEn> adcEn_;
  std::shared_ptr<paramupdateai::IfUpdateStreamDataEn> streamDataEn_;
  std::shared_ptr<korva::IfUartBackend> uart_;
  std::shared_ptr<can::IfCANBackend> can_;
  std::shared_ptr<can::IfCANDataSimulationBackend> canSimulation_;
  std::shared_ptr<sync_out::IfSyncOutBackend> syncOut_;
  std::shared_ptr<korva::IfStartStopAcq> startStop_;
  std::shared_ptr<acq_path::IfAcqPath> acqPath_;
  std::shared_ptr<polling::IfPollingBackend> polling_;
  std::shared_ptr<dma::IfDmaConfig> dmaConfig_;
};
