// The back-end set of a board and the library's injector.
#include "KorvaBackends.h"

#include <exception>
#include <pugixml.hpp>

#include "ApiLog.h"
#include "DmaConfig.h"
#include "KorvaBoardMgr.h"

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

BackendFactories& backendFactories() {
  static BackendFactories factories;
  return factories;
}

void resetBackendFactories() {
  BackendFactories& f = backendFactories();
  f.tedsHWAccess.clear();
  f.gpsHWAccess = nullptr;
  f.calAccess.clear();
  f.channelUpdateAI.clear();
  f.updateAOPattern.clear();
  f.updateAoConstValue.clear();
  f.updateCan = nullptr;
  f.channelUpdateCnt.clear();
  f.updateTiming.clear();
  f.mcuAccess.clear();
  f.temperatureAccess = nullptr;
  f.i2cAccess.clear();
  f.xk27rAccess = nullptr;
  f.pllAccess.clear();
  f.acqClkPath.clear();
  f.discretAccess = nullptr;
  f.updateAdcEn.clear();
  f.updateStreamDataEn.clear();
  f.uartBackend.clear();
  f.canBackend = nullptr;
  f.syncOutBackend.clear();
  f.startStopAcq.clear();
  f.acqPath.clear();
  f.pollingBackend.clear();
}

namespace {

bool validBoardIndex(int board) { return board >= 0 && board < kBoardPropCount; }

std::string trimmed(const char* text) {
  std::string_view view(text);
  const char* space = " \t\r\n";
  auto first = view.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  auto last = view.find_last_not_of(space);
  return std::string(view.substr(first, last - first + 1));
}

// Looks the key up and asks the named factory; logs a name nobody
// registered.
template <class T>
std::shared_ptr<T> createNamed(const NamedBackendFactory<T>& factory, int board, const char* key) {
  if (!validBoardIndex(board)) return nullptr;
  std::string name;
  bool present = readBaseBoardKey(board, key, name);
  BackendChoice choice = BackendChoice::KeyMissing;
  auto backend = factory.create(board, present, name, &choice);
  if (choice == BackendChoice::UnknownType)
    KORVA_LOG(LogOnWarning, "board {}: unknown type '{}' for {}", board, name, key);
  return backend;
}

template <class T>
std::shared_ptr<T> createByBoard(const BoardBackendFactory<T>& factory, int board) {
  if (!validBoardIndex(board) || !factory) return nullptr;
  return factory(board);
}

}  // namespace

bool readBaseBoardKey(int board, const char* path, std::string& value) {
  pugi::xml_node base = getBoardMgr().boardAt(board)->getBaseBoardNode();
  if (!base) return false;
  pugi::xml_node node = base.first_element_by_path(path);
  if (!node) return false;
  value = trimmed(node.child_value());
  return true;
}

std::shared_ptr<teds::IfTEDSHWAccess> KorvaBackendsInjector::makeTEDSHWAccess(int board) {
  return createNamed(backendFactories().tedsHWAccess, board, "TedsType");
}
std::shared_ptr<gps::IfGPSHWAccess> KorvaBackendsInjector::makeGPSHWAccess(int board, int channel) {
  auto& factory = backendFactories().gpsHWAccess;
  if (!validBoardIndex(board) || !factory) return nullptr;
  return factory(board, channel);
}
std::shared_ptr<cal::IfCalAccess> KorvaBackendsInjector::makeCalAccess(int board) {
  return createNamed(backendFactories().calAccess, board, "CalAccessType");
}
std::shared_ptr<paramupdateai::IfChannelUpdate> KorvaBackendsInjector::makeChannelUpdateAI(int board) {
  return createNamed(backendFactories().channelUpdateAI, board, "Updater/AiUpdateType");
}
std::shared_ptr<param_update_ao_pattern::IfUpdateAOPattern> KorvaBackendsInjector::makeUpdateAOPattern(int board) {
  return createNamed(backendFactories().updateAOPattern, board, "Updater/AiUpdateType");
}
std::shared_ptr<paramupdateao_const_value::IfUpdateAoConstValue> KorvaBackendsInjector::makeUpdateAoConstValue(
    int board) {
  return createNamed(backendFactories().updateAoConstValue, board, "Updater/AiUpdateType");
}
std::shared_ptr<param_update_can::IfUpdateCan> KorvaBackendsInjector::makeUpdateCan(int board) {
  return createByBoard(backendFactories().updateCan, board);
}
std::shared_ptr<param_update_cnt::IfChannelUpdateCnt> KorvaBackendsInjector::makeChannelUpdateCnt(int board) {
  return createNamed(backendFactories().channelUpdateCnt, board, "Updater/CntUpdateType");
}
std::shared_ptr<param_update_timing::IfUpdateTiming> KorvaBackendsInjector::makeUpdateTiming(int board) {
  return createNamed(backendFactories().updateTiming, board, "Updater/TimingUpdateType");
}
std::shared_ptr<mcu_access::IfMCUAccess> KorvaBackendsInjector::makeMCUAccess(int board) {
  // A microcontroller that cannot be reached leaves the board without MCU
  // access; bring-up goes on.
  try {
    return createNamed(backendFactories().mcuAccess, board, "McuType");
  } catch (const std::exception& e) {
    KORVA_LOG(LogOnWarning, "board {}: no MCU access: {}", board, e.what());
  } catch (...) {
    KORVA_LOG(LogOnWarning, "board {}: no MCU access", board);
  }
  return nullptr;
}
std::shared_ptr<sensors::IfTemperatureAccess> KorvaBackendsInjector::makeTemperatureAccess(int board) {
  return createByBoard(backendFactories().temperatureAccess, board);
}
std::shared_ptr<i2c::IfI2CAccess> KorvaBackendsInjector::makeI2CAccess(int board) {
  return createNamed(backendFactories().i2cAccess, board, "Devices/I2CAccess");
}
std::shared_ptr<xk27r::XK27RAccess> KorvaBackendsInjector::makeXK27RAccess(int board) {
  return createByBoard(backendFactories().xk27rAccess, board);
}
std::shared_ptr<pll::IfPLLAccess> KorvaBackendsInjector::makePLLAccess(int board) {
  return createNamed(backendFactories().pllAccess, board, "Devices/PLL");
}
std::shared_ptr<acq_clk::IfAcqClk> KorvaBackendsInjector::makeAcqClkPath(int board) {
  return createNamed(backendFactories().acqClkPath, board, "Updater/AcqClkPathType");
}
std::shared_ptr<discret::IfDiscretAccess> KorvaBackendsInjector::makeDiscretAccess(int board) {
  return createByBoard(backendFactories().discretAccess, board);
}
std::shared_ptr<paramupdateai::IfUpdateAdcEn> KorvaBackendsInjector::makeUpdateAdcEn(int board) {
  return createNamed(backendFactories().updateAdcEn, board, "Updater/AdcEnUpdateType");
}
std::shared_ptr<paramupdateai::IfUpdateStreamDataEn> KorvaBackendsInjector::makeUpdateStreamDataEn(int board) {
  return createNamed(backendFactories().updateStreamDataEn, board, "Updater/StreamDataEnUpdateType");
}
std::shared_ptr<korva::IfUartBackend> KorvaBackendsInjector::makeUartBackend(int board) {
  return createNamed(backendFactories().uartBackend, board, "Updater/UartUpdateType");
}
std::shared_ptr<can::IfCANBackend> KorvaBackendsInjector::makeCANBackend(int board) {
  auto& factory = backendFactories().canBackend;
  CanBackendPair made;
  if (validBoardIndex(board) && factory) made = factory(board);
  lastCan_ = std::move(made.backend);
  lastCanSimulation_ = std::move(made.simulation);
  return lastCan_;
}
std::shared_ptr<can::IfCANDataSimulationBackend> KorvaBackendsInjector::getCANDataSimulationBackend(int) {
  return lastCanSimulation_;
}
std::shared_ptr<sync_out::IfSyncOutBackend> KorvaBackendsInjector::makeSyncOutBackend(int board) {
  return createNamed(backendFactories().syncOutBackend, board, "AcqCtrl/SyncOut");
}
std::shared_ptr<korva::IfStartStopAcq> KorvaBackendsInjector::makeStartStopAcq(int board) {
  return createNamed(backendFactories().startStopAcq, board, "AcqCtrl/StartStop");
}
std::shared_ptr<acq_path::IfAcqPath> KorvaBackendsInjector::makeAcqPath(int board) {
  return createNamed(backendFactories().acqPath, board, "Updater/AcqDataPathType");
}
std::shared_ptr<polling::IfPollingBackend> KorvaBackendsInjector::makePollingBackend(int board) {
  return createNamed(backendFactories().pollingBackend, board, "Updater/PollingType");
}
std::shared_ptr<dma::IfDmaConfig> KorvaBackendsInjector::makeDmaConfig(int board) { return createDmaConfig(board); }

KorvaBoardBackends::KorvaBoardBackends(std::unique_ptr<IfKorvaBackendsInjector> injector)
    : injector_(std::move(injector)) {}

void KorvaBoardBackends::createAll(int board) {
  IfKorvaBackendsInjector& in = *injector_;
  teds_ = in.makeTEDSHWAccess(board);
  cal_ = in.makeCalAccess(board);
  gps_ = in.makeGPSHWAccess(board, 0);
  ai_ = in.makeChannelUpdateAI(board);
  adcEn_ = in.makeUpdateAdcEn(board);
  streamDataEn_ = in.makeUpdateStreamDataEn(board);
  aoPattern_ = in.makeUpdateAOPattern(board);
  aoConst_ = in.makeUpdateAoConstValue(board);
  updateCan_ = in.makeUpdateCan(board);
  cnt_ = in.makeChannelUpdateCnt(board);
  timing_ = in.makeUpdateTiming(board);
  temperature_ = in.makeTemperatureAccess(board);
  i2c_ = in.makeI2CAccess(board);
  xk27r_ = in.makeXK27RAccess(board);
  pll_ = in.makePLLAccess(board);
  acqClk_ = in.makeAcqClkPath(board);
  acqPath_ = in.makeAcqPath(board);
  discret_ = in.makeDiscretAccess(board);
  uart_ = in.makeUartBackend(board);
  can_ = in.makeCANBackend(board);
  canSimulation_ = in.getCANDataSimulationBackend(board);  // the view operation 20 stored
  syncOut_ = in.makeSyncOutBackend(board);
  startStop_ = in.makeStartStopAcq(board);
  polling_ = in.makePollingBackend(board);
  dmaConfig_ = in.makeDmaConfig(board);
}

void KorvaBoardBackends::createMcuAccess(int board) { mcu_ = injector_->makeMCUAccess(board); }

void KorvaBoardBackends::releaseAll() {
  teds_.reset();
  gps_.reset();
  cal_.reset();
  ai_.reset();
  aoPattern_.reset();
  aoConst_.reset();
  updateCan_.reset();
  cnt_.reset();
  timing_.reset();
  mcu_.reset();
  temperature_.reset();
  i2c_.reset();
  xk27r_.reset();
  pll_.reset();
  acqClk_.reset();
  discret_.reset();
  adcEn_.reset();
  streamDataEn_.reset();
  uart_.reset();
  can_.reset();
  canSimulation_.reset();
  syncOut_.reset();
  startStop_.reset();
  acqPath_.reset();
  polling_.reset();
  dmaConfig_.reset();
}
