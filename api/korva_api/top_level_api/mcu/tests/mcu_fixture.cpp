#include "mcu_fixture.h"

#include <fmt/core.h>

#include "BoardDocuments.h"
#include "sim_device_access/SimulatorDeviceAccess.h"

namespace mcu_test {

void McuRegisterLog::onWrite(sim::KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  writes.push_back(fmt::format("{}:{:X}={:X}", bar, offset, value));
}

std::vector<std::uint32_t> McuRegisterLog::valuesOf(std::uint32_t bar, std::uint32_t offset) const {
  std::vector<std::uint32_t> values;
  const std::string prefix = fmt::format("{}:{:X}=", bar, offset);
  for (const std::string& w : writes)
    if (w.rfind(prefix, 0) == 0)
      values.push_back(static_cast<std::uint32_t>(std::stoul(w.substr(prefix.size()), nullptr, 16)));
  return values;
}

void McuBoardFixture::SetUp() {
  PlatRootFixture::SetUp();
  korva_seams::clearAllSeams();
  for (auto& record : g_boardProps) initBoardProp(nullptr, record);
  createBoardMgr();
  getBoardMgr().createBoards();
  sim::createSystemSimulator();
  sim::installSimulatorDeviceAccess(sim::simulatorDeviceEntries());
  korva_seams::makeSimMcu.refill([this](std::int32_t, std::shared_ptr<sim::IfSimMcu>& model) {
    model = peer;
    return 0;
  });
  g_simulatedMode = true;
  sim::installSimulatedBoards(1);
  g_boardCount = 1;
  ASSERT_TRUE(RtOpen(0));
  sim::KorvaBarSim& bar = sim::systemSimulator().getBoardSim(0).bar();
  for (auto [b, offset] :
       {std::pair{1u, 0xC44u}, {1u, 0x40A8u}, {1u, 0x40B0u}, {1u, 0x340u}, {1u, 0x344u}, {2u, 0xD0u}, {2u, 0xD4u}})
    bar.addWriteCallback(b, offset, &registers, &McuRegisterLog::onWrite);
  mcu_access::registerMcuBackends();
}

void McuBoardFixture::TearDown() {
  RtClose(0);
  sim::releaseSystemSimulator();
  releaseBoardMgr();
  g_simulatedMode = false;
  setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
  sim::installSimulatorDeviceAccess(nullptr);
  korva_seams::clearAllSeams();
  resetBackendFactories();
  g_boardCount = 0;
  for (auto& record : g_boardProps) initBoardProp(nullptr, record);
  PlatRootFixture::TearDown();
}

void McuBoardFixture::describe(const char* mcuType) {
  auto document = std::make_shared<pugi::xml_document>();
  const std::string text = fmt::format(
      "<BoardProperties><BoardSetup><BaseBoard><McuType>{}</McuType></BaseBoard></BoardSetup>"
      "</BoardProperties>",
      mcuType);
  ASSERT_TRUE(document->load_string(text.c_str()));
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
  sim::systemSimulator().resetBoard(0);
  registers.writes.clear();
}

void McuBoardFixture::setRegister(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  sim::systemSimulator().getBoardSim(0).bar().writeRegister(bar, offset, value, false);
}

std::shared_ptr<mcu_access::IfMCUAccess> McuBoardFixture::makeAccess() {
  KorvaBackendsInjector injector;
  return injector.makeMCUAccess(0);
}

void McuBoardFixture::startBootLoader() {
  peer->setBootPin(1);
  peer->reset();
  peer->writeByte(mcu_access::kSync);
  peer->readByte();  // its acknowledge
  peer->received.clear();
}

}  // namespace mcu_test
